/*
 * Lays out and paints the framed box of a value dialog, and keeps its contents in step with the
 * model through a list of update functions. A vertical layout holds the optional title above a
 * three-column grid, and a running row counter decides where the next row lands, so callers add
 * rows from top to bottom and the button row last. Registered updates share one refresh and rerun
 * together. The drop shadow is a free function, because it falls outside the panel's own
 * rectangle.
 */
#include "ui/view/AudioEditorDialogPanel.h"

#include "ui/kit/AudioEditorTextLabel.h"
#include "ui/kit/ViewKit.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zorv::ui {

namespace {

constexpr double kStackSpacing = 14;
constexpr int kColumnSpacing = 12;
constexpr int kRowSpacing = 14;
constexpr int kButtonRowSpace = 10;
constexpr double kTitleSize = 13;
constexpr double kLabelSize = 10;
constexpr double kLabelLetterSpacing = 0.8;
constexpr double kLabelMinWidth = 70;

} // namespace

AudioEditorDialogPanel::AudioEditorDialogPanel(const AudioEditorTheme& theme, QWidget* parent)
    : QWidget(parent)
    , theme_(theme)
    , stack_(new QVBoxLayout(this))
    , grid_(new QGridLayout)
    , refresh_(this, [this] { runFollowers(); })
{
    setAttribute(Qt::WA_TranslucentBackground);
    const int pad = static_cast<int>(padding);
    stack_->setContentsMargins(pad, pad, pad, pad);
    stack_->setSpacing(static_cast<int>(kStackSpacing));
    // The layout pins the panel to its size hint, so it grows and shrinks with its rows and can't
    // be resized by hand.
    stack_->setSizeConstraint(QLayout::SetFixedSize);
    grid_->setHorizontalSpacing(kColumnSpacing);
    grid_->setVerticalSpacing(kRowSpacing);
    stack_->addLayout(grid_);
    stack_->setAlignment(grid_, Qt::AlignHCenter);
}

// The label is created on the first call and inserted at index 0, above the grid that the
// constructor already added. Later calls just replace its text, so the title never appears twice.
void AudioEditorDialogPanel::setTitle(const QString& title)
{
    if (!title_) {
        title_ = new AudioEditorTextLabel(title, ui::font(kTitleSize, FontWeight::semibold),
                                          themeColor(theme_, AudioEditorThemeColor::dialogText), this);
        stack_->insertWidget(0, title_, 0, Qt::AlignHCenter);
        return;
    }
    title_->setText(title);
}

// Whether the third column is filled depends on `second`, not on Cells::both. Pass no `second`
// together with Cells::spanning, since both widgets would then occupy column 2.
AudioEditorTextLabel* AudioEditorDialogPanel::addRow(const QString& label, QWidget* first, QWidget* second,
                                                     Cells cells)
{
    auto* text = new AudioEditorTextLabel(label, ui::font(kLabelSize, FontWeight::bold),
                                          themeColor(theme_, AudioEditorThemeColor::dialogText), this);
    text->setLetterSpacing(kLabelLetterSpacing);
    text->setMinimumTextWidth(kLabelMinWidth);
    const Qt::Alignment leading = Qt::AlignLeft | Qt::AlignVCenter;
    grid_->addWidget(text, rows_, 0, leading);
    if (cells == Cells::spanning)
        grid_->addWidget(first, rows_, 1, 1, 2, leading);
    else
        grid_->addWidget(first, rows_, 1, leading);
    if (second)
        grid_->addWidget(second, rows_, 2, leading);
    ++rows_;
    return text;
}

// Takes the next free grid row, so call it after the last addRow. The holder exists to carry the
// top margin: with the row spacing, the buttons sit 14 + 10 = 24 points below the row above.
void AudioEditorDialogPanel::setButtonRow(QWidget* row)
{
    auto* holder = new QWidget(this);
    auto* box = new QVBoxLayout(holder);
    // 10 points above the buttons, on top of the grid's row spacing.
    box->setContentsMargins(0, kButtonRowSpace, 0, 0);
    box->addWidget(row, 0, Qt::AlignRight);
    grid_->addWidget(holder, rows_, 0, 1, 3, Qt::AlignRight | Qt::AlignVCenter);
    ++rows_;
}

// Each call runs the whole list again, not just the new function, so an update must be harmless to
// repeat.
void AudioEditorDialogPanel::follow(std::function<void()> update)
{
    followers_.push_back(std::move(update));
    refresh_.start();
}

// Runs in order of registration. A follower must not call follow itself: growing the vector here
// would invalidate the loop's iterators.
void AudioEditorDialogPanel::runFollowers()
{
    for (const auto& follower : followers_)
        follower();
}

void AudioEditorDialogPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    prepareCanvas(painter);
    paintRoundedBox(painter, QRectF(rect()), cornerRadius, themeColor(theme_, AudioEditorThemeColor::dialogBg),
        themeColor(theme_, AudioEditorThemeColor::topbarButtonBorder));
}

// A QWidget ignores mouse presses by default and they travel on to the parent, so accepting is
// what keeps a press here from counting as one on the widget behind.
void AudioEditorDialogPanel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void AudioEditorDialogPanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void paintDialogShadow(QPainter& painter, const QRectF& panel)
{
    // A blur approximated by rings of falling alpha around the offset shape.
    const QRectF base = panel.translated(0, AudioEditorDialogPanel::shadowOffsetY);
    const int rings = static_cast<int>(AudioEditorDialogPanel::shadowBlur);
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = rings; i >= 1; --i) {
        const double spread = i;
        // The weight rises inwards, from 1/13 at ring 12 to 12/13 at ring 1. The twelve weights
        // add up to 6, so the factor 2 / rings below makes the alphas add up to shadowOpacity,
        // 0.35. The rings are filled shapes that overlap, which is why the shadow is darkest close
        // to the panel.
        const double weight = 1.0 - static_cast<double>(i) / (rings + 1);
        QPainterPath ring;
        // The radius grows with the spread, from 7 at ring 1 to 18 at ring 12, so the corners stay
        // concentric.
        ring.addRoundedRect(base.adjusted(-spread, -spread, spread, spread),
                            AudioEditorDialogPanel::cornerRadius + spread, AudioEditorDialogPanel::cornerRadius + spread);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(AudioEditorDialogPanel::shadowOpacity * weight * 2.0 / rings)));
        painter.drawPath(ring);
    }
    painter.restore();
}

} // namespace zorv::ui
