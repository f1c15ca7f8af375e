#pragma once

#include "ui/controls/ToolBarPlacement.h"

#include <QLayout>

#include <vector>

namespace zorv::ui {

// The common part of the two tool-bar layouts: items in insertion order, each
// with one flag (right-hand group, or pinned trailing item), measured afresh on
// every pass and placed by the subclass's rule.
//
// An item the rule drops is placed far left of the bar and hidden, so it can
// take neither clicks nor the keyboard focus; it is shown again when it fits.
// A widget its owner hid (not the layout) counts as absent, as in Qt's own
// layouts, and is neither measured nor placed. An owner that wants to hide an
// item the layout has dropped should remove it from the layout instead: the
// layout shows the items it dropped again once they fit.
class ToolBarLayout : public QLayout {
public:
    explicit ToolBarLayout(QWidget* parent = nullptr);
    ~ToolBarLayout() override;

    int gap() const { return gap_; }
    void setGap(int gap);

    // QLayout
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

    // Whether the last pass dropped the widget (false for one it does not hold).
    bool isDropped(const QWidget* widget) const;

protected:
    void addFlagged(QWidget* widget, bool flagged);
    // The width asked for beyond the items and their gaps (groupGap or trailingGap).
    virtual int secondGap() const = 0;
    virtual std::vector<BarItemPlacement> place(const std::vector<BarItemSize>& items, int width) const = 0;

private:
    struct Entry {
        QLayoutItem* item = nullptr;
        bool flagged = false;
        bool droppedByLayout = false;
    };
    bool isAbsent(const Entry& entry) const;
    // The entries that take part, and their measurements.
    std::vector<Entry*> present();
    std::vector<const Entry*> present() const;
    static BarItemSize measure(const Entry& entry);

    std::vector<Entry> entries_;
    int gap_ = 0;
};

} // namespace zorv::ui
