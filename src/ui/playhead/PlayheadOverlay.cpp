/*
 * Keeps one thin child widget per visible playhead in step with the model. refresh() reads the
 * playheads and the mapping into heads_, and apply() places the lines from there; a colour change
 * needs apply() alone, since the positions stay the same.
 */
#include "ui/playhead/PlayheadOverlay.h"

#include "editor/AudioEditorModel.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace zorv::ui {

PlayheadOverlay::PlayheadOverlay(const AudioEditorModel& model, QColor color, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , color_(color)
    , refresh_(this, [this] { refresh(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // refresh_ is the last member declared, so heads_ and pool_ already exist when it calls
    // refresh().
    refresh_.start();
}

void PlayheadOverlay::setColor(QColor color)
{
    color_ = color;
    apply();
}

std::vector<double> PlayheadOverlay::headXs(const std::vector<AudioEditorPlayhead>& playheads,
                                            const FrameMapping& mapping)
{
    std::vector<double> xs;
    xs.reserve(playheads.size());
    for (const AudioEditorPlayhead& head : playheads) {
        const double x = mapping.x(head.frame);
        if (x < 0 || x > mapping.width)
            continue;
        // At a width of 300, a head at x = 300 goes to 299; a line at 300 would lie outside the
        // widget.
        xs.push_back(std::min(floorPoint(x), mapping.width - 1));
    }
    return xs;
}

void PlayheadOverlay::resizeEvent(QResizeEvent*)
{
    // The window's width changes the mapping; the height the lines' length.
    refresh_.start();
}

void PlayheadOverlay::refresh()
{
    heads_ = headXs(model_.playheads.get(), FrameMapping::of(model_, width()));
    apply();
}

void PlayheadOverlay::apply()
{
    while (pool_.size() < heads_.size()) {
        // Owned by the overlay as its child, so pool_ holds plain pointers.
        auto* line = new QWidget(this);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->setAutoFillBackground(true);
        pool_.push_back(line);
    }
    QPalette palette;
    palette.setColor(QPalette::Window, color_);
    for (std::size_t i = 0; i < pool_.size(); ++i) {
        QWidget* line = pool_[i];
        if (i >= heads_.size()) {
            line->hide();
            continue;
        }
        line->setPalette(palette);
        line->setGeometry(static_cast<int>(heads_[i]), 0, 1, height());
        line->show();
    }
}

} // namespace zorv::ui
