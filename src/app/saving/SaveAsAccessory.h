#pragma once

#include "audio/codec/AudioSaveFormat.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QFileDialog;

namespace zorv {

// The Save As panel's format chooser: "Format:" and a pop-up of the seven
// formats below the panel's own controls. Choosing a format lets the panel
// offer only that file type and gives the file name that format's extension.
class SaveAsAccessory : public QWidget {
    Q_OBJECT

public:
    // Adds itself to the panel (a widget-based file dialog) with `format`
    // chosen (the first entry when it is none of the seven) and applies it.
    SaveAsAccessory(QFileDialog* panel, const AudioSaveFormat& format);

    const AudioSaveFormat& format() const { return format_; }
    QComboBox* popup() const { return popup_; }

    // Makes the panel offer the chosen format's file type and end the name
    // in its extension. Nothing once the panel is gone.
    void apply();

private:
    void formatChosen(int index);

    AudioSaveFormat format_;
    QPointer<QFileDialog> panel_;
    QComboBox* popup_;
};

} // namespace zorv
