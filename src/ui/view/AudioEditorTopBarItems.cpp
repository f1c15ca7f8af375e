/*
 * Holds the top bar's rules without any widgets. topBarControl sends an item to the left or right
 * table, which reads the model and returns its texts, command, enabled state and switched-on
 * state. runTopBarItem asks topBarControl again before it calls the model, so a button's look and
 * its click obey the same test. Nothing is stored here: each call works from the model as it is
 * then, and callers must ask again after a change.
 */
#include "ui/view/AudioEditorTopBarItems.h"

#include "editor/AudioEditorModel.h"
#include "platform/text/NumberFormat.h"

namespace zorv::ui {

namespace {

using Item = AudioEditorTopBarItem;

// The texts are decoded as UTF-8 because some titles contain an ellipsis character. Items that are
// not toggles leave active at false.
AudioEditorTopBarControl make(Item item, const char* label, const char* title, std::string command, bool enabled,
                              bool active = false)
{
    return {item, QString::fromUtf8(label), QString::fromUtf8(title), std::move(command), enabled, active};
}

// Each control is enabled by the model's own test of its command, the one
// the menus use, but for three: the loop toggle works without audio, play
// asks for an active range, and Stereo, shown only where it applies, is
// always enabled.
AudioEditorTopBarControl leftControl(const AudioEditorModel& model, Item item)
{
    const bool hasAudio = model.hasAudio();
    switch (item) {
    case Item::playStop: {
        // One reading serves both the symbol name and the switched-on state, so the two agree.
        const bool playing = model.previewPlaying.get();
        return make(item, playing ? "stop.fill" : "play.fill", "Play / Stop", "playStop",
                    model.activeRange().has_value(), playing);
    }
    case Item::loop:
        return make(item, "loop", "Loop (Cycle)", "loop", true, model.loopEnabled.get());
    case Item::eq:
        return make(item, "EQ", "EQ: heard live, written into the audio by Apply", "eq", hasAudio,
                    model.eqEnabled.get());
    case Item::undo:
        return make(item, "arrow.uturn.backward", "Undo", "undo", model.canUndo());
    case Item::redo:
        return make(item, "arrow.uturn.forward", "Redo", "redo", model.canRedo());
    case Item::cut:
        return make(item, "scissors", "Cut", "cut", model.canCut());
    case Item::copy:
        return make(item, "doc.on.doc", "Copy", "copy", model.hasSelection());
    case Item::paste:
        // The clipboard is shared: a copy in any window rebuilds this bar.
        return make(item, "doc.on.clipboard", "Paste", "paste", model.canPaste());
    case Item::zoomOut:
        return make(item, "minus.magnifyingglass", "Vertical zoom out", "verticalZoomOut",
                    model.canVerticalZoomOut());
    case Item::zoomReset: {
        // make takes fixed text, but this title depends on the current zoom, so it is made with an
        // empty title that is filled in afterwards.
        AudioEditorTopBarControl control = make(item, "1.magnifyingglass", "", "verticalZoomReset",
                                                model.canResetVerticalZoom());
        control.title = verticalZoomResetTitle(model.verticalZoomDb.get());
        return control;
    }
    case Item::zoomIn:
        return make(item, "plus.magnifyingglass", "Vertical zoom in", "verticalZoomIn", model.canVerticalZoomIn());
    case Item::slicer:
        return make(item, "Slicer", "Slicer", "slicer", hasAudio, model.slicerEnabled.get());
    case Item::editLoop:
        return make(item, "Edit Loop", "Edit Loop: loop points, joint view, crossfade", "editLoop", hasAudio,
                    model.editLoopEnabled.get());
    case Item::spectral:
        return make(item, "Spectral", "Spectral: paint on the spectrum (attenuate / accentuate)", "spectral",
                    hasAudio, model.spectralEnabled.get());
    // Not reached through topBarControl, which sends only the items before stereo here. The
    // default control is disabled, so a click on it would do nothing.
    default:
        return {};
    }
}

AudioEditorTopBarControl rightControl(const AudioEditorModel& model, Item item)
{
    // Trim, silence and the fades need a selection. Gain, normalize, reverse and pitch / time ask
    // for an active range instead, so the two tests are kept apart.
    const bool hasSelection = model.hasSelection();
    const bool hasActiveRange = model.activeRange().has_value();
    switch (item) {
    case Item::stereo:
        return make(item, "Stereo", "Convert to Stereo: the channel on both sides", "stereo", true);
    case Item::mono:
        return make(item, "Mono", "Convert to Mono\u2026", "mono", model.canConvertToMono());
    case Item::trim:
        return make(item, "Trim", "Trim to selection", "trim", hasSelection);
    case Item::gain:
        return make(item, "Gain", "Gain\u2026", "gain", hasActiveRange);
    case Item::normalize:
        return make(item, "Normalize", "Normalize\u2026", "normalize", hasActiveRange);
    case Item::reverse:
        return make(item, "Reverse", "Reverse", "reverse", hasActiveRange);
    case Item::silence:
        return make(item, "Silence", "Silence", "silence", hasSelection);
    case Item::fadeIn:
        return make(item, "Fade In", "Fade in", "fadeIn", hasSelection);
    case Item::fadeOut:
        return make(item, "Fade Out", "Fade out", "fadeOut", hasSelection);
    case Item::pitchTime:
        // The command names are separate from the enum names: this item's command is timeStretch.
        // Tooltips look the command up by this string, so renaming the enum value must not change
        // it.
        return make(item, "Pitch / Time", "Pitch / Time\u2026", "timeStretch", hasActiveRange);
    default:
        return {};
    }
}

bool isRightItem(Item item)
{
    // Relies on the enum's order: stereo is the first right-hand item and everything after it
    // belongs to the right. A new left-hand item has to be declared before stereo, or it lands in
    // the wrong table and comes back as a default, disabled control.
    return item >= Item::stereo;
}

} // namespace

AudioEditorTopBarControl topBarControl(const AudioEditorModel& model, AudioEditorTopBarItem item)
{
    return isRightItem(item) ? rightControl(model, item) : leftControl(model, item);
}

AudioEditorTopBarItem monoOrStereoItem(const AudioEditorModel& model)
{
    // Whenever conversion to stereo is possible the button offers it. In the remaining cases it
    // shows mono, which may itself be disabled by canConvertToMono.
    return model.canConvertToStereo() ? Item::stereo : Item::mono;
}

QString verticalZoomResetTitle(std::int64_t verticalZoomDb)
{
    if (verticalZoomDb == 0)
        return QStringLiteral("Reset vertical zoom");
    // The plus flag writes the sign for positive values too: 6 gives "+6 dB" and -3 gives "-3 dB".
    // The cast makes the argument match %lld on platforms where std::int64_t is not long long.
    return QString::fromStdString(
        platform::formatC("Reset vertical zoom (now %+lld dB)", static_cast<long long>(verticalZoomDb)));
}

void runTopBarItem(AudioEditorModel& model, AudioEditorTopBarItem item)
{
    // Uses the very test that enables the button, so a new condition added to the tables above
    // also guards the click.
    if (!topBarControl(model, item).enabled)
        return;
    // There is no default case, so a compiler that checks switches over enums can point out an
    // item that was added without an action.
    switch (item) {
    case Item::playStop:
        // Play is not switched on in the model here. The callback is given the wanted state, the
        // opposite of the current one: true to start, false to stop.
        if (model.onPreviewChanged)
            model.onPreviewChanged(!model.previewPlaying.get());
        return;
    case Item::loop: return model.toggleLoop();
    case Item::eq: return model.toggleEq();
    case Item::undo: return model.undo();
    case Item::redo: return model.redo();
    case Item::cut: return model.cut();
    case Item::copy: return model.copy();
    case Item::paste: return model.paste();
    case Item::zoomOut: return model.verticalZoomOut();
    // Written straight to the model's value; 0 is also the zoom at which the reset title drops its
    // dB part.
    case Item::zoomReset: model.verticalZoomDb.set(0); return;
    case Item::zoomIn: return model.verticalZoomIn();
    case Item::slicer: return model.toggleSlicer();
    case Item::editLoop: return model.toggleEditLoop();
    case Item::spectral: return model.toggleSpectral();
    case Item::stereo: return model.convertToStereo();
    // Mono, gain, normalize and pitch / time open a dialog, while the other edit actions call
    // their edit directly.
    case Item::mono: return model.openMonoDialog();
    case Item::trim: return model.trim();
    case Item::gain: return model.openGainDialog();
    case Item::normalize: return model.openNormalizeDialog();
    case Item::reverse: return model.reverse();
    case Item::silence: return model.silence();
    case Item::fadeIn: return model.fadeIn();
    case Item::fadeOut: return model.fadeOut();
    case Item::pitchTime: return model.openStretchDialog();
    }
}

} // namespace zorv::ui
