#include "dsp/spectral/AudioEditorSpectralStroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorv::AudioEditorSpectral {

namespace {

// A closed index range lo ... hi of a dab, or nothing when the dab's
// arguments are not numbers.
struct Span {
    int64_t lo;
    int64_t hi;
};

std::optional<Span> spanOf(double centre, double radius, int64_t last)
{
    const double lo = std::floor(centre - radius);
    const double hi = std::ceil(centre + radius);
    if (std::isnan(lo) || std::isnan(hi))
        return std::nullopt;
    // Held in double first: a far-off pointer must not overflow the cast.
    const double bound = static_cast<double>(last) + 1.0;
    return Span{std::max<int64_t>(0, static_cast<int64_t>(std::clamp(lo, -1.0, bound))),
                std::min<int64_t>(last, static_cast<int64_t>(std::clamp(hi, -1.0, bound)))};
}

// 1 inside 0.6 of the radius, then a raised-cosine edge down to 0 at 1.
double brushWeight(double r)
{
    if (r <= 0.6)
        return 1.0;
    return 0.5 + 0.5 * std::cos((r - 0.6) * std::numbers::pi / 0.4);
}

} // namespace

Stroke::Stroke(std::shared_ptr<const Mask> base, Brush brush, float factor)
    : base(std::move(base))
    , mask(std::make_shared<Mask>(this->base->columns(), this->base->values))
    , brush(brush)
    , factor(factor)
    , coverage(mask->values.size(), 0.0f)
    , reviving(mask->values.size(), 0)
    , lastDab(mask->values.size(), -2)
{
}

void Stroke::dab(double column, double band, double radiusColumns, double radiusBands)
{
    const int32_t d = dabCount++;
    const std::optional<Span> cols = spanOf(column, radiusColumns, mask->columns() - 1);
    const std::optional<Span> bands = spanOf(band, radiusBands, bandCount - 1);
    if (!cols || !bands || cols->hi < cols->lo || bands->hi < bands->lo)
        return;

    const float lnFactor = std::log(factor <= floorGain ? floorGain : factor);
    bool changed = false;
    for (int64_t x = cols->lo; x <= cols->hi; ++x) {
        for (int64_t y = bands->lo; y <= bands->hi; ++y) {
            const double dx = (static_cast<double>(x) - column) / radiusColumns;
            const double dy = (static_cast<double>(y) - band) / radiusBands;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (!(r < 1.0))
                continue;
            const auto cell = static_cast<std::size_t>(x * bandCount + y);
            changed = paintCell(cell, brushWeight(r), d, lnFactor) || changed;
        }
    }
    if (!changed)
        return;
    const ColumnRange span{cols->lo, cols->hi};
    dirty = dirty ? dirty->united(span) : span;
    pending = pending ? pending->united(span) : span;
}

// Applies one dab's weight to a cell; true when its gain was rewritten.
bool Stroke::paintCell(std::size_t cell, double weight, int32_t dabNumber, float lnFactor)
{
    float& value = mask->values[cell];
    if (lastDab[cell] != dabNumber - 1) {
        // The previous dab did not touch the cell: a new pass begins.
        coverage[cell] = 0.0f;
        reviving[cell] = brush == Brush::accentuate && value < 0.001f;
    }
    lastDab[cell] = dabNumber;

    const auto w = static_cast<float>(weight);
    if (!(w > coverage[cell]))
        return false;
    if (reviving[cell])
        value = std::max(value, w);
    else if (w >= 1.0f && factor == 0.0f)
        value = 0.0f;
    else
        value = std::min(maxGain, value * std::exp((w - coverage[cell]) * lnFactor));
    coverage[cell] = w;
    return true;
}

} // namespace zorv::AudioEditorSpectral
