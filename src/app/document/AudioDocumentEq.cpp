/*
 * Keeps the player, the equaliser window and the analyser in step with the model's equaliser
 * switch. Switching goes through the model's toggleEq and comes back in eqToggled, which also
 * starts or stops the poll timer; changed settings go straight to the player. While the timer
 * runs, pollEqAnalyzer moves blocks from the player to the analyser.
 */
#include "app/document/AudioDocument.h"

#include <algorithm>

namespace zorv {

void AudioDocument::installEqCallbacks()
{
    // The document owns both models, so a strong capture in their callbacks would keep it alive
    // for good.
    std::weak_ptr<AudioDocument> weak = weak_from_this();
    model_->onEqChanged = [weak](bool on) {
        if (auto document = weak.lock())
            document->eqToggled(on);
    };
    eq_->onSettingsChanged = [weak](const EqSettings&) {
        if (auto document = weak.lock())
            document->player_.setEq(document->playbackEq(), *document);
    };
    eq_->onClose = [weak] {
        auto document = weak.lock();
        // toggleEq flips the state, so a close while the equaliser is already off must not reach
        // it.
        if (document && document->model_->eqEnabled.peek())
            document->model_->toggleEq();
    };
    eq_->onApply = [weak] {
        if (auto document = weak.lock())
            document->applyEq();
    };
}

std::optional<EqSettings> AudioDocument::playbackEq() const
{
    if (!model_->eqEnabled.peek())
        return std::nullopt;
    return eq_->settings();
}

bool AudioDocument::eqPending() const
{
    return model_->eqEnabled.peek() && !eq_->settings().isTransparent();
}

void AudioDocument::eqToggled(bool on)
{
    if (window_)
        window_->showEqWindow(on);
    // playbackEq gives nullopt when the model's switch is off, which takes the equaliser out of
    // playback.
    player_.setEq(playbackEq(), *this);
    eqPoll_.stop();
    eq_->analyzer().reset(EqAnalyzer::Point::input);
    eq_->analyzer().reset(EqAnalyzer::Point::output);
    if (!on)
        return;
    // Nothing is pushed until this document plays: the panel starts empty.
    eqIdlePolls_ = eqSilentPolls;
    std::weak_ptr<AudioDocument> weak = weak_from_this();
    eqPoll_.start(eqPollSeconds, [weak] {
        if (auto document = weak.lock())
            document->pollEqAnalyzer();
    });
}

void AudioDocument::pollEqAnalyzer()
{
    if (player_.readAnalyzer(*this, eqInput_, eqOutput_)) {
        eqIdlePolls_ = 0;
    } else {
        // After the audio stops, silence lets the spectra decay, then they freeze.
        if (eqIdlePolls_ >= eqSilentPolls)
            return;
        ++eqIdlePolls_;
        std::fill(eqInput_.begin(), eqInput_.end(), 0.0f);
        std::fill(eqOutput_.begin(), eqOutput_.end(), 0.0f);
    }
    // The analyser changes in place; the raised revision is what observers can notice.
    const auto bump = [](int64_t& revision) { ++revision; };
    eq_->analyzer().push(EqAnalyzer::Point::input, eqInput_);
    eq_->analyzerRevision.update(bump);
    eq_->analyzer().push(EqAnalyzer::Point::output, eqOutput_);
    eq_->analyzerRevision.update(bump);
}

void AudioDocument::applyEq()
{
    // The settings must go into the audio before the next line replaces them with neutral ones.
    model_->applyEq(eq_->settings());
    eq_->set(EqSettings{}); // the engine hears the neutral settings
    if (model_->eqEnabled.peek())
        model_->toggleEq(); // reports back through eqToggled(false)
}

} // namespace zorv
