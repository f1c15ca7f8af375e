#pragma once

#include "ui/kit/ObservedPaint.h"

#include <QWidget>

class QCheckBox;
class QRadioButton;

namespace zorv {

class PreferencesModel;

namespace ui {

// The General pane of the preferences: the time unit newly opened files
// start in, following the playhead, and the drop window at launch. Every
// control writes its preference at once (the model stores it); the controls
// follow the model, so a change made elsewhere (the follow-playhead command)
// shows here too. Main thread only.
class GeneralPane final : public QWidget {
public:
    explicit GeneralPane(PreferencesModel& model, QWidget* parent = nullptr);

    QRadioButton& secondsButton() const { return *seconds_; }
    QRadioButton& samplesButton() const { return *samples_; }
    QCheckBox& followPlayheadToggle() const { return *followPlayhead_; }
    QCheckBox& emptyWindowToggle() const { return *emptyWindow_; }

private:
    void refresh();

    PreferencesModel& model_;
    QRadioButton* seconds_;
    QRadioButton* samples_;
    QCheckBox* followPlayhead_;
    QCheckBox* emptyWindow_;
    ObservedRefresh observed_;
};

} // namespace ui
} // namespace zorv
