#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string>

namespace zorv {
class AudioEditorModel;
}

namespace zorv::ui {

// The top bar's controls as data: what each is called, which command its
// tooltip names, whether it is enabled and switched on, and what a click
// does. The widgets draw from this and nothing else, so the bar's rules live
// (and are tested) here; a control is enabled by the model's test of its
// command (AudioEditorModel::canPaste, …), which the menus ask too.
enum class AudioEditorTopBarItem : std::uint8_t {
    playStop, loop, eq, undo, redo, cut, copy, paste,
    zoomOut, zoomReset, zoomIn,
    slicer, editLoop, spectral,
    stereo, mono, trim, gain, normalize, reverse, silence, fadeIn, fadeOut, pitchTime,
};

struct AudioEditorTopBarControl {
    AudioEditorTopBarItem item = AudioEditorTopBarItem::playStop;
    // The text label, or the symbol name of an icon label.
    QString label;
    // The tooltip's title and the command it names (raw value, may be empty).
    QString title;
    std::string command;
    bool enabled = false;
    bool active = false;
};

// The items in bar order: left group (dividers go after eq, redo, paste and
// the zoom control), then the right-hand group with its first item chosen
// between stereo and mono.
// (std::to_array: a size written by hand once left a stray default item.)
inline constexpr auto topBarLeftItems = std::to_array<AudioEditorTopBarItem>({
    AudioEditorTopBarItem::playStop, AudioEditorTopBarItem::loop,    AudioEditorTopBarItem::eq,
    AudioEditorTopBarItem::undo,     AudioEditorTopBarItem::redo,    AudioEditorTopBarItem::cut,
    AudioEditorTopBarItem::copy,     AudioEditorTopBarItem::paste,   AudioEditorTopBarItem::zoomOut,
    AudioEditorTopBarItem::zoomReset, AudioEditorTopBarItem::zoomIn, AudioEditorTopBarItem::slicer,
    AudioEditorTopBarItem::editLoop, AudioEditorTopBarItem::spectral,
});
inline constexpr auto topBarRightItemsAfterFirst = std::to_array<AudioEditorTopBarItem>({
    AudioEditorTopBarItem::trim,    AudioEditorTopBarItem::gain,    AudioEditorTopBarItem::normalize,
    AudioEditorTopBarItem::reverse, AudioEditorTopBarItem::silence, AudioEditorTopBarItem::fadeIn,
    AudioEditorTopBarItem::fadeOut, AudioEditorTopBarItem::pitchTime,
});

// The control as the model now has it (read through observation, so a view
// that builds from it follows the model).
AudioEditorTopBarControl topBarControl(const AudioEditorModel& model, AudioEditorTopBarItem item);

// Stereo for a mono buffer with samples, else mono.
AudioEditorTopBarItem monoOrStereoItem(const AudioEditorModel& model);

// The reset segment's title for a vertical zoom: "Reset vertical zoom", or
// with " (now +6 dB)" when it is not 0.
QString verticalZoomResetTitle(std::int64_t verticalZoomDb);

// What a click does. Nothing for a disabled control (checked again here, as
// a click may arrive after the model changed) or a play button without the
// document's callback.
void runTopBarItem(AudioEditorModel& model, AudioEditorTopBarItem item);

} // namespace zorv::ui
