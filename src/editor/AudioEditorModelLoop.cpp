/*
 * Lets the user find, step through, nudge, drag and crossfade the loop of the edited audio. Edits
 * start from shownLoop, which stands in the whole buffer while no loop points are stored. A search
 * runs on a background copy, returns to the main thread and is kept with the generation and
 * zero-crossing setting it was made for, so an outdated result stops counting without being
 * cleared. Drags move the points directly, while the press leaves the old points in pressLoop and
 * the release compares them to record one step. Joint view and waveform share that state and
 * pointerMode_, so one gesture runs at a time.
 */
#include "editor/AudioEditorModel.h"

#include "platform/threads/Dispatch.h"
#include "platform/threads/LongWork.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorv {

namespace {

// Half the joint view's span is held between these (seconds).
constexpr double minJointHalfSeconds = 0.0004;
constexpr double maxJointHalfSeconds = 1.0;
// A loop boundary is grabbed within this many points; outside the loop costs 0.5 more.
constexpr double loopEdgeReach = 6.5;
constexpr double outsidePenalty = 0.5;

int64_t crossfadeStepMs(int64_t step)
{
    // A step outside the table takes its nearest entry. The table must not be empty, since the
    // upper bound would then fall below 0.
    const auto& steps = AudioEditorModel::loopCrossfadeSteps;
    return steps[static_cast<std::size_t>(std::clamp<int64_t>(step, 0, static_cast<int64_t>(steps.size()) - 1))];
}

} // namespace

std::optional<FrameRange> AudioEditorModel::shownLoop() const
{
    if (const auto& loop = loopPoints.get())
        return loop;
    // The whole-buffer range is only returned, not stored, so loopPoints still tells a chosen loop
    // from the default one.
    const AudioEditorBuffer& audio = buffer.get();
    if (audio.isEmpty())
        return std::nullopt;
    return FrameRange{0, audio.frameCount()};
}

int64_t AudioEditorModel::loopCrossfadeFrames() const
{
    const auto loop = shownLoop();
    if (!loop)
        return 0;
    // Whole-number division drops a part frame: 15 ms at 44100 Hz is 661 frames. A loop starting
    // at frame 500 cuts that to 500, and one starting at 0, as the whole-buffer default does,
    // leaves no crossfade.
    const int64_t frames = crossfadeStepMs(loopCrossfadeStep.get()) * buffer.get().sampleRate / 1000;
    // Never more audio than lies before the loop start, never longer than the loop.
    return std::max<int64_t>(0, std::min({frames, loop->lower, loop->count()}));
}

bool AudioEditorModel::loopCrossfadeLimited() const
{
    const int64_t ms = crossfadeStepMs(loopCrossfadeStep.get());
    if (ms < 1)
        return false;
    // Must use the same formula as loopCrossfadeFrames, or rounding alone would report a limit.
    return loopCrossfadeFrames() < ms * buffer.get().sampleRate / 1000;
}

std::vector<AudioEditorLoopFinder::Proposal> AudioEditorModel::loopCandidates() const
{
    const auto& found = loopFound.get();
    // Both the audio and the zero-crossing setting must still match the search; otherwise its
    // proposals may point at the wrong frames.
    if (!found || found->generation != generation.get() || found->zeroCrossing != loopZeroCrossing.get())
        return {};
    return found->proposals;
}

std::optional<std::size_t> AudioEditorModel::loopCandidateIndex() const
{
    const auto loop = shownLoop();
    if (!loop)
        return std::nullopt;
    const auto candidates = loopCandidates();
    // The match is exact, so a loop moved by a single frame no longer counts as a candidate.
    const auto it = std::find_if(candidates.begin(), candidates.end(),
                                 [&](const AudioEditorLoopFinder::Proposal& p) { return p.loop == *loop; });
    if (it == candidates.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - candidates.begin());
}

