/*
 * Shows an AudioOutputMenu in a combo box and writes the user's pick back to the device list.
 * refresh() reads the list into a menu and sets the widgets from it; choose() looks the picked row
 * up in that stored menu and sets selectedUID. Combo rows and menu_.entries must match one to one,
 * since an index from one is used in the other.
 */
#include "ui/prefs/AudioPane.h"

#include "ui/prefs/PaneStyle.h"

#include "playback/AudioDevices.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace zorv::ui {

AudioPane::AudioPane(AudioDevices& devices, QWidget* parent)
    : QWidget(parent)
    , devices_(devices)
    , observed_(this, [this] { refresh(); })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* section = new QFrame(this);
    section->setFrameShape(QFrame::StyledPanel);
    auto* form = new QFormLayout(section);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    picker_ = new QComboBox(section);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    form->addRow(QStringLiteral("Output:"), picker_);
    warning_ = PaneStyle::calloutLabel(QString::fromUtf8(AudioOutputMenu::missingWarning), section,
                                       PaneStyle::warningColor());
    form->addRow(warning_);
    form->addRow(PaneStyle::secondaryLabel(
        QStringLiteral("Files play at their own sample rate; the system converts to the device's rate. Playback "
                       "starts from the cursor, or plays the selection; Loop repeats the selection (else the "
                       "whole file)."),
        section));
    layout->addWidget(section);
    layout->addStretch(1);

    // activated is sent for a user's pick and not for setCurrentIndex, so a refresh never writes a
    // choice.
    connect(picker_, &QComboBox::activated, this, [this](int index) { choose(index); });
    // Started last, because refresh() uses picker_ and warning_, which are only set above.
    observed_.start();
}

void AudioPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    devices_.refresh();
}

void AudioPane::refresh()
{
    AudioOutputMenu menu = AudioOutputMenu::of(devices_);
    warning_->setVisible(menu.chosenMissing);
    const QSignalBlocker blocker(picker_);
    if (menu.entries != menu_.entries || picker_->count() == 0) {
        // Rebuilt only when the entries change, so an open pop-up stays put.
        picker_->clear();
        for (const AudioOutputMenu::Entry& entry : menu.entries) {
            // A separator takes a row of its own, which keeps the device rows after it at the
            // index of their entries.
            if (entry.kind == AudioOutputMenu::Entry::Kind::divider)
                picker_->insertSeparator(picker_->count());
            else
                picker_->addItem(entry.text);
        }
    }
    // Set on every run: the choice can move from one present device to another while the entries
    // stay equal.
    picker_->setCurrentIndex(static_cast<int>(menu.selected));
    menu_ = std::move(menu);
}

void AudioPane::choose(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= menu_.entries.size())
        return;
    const AudioOutputMenu::Entry& entry = menu_.entries[static_cast<std::size_t>(index)];
    if (entry.kind == AudioOutputMenu::Entry::Kind::divider)
        return;
    // Copied first: setting the choice may rebuild the menu.
    const std::optional<std::string> uid = entry.uid;
    devices_.selectedUID.set(uid);
}

} // namespace zorv::ui
