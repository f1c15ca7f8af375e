#pragma once

#include "editor/AudioEditorModel.h"
#include "settings/AudioEditorTheme.h"
#include "ui/kit/ObservedPaint.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace zorv::ui {

class AudioEditorDialogPanel;

// The layer laid over the whole editor while a value dialog is open: black at
// opacity 0.35 with the dialog panel centred on it. It takes every click, so
// nothing beneath can be reached; a click on the dim area closes the dialog
// without applying it, a click on the panel does not. It shows itself while
// the model's dialog is set and hides as soon as it is cleared, whichever way.
class AudioEditorDialogOverlay final : public QWidget {
    Q_OBJECT

public:
    // `makePanel` builds the panel for the dialog now open (it reads the
    // model); the overlay owns what it returns.
    using PanelFactory = std::function<AudioEditorDialogPanel*(QWidget* parent)>;

    AudioEditorDialogOverlay(AudioEditorModel& model, PanelFactory makePanel, QWidget* parent = nullptr);

    AudioEditorDialogPanel* panel() const { return panel_; }

    static constexpr double dimOpacity = 0.35;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void centrePanel();

    AudioEditorModel& model_;
    std::optional<AudioEditorModel::Dialog> shownDialog_;
    PanelFactory makePanel_;
    AudioEditorDialogPanel* panel_ = nullptr;
    ObservedRefresh refresh_;
};

} // namespace zorv::ui
