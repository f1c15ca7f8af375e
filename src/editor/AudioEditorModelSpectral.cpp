#include "editor/AudioEditorModel.h"

#include "platform/threads/Dispatch.h"

namespace zorv {

void AudioEditorModel::syncSpectral()
{
    if (!spectralEnabled.get() || buffer.get().isEmpty())
        return;
    const auto& state = spectral.get();
    if (!state || state->generation != generation.get()) {
        // Audio installed by anything but a spectral commit starts a fresh mask.
        spectral.set(AudioEditorSpectral::State(buffer.get(), generation.get()));
        spectralRevision.update([](int64_t& revision) { ++revision; });
    }
    analyzeSpectral();
}

// At most one analysis runs per model. It works on a copy of the state on a
// worker; the result is kept only while that state is still the model's, and
// in spectral mode a state that replaced it meanwhile is analysed next.
void AudioEditorModel::analyzeSpectral()
{
    if (spectralAnalyzing || !spectral.get())
        return;
    const AudioEditorSpectral::State state = *spectral.get();
    if (const auto& analysis = spectralAnalysis.get(); analysis && analysis->stateID() == state.id)
        return;

    spectralAnalyzing = true;
    std::weak_ptr<int> alive = alive_;
    platform::runInBackground([this, alive, state] {
        auto result = AudioEditorSpectral::analyze(state);
        platform::onMain([this, alive, stateID = state.id, result = std::move(result)] {
            if (!alive.lock())
                return; // the model is gone
            spectralAnalyzing = false;
            if (spectral.get() && spectral.get()->id == stateID)
                spectralAnalysis.set(result);
            if (spectralEnabled.get())
                analyzeSpectral();
        });
    });
}

} // namespace zorv
