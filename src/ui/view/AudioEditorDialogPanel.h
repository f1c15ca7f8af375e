#pragma once

#include "settings/AudioEditorTheme.h"
#include "ui/kit/ObservedPaint.h"

#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QVBoxLayout;

namespace zorv::ui {

class AudioEditorTextLabel;

// The value dialog's panel: a title over a grid of labelled rows and the
// button row, 20 points in from a rounded, bordered frame. Clicks on it stop
// here, so they never reach the dim layer beneath.
//
// Rows are added by the dialog's builder. What the rows show of the model is
// kept current by followers: functions run inside one observation scope, run
// again whenever something they read changes.
class AudioEditorDialogPanel final : public QWidget {
    Q_OBJECT

public:
    AudioEditorDialogPanel(const AudioEditorTheme& theme, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // A row: the label cell, then one content cell (second column), two
    // (second and third) or one spanning both.
    enum class Cells { first, both, spanning };
    AudioEditorTextLabel* addRow(const QString& label, QWidget* first, QWidget* second = nullptr,
                                 Cells cells = Cells::first);
    // The last row: its one cell spans the grid, anchored at the trailing edge.
    void setButtonRow(QWidget* row);
    // Runs `update` now and again whenever what it read changes.
    void follow(std::function<void()> update);

    // The frame's look.
    static constexpr double padding = 20;
    static constexpr double cornerRadius = 6;
    static constexpr double shadowOpacity = 0.35;
    static constexpr double shadowBlur = 12;
    static constexpr double shadowOffsetY = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void runFollowers();

    AudioEditorTheme theme_;
    QVBoxLayout* stack_;
    AudioEditorTextLabel* title_ = nullptr;
    QGridLayout* grid_;
    int rows_ = 0;
    std::vector<std::function<void()>> followers_;
    ObservedRefresh refresh_;
};

// The panel's drop shadow, painted by whoever lies beneath it.
void paintDialogShadow(QPainter& painter, const QRectF& panel);

} // namespace zorv::ui
