/*
 * Turns a window of spectral levels and mask gains into an image, one pixel column at a time. For
 * each x the analysis columns under the pixel are reduced to one level and one gain per band; each
 * y then blends two neighbouring bands, and level plus gain picks the palette colour. The row
 * table is made once, as it depends on the height alone. The analysis and the mask are held by
 * reference and must outlive the struct.
 */
#include "ui/spectral/SpectrogramImage.h"

#include "ui/kit/FrameMapping.h"

#include "dsp/spectral/AudioEditorSpectralGeometry.h"
#include "dsp/spectral/AudioEditorSpectralPalette.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zorv::ui {

namespace {

constexpr int kBands = AudioEditorSpectral::bandCount;

using Column = std::array<float, kBands>;

// Spreads a stored byte over −120 to 0 dB: 0 gives −120, 51 gives −96 and 255 gives 0.
float levelDb(uint8_t level)
{
    return static_cast<float>(level) / 255.0f * 120.0f - 120.0f;
}

// The floor of −200 dB keeps a gain of zero finite; an infinite value would turn into NaN when two
// silenced bands are blended.
float gainDb(float gain)
{
    return gain > 1e-10f ? 20.0f * std::log10(gain) : -200.0f;
}

struct Row {
    int band = 0;
    float t = 0.0f;
};

// Each pixel row blends two neighbouring bands; band position v lies at
// (1 − v ÷ 255) × H from the top.
std::vector<Row> rowTable(int height)
{
    std::vector<Row> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Taken at the pixel's centre: with a height of 2, row 0 gives v = 0.75 × 255 = 191.25, so
        // band 191 with t = 0.25. The clamp leaves room for the band above, which build reads as
        // band + 1.
        const double v = (1.0 - (y + 0.5) / height) * 255.0;
        const int band = std::clamp(static_cast<int>(std::trunc(v)), 0, kBands - 2);
        rows[static_cast<std::size_t>(y)] = {band, static_cast<float>(v - band)};
    }
    return rows;
}

} // namespace

int SpectrogramImage::paletteIndex(float db)
{
    const float q = (db + 100.0f) / 90.0f;
    // Written as a negation so that NaN also ends at index 0. For −55 dB q is 0.5, which gives
    // index 127.
    if (!(q > 0.0f))
        return 0;
    return static_cast<int>(std::min(1.0f, q) * 255.0f);
}

