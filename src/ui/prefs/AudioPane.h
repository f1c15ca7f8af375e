#pragma once

#include "ui/kit/ObservedPaint.h"
#include "ui/prefs/AudioOutputMenu.h"

#include <QWidget>

class QComboBox;
class QLabel;

namespace zorv {

class AudioDevices;

namespace ui {

// The Audio pane of the preferences: the output device playback goes to.
// The picker follows the device list by observation (devices coming and
// going, the system default changing) and a choice is stored at once by the
// list. Each time the pane comes on screen the list is read again. Main
// thread only.
class AudioPane final : public QWidget {
public:
    explicit AudioPane(AudioDevices& devices, QWidget* parent = nullptr);

    QComboBox& picker() const { return *picker_; }
    // The orange line shown while the chosen device is not connected.
    QLabel& warning() const { return *warning_; }
    // What the picker shows now.
    const AudioOutputMenu& menu() const { return menu_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void choose(int index);

    AudioDevices& devices_;
    QComboBox* picker_;
    QLabel* warning_;
    AudioOutputMenu menu_;
    ObservedRefresh observed_;
};

} // namespace ui
} // namespace zorv
