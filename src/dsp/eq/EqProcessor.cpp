/*
 * Control side of the audible equaliser: it turns settings into glide targets, jumps to them on
 * demand and runs the chain over a stored buffer. Frequencies and Q are kept as natural
 * logarithms, so a glide moves them by ratios. The constructor designs no section; reset() and the
 * glide steps do, working from what setTargets() stored last. applied() shows the full order:
 * construct, set targets, reset, process.
 */
#include "dsp/eq/EqProcessor.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// Where a new processor's high cut and bands stand before any targets.
constexpr double highCutStartLog = 9.680344001221918;  // ln 16000
constexpr double bandStartFreqLog = 6.907755278982137; // ln 1000
const double bandStartQLog = std::log(0.707);

} // namespace

// Members initialise in declaration order, so the corrected channels_ and sampleRate_ are ready
// for smoothK_ and state_. At 48000 Hz smoothK_ is 1 - exp(-16 / 240), about 0.064 of the
// remaining distance per glide step; for two channels state_ holds 36 values.
EqProcessor::EqProcessor(double sampleRate, int64_t channels)
    : channels_(std::max<int64_t>(1, channels))
    , sampleRate_(std::isfinite(sampleRate) && sampleRate > 1000 ? sampleRate : 44100)
    , smoothK_(1 - std::exp(-16 / (sampleRate_ * 0.005)))
    , state_(static_cast<std::size_t>(channels_ * sectionCount * 2), 0.0)
{
    lowCut_ = {lowCutRestLog, lowCutRestLog, 0, 0, false};
    highCut_ = {highCutStartLog, highCutStartLog, 0, 0, false};
    for (Band& band : bands_)
        band = {bandStartFreqLog, bandStartQLog, 0, bandStartFreqLog, bandStartQLog, 0, false};
}

void EqProcessor::setTargets(const EqTargets& t)
{
    // The low cut has no mix to fade, so off means a corner of 5 Hz to sweep to.
    lowCut_.targetFreqLog = t.on && t.lowCut.on ? std::log(t.lowCut.freqHz) : lowCutRestLog;

    highCut_.targetFreqLog = std::log(t.highCut.freqHz);
    highCut_.targetMix = t.on && t.highCut.on ? 1 : 0;
    if (!highCut_.running && highCut_.mix == 0)
        highCut_.freqLog = highCut_.targetFreqLog;

    targetOutGainDb_ = t.on ? t.gainDb : 0;

    for (std::size_t i = 0; i < bands_.size(); ++i) {
        Band& band = bands_[i];
        const EqBand& target = t.bands[i];
        band.targetFreqLog = std::log(target.freqHz);
        band.targetQLog = std::log(target.q);
        // An off band keeps its frequency and Q targets and loses only its gain, so it fades out.
        band.targetGainDb = t.on && target.on ? target.gainDb : 0;
        // A silent band's shape cannot be heard: it moves at once.
        if (!band.running && band.gainDb == 0) {
            band.freqLog = band.targetFreqLog;
            band.qLog = band.targetQLog;
        }
    }
}

void EqProcessor::reset()
{
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        Band& band = bands_[i];
        band.freqLog = band.targetFreqLog;
        band.qLog = band.targetQLog;
        band.gainDb = band.targetGainDb;
        band.running = band.gainDb != 0;
        // Glide steps redesign only what moves, so a section that starts at its targets has to be
        // designed here.
        if (band.running)
            rebuildBand(static_cast<int64_t>(i));
    }

    lowCut_.freqLog = lowCut_.targetFreqLog;
    lowCut_.running = lowCut_.freqLog != lowCutRestLog;
    if (lowCut_.running)
        rebuildLowCut();

    highCut_.freqLog = highCut_.targetFreqLog;
    highCut_.mix = highCut_.targetMix;
    highCut_.running = highCut_.mix > 0;
    if (highCut_.running)
        rebuildHighCut();

    outGainDb_ = targetOutGainDb_;
    outGain_ = linearGain(outGainDb_);
    std::fill(state_.begin(), state_.end(), 0.0);
    counter_ = 0;
}

bool EqProcessor::isActive() const
{
    // Targets count too: a caller that processes only while this is true would otherwise never
    // start a fade-in.
    if (outGainDb_ != 0 || targetOutGainDb_ != 0)
        return true;
    if (lowCut_.running || lowCut_.targetFreqLog != lowCutRestLog)
        return true;
    if (highCut_.running || highCut_.targetMix != 0)
        return true;
    return std::any_of(bands_.begin(), bands_.end(), [](const Band& b) { return b.running || b.targetGainDb != 0; });
}

// ---- Offline apply -------------------------------------------------------

AudioEditorBuffer EqProcessor::applied(AudioEditorBuffer buffer, FrameRange range, const EqSettings& settings)
{
    const std::optional<FrameRange> r = buffer.clampedRange(range);
    if (!r || settings.isTransparent())
        return buffer;

    EqProcessor processor(static_cast<double>(buffer.sampleRate), buffer.channels);
    processor.setTargets(EqTargets(settings, true));
    processor.reset();

    // Load the filter state with up to half a second of the audio before the
    // range, processed on a copy and thrown away.
    const int64_t ch = buffer.channels;
    const int64_t warmUp = std::max<int64_t>(0, static_cast<int64_t>(static_cast<double>(buffer.sampleRate) * 0.5));
    const int64_t pre = std::max<int64_t>(r->lower - warmUp, 0);
    if (pre < r->lower) {
        const std::span<const float> src = buffer.samples();
        // A copy, since process() writes in place and the frames before the range must stay as
        // they are. At 48000 Hz a range from frame 30000 warms up on frames 6000 to 29999.
        std::vector<float> copy(src.begin() + pre * ch, src.begin() + r->lower * ch);
        processor.process(copy.data(), r->lower - pre);
    }

    processor.process(buffer.mutableSamples().data() + r->lower * ch, r->count());
    return buffer;
}

} // namespace zorv
