#pragma once

#include "ui/kit/DialogRunner.h"
#include "audio/codec/AudioFileFormat.h"
#include "audio/codec/AudioSaveFormat.h"
#include "platform/files/ExpectedVersion.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zorv {

namespace platform {
class UserDefaults;
} // namespace platform

// What the Save As panel is opened for.
struct SaveAsPanelRequest {
    // The document's window; without one there is no panel.
    QWidget* window = nullptr;
    // The document file's current format.
    AudioFileFormat fileFormat;
    // False for a format that cannot be written: the panel says so.
    bool canSaveInPlace = true;
    // The document's file; its folder is where the panel starts.
    std::optional<std::filesystem::path> file;
    // The name the panel offers, without extension.
    std::string fileStem;
    platform::UserDefaults* defaults = nullptr;
    DialogRunner run = runDialogModally;
    // Asked with the file the panel is about to accept, before the panel's
    // own question about replacing it. Answers true, having told the person
    // over the panel, when that file may not be chosen: the panel stays open.
    // A file the person may not write is refused so without asking.
    std::function<bool(QWidget& panel, const std::filesystem::path& file)> refuse;
};

// Where and in which format the user chose to save.
struct SaveAsChoice {
    std::filesystem::path file;
    AudioSaveFormat format;
    // The file there when the person chose it (or none): the one the save
    // may replace.
    platform::ExpectedVersion expected;
};

// The Save As panel with its format chooser, preselecting the file's own
// format, else the remembered one, else WAV 24-bit. On OK the chosen
// format is remembered under "save_as_format" and the choice answered;
// nothing when there is no window or the panel is cancelled.
std::optional<SaveAsChoice> runSaveAsPanel(const SaveAsPanelRequest& request);

} // namespace zorv