void AudioEditorModel::findLoop()
{
    if (!editLoopEnabled.get() || buffer.get().isEmpty() || loopAnalyzing.get())
        return;
    // While proposals are current, a further call moves to the next one instead of searching
    // again. A search that found nothing leaves the list empty, so it is repeated.
    if (!loopCandidates().empty()) {
        stepLoopCandidate(1);
        return;
    }
    // Blocks a second search until finishLoopSearch clears it.
    loopAnalyzing.set(true);
    loopFindNotice.set(std::nullopt);
    // The finder works on its own copy; the model may be gone when it is done.
    std::weak_ptr<int> alive = alive_;
    platform::runInBackground(
        [this, alive, audio = buffer.get(), searched = generation.get(), zeroCrossing = loopZeroCrossing.get()] {
            auto proposals = AudioEditorLoopFinder::analyze(audio, zeroCrossing);
            // Only this main-thread step touches the model, and only once the alive token has
            // locked; the analysis itself works on the captured values.
            platform::onMain([this, alive, proposals = std::move(proposals), searched, zeroCrossing]() mutable {
                if (alive.lock())
                    finishLoopSearch(std::move(proposals), searched, zeroCrossing);
            });
        });
}

void AudioEditorModel::finishLoopSearch(std::vector<AudioEditorLoopFinder::Proposal> proposals,
                                        int64_t searchedGeneration, bool searchedZeroCrossing)
{
    // Cleared before the checks below, so that a dropped result still lets the next search start.
    loopAnalyzing.set(false);
    // A result for other audio, another zero-crossing setting or a closed panel is dropped.
    if (generation.get() != searchedGeneration || loopZeroCrossing.get() != searchedZeroCrossing ||
        !editLoopEnabled.get())
        return;
    // The first proposal counts as the best. It is copied out here because the next statement
    // moves the list away.
    const std::optional<FrameRange> best =
        proposals.empty() ? std::nullopt : std::optional<FrameRange>(proposals.front().loop);
    loopFound.set(LoopFound{std::move(proposals), searchedGeneration, searchedZeroCrossing});
    if (best)
        setLoop(*best);
    else
        loopFindNotice.set(std::string(noLoopFoundNotice));
}

void AudioEditorModel::stepLoopCandidate(int64_t by)
{
    if (!editLoopEnabled.get())
        return;
    const auto candidates = loopCandidates();
    if (candidates.empty())
        return;
    const auto count = static_cast<int64_t>(candidates.size());
    int64_t next = 0;
    // Wraps both ways. The remainder of a negative number is negative in C++, hence the added
    // count: from index 0 of 5 with by -1, (-1 % 5 + 5) % 5 gives 4.
    if (const auto current = loopCandidateIndex())
        next = ((static_cast<int64_t>(*current) + by) % count + count) % count;
    else
        next = by >= 1 ? 0 : count - 1;
    setLoop(candidates[static_cast<std::size_t>(next)].loop);
}

void AudioEditorModel::nudgeLoop(bool start, int64_t by)
{
    const auto loop = shownLoop();
    if (!loop || by == 0)
        return;
    loopFindNotice.set(std::nullopt);
    const int64_t from = start ? loop->lower : loop->upper;
    int64_t target = from + by;
    // With zero crossings on, the edge stays where it is when the finder returns none.
    if (loopZeroCrossing.get())
        target = AudioEditorLoopFinder::zeroCrossing(buffer.get(), from, by, std::abs(by)).value_or(from);
    // Either way at least one frame remains in the loop. The end's upper bound is raised to lower
    // + 1 if the audio is shorter, because std::clamp needs ordered bounds.
    if (start)
        setLoop({std::clamp<int64_t>(target, 0, loop->upper - 1), loop->upper});
    else
        setLoop({loop->lower, std::clamp<int64_t>(target, loop->lower + 1, std::max(frameCount(), loop->lower + 1))});
}