QImage SpectrogramImage::build(QSizeF size) const
{
    const int w = static_cast<int>(std::ceil(size.width()));
    const int h = static_cast<int>(std::ceil(size.height()));
    const int64_t columns = analysis.columns();
    if (w <= 0 || h <= 0 || columns != mask.columns() || columns < 1 || !(length > 0) || columnFrames < 1)
        return {};
    // Once both stores have this size, each index c × kBands + b below is in range for a clamped
    // column c.
    const auto cells = static_cast<std::size_t>(columns * kBands);
    if (analysis.levels().size() != cells || mask.values.size() != cells)
        return {};

    const uint8_t* levels = analysis.levels().data();
    const float* gains = mask.values.data();
    const auto& palette = AudioEditorSpectral::palette();
    const std::vector<Row> rows = rowTable(h);
    const double cf = static_cast<double>(columnFrames);
    const double fpp = length / w;
    QImage image(w, h, QImage::Format_RGBX8888);
    // The pixel loop writes three of the four bytes; the fill gives the fourth the 255 this format
    // expects.
    image.fill(QColor(255, 255, 255));
    Column levelColumn{};
    Column gainColumn{};

    for (int x = 0; x < w; ++x) {
        const double f0 = x * length / w + start;
        const double f1 = f0 + fpp;
        const int64_t c0raw = std::max<int64_t>(0, truncateToFrame(f0 / cf));
        const int64_t c0 = std::min(c0raw, columns - 1);
        // The last column touched, inclusive. With 100 frames per column, a pixel from frame 500
        // to 750 takes columns 5 to 7; one ending exactly at 700 stops at 6.
        const int64_t c1 = std::min(std::max(truncateToFrame(std::ceil(f1 / cf)) - 1, c0), columns - 1);
        if (fpp >= 1.5 * cf && c0raw < c1) {
            // The pixel spans at least one and a half columns: the loudest
            // level and the average gain of the columns it covers.
            const float n = static_cast<float>(c1 - c0 + 1);
            for (int b = 0; b < kBands; ++b) {
                uint8_t loudest = 0;
                float sum = 0.0f;
                for (int64_t c = c0; c <= c1; ++c) {
                    loudest = std::max(loudest, levels[c * kBands + b]);
                    sum += gains[c * kBands + b];
                }
                levelColumn[b] = levelDb(loudest);
                // Averaging before the conversion keeps one silenced column from swamping the
                // rest: gains of 1, 1, 1 and 0 give 0.75, about −2.5 dB, where a mean of the dB
                // values would give −50.
                gainColumn[b] = gainDb(sum / n);
            }
        } else {
            // Between the centres of two columns: level blended in dB, gain
            // linearly before it is turned into dB.
            const double p = (f0 + f1) / 2 / cf - 0.5;
            // Column c has its centre at c + 0.5, hence the half taken off p. With 100 frames per
            // column, a pixel centred on frame 260 has p = 2.1 and blends columns 2 and 3 with t =
            // 0.1. Before the first centre and past the last one the clamps repeat the edge
            // column.
            const int64_t i0 = std::clamp<int64_t>(truncateToFrame(std::floor(p)), 0, columns - 1);
            const int64_t i1 = std::min(i0 + 1, columns - 1);
            const float t = static_cast<float>(std::clamp(p - static_cast<double>(i0), 0.0, 1.0));
            for (int b = 0; b < kBands; ++b) {
                const float l0 = levelDb(levels[i0 * kBands + b]);
                const float l1 = levelDb(levels[i1 * kBands + b]);
                const float g0 = gains[i0 * kBands + b];
                const float g1 = gains[i1 * kBands + b];
                levelColumn[b] = l0 + (l1 - l0) * t;
                gainColumn[b] = gainDb(g0 + (g1 - g0) * t);
            }
        }
        for (int y = 0; y < h; ++y) {
            const Row& row = rows[static_cast<std::size_t>(y)];
            const int b = row.band;
            const float level = levelColumn[b] + (levelColumn[b + 1] - levelColumn[b]) * row.t;
            const float gain = gainColumn[b] + (gainColumn[b + 1] - gainColumn[b]) * row.t;
            AudioEditorSpectral::PaletteColor color = palette[static_cast<std::size_t>(paletteIndex(level + gain))];
            // A silenced cell at −40 dB sums to −240 and would take the lowest palette colour. The
            // floor keeps a trace of what was there: a channel of 200 in the unedited colour stays
            // at 60 or more.
            if (gain < 0.0f) {
                const AudioEditorSpectral::PaletteColor ghost =
                    palette[static_cast<std::size_t>(paletteIndex(level))];
                auto floorAt = [](uint8_t channel, uint8_t ghostChannel) {
                    return std::max(channel, static_cast<uint8_t>(static_cast<float>(ghostChannel) * 0.3f));
                };
                color = {floorAt(color.red, ghost.red), floorAt(color.green, ghost.green),
                         floorAt(color.blue, ghost.blue)};
            }
            uchar* pixel = image.scanLine(y) + x * 4;
            pixel[0] = color.red;
            pixel[1] = color.green;
            pixel[2] = color.blue;
        }
    }
    return image;
}

void SpectrogramImage::paint(QPainter& painter, QSizeF size, const QImage& image)
{
    if (image.isNull())
        return;
    // The image's sides are rounded up, so it can be slightly larger than a fractional area and is
    // scaled to fit. The saved state keeps the smoothing hint from reaching later drawing.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    painter.restore();
}

} // namespace zorv::ui
