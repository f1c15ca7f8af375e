// The glide step of the equaliser: every 16 frames each parameter moves a
// share of the way to its target, and the sections that moved are redesigned.
#include "dsp/eq/EqProcessor.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

constexpr double logSnap = 0.0005; // frequencies, Q and the mix
constexpr double gainSnap = 0.005; // gains in dB

// Moves v a share k of the way to t, landing on t once within `snap`.
void glide(double& v, double t, double k, double snap)
{
    if (v == t)
        return;
    v += (t - v) * k;
    if (std::abs(v - t) < snap)
        v = t;
}

} // namespace

void EqProcessor::advance()
{
    glideLowCut();
    for (int64_t i = 0; i < 4; ++i)
        glideBand(i);
    glideHighCut();
    if (outGainDb_ != targetOutGainDb_) {
        glide(outGainDb_, targetOutGainDb_, smoothK_, gainSnap);
        outGain_ = linearGain(outGainDb_);
    }
}

// Switched on, the low cut sweeps its corner up from 5 Hz; switched off, it
// sweeps down to 5 Hz and only then stops being processed.
void EqProcessor::glideLowCut()
{
    Cut& cut = lowCut_;
    if (!cut.running) {
        if (cut.targetFreqLog == lowCutRestLog)
            return;
        clearState(0, 3);
        cut.running = true;
        rebuildLowCut();
    }
    if (cut.freqLog != cut.targetFreqLog) {
        glide(cut.freqLog, cut.targetFreqLog, smoothK_, logSnap);
        rebuildLowCut();
    }
    if (cut.freqLog == lowCutRestLog && cut.targetFreqLog == lowCutRestLog)
        cut.running = false;
}

// A band fades in from 0 dB and out to 0 dB; while silent it is bypassed.
void EqProcessor::glideBand(int64_t index)
{
    Band& band = bands_[index];
    if (band.gainDb == 0 && band.targetGainDb == 0)
        return;
    if (!band.running) {
        clearState(3 + index, 4 + index);
        band.running = true;
    }
    const bool gainMoves = band.gainDb != band.targetGainDb;
    glide(band.gainDb, band.targetGainDb, smoothK_, gainSnap);
    bool changed = gainMoves;
    if (band.freqLog != band.targetFreqLog) {
        glide(band.freqLog, band.targetFreqLog, smoothK_, logSnap);
        changed = true;
    }
    if (band.qLog != band.targetQLog) {
        glide(band.qLog, band.targetQLog, smoothK_, logSnap);
        changed = true;
    }
    if (changed)
        rebuildBand(index);
    if (band.gainDb == 0 && band.targetGainDb == 0)
        band.running = false;
}

// The high cut fades in and out through its mix at a fixed frequency.
void EqProcessor::glideHighCut()
{
    Cut& cut = highCut_;
    if (!cut.running) {
        if (cut.targetMix == 0)
            return;
        clearState(7, 9);
        cut.freqLog = cut.targetFreqLog;
        cut.running = true;
        rebuildHighCut();
    }
    if (cut.freqLog != cut.targetFreqLog) {
        glide(cut.freqLog, cut.targetFreqLog, smoothK_, logSnap);
        rebuildHighCut();
    }
    glide(cut.mix, cut.targetMix, smoothK_, logSnap);
    if (cut.mix == 0 && cut.targetMix == 0)
        cut.running = false;
}

// True when a glide step would change nothing: every running value is at its
// target and nothing is about to start or stop.
bool EqProcessor::isSettled() const
{
    if (outGainDb_ != targetOutGainDb_)
        return false;
    if (lowCut_.running) {
        if (lowCut_.freqLog != lowCut_.targetFreqLog || lowCut_.targetFreqLog == lowCutRestLog)
            return false;
    } else if (lowCut_.targetFreqLog != lowCutRestLog) {
        return false;
    }
    for (const Band& band : bands_) {
        if (band.gainDb == 0 && band.targetGainDb == 0)
            continue;
        if (!band.running || band.gainDb != band.targetGainDb || band.freqLog != band.targetFreqLog
            || band.qLog != band.targetQLog)
            return false;
    }
    if (highCut_.running)
        return highCut_.freqLog == highCut_.targetFreqLog && highCut_.mix == highCut_.targetMix
            && highCut_.targetMix != 0;
    return highCut_.targetMix == 0;
}

void EqProcessor::rebuildLowCut()
{
    const double hz = std::exp(lowCut_.freqLog);
    for (int64_t k = 0; k < 3; ++k)
        coefficients_[k] = EqBiquad::lowCutStage(hz, EqCut::lowCutStageQs[k], sampleRate_);
}

void EqProcessor::rebuildHighCut()
{
    const double l = std::min(std::max(highCut_.freqLog, logFreqMin), logFreqMax);
    const double hz = std::exp(l);
    for (int64_t k = 0; k < 2; ++k)
        coefficients_[7 + k] = EqBiquad::highCutStage(hz, EqCut::highCutStageQs[k], sampleRate_);
}

void EqProcessor::rebuildBand(int64_t index)
{
    const Band& band = bands_[index];
    coefficients_[3 + index] =
        EqBiquad(eqBandKind(index), std::exp(band.freqLog), band.gainDb, std::exp(band.qLog), sampleRate_);
}

void EqProcessor::clearState(int64_t firstSection, int64_t endSection)
{
    std::fill(state_.begin() + firstSection * channels_ * 2, state_.begin() + endSection * channels_ * 2, 0.0);
}

} // namespace zorv