void AudioEditorModel::jointPointerDown(double x, double width)
{
    const auto loop = shownLoop();
    if (!loop)
        return;
    // The right half shows the loop start, the left half the audio before the loop end.
    const bool grabsStart = x >= width * 0.5;
    setPointerMode(AudioEditorPointerMode::Joint{grabsStart, grabsStart ? loop->lower : loop->upper, x});
    // Keeps the stored points, possibly none, rather than the shown range, so the release compares
    // like with like.
    pressLoop = LoopPress{loopPoints.get()};
}

void AudioEditorModel::jointPointerDragged(double x, double width)
{
    const auto* joint = pointerMode_ ? std::get_if<AudioEditorPointerMode::Joint>(&*pointerMode_) : nullptr;
    if (!joint)
        return;
    // The view spans twice jointHalfSeconds. At 48000 Hz, 0.01 s and 480 points, one point is 2
    // frames, so 10 points to the right put the edge 20 frames before anchorFrame. Measuring from
    // the press keeps rounding from adding up over many moves.
    const double framesPerPoint =
        static_cast<double>(buffer.get().sampleRate) * 2.0 * jointHalfSeconds.get() / std::max(1.0, width);
    // Dragging right moves the edge earlier: the audio follows the pointer.
    moveLoopEdge(joint->start,
                 joint->anchorFrame - static_cast<int64_t>(std::round((x - joint->anchorX) * framesPerPoint)));
}

void AudioEditorModel::jointPointerUp()
{
    // The result is ignored because a joint press stores no pressSnapshot and so places no cursor.
    recordPointerGesture();
}

void AudioEditorModel::zoomJoint(double factor)
{
    // A factor above 1 zooms in: 2 turns 0.1 s into 0.05 s.
    jointHalfSeconds.set(std::clamp(jointHalfSeconds.get() / factor, minJointHalfSeconds, maxJointHalfSeconds));
}

void AudioEditorModel::applyLoopCrossfade()
{
    const auto loop = shownLoop();
    const int64_t n = loopCrossfadeFrames();
    // With n at most loop->lower and the loop's length, and the end inside the audio, the sample
    // indices below stay within the buffer.
    if (!editLoopEnabled.get() || !loop || n == 0 || loop->upper > frameCount())
        return;
    const int64_t lo = loop->lower;
    const int64_t hi = loop->upper;
    const bool equalPower = loopCrossfadeEqualPower.get();
    AudioEditorBuffer faded = platform::longWork([faded = buffer.get(), lo, hi, n, equalPower]() mutable {
        const int64_t channels = faded.channels;
        SampleVector& samples = faded.mutableSamples();
        // The loop's last n frames fade into the n frames before its start, so the
        // jump from the end back to the start continues the audio the start follows.
        for (int64_t i = 0; i < n; ++i) {
            // Runs from 1/n to exactly 1, so the loop's last frame becomes the frame just before
            // the start. With n = 4 the steps are 0.25, 0.5, 0.75 and 1.
            const float t = static_cast<float>(i + 1) / static_cast<float>(n);
            // Halfway, equal power weighs both sides by about 0.707, whose squares add up to 1;
            // the linear fade weighs both by 0.5.
            const float a = equalPower ? std::sin(t * std::numbers::pi_v<float> / 2) : t;
            const float b = equalPower ? std::cos(t * std::numbers::pi_v<float> / 2) : 1.0f - t;
            for (int64_t c = 0; c < channels; ++c) {
                // For a loop of 1000 to 5000 and n = 100, frames 4900 to 4999 are mixed with 900
                // to 999. The two ranges cannot overlap, so no faded sample is read back as a
                // source.
                const auto own = static_cast<std::size_t>((hi - n + i) * channels + c);
                const auto pre = static_cast<std::size_t>((lo - n + i) * channels + c);
                samples[own] = samples[pre] * a + samples[own] * b;
            }
        }
        return faded;
    });
    const bool wasDefault = !loopPoints.get();
    commit(std::move(faded), cursorFrame.get(), selection.get(), AudioEditorLengthChange::none());
    if (wasDefault)
        loopPoints.set(*loop);
    loopCrossfadeStep.set(0); // its effect reports the loop to the document
}

