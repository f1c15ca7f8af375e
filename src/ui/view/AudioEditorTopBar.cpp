/*
 * Builds the editor's tool bar and keeps it matching the model. The constructor turns the item
 * lists into buttons, dividers and one zoom group, then starts refresh_, whose callback asks
 * topBarControl for each item's state and copies it into the widgets. Clicks go the other way,
 * through click to runTopBarItem, so what an item does and when it is enabled are decided outside
 * this code. One button serves both stereo and mono: monoOrStereo_ says which it stands for, and
 * painting, tooltip and click all depend on it.
 */
#include "ui/view/AudioEditorTopBar.h"

#include "editor/AudioEditorModel.h"
#include "ui/controls/AudioEditorTopBarLayout.h"
#include "ui/view/AudioEditorTopBarControls.h"

#include "ui/kit/ViewKit.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>

#include <array>
#include <cmath>
#include <memory>

namespace zorv::ui {

namespace {

using Item = AudioEditorTopBarItem;
using Symbol = EditorIcons::Symbol;

bool isModeItem(Item item)
{
    // For these items click runs clearNameFocus before the model is changed.
    return item == Item::slicer || item == Item::editLoop || item == Item::spectral;
}

bool usesToolColors(Item item)
{
    return item == Item::playStop || item == Item::loop || item == Item::eq || item == Item::undo ||
           item == Item::redo;
}

std::optional<Symbol> symbolOf(Item item)
{
    switch (item) {
    case Item::undo: return Symbol::undo;
    case Item::redo: return Symbol::redo;
    case Item::cut: return Symbol::cut;
    case Item::copy: return Symbol::copy;
    case Item::paste: return Symbol::paste;
    default: return std::nullopt;
    }
}

// Ties the zoom group's segments to their items. Both the tooltips and the enabling in refresh
// walk this table.
constexpr std::array<std::pair<AudioEditorVerticalZoomGroup::Segment, Item>, 3> zoomSegments = {{
    {AudioEditorVerticalZoomGroup::zoomOut, Item::zoomOut},
    {AudioEditorVerticalZoomGroup::reset, Item::zoomReset},
    {AudioEditorVerticalZoomGroup::zoomIn, Item::zoomIn},
}};

// A title label whose text may change after the button is made.
EditorButtonLabel sharedTitleLabel(std::shared_ptr<QString> text, double pixelSize)
{
    // The font is fixed when the label is made, but the text is read through the shared pointer at
    // each measuring and painting. Assigning a new string to it therefore changes both the size
    // and the drawing, with no new label needed.
    const QFont face = font(pixelSize, FontWeight::semibold);
    return {[text, face] { return QSizeF(textWidth(face, *text), QFontMetricsF(face).height()); },
            [text, face](QPainter& painter, const QRectF& rect, const QColor& color) {
                drawTextCentred(painter, rect, *text, face, color);
            }};
}

} // namespace

AudioEditorTopBar::AudioEditorTopBar(AudioEditorModel& model, Setup setup, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , setup_(std::move(setup))
    , layout_(new AudioEditorTopBarLayout(this))
    , refresh_(this, [this] { refresh(); })
{
    // Both defaults must be in place before the loops below: makeItemButton calls makeButton, and
    // the tooltips call help.
    if (!setup_.makeButton)
        setup_.makeButton = editorButtonFactory(setup_.theme, setup_.layout);
    if (!setup_.help)
        setup_.help = plainHelp();
    layout_->setGap(static_cast<int>(std::lround(setup_.layout.topBarGap)));
    layout_->setGroupGap(groupGap);
    const int side = static_cast<int>(std::lround(setup_.layout.sideMargin));
    layout_->setContentsMargins(side, 0, side, 0);

    for (Item item : topBarLeftItems) {
        // The three zoom items become a single widget, made when the first of them comes up. The
        // other two are skipped further down, so none of them gets an entry in buttons_.
        if (item == Item::zoomOut) {
            zoom_ = new AudioEditorVerticalZoomGroup(setup_.theme, setup_.layout, [this](auto segment) {
                click(segment == AudioEditorVerticalZoomGroup::zoomOut ? Item::zoomOut
                      : segment == AudioEditorVerticalZoomGroup::reset ? Item::zoomReset
                                                                       : Item::zoomIn);
            }, this);
            layout_->addWidget(zoom_);
            for (const auto& [segment, zoomItem] : zoomSegments)
                installToolTip(zoom_->segment(segment), zoomItem);
            addDivider();
            continue;
        }
        if (item == Item::zoomReset || item == Item::zoomIn)
            continue;
        layout_->addWidget(makeItemButton(item));
        if (item == Item::eq || item == Item::redo || item == Item::paste)
            addDivider();
    }
    // Stored under mono even when it shows Stereo, which is why button() and refresh look it up by
    // that key.
    layout_->addWidget(makeItemButton(Item::mono), true);
    for (Item item : topBarRightItemsAfterFirst)
        layout_->addWidget(makeItemButton(item), true);
    // Must come last: refresh uses zoom_ and buttons_.at(Item::mono), and at() throws if that
    // button has not been made.
    refresh_.start();
}

void AudioEditorTopBar::addDivider()
{
    layout_->addWidget(new AudioEditorBarDivider(setup_.theme, setup_.layout, this));
}

QAbstractButton* AudioEditorTopBar::makeItemButton(Item item)
{
    AudioEditorButtonRequest request;
    request.title = topBarControl(model_, item).label;
    request.colors = usesToolColors(item) ? AudioEditorButtonColors::tool : AudioEditorButtonColors::action;
    // The stereo-or-mono button acts for whichever item it shows at the click.
    request.action = [this, item] { click(item == Item::mono ? monoOrStereo_ : item); };
    const double font = setup_.layout.buttonFontSize;
    // The label asks for the playing state when it paints. What triggers that paint is refresh,
    // which reads the same state through topBarControl and updates the buttons.
    if (item == Item::playStop)
        request.label = playStopLabel(font, [this] { return model_.previewPlaying.peek(); });
    else if (item == Item::loop)
        request.label = EditorButtonLabel::loopIcon();
    else if (const auto symbol = symbolOf(item))
        request.label = EditorButtonLabel::symbol(*symbol, font + 1);
    else if (item == Item::mono) {
        // Title and label both start from the shared string, so a later change in refresh reaches
        // the label that the button already holds.
        request.title = *monoOrStereoText_;
        request.label = sharedTitleLabel(monoOrStereoText_, font);
    }
    QAbstractButton* button = setup_.makeButton(request, this);
    installToolTip(button, item);
    buttons_[item] = button;
    return button;
}

// Computed when it is about to show: the title may follow the model (the
// reset segment's, the stereo-or-mono choice) and the shortcut the store.
void AudioEditorTopBar::installToolTip(QWidget* widget, Item item)
{
    // The stereo-or-mono choice is made inside the callback, not when it is installed, so the
    // tooltip names the command that a click would run at that moment.
    DeferredToolTip::install(widget, [this, item] {
        const AudioEditorTopBarControl control = topBarControl(model_, item == Item::mono ? monoOrStereo_ : item);
        return setup_.help(control.title, control.command);
    });
}

QAbstractButton* AudioEditorTopBar::button(Item item) const
{
    // Stereo is looked up as mono, since one button stands for both. A zoom item is not in the map
    // and gives nullptr.
    const auto found = buttons_.find(item == Item::stereo ? Item::mono : item);
    return found == buttons_.end() ? nullptr : found->second;
}

void AudioEditorTopBar::click(Item item)
{
    if (isModeItem(item) && setup_.clearNameFocus)
        setup_.clearNameFocus();
    runTopBarItem(model_, item);
}

// Every control as the model now has it; reads through observation, so any
// change of what it read runs it again.
void AudioEditorTopBar::refresh()
{
    // The member and the string both start as mono, so the first run changes the button only if
    // the model calls for stereo.
    const Item shown = monoOrStereoItem(model_);
    if (shown != monoOrStereo_) {
        monoOrStereo_ = shown;
        QAbstractButton* choice = buttons_.at(Item::mono);
        *monoOrStereoText_ = topBarControl(model_, shown).label;
        // The label reads the shared string while the button keeps its own copy of the text, so
        // both are set. "Stereo" is wider than "Mono", hence the new geometry and layout pass.
        choice->setText(*monoOrStereoText_);
        choice->updateGeometry();
        layout_->invalidate();
    }
    for (auto& [item, button] : buttons_) {
        const AudioEditorTopBarControl control = topBarControl(model_, item == Item::mono ? monoOrStereo_ : item);
        button->setEnabled(control.enabled);
        button->setChecked(control.active);
        button->update(); // the play glyph follows previewPlaying
    }
    for (const auto& [segment, item] : zoomSegments)
        zoom_->segment(segment)->setEnabled(topBarControl(model_, item).enabled);
}

QSize AudioEditorTopBar::sizeHint() const
{
    // The width comes from the row's content, the height from the settings alone: a topBarHeight
    // of 37.5 gives 38.
    return {layout_->sizeHint().width(), static_cast<int>(std::lround(setup_.layout.topBarHeight))};
}

} // namespace zorv::ui
