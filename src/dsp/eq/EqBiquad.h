#pragma once

#include "dsp/eq/EqBandKind.h"

namespace zorv {

// One second-order section normalised to a0 = 1:
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
// A default constructed section is the identity.
//
// Every design is closed-form and allocation-free, so the real-time processor
// can redesign sections on the audio thread while a parameter glides.
struct EqBiquad {
    double b0 = 1;
    double b1 = 0;
    double b2 = 0;
    double a1 = 0;
    double a2 = 0;

    EqBiquad() = default;
    constexpr EqBiquad(double b0_, double b1_, double b2_, double a1_, double a2_)
        : b0(b0_), b1(b1_), b2(b2_), a1(a1_), a2(a2_)
    {
    }

    // A band's section (matched design): poles placed by impulse invariance
    // from the analogue prototype of the kind, zeros chosen so the digital
    // magnitude equals the prototype's at DC, at the centre and at Nyquist, so
    // the band keeps its shape right up to the top of the spectrum. A 0 dB
    // band passes the signal unchanged (up to rounding). A peak's `q` is the
    // user's Q, scaled by EqSettings::peakQToRbj here.
    EqBiquad(EqBandKind kind, double freqHz, double gainDb, double q, double sampleRate);

    // One stage of the low cut (high-pass) or the high cut (low-pass): the
    // familiar bilinear-transform cookbook biquads, with stage Q `q`.
    static EqBiquad lowCutStage(double freqHz, double q, double sampleRate);
    static EqBiquad highCutStage(double freqHz, double q, double sampleRate);

    // The magnitude in dB at `freqHz` for `sampleRate` (> 0), both taken as
    // they are; -300 where the numerator vanishes.
    double magnitudeDb(double freqHz, double sampleRate) const;

    bool operator==(const EqBiquad&) const = default;
};

} // namespace zorv
