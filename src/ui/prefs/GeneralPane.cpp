/*
 * Builds the form for three preferences and keeps its controls and the model in step in both
 * directions. A click handler sets one model value; refresh() reads all three back and sets every
 * control from them. The constructor creates the controls first, then connects them, and starts
 * the observation at the end.
 */
#include "ui/prefs/GeneralPane.h"

#include "ui/prefs/PaneStyle.h"
#include "ui/prefs/WrappingCheckBox.h"

#include "settings/PreferencesModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zorv::ui {
namespace {

// One framed group of rows, as the panes' forms show them.
QFrame* section(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

} // namespace

GeneralPane::GeneralPane(PreferencesModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , observed_(this, [this] { refresh(); })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    QFrame* settings = section(this);
    auto* form = new QFormLayout(settings);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // Both radio buttons sit in one plain container, so the form treats them as a single field
    // beside one label. Its zero margins keep them in line with the other rows.
    auto* units = new QWidget(settings);
    auto* unitsLayout = new QVBoxLayout(units);
    unitsLayout->setContentsMargins(0, 0, 0, 0);
    seconds_ = new QRadioButton(QStringLiteral("Seconds"), units);
    samples_ = new QRadioButton(QStringLiteral("Samples"), units);
    // The group makes the two buttons exclusive, so checking one unchecks the other.
    auto* group = new QButtonGroup(units);
    group->addButton(seconds_);
    group->addButton(samples_);
    unitsLayout->addWidget(seconds_);
    unitsLayout->addWidget(samples_);
    form->addRow(QStringLiteral("Time display:"), units);
    form->addRow(PaneStyle::secondaryLabel(
        QStringLiteral("For newly opened files. A click on a window's time ruler switches it."), settings));

    // The window has a fixed size: a toggle's text wraps rather than run out
    // of it at a larger desktop font.
    followPlayhead_ = new WrappingCheckBox(QStringLiteral("Scroll the view with the playhead"), settings);
    emptyWindow_ = new WrappingCheckBox(
        QStringLiteral("Show an empty window to drop a file on when the app starts with no file"), settings);
    form->addRow(followPlayhead_);
    form->addRow(emptyWindow_);
    layout->addWidget(settings);

    QFrame* saving = section(this);
    auto* savingLayout = new QVBoxLayout(saving);
    savingLayout->addWidget(PaneStyle::secondaryLabel(
        QStringLiteral("Saving writes over the file in its own format (type, bit depth, sample rate). WAV and AIFF "
                       "keep all their metadata \u2014 loop and cue points follow the edits. FLAC keeps its tags. "
                       "Integer files are rounded without dither, so untouched audio stays bit-exact."),
        saving));
    layout->addWidget(saving);
    // The stretch takes up spare height, so the two frames stay together at the top.
    layout->addStretch(1);

    // Only a user's click writes: the refresh below sets the controls with
    // their signals blocked.
    connect(seconds_, &QRadioButton::clicked, this, [this] { model_.timeUnitSamples.set(false); });
    connect(samples_, &QRadioButton::clicked, this, [this] { model_.timeUnitSamples.set(true); });
    // clicked carries the box's new state, so `on` is the value to store as it is.
    connect(followPlayhead_, &QCheckBox::clicked, this, [this](bool on) { model_.followPlayhead.set(on); });
    connect(emptyWindow_, &QCheckBox::clicked, this, [this](bool on) { model_.emptyWindowAtLaunch.set(on); });
    // Must come after the controls exist, as refresh() dereferences all four.
    observed_.start();
}

void GeneralPane::refresh()
{
    const bool samples = model_.timeUnitSamples.get();
    // The blockers last until the function returns and so cover every setChecked below. Both radio
    // buttons are blocked before either is set, because checking one also changes the other.
    const QSignalBlocker blockSeconds(seconds_);
    const QSignalBlocker blockSamples(samples_);
    const QSignalBlocker blockFollow(followPlayhead_);
    const QSignalBlocker blockEmpty(emptyWindow_);
    seconds_->setChecked(!samples);
    // Qt does not let the checked button of an exclusive group be unchecked directly. Going from
    // seconds to samples, the call above leaves seconds_ checked, and this one then swaps the two.
    samples_->setChecked(samples);
    followPlayhead_->setChecked(model_.followPlayhead.get());
    emptyWindow_->setChecked(model_.emptyWindowAtLaunch.get());
}

} // namespace zorv::ui