// True means the start, false the end, and empty that neither is in reach.
std::optional<bool> AudioEditorModel::loopEdge(double x, std::optional<double> y, double width) const
{
    const auto loop = shownLoop();
    if (!editLoopEnabled.get() || !loop)
        return std::nullopt;
    const double sx = viewport().x(static_cast<double>(loop->lower), width);
    const double ex = viewport().x(static_cast<double>(loop->upper), width);
    // Where the height is known, a hit on a tab beats the distance to the lines. Indexing is valid
    // because loopTabZones has the same conditions as the check above.
    if (y) {
        const auto tabs = loopTabZones(width);
        const bool inStart = tabs[0].contains(x, *y);
        const bool inEnd = tabs[1].contains(x, *y);
        if (inStart && inEnd)
            return std::abs(x - sx) <= std::abs(x - ex);
        if (inStart || inEnd)
            return inStart;
    }
    // The penalty shortens the reach outside the loop to 6 points, against 6.5 inside. Equal
    // distances go to the start.
    const double toStart = std::abs(x - sx) + (x < sx ? outsidePenalty : 0.0);
    const double toEnd = std::abs(x - ex) + (x > ex ? outsidePenalty : 0.0);
    if (std::min(toStart, toEnd) > loopEdgeReach)
        return std::nullopt;
    return toEnd >= toStart;
}

std::vector<AudioEditorModel::Rect> AudioEditorModel::loopTabZones(double width) const
{
    const auto loop = shownLoop();
    if (!editLoopEnabled.get() || !loop)
        return {};
    const double sx = viewport().x(static_cast<double>(loop->lower), width);
    const double ex = viewport().x(static_cast<double>(loop->upper), width);
    // Start first, then end, as loopEdge expects. Each tab reaches 6 points outside its line and
    // 16 inside, so the two overlap when the lines are less than 32 points apart.
    return {Rect{sx - 6, 0, 22, 16}, Rect{ex - 16, 0, 22, 16}};
}

std::vector<double> AudioEditorModel::loopEdgeXs(double width) const
{
    const auto loop = shownLoop();
    if (!editLoopEnabled.get() || !loop)
        return {};
    std::vector<double> xs;
    viewport().appendVisibleEdges(*loop, width, xs);
    return xs;
}

std::optional<AudioEditorModel::LoopSelectionTarget> AudioEditorModel::loopSelectionTarget(double x, double width) const
{
    if (slicerEnabled.get())
        return std::nullopt;
    // Outside loop editing only stored points count; the whole-buffer default is no target there.
    const auto loop = editLoopEnabled.get() ? shownLoop() : loopPoints.get();
    if (!loop)
        return std::nullopt;
    const Viewport view = viewport();
    const auto frame = static_cast<int64_t>(view.frame(x, width));
    if (loop->contains(frame))
        return LoopSelectionTarget{*loop, false};
    if (frame < loop->lower || loop->upper >= frameCount())
        return std::nullopt;
    // The flag marks the audio after the loop. With a loop of 1000 to 5000 in 8000 frames, frame
    // 6000 gives 5000 to 8000, while frame 500 gives nothing.
    return LoopSelectionTarget{{loop->upper, frameCount()}, true};
}

void AudioEditorModel::moveLoopEdge(bool start, int64_t frame)
{
    const auto loop = shownLoop();
    if (!loop)
        return;
    // The dragged edge stops one frame short of the other and at the ends of the audio.
    const FrameRange moved = start ? FrameRange{std::min(std::max<int64_t>(frame, 0), loop->upper - 1), loop->upper}
                                   : FrameRange{loop->lower, std::min(std::max(frame, loop->lower + 1), frameCount())};
    // Compared with the stored points, so the first drag of a default loop stores it even if its
    // range is still the whole buffer.
    if (loopPoints.get() == moved)
        return;
    loopFindNotice.set(std::nullopt);
    loopPoints.set(moved);
    if (onLoopPointsChanged)
        onLoopPointsChanged();
}

} // namespace zorv
