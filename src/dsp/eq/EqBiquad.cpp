#include "dsp/eq/EqBiquad.h"

#include "dsp/eq/EqSettings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorv {

namespace {

// The angular frequency and Q every design starts from. The frequency is held
// to 1 Hz ... 0.45 x the rate (a rate of 0 or less designs for 44100 Hz) and
// the Q to at least 0.01, so no design meets a pole on the unit circle.
struct Conditioned {
    double w0;
    double q;
};

Conditioned condition(double freqHz, double q, double sampleRate)
{
    const double rate = sampleRate > 0 ? sampleRate : 44100;
    const double fc = std::min(0.45 * rate, std::max(1.0, freqHz));
    return {2 * std::numbers::pi * fc / rate, std::max(0.01, q)};
}

// The analogue prototype of a band at normalised frequency (1 at the band's
// frequency): its squared magnitude and the pole's frequency and damping.
struct Prototype {
    double a;      // 10^(gain / 40)
    double q;      // conditioned Q
    EqBandKind kind;

    double squaredMagnitude(double w) const
    {
        const double w2 = w * w;
        const double q2 = q * q;
        switch (kind) {
        case EqBandKind::lowShelf: {
            const double num = (a - w2) * (a - w2) + a * w2 / q2;
            const double den = (1 / a - w2) * (1 / a - w2) + w2 / (a * q2);
            return num / den;
        }
        case EqBandKind::peak: {
            const double n = a * w / q;
            const double d = w / (a * q);
            return ((1 - w2) * (1 - w2) + n * n) / ((1 - w2) * (1 - w2) + d * d);
        }
        case EqBandKind::highShelf: {
            const double num = (a - a * a * w2) * (a - a * a * w2) + a * a * a * w2 / q2;
            const double den = (a - w2) * (a - w2) + a * w2 / q2;
            return num / den;
        }
        }
        return 1;
    }

    double poleFrequency(double w0) const
    {
        switch (kind) {
        case EqBandKind::lowShelf: return w0 / std::sqrt(a);
        case EqBandKind::peak: return w0;
        case EqBandKind::highShelf: return w0 * std::sqrt(a);
        }
        return w0;
    }

    double damping() const { return kind == EqBandKind::peak ? 1 / (2 * a * q) : 1 / (2 * q); }
};

} // namespace

EqBiquad::EqBiquad(EqBandKind kind, double freqHz, double gainDb, double q, double sampleRate)
{
    // A peak's Q is scaled before conditioning (see EqSettings::peakQToRbj).
    const double designQ = kind == EqBandKind::peak ? q * EqSettings::peakQToRbj : q;
    const Conditioned c = condition(freqHz, designQ, sampleRate);
    const Prototype proto{std::pow(10.0, gainDb / 40), c.q, kind};

    // Poles by impulse invariance.
    const double zeta = proto.damping();
    const double wp = proto.poleFrequency(c.w0);
    const double e = std::exp(-zeta * wp);
    a2 = e * e;
    a1 = zeta < 1 ? -2 * e * std::cos(wp * std::sqrt(1 - zeta * zeta))
                  : -2 * e * std::cosh(wp * std::sqrt(zeta * zeta - 1));

    // Squared magnitudes of the pole polynomial at DC, Nyquist and in between,
    // and the weights that mix them at the centre frequency.
    const double bigA0 = (1 + a1 + a2) * (1 + a1 + a2);
    const double bigA1 = (1 - a1 + a2) * (1 - a1 + a2);
    const double bigA2 = -4 * a2;
    const double s = std::sin(c.w0 / 2);
    const double phi1 = s * s;
    const double phi0 = 1 - phi1;
    const double phi2 = 4 * phi0 * phi1;

    // Zeros that give the prototype's magnitude at DC, centre and Nyquist.
    const double nyquist = std::numbers::pi / c.w0;
    const double bigB0 = bigA0 * proto.squaredMagnitude(0);
    const double bigB1 = bigA1 * proto.squaredMagnitude(nyquist);
    const double bigB2 =
        ((bigA0 * phi0 + bigA1 * phi1 + bigA2 * phi2) * proto.squaredMagnitude(1) - bigB0 * phi0 - bigB1 * phi1) / phi2;

    const double w = (std::sqrt(bigB0) + std::sqrt(bigB1)) / 2;
    b0 = (w + std::sqrt(std::max(0.0, w * w + bigB2))) / 2;
    b1 = (std::sqrt(bigB0) - std::sqrt(bigB1)) / 2;
    b2 = w - b0;
}

EqBiquad EqBiquad::lowCutStage(double freqHz, double q, double sampleRate)
{
    const Conditioned c = condition(freqHz, q, sampleRate);
    const double alpha = std::sin(c.w0) / (2 * c.q);
    const double a0 = 1 + alpha;
    const double cw = std::cos(c.w0);
    const double b0 = (1 + cw) / (2 * a0);
    return {b0, -(1 + cw) / a0, b0, -2 * cw / a0, (1 - alpha) / a0};
}

EqBiquad EqBiquad::highCutStage(double freqHz, double q, double sampleRate)
{
    const Conditioned c = condition(freqHz, q, sampleRate);
    const double alpha = std::sin(c.w0) / (2 * c.q);
    const double a0 = 1 + alpha;
    const double cw = std::cos(c.w0);
    const double b0 = (1 - cw) / (2 * a0);
    return {b0, (1 - cw) / a0, b0, -2 * cw / a0, (1 - alpha) / a0};
}

double EqBiquad::magnitudeDb(double freqHz, double sampleRate) const
{
    const double w = 2 * std::numbers::pi * freqHz / sampleRate;
    const double c1 = std::cos(w), c2 = std::cos(2 * w);
    const double s1 = std::sin(w), s2 = std::sin(2 * w);
    const double nr = b0 + b1 * c1 + b2 * c2, ni = b1 * s1 + b2 * s2;
    const double dr = 1 + a1 * c1 + a2 * c2, di = a1 * s1 + a2 * s2;
    const double n = nr * nr + ni * ni;
    const double d = dr * dr + di * di;
    if (n <= 0)
        return -300;
    if (d <= 0)
        return 0;
    return 10 * std::log10(n / d);
}

} // namespace zorv
