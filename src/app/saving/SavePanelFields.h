#pragma once

#include "audio/codec/AudioSaveFormat.h"

#include <QString>

class QFileDialog;

// The name field, file types and message of our save panels (widget-based
// file dialogs).
namespace zorv::SavePanelFields {

// The text of the panel's name field.
QString name(const QFileDialog& panel);
// Replaces the text of the panel's name field. Without notice (Notify::no),
// the panel's own updates to it do not run: Qt's completion looks the name
// up in the panel's folder on this thread.
enum class Notify { yes, no };
void setName(QFileDialog& panel, const QString& name, Notify notify = Notify::yes);

// The name less its extension (the part after the last dot, when that dot
// is not the first character), then "." and `extension`: "Song.wav" and
// "aif" give "Song.aif", "Song" gives "Song.aif".
QString withExtension(const QString& name, const QString& extension);

// The panel's one file type for a Save As format: "AIFF audio (*.aif *.aiff)".
QString nameFilter(const AudioSaveFormat& format);
// The one file type for files with this extension: "Audio files (*.WAV)".
QString nameFilter(const QString& extension);

// Shows a message in the panel, in a row below its own controls.
void setMessage(QFileDialog& panel, const QString& message);
// Adds a line to that message, after what it says already.
void addMessage(QFileDialog& panel, const QString& line);
// The message set on the panel; empty when there is none.
QString message(const QFileDialog& panel);

} // namespace zorv::SavePanelFields
