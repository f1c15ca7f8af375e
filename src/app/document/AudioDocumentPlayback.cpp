/*
 * Carries the model's playback requests to the player and the player's reports back to the model.
 * The callbacks lead to startPlayback, play or playLoop, which hand over the buffer, a range and
 * this document as a weak client. playbackStarted, playbackPeak and playbackPosition then update
 * the play state, level and playheads. playbackStarted also clears the follow-loop and one-shot
 * flags, so code that starts playback sets them only after its player call.
 */
#include "app/document/AudioDocument.h"

#include "settings/Preferences.h"

#include <algorithm>

namespace zorv {

void AudioDocument::installPlaybackCallbacks()
{
    std::weak_ptr<AudioDocument> weak = weak_from_this();
    AudioEditorModel& model = *model_;
    model.onAudioChanged = [weak](const AudioEditorBuffer&, const AudioEditorLengthChange&) {
        if (auto document = weak.lock())
            document->audioChanged();
    };
    model.onPreviewChanged = [weak](bool wanted) {
        auto document = weak.lock();
        if (!document)
            return;
        // A request to play while this document already plays lands in the else branch and stops
        // it.
        if (wanted && !document->ownPlaybackRunning())
            document->startPlayback();
        else
            document->player_.stop(); // whichever client it plays for
    };
    model.onLoopChanged = [weak](bool looping) {
        if (auto document = weak.lock())
            document->loopToggled(looping);
    };
    model.onWavePlaced = [weak] {
        // Restarting makes the player take up the newly placed cursor; a document that isn't
        // playing stays silent.
        if (auto document = weak.lock(); document && document->ownPlaybackRunning())
            document->startPlayback();
    };
    model.onPlayRange = [weak](FrameRange range, bool loop) {
        if (auto document = weak.lock())
            document->play(range, loop);
    };
    model.onSpectralPreview = [weak](const AudioEditorBuffer& buffer) {
        if (auto document = weak.lock())
            document->player_.replaceAudio(buffer, *document);
    };
    model.onEditLoopChanged = [weak](bool editing) {
        auto document = weak.lock();
        if (!document)
            return;
        // The edit mode decides which range startPlayback picks, so playback begun under the other
        // mode ends here.
        document->stopOwnPlayback();
        if (document->window_)
            document->window_->showLoopWindow(editing);
    };
    model.onLoopPointsChanged = [weak] {
        if (auto document = weak.lock())
            document->loopPointsChanged();
    };
    model.onPlayJoint = [weak] {
        if (auto document = weak.lock())
            document->playJoint();
    };
}

bool AudioDocument::ownPlaybackRunning() const
{
    return player_.isPlayingFor(*this);
}

void AudioDocument::stopOwnPlayback()
{
    // The player can be playing for another client, which must not be cut off.
    if (ownPlaybackRunning())
        player_.stop();
}

void AudioDocument::startPlayback()
{
    const AudioEditorModel& model = *model_;
    const AudioEditorBuffer& buffer = model.buffer.peek();
    if (buffer.isEmpty())
        return;
    const int64_t cursor = model.cursorFrame.peek();
    if (model.editLoopEnabled.peek()) {
        // Without a shown loop the edit mode has nothing to play, and the ordinary choice below
        // applies.
        if (const auto shown = model.shownLoop()) {
            // A cursor before the loop's end is kept, even ahead of its start. For a loop of 1000
            // to 5000, cursor 200 starts at 200 and runs into the loop, while cursor 5000 starts
            // at 1000.
            playLoop(*shown, cursor < shown->upper ? cursor : shown->lower, model.loopCrossfadeFrames());
            return;
        }
    }
    const auto& selection = model.selection.peek();
    const auto& loopPoints = model.loopPoints.peek();
    const bool slicer = model.slicerEnabled.peek();
    // The file loop gives way to a selection and to the slicer, both of which use the plain path
    // below.
    if (!selection && model.loopEnabled.peek() && !slicer && loopPoints) {
        playLoop(*loopPoints, cursor < loopPoints->upper ? cursor : loopPoints->lower, 0);
        // Lets loopToggled and loopPointsChanged move the range while it plays.
        playbackFollowsFileLoop_ = true;
        return;
    }
    const FrameRange range = selection.value_or(FrameRange{0, buffer.frameCount()});
    // A selection plays from its own start wherever the cursor is.
    int64_t start = selection ? selection->lower : cursor;
    if (start >= range.upper)
        start = range.lower; // a cursor at the end plays from the start
    // The file has a loop but looping is off: switching it on moves into the loop.
    const bool followsFileLoop = !selection && !slicer && loopPoints.has_value();
    player_.play(buffer, range, start, model.loopEnabled.peek(), 0, false, {}, playbackEq(), weak_from_this());
    playbackFollowsFileLoop_ = followsFileLoop;
}

void AudioDocument::play(FrameRange range, bool loop)
{
    const AudioEditorModel& model = *model_;
    const AudioEditorBuffer& buffer = model.buffer.peek();
    // Nothing is played when clamping leaves no range.
    const auto clamped = buffer.clampedRange(range);
    if (!clamped)
        return;
    const DocumentPlayer::Fades fades{model.sliceFadeInSamples.peek(), model.sliceFadeOutSamples.peek()};
    // Repeats only if both the caller and the model's loop switch ask for it.
    player_.play(buffer, *clamped, clamped->lower, loop && model.loopEnabled.peek(), 0, false, fades, playbackEq(),
                 weak_from_this());
    // Makes loopToggled leave a one-shot slice alone, so switching looping on doesn't turn it into
    // a repeating one.
    playbackIsOneShot_ = !loop;
}

void AudioDocument::playLoop(FrameRange loop, int64_t from, int64_t crossfade)
{
    const AudioEditorModel& model = *model_;
    player_.play(model.buffer.peek(), loop, from, true, crossfade, model.loopCrossfadeEqualPower.peek(), {},
                 playbackEq(), weak_from_this());
}

void AudioDocument::playJoint()
{
    const AudioEditorModel& model = *model_;
    const auto shown = model.shownLoop();
    if (!shown)
        return;
    // sampleRate frames make one second. At 48000, a loop of 10000 to 100000 starts at 52000; one
    // of 10000 to 30000 would start at -18000 and is held to 10000.
    const int64_t start = std::max(shown->upper - model.buffer.peek().sampleRate, shown->lower);
    playLoop(*shown, start, model.loopCrossfadeFrames());
}

void AudioDocument::audioChanged()
{
    // A spectral brush result of the same shape is heard without a restart;
    // every other edit stops the document's playback.
    const bool swapped = model_->spectralEnabled.peek() && player_.replaceAudio(model_->buffer.peek(), *this);
    if (!swapped)
        stopOwnPlayback();
    // Needed on both paths, since swapped audio is an edit too.
    updateEditedState();
}

void AudioDocument::loopToggled(bool looping)
{
    const AudioEditorModel& model = *model_;
    // The edited loop and one-shot slices ignore the file's loop switch.
    if (!ownPlaybackRunning() || model.editLoopEnabled.peek() || playbackIsOneShot_)
        return;
    // Switching on narrows the range to the file loop, switching off widens it to the whole file
    // so that playback can run past the loop's end. The range is set before the looping state
    // below.
    if (playbackFollowsFileLoop_) {
        const auto& loopPoints = model.loopPoints.peek();
        if (looping && !model.slicerEnabled.peek() && loopPoints)
            player_.updateLoop(*loopPoints, 0, false);
        else
            player_.updateLoop(FrameRange{0, model.frameCount()}, 0, false);
    }
    player_.setLooping(looping, *this);
}

void AudioDocument::loopPointsChanged()
{
    // Comes before the playback test, because moved loop points can change the edited mark in
    // silence too.
    updateEditedState();
    if (!ownPlaybackRunning())
        return;
    const AudioEditorModel& model = *model_;
    if (model.editLoopEnabled.peek()) {
        if (const auto shown = model.shownLoop()) {
            // Passes the new points and crossfade to the running playback, which needs no restart.
            player_.updateLoop(*shown, model.loopCrossfadeFrames(),
                               model.loopCrossfadeEqualPower.peek());
            return;
        }
    }
    // The loop was removed while it played, so the range widens to the whole file.
    if (playbackFollowsFileLoop_ && !model.loopPoints.peek())
        player_.updateLoop(FrameRange{0, model.frameCount()}, 0, false);
}

void AudioDocument::playbackStarted()
{
    // Asks the player instead of assuming true, so the mark shows whether it plays for this
    // document now.
    model_->previewPlaying.set(ownPlaybackRunning());
    playbackFollowsFileLoop_ = false;
    playbackIsOneShot_ = false;
}

void AudioDocument::playbackPeak(float peak)
{
    // Written as a negation so that NaN is dropped along with zero and negative peaks.
    if (!(peak > 0))
        return;
    const auto& held = model_->maxLevel.peek();
    // Keeps the highest peak: with 0.5 held, 0.3 is ignored and 0.7 replaces it.
    if (!held || *held < peak)
        model_->maxLevel.set(peak);
}

void AudioDocument::playbackPosition(std::optional<double> frame)
{
    // No position means playback is over: the playheads go and the play state is cleared.
    if (!frame) {
        model_->previewPlaying.set(false);
        model_->playheads.set({});
        return;
    }
    model_->playheads.set({AudioEditorPlayhead{0, *frame}});
    if (Preferences::followPlayhead())
        model_->reveal(*frame);
}

} // namespace zorv
