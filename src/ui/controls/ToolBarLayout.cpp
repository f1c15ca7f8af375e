#include "ui/controls/ToolBarLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zorv::ui {

ToolBarLayout::ToolBarLayout(QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

ToolBarLayout::~ToolBarLayout()
{
    for (Entry& entry : entries_)
        delete entry.item;
}

void ToolBarLayout::setGap(int gap)
{
    gap_ = gap;
    invalidate();
}

void ToolBarLayout::addItem(QLayoutItem* item)
{
    entries_.push_back({item, false, false});
    invalidate();
}

void ToolBarLayout::addFlagged(QWidget* widget, bool flagged)
{
    addChildWidget(widget);
    entries_.push_back({new QWidgetItem(widget), flagged, false});
    invalidate();
}

QLayoutItem* ToolBarLayout::itemAt(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return entries_[static_cast<std::size_t>(index)].item;
}

QLayoutItem* ToolBarLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    const auto it = entries_.begin() + index;
    QLayoutItem* item = it->item;
    entries_.erase(it);
    invalidate();
    return item;
}

int ToolBarLayout::count() const
{
    return static_cast<int>(entries_.size());
}

bool ToolBarLayout::isAbsent(const Entry& entry) const
{
    const QWidget* widget = entry.item->widget();
    if (widget)
        return widget->isHidden() && !entry.droppedByLayout;
    return entry.item->isEmpty();
}

std::vector<ToolBarLayout::Entry*> ToolBarLayout::present()
{
    std::vector<Entry*> result;
    for (Entry& entry : entries_)
        if (!isAbsent(entry))
            result.push_back(&entry);
    return result;
}

std::vector<const ToolBarLayout::Entry*> ToolBarLayout::present() const
{
    std::vector<const Entry*> result;
    for (const Entry& entry : entries_)
        if (!isAbsent(entry))
            result.push_back(&entry);
    return result;
}

// A widget is measured directly, since Qt reports a hidden widget's size as
// empty and the layout hides the items it drops. The minimum width is the
// widget's own minimum (or minimum hint); a widget that may not shrink
// (a fixed horizontal policy) has its ideal width as its minimum.
BarItemSize ToolBarLayout::measure(const Entry& entry)
{
    QSize ideal;
    int minWidth = 0;
    if (const QWidget* widget = entry.item->widget()) {
        ideal = widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
        ideal = ideal.expandedTo(QSize(0, 0));
        minWidth = widget->minimumSize().width() > 0 ? widget->minimumSize().width()
                                                      : widget->minimumSizeHint().width();
        if (minWidth < 0 || !(widget->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag))
            minWidth = ideal.width();
    } else {
        ideal = entry.item->sizeHint().expandedTo(QSize(0, 0));
        minWidth = std::max(0, entry.item->minimumSize().width());
    }
    return {ideal.width(), ideal.height(), std::min(minWidth, ideal.width()), entry.flagged};
}

QSize ToolBarLayout::sizeHint() const
{
    std::vector<BarItemSize> sizes;
    int height = 0;
    for (const Entry* entry : present()) {
        sizes.push_back(measure(*entry));
        height = std::max(height, sizes.back().idealHeight);
    }
    const QMargins m = contentsMargins();
    return {barIdealWidth(sizes, gap_, secondGap()) + m.left() + m.right(), height + m.top() + m.bottom()};
}

// A bar may be narrower than its items: that is what dropping is for.
QSize ToolBarLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), sizeHint().height()};
}

Qt::Orientations ToolBarLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

void ToolBarLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect bounds = contentsRect();
    std::vector<Entry*> entries = present();
    std::vector<BarItemSize> sizes;
    sizes.reserve(entries.size());
    for (const Entry* entry : entries)
        sizes.push_back(measure(*entry));

    const std::vector<BarItemPlacement> placed = place(sizes, bounds.width());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = *entries[i];
        const int height = sizes[i].idealHeight;
        // Centred on the bar's middle; floor keeps an odd excess above, as a
        // fractional centre rounded down would.
        const int top = bounds.top() + static_cast<int>(std::floor((bounds.height() - height) / 2.0));
        const QRect frame(bounds.left() + placed[i].x, top, placed[i].width, height);
        QWidget* widget = entry.item->widget();
        if (!widget) {
            entry.item->setGeometry(frame);
        } else {
            // Directly: Qt's widget item does not move a hidden widget.
            widget->setGeometry(frame);
            // Change visibility only when it must change: showing or hiding
            // asks for another layout pass, which then finds nothing to change.
            if (!placed[i].shown && !entry.droppedByLayout) {
                entry.droppedByLayout = true;
                widget->hide();
            } else if (placed[i].shown && entry.droppedByLayout) {
                entry.droppedByLayout = false;
                widget->show();
            }
        }
    }
}

bool ToolBarLayout::isDropped(const QWidget* widget) const
{
    for (const Entry& entry : entries_)
        if (entry.item->widget() == widget)
            return entry.droppedByLayout;
    return false;
}

} // namespace zorv::ui
