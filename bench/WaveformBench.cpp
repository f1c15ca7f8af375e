// Repainting a waveform lane at full zoom-out, 1,600 pixels wide: an hour of
// 48 kHz stereo against a minute of it in the same run. Drawn from the peak
// cache, the cost follows the width of the view, not the length of the
// audio, so the hour must cost about what the minute does.
#include "ui/waveform/WaveformDrawing.h"

#include "audio/buffer/AudioEditorPeaks.h"

#include "support/Bench.h"
#include "support/BenchAudio.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace {

constexpr int64_t kRate = 48000;
constexpr int64_t kChannels = 2;
constexpr int kWidth = 1600;
constexpr int kHeight = 120;

zorv::ui::WaveformSource makeSource(int64_t frames)
{
    zorv::AudioEditorBuffer buffer = zorv::bench::noiseBuffer(frames, kChannels, kRate, 0.8f);
    auto peaks = std::make_shared<const zorv::AudioEditorPeaks>(buffer);
    return zorv::ui::WaveformSource::make(buffer, peaks, 1);
}

// Generated once, outside every timed region.
const zorv::ui::WaveformSource& hour()
{
    static const zorv::ui::WaveformSource source = makeSource(kRate * 3600);
    return source;
}

const zorv::ui::WaveformSource& minute()
{
    static const zorv::ui::WaveformSource source = makeSource(kRate * 60);
    return source;
}

void repaint(benchmark::State& state, const zorv::ui::WaveformSource& source)
{
    const auto frames = static_cast<double>(source.buffer.frameCount());
    const zorv::ui::WaveformSamples lane{source, std::nullopt, 0.0, frames, QColor(200, 220, 255), 1.0};
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        zorv::ui::WaveformDrawing::paint(painter, QSizeF(kWidth, kHeight), lane);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
}

void laneHour(benchmark::State& state)
{
    repaint(state, hour());
}

void laneMinute(benchmark::State& state)
{
    repaint(state, minute());
}

} // namespace

BENCHMARK(laneHour)->Name("WaveformLaneRepaint/zorv")->Unit(benchmark::kMillisecond);
BENCHMARK(laneMinute)->Name("WaveformLaneRepaint/peer")->Unit(benchmark::kMillisecond);
ZORV_FIGURE_TARGET("WaveformLaneRepaint", 1.2);
