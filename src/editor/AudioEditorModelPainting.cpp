#include "editor/AudioEditorModel.h"

#include "platform/threads/Dispatch.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zorv {

namespace {

// Previews are rendered at most this often, or half as often as they take.
constexpr double minPreviewInterval = 0.04;
constexpr double topBand = AudioEditorSpectral::bandCount - 1;

} // namespace

double AudioEditorModel::now() const
{
    if (uptime)
        return uptime();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<const AudioEditorSpectral::Mask> AudioEditorModel::spectralMask() const
{
    const auto& state = spectral.get();
    if (spectralStroke)
        return spectralStroke->mask;
    if (state)
        return state->mask;
    return nullptr;
}

bool AudioEditorModel::spectralPointerDown(Point at, double width, double height, bool opposite)
{
    // With the alternate key held a press belongs to the waveform (or its menu).
    if (!spectralEnabled.get() || (alternateKeyHeld && alternateKeyHeld()))
        return false;
    dialog.set(std::nullopt);
    syncSpectral();
    const auto& state = spectral.get();
    if (!state)
        return true;
    AudioEditorSpectral::Brush brush = spectralBrush.get();
    if (opposite)
        brush = brush == AudioEditorSpectral::Brush::attenuate ? AudioEditorSpectral::Brush::accentuate
                                                               : AudioEditorSpectral::Brush::attenuate;
    const auto intensity = static_cast<int>(std::clamp<int64_t>(spectralIntensity.get(), 0, 100));
    spectralStroke = std::make_shared<AudioEditorSpectral::Stroke>(state->mask, brush,
                                                                   AudioEditorSpectral::passGain(brush, intensity));
    spectralPaint(at, width, height);
    return true;
}

void AudioEditorModel::spectralPaint(Point to, double width, double height)
{
    const auto& state = spectral.get();
    if (!spectralStroke || !state || !(width > 0) || !(height > 0))
        return;
    spectralBrushPoint.set(to);
    AudioEditorSpectral::Stroke& stroke = *spectralStroke;

    const double radius = static_cast<double>(spectralBrushSize.get()) * 0.5;
    const AudioEditorSpectral::StrokePoint from =
        stroke.lastPoint.value_or(AudioEditorSpectral::StrokePoint{to.x, to.y});
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    // Dabs at most a quarter radius apart, so a fast stroke leaves no gaps.
    const double step = std::max(1.0, radius * 0.25);
    const auto dabs = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(std::hypot(dx, dy) / step)));

    const Viewport view = viewport();
    const auto columnFrames = static_cast<double>(std::max<int64_t>(1, state->geometry.columnFrames));
    const double radiusColumns = std::max(0.75, view.length / width / columnFrames * radius);
    const double radiusBands = std::max(0.75, topBand / height * radius);
    for (int64_t k = 1; k <= dabs; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(dabs);
        const double x = from.x + dx * t;
        const double y = from.y + dy * t;
        const double column = (view.frame(x, width)) / columnFrames - 0.5;
        const double band = (1.0 - y / height) * topBand;
        stroke.dab(column, band, radiusColumns, radiusBands);
    }
    stroke.lastPoint = AudioEditorSpectral::StrokePoint{to.x, to.y};
    spectralRevision.update([](int64_t& revision) { ++revision; });
    updateSpectralPreview();
}

void AudioEditorModel::updateSpectralPreview()
{
    const auto& state = spectral.get();
    if (!previewPlaying.get() || !spectralStroke || !state || !spectralStroke->pending)
        return;
    const double started = now();
    const double wait = spectralPreviewTime + spectralPreviewInterval - started;
    if (wait <= 0) {
        const AudioEditorSpectral::ColumnRange columns = *spectralStroke->pending;
        spectralStroke->pending.reset();
        // Each preview builds on the last, so only the newly painted columns are rendered.
        const AudioEditorBuffer& base = spectralPreview ? *spectralPreview : buffer.get();
        spectralPreview = AudioEditorSpectral::render(*state, *spectralStroke->mask, columns, base);
        const double finished = now();
        spectralPreviewTime = finished;
        // Rendering takes at most about half of the time between previews.
        spectralPreviewInterval = std::max(minPreviewInterval, 2 * (finished - started));
        if (onSpectralPreview)
            onSpectralPreview(*spectralPreview);
        return;
    }
    if (spectralPreviewScheduled)
        return; // the waiting columns stay in pending for the delayed call
    spectralPreviewScheduled = true;
    std::weak_ptr<int> alive = alive_;
    platform::after(wait, [this, alive] {
        if (!alive.lock())
            return;
        spectralPreviewScheduled = false;
        updateSpectralPreview();
    });
}

void AudioEditorModel::spectralPointerUp()
{
    if (!spectralStroke)
        return;
    const auto stroke = std::move(spectralStroke);
    spectralStroke.reset();
    // Taken out as a plain buffer: GCC 12 at -O3 misreads a moved-from optional as uninitialised.
    const bool hadPreview = spectralPreview.has_value();
    AudioEditorBuffer preview = hadPreview ? std::move(*spectralPreview) : AudioEditorBuffer{};
    spectralPreview.reset();
    if (!stroke->dirty) {
        spectralRevision.update([](int64_t& revision) { ++revision; });
        return;
    }
    stroke->mask->updateUniform();
    if (hadPreview) {
        // The preview holds every column rendered so far; only the rest are rendered.
        const auto pending = stroke->pending;
        stroke->pending.reset();
        applySpectral(stroke->mask, pending, std::move(preview));
    } else {
        applySpectral(stroke->mask, stroke->dirty, std::nullopt);
    }
}

void AudioEditorModel::spectralPointerCancelled()
{
    cancelSpectralStroke();
    spectralRevision.update([](int64_t& revision) { ++revision; });
}

void AudioEditorModel::cancelSpectralStroke()
{
    // The state's own mask was never painted; dropping the stroke is enough.
    spectralStroke.reset();
    if (spectralPreview) {
        spectralPreview.reset();
        if (onSpectralPreview)
            onSpectralPreview(buffer.get());
    }
}

} // namespace zorv
