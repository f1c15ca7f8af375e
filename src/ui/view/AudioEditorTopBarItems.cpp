#include "ui/view/AudioEditorTopBarItems.h"

#include "editor/AudioEditorModel.h"
#include "platform/text/NumberFormat.h"

namespace zorv::ui {

namespace {

using Item = AudioEditorTopBarItem;

constexpr std::int64_t minVerticalZoomDb = -12;
constexpr std::int64_t maxVerticalZoomDb = 36;

struct Facts {
    bool hasSamples;
    bool hasSelection;
    bool hasActiveRange;
    std::int64_t channels;
    std::int64_t verticalZoomDb;
};

Facts factsOf(const AudioEditorModel& model)
{
    const AudioEditorBuffer& buffer = model.buffer.get();
    return {!buffer.isEmpty(), model.selection.get().has_value(), model.activeRange().has_value(),
            buffer.channels, model.verticalZoomDb.get()};
}

AudioEditorTopBarControl make(Item item, const char* label, const char* title, std::string command, bool enabled,
                              bool active = false)
{
    return {item, QString::fromUtf8(label), QString::fromUtf8(title), std::move(command), enabled, active};
}

AudioEditorTopBarControl leftControl(const AudioEditorModel& model, Item item, const Facts& f)
{
    switch (item) {
    case Item::playStop: {
        const bool playing = model.previewPlaying.get();
        return make(item, playing ? "stop.fill" : "play.fill", "Play / Stop", "playStop", f.hasActiveRange, playing);
    }
    case Item::loop:
        return make(item, "loop", "Loop (Cycle)", "loop", true, model.loopEnabled.get());
    case Item::eq:
        return make(item, "EQ", "EQ: heard live, written into the audio by Apply", "eq", f.hasSamples,
                    model.eqEnabled.get());
    case Item::undo:
        return make(item, "arrow.uturn.backward", "Undo", "undo", !model.undoStack.get().empty());
    case Item::redo:
        return make(item, "arrow.uturn.forward", "Redo", "redo", !model.redoStack.get().empty());
    case Item::cut:
        return make(item, "scissors", "Cut", "cut", model.canCut());
    case Item::copy:
        return make(item, "doc.on.doc", "Copy", "copy", f.hasSelection);
    case Item::paste:
        // The clipboard is shared: a copy in any window rebuilds this bar.
        return make(item, "doc.on.clipboard", "Paste", "paste",
                    !AudioEditorModel::clipboard.isEmpty() && f.hasSamples);
    case Item::zoomOut:
        return make(item, "minus.magnifyingglass", "Vertical zoom out", "verticalZoomOut",
                    f.hasSamples && f.verticalZoomDb > minVerticalZoomDb);
    case Item::zoomReset: {
        AudioEditorTopBarControl control = make(item, "1.magnifyingglass", "", "verticalZoomReset",
                                                f.verticalZoomDb != 0);
        control.title = verticalZoomResetTitle(f.verticalZoomDb);
        return control;
    }
    case Item::zoomIn:
        return make(item, "plus.magnifyingglass", "Vertical zoom in", "verticalZoomIn",
                    f.hasSamples && f.verticalZoomDb < maxVerticalZoomDb);
    case Item::slicer:
        return make(item, "Slicer", "Slicer", "slicer", f.hasSamples, model.slicerEnabled.get());
    case Item::editLoop:
        return make(item, "Edit Loop", "Edit Loop: loop points, joint view, crossfade", "editLoop", f.hasSamples,
                    model.editLoopEnabled.get());
    case Item::spectral:
        return make(item, "Spectral", "Spectral: paint on the spectrum (attenuate / accentuate)", "spectral",
                    f.hasSamples, model.spectralEnabled.get());
    default:
        return {};
    }
}

AudioEditorTopBarControl rightControl(Item item, const Facts& f)
{
    switch (item) {
    case Item::stereo:
        return make(item, "Stereo", "Convert to Stereo: the channel on both sides", "stereo", true);
    case Item::mono:
        return make(item, "Mono", "Convert to Mono\u2026", "mono", f.channels >= 2);
    case Item::trim:
        return make(item, "Trim", "Trim to selection", "trim", f.hasSelection);
    case Item::gain:
        return make(item, "Gain", "Gain\u2026", "gain", f.hasActiveRange);
    case Item::normalize:
        return make(item, "Normalize", "Normalize\u2026", "normalize", f.hasActiveRange);
    case Item::reverse:
        return make(item, "Reverse", "Reverse", "reverse", f.hasActiveRange);
    case Item::silence:
        return make(item, "Silence", "Silence", "silence", f.hasSelection);
    case Item::fadeIn:
        return make(item, "Fade In", "Fade in", "fadeIn", f.hasSelection);
    case Item::fadeOut:
        return make(item, "Fade Out", "Fade out", "fadeOut", f.hasSelection);
    case Item::pitchTime:
        return make(item, "Pitch / Time", "Pitch / Time\u2026", "timeStretch", f.hasActiveRange);
    default:
        return {};
    }
}

bool isRightItem(Item item)
{
    return item >= Item::stereo;
}

} // namespace

AudioEditorTopBarControl topBarControl(const AudioEditorModel& model, AudioEditorTopBarItem item)
{
    const Facts facts = factsOf(model);
    return isRightItem(item) ? rightControl(item, facts) : leftControl(model, item, facts);
}

AudioEditorTopBarItem monoOrStereoItem(const AudioEditorModel& model)
{
    const AudioEditorBuffer& buffer = model.buffer.get();
    return buffer.channels == 1 && !buffer.isEmpty() ? Item::stereo : Item::mono;
}

QString verticalZoomResetTitle(std::int64_t verticalZoomDb)
{
    if (verticalZoomDb == 0)
        return QStringLiteral("Reset vertical zoom");
    return QString::fromStdString(
        platform::formatC("Reset vertical zoom (now %+lld dB)", static_cast<long long>(verticalZoomDb)));
}

void runTopBarItem(AudioEditorModel& model, AudioEditorTopBarItem item)
{
    if (!topBarControl(model, item).enabled)
        return;
    switch (item) {
    case Item::playStop:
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
    case Item::zoomReset: model.verticalZoomDb.set(0); return;
    case Item::zoomIn: return model.verticalZoomIn();
    case Item::slicer: return model.toggleSlicer();
    case Item::editLoop: return model.toggleEditLoop();
    case Item::spectral: return model.toggleSpectral();
    case Item::stereo: return model.convertToStereo();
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
