/*
 * Turns a window of audio frames into painter paths and draws them. paint checks the buffer and
 * the channel, wraps the source in a Reader and hands it to build, which picks min/max columns
 * when zoomed out or a line through the samples when zoomed in. Columns get their extremes from
 * Reader::minMax, which reads peak groups, then peak blocks, then single samples, as far as the
 * range allows; the line reads samples directly. A Reader only borrows pointers, so its source
 * must outlive it. The peak groups are built when a source is made.
 */
#include "ui/waveform/WaveformDrawing.h"

#include "ui/kit/FrameMapping.h"
#include "ui/kit/ViewKit.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zorv::ui::WaveformDrawing {

namespace {

constexpr int64_t kBlock = AudioEditorPeaks::blockFrames;

// v clamped to ±1; a NaN (from a NaN sample or gain) draws at the centre.
float clampUnit(float v)
{
    if (std::isnan(v))
        return 0.0f;
    return std::clamp(v, -1.0f, 1.0f);
}

int64_t floorFrame(double v)
{
    // Floored before the conversion, so a negative fraction such as −0.5 goes in as −1.0.
    return truncateToFrame(std::floor(v));
}

int64_t ceilFrame(double v)
{
    return truncateToFrame(std::ceil(v));
}

struct Window {
    int64_t first = 0;
    int64_t last = 0;
    int64_t count = 0;
};

// Gives each device pixel column an equal share of the window and draws that share's extremes as
// one vertical stroke. At 400 points and s = 2 there are 800 columns, so a window of 80,000 frames
// gives each 100 frames.
Paths columnPaths(const Reader& reader, const Window& w, QSizeF size, double s, float g)
{
    const int64_t columns = std::max<int64_t>(1, floorFrame(size.width() * s));
    const double mid = size.height() * 0.5;
    Paths result;
    result.line.reserve(static_cast<int>(std::min<int64_t>(columns * 2, std::numeric_limits<int>::max())));
    float previousLo = 0.0f, previousHi = 0.0f;
    const double countD = static_cast<double>(w.count);
    constexpr int64_t lookAhead = 8;
    for (int64_t c = 0; c < columns; ++c) {
        if (c + lookAhead < columns) {
            // The samples a later column reads one by one are the partial
            // block around its start; start loading them now. Zoomed far out
            // over long audio they are never in the cache.
            const int64_t ahead = w.first + floorFrame(static_cast<double>(c + lookAhead) / columns * countD);
            const int64_t blockStart = ahead / kBlock * kBlock;
            reader.prefetch(blockStart, std::min(blockStart + kBlock, w.last));
        }
        const int64_t a = std::min(w.first + floorFrame(static_cast<double>(c) / columns * countD), w.last - 1);
        const int64_t b = w.first + floorFrame(static_cast<double>(c + 1) / columns * countD);
        // At least one frame per column: a high s can make more columns than frames. With 600
        // columns over 410 frames, column 0 has a = 0 and b = 0 and is widened to 0 ..< 1.
        const int64_t to = std::min(std::max(a + 1, b), w.last);
        const auto [mn, mx] = reader.minMax(a, to);
        const float lo = clampUnit(mn * g);
        const float hi = clampUnit(mx * g);
        // From the second column on, bridge the gap to the neighbour so a
        // steep waveform is drawn without breaks.
        const float top = c == 0 ? hi : std::max(hi, previousLo);
        // After a column of 0.1 to 0.2, one of 0.5 to 0.7 is drawn from 0.2 to 0.7, so the two
        // strokes meet.
        const float bottom = c == 0 ? lo : std::min(lo, previousHi);
        // The column's own extremes are kept, not the bridged ones; otherwise each stretch would
        // carry over into the next column.
        previousLo = lo;
        previousHi = hi;
        // The centre of the device column, in points: column 0 at s = 2 lies at 0.25. A stroke 1/s
        // wide then covers exactly that column.
        const double x = (static_cast<double>(c) + 0.5) / s;
        const double yTop = mid - top * mid;
        const double yBottom = mid - bottom * mid;
        result.line.moveTo(x, yTop);
        result.line.lineTo(x, std::max(yBottom, yTop + 1.0 / s)); // at least one device pixel
    }
    result.lineWidth = 1.0 / s;
    result.lineOpacity = 1.0;
    result.dotsOpacity = 0.0;
    return result;
}

// The sample drawn for frame i: the channel's, or the one of largest
// magnitude among the frame's channels (the earliest on a tie).
float lineValue(const Reader& reader, int64_t i)
{
    const float* frame = reader.samples + i * reader.channels;
    if (reader.channel)
        return frame[*reader.channel];
    // Compares magnitudes but keeps the sign: channels of 0.5 and −0.8 give −0.8.
    float best = frame[0];
    for (int64_t ch = 1; ch < reader.channels; ++ch) {
        if (std::fabs(frame[ch]) > std::fabs(best))
            best = frame[ch];
    }
    return best;
}

Paths linePaths(const Reader& reader, const Window& w, int64_t total, double start, double p, QSizeF size,
                float g)
{
    const double mid = size.height() * 0.5;
    // One frame more on either side, so the line runs on to the canvas edges instead of stopping
    // at the outermost visible sample. A window from 10.5 to 20.2 has first = 10 and last = 21
    // (exclusive), and frames 9 to 21 are joined, as far as the audio has them.
    const int64_t i0 = std::max<int64_t>(w.first - 1, 0);
    const int64_t i1 = std::min(total - 1, w.last);
    std::vector<QPointF> points;
    points.reserve(static_cast<std::size_t>(i1 - i0 + 1));
    for (int64_t i = i0; i <= i1; ++i) {
        const float v = clampUnit(lineValue(reader, i) * g);
        points.emplace_back((static_cast<double>(i) - start) * p, mid - v * mid);
    }
    Paths result;
    result.line.reserve(static_cast<int>(points.size()));
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (k == 0)
            result.line.moveTo(points[k]);
        else
            result.line.lineTo(points[k]);
    }
    // The fade from line to dots: 0 at half a point per frame, 1 from two points on. At p = 1.25,
    // t is 0.5, which gives squares 1.25 points wide at opacity 0.5 and a line at 0.7.
    const double t = std::min(1.0, std::max(0.0, (p - 0.5) / 1.5));
    if (t > 0) {
        const double d = 1.0 + 0.5 * t;
        QPainterPath dots = windingPath();
        dots.reserve(static_cast<int>(points.size() * 5));
        for (const QPointF& point : points)
            dots.addRect(point.x() - d / 2, point.y() - d / 2, d, d);
        result.dots = std::move(dots);
    }
    result.lineWidth = 1.0;
    result.lineOpacity = 1.0 - 0.6 * t;
    result.dotsOpacity = t;
    return result;
}

// The smallest of mins[k0 ..< k1] and the largest of maxs[k0 ..< k1], in
// eight independent lanes so the compiler can use vector instructions (a
// single running minimum is a chain it may not reorder).
std::pair<float, float> foldBlocks(const float* mins, const float* maxs, int64_t k0, int64_t k1)
{
    constexpr int lanes = 8;
    float lo[lanes], hi[lanes];
    for (int j = 0; j < lanes; ++j) {
        // The infinities lose to any number, so unused lanes do not affect the result and an empty
        // range returns (+inf, −inf).
        lo[j] = std::numeric_limits<float>::infinity();
        hi[j] = -std::numeric_limits<float>::infinity();
    }
    int64_t k = k0;
    for (; k + lanes <= k1; k += lanes) {
        for (int j = 0; j < lanes; ++j) {
            // A NaN fails the comparison, so the lane keeps its value.
            lo[j] = mins[k + j] < lo[j] ? mins[k + j] : lo[j];
            hi[j] = maxs[k + j] > hi[j] ? maxs[k + j] : hi[j];
        }
    }
    // The blocks left over after the last full round of eight go into lane 0: of 19 blocks, 16 are
    // read in lanes and 3 here.
    for (; k < k1; ++k) {
        lo[0] = std::min(lo[0], mins[k]);
        hi[0] = std::max(hi[0], maxs[k]);
    }
    float lowest = lo[0], highest = hi[0];
    for (int j = 1; j < lanes; ++j) {
        lowest = std::min(lowest, lo[j]);
        highest = std::max(highest, hi[j]);
    }
    return {lowest, highest};
}

} // namespace

// Copies no audio: the pointers lead into the source. Without peaks, mins, maxs and groups stay
// null, and minMax then reads samples only.
Reader Reader::of(const WaveformSource& source, std::optional<int64_t> channel)
{
    Reader reader;
    reader.samples = source.buffer.samples().data();
    reader.count = source.buffer.sampleCount();
    reader.channels = source.buffer.channels;
    reader.channel = channel;
    if (source.peaks) {
        reader.mins = &source.peaks->mins;
        reader.maxs = &source.peaks->maxs;
        reader.groups = source.groups.get();
    }
    return reader;
}

// The number of leading blocks that every channel has in both lists. The shortest list decides, so
// one block index is valid for all channels.
int64_t Reader::usableBlocks() const
{
    // A cache with another number of channel lists (an empty one included)
    // belongs to other audio and is never read.
    if (!mins || !maxs || static_cast<int64_t>(mins->size()) != channels ||
        static_cast<int64_t>(maxs->size()) != channels)
        return 0;
    int64_t blocks = std::numeric_limits<int64_t>::max();
    for (int64_t ch = 0; ch < channels; ++ch) {
        blocks = std::min(blocks, static_cast<int64_t>((*mins)[static_cast<std::size_t>(ch)].size()));
        blocks = std::min(blocks, static_cast<int64_t>((*maxs)[static_cast<std::size_t>(ch)].size()));
    }
    return blocks;
}

void Reader::prefetch(int64_t from, int64_t to) const
{
    // A range that is empty or reaches outside the buffer is ignored, so no address past the
    // samples is formed.
    if (from < 0 || to <= from || to * channels > count)
        return;
    const auto* begin = reinterpret_cast<const char*>(samples + from * channels);
    const auto* end = reinterpret_cast<const char*>(samples + to * channels);
    for (const char* line = begin; line < end; line += 64)
        __builtin_prefetch(line);
}

// Groups that lie wholly within the usable blocks and exist in every list. With 40 usable blocks
// that is at most 2; the last 8 blocks are read singly.
int64_t Reader::usableGroups(int64_t blocks) const
{
    if (!groups || static_cast<int64_t>(groups->mins.size()) != channels ||
        static_cast<int64_t>(groups->maxs.size()) != channels)
        return 0;
    int64_t count = blocks / PeakGroups::blocksPerGroup;
    for (int64_t ch = 0; ch < channels; ++ch) {
        count = std::min(count, static_cast<int64_t>(groups->mins[static_cast<std::size_t>(ch)].size()));
        count = std::min(count, static_cast<int64_t>(groups->maxs[static_cast<std::size_t>(ch)].size()));
    }
    return count;
}

// Widens lowest and highest by one channel's blocks k0 ..< k1, using groups for the middle. For
// blocks 5 ..< 50, g0 = 1 and g1 = 3: 11 blocks, 2 groups and 2 blocks make 15 reads instead of
// 45.
void Reader::foldBlockRun(int64_t k0, int64_t k1, int64_t channel, float& lowest, float& highest) const
{
    const auto ch = static_cast<std::size_t>(channel);
    const float* mn = (*mins)[ch].data();
    const float* mx = (*maxs)[ch].data();
    auto fold = [&](const float* lows, const float* highs, int64_t from, int64_t to) {
        if (from >= to)
            return;
        const auto [lo, hi] = foldBlocks(lows, highs, from, to);
        lowest = std::min(lowest, lo);
        highest = std::max(highest, hi);
    };
    constexpr int64_t g = PeakGroups::blocksPerGroup;
    const int64_t groupCount = usableGroups(usableBlocks());
    const int64_t g0 = (k0 + g - 1) / g;
    const int64_t g1 = std::min(k1 / g, groupCount);
    // This also catches runs with no whole group, where g1 can be below g0: blocks 5 ..< 10 give
    // g0 = 1 and g1 = 0, and g0 * g would lie past the run. Without groups g1 is 0, so the null
    // pointer is not touched.
    if (g1 - g0 < 2) {
        fold(mn, mx, k0, k1);
        blockReads += k1 - k0;
        return;
    }
    // Blocks up to the first whole group, the groups, the blocks after them.
    fold(mn, mx, k0, g0 * g);
    fold(groups->mins[ch].data(), groups->maxs[ch].data(), g0, g1);
    fold(mn, mx, g1 * g, k1);
    blockReads += (g0 * g - k0) + (g1 - g0) + (k1 - g1 * g);
}

// Walks the range from left to right. Mono frames 200 ..< 1100 with a full cache: 56 single
// samples up to 256, blocks 1 to 3 up to 1024, then 76 single samples. The range is not checked
// against the buffer; build's clamping provides that.
std::pair<float, float> Reader::minMax(int64_t from, int64_t to) const
{
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
    const int64_t firstChannel = channel.value_or(0);
    const int64_t endChannel = channel ? *channel + 1 : channels;
    const int64_t blocks = usableBlocks();
    auto foldSample = [&](int64_t i) {
        const float* frame = samples + i * channels;
        for (int64_t ch = firstChannel; ch < endChannel; ++ch) {
            lowest = std::min(lowest, frame[ch]);
            highest = std::max(highest, frame[ch]);
        }
        ++sampleReads;
    };
    int64_t i = from;
    while (i < to) {
        if (i % kBlock == 0 && i + kBlock <= to && i / kBlock < blocks) {
            // The whole run of complete blocks at once, channel by channel:
            // contiguous reads the compiler vectorises.
            const int64_t k0 = i / kBlock;
            // The run ends where the cache does; complete blocks beyond it are read sample by
            // sample. The condition above makes k1 greater than k0, so the loop moves on.
            const int64_t k1 = std::min(to / kBlock, blocks);
            for (int64_t ch = firstChannel; ch < endChannel; ++ch)
                foldBlockRun(k0, k1, ch, lowest, highest);
            i = k1 * kBlock;
            continue;
        }
        foldSample(i);
        ++i;
    }
    return {lowest, highest};
}

std::optional<Paths> build(const Reader& reader, int64_t totalSamples, double startSample, double endSample,
                           QSizeF size, double pixelScale, float gain)
{
    if (totalSamples < 1)
        return std::nullopt;
    Window w;
    // The window always keeps at least one frame inside the audio: with 100 frames, a window from
    // 150 to 200 becomes 99 ..< 100.
    w.first = std::max<int64_t>(0, std::min(floorFrame(startSample), totalSamples - 1));
    w.last = std::max(w.first + 1, std::min(ceilFrame(endSample), totalSamples));
    w.count = w.last - w.first;
    if (w.count <= 0)
        return std::nullopt;
    const double span = endSample - startSample;
    // A window of one frame or less is drawn as if it were one frame wide.
    const double p = span > 1.0 ? size.width() / span : size.width();
    // p counts points, not device pixels, so the choice is the same at every pixel ratio. On 800
    // points, 1,600 frames give exactly 0.5 and a line; 1,601 give columns.
    if (p < 0.5)
        return columnPaths(reader, w, size, pixelScale, gain);
    return linePaths(reader, w, totalSamples, startSample, p, size, gain);
}

void paint(QPainter& painter, QSizeF size, const WaveformSamples& samples)
{
    const AudioEditorBuffer& buffer = samples.source.buffer;
    if (buffer.isEmpty() || buffer.channels < 1)
        return;
    // The reader indexes frames by this channel without a check, so it has to be ruled out here.
    if (samples.channel && (*samples.channel < 0 || *samples.channel >= buffer.channels))
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double s = std::max(1.0, ratio);
    const int64_t total = buffer.sampleCount() / buffer.channels;
    const Reader reader = Reader::of(samples.source, samples.channel);
    const std::optional<Paths> paths = build(reader, total, samples.startSample, samples.endSample, size, s,
                                             static_cast<float>(samples.gain));
    if (!paths)
        return;
    // Saved and restored so that the caller's painter keeps its own settings.
    painter.save();
    prepareCanvas(painter);
    painter.strokePath(paths->line, pen(withOpacity(samples.color, paths->lineOpacity), paths->lineWidth));
    if (paths->dots)
        painter.fillPath(*paths->dots, withOpacity(samples.color, paths->dotsOpacity));
    painter.restore();
}

} // namespace zorv::ui::WaveformDrawing

namespace zorv::ui {

std::shared_ptr<const PeakGroups> PeakGroups::of(const AudioEditorPeaks& peaks)
{
    auto groups = std::make_shared<PeakGroups>();
    const auto fold = [](const SampleVector& blocks, bool lowest) {
        // The division drops an incomplete last group, whose extremes stay available from the
        // blocks themselves.
        std::vector<float> out(blocks.size() / blocksPerGroup);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const float* first = blocks.data() + i * blocksPerGroup;
            out[i] = lowest ? *std::min_element(first, first + blocksPerGroup)
                            : *std::max_element(first, first + blocksPerGroup);
        }
        return out;
    };
    for (const SampleVector& channel : peaks.mins)
        groups->mins.push_back(fold(channel, true));
    for (const SampleVector& channel : peaks.maxs)
        groups->maxs.push_back(fold(channel, false));
    return groups;
}

WaveformSource WaveformSource::make(AudioEditorBuffer buffer, std::shared_ptr<const AudioEditorPeaks> peaks,
                                    int64_t generation)
{
    // Built before the return, which moves peaks away.
    std::shared_ptr<const PeakGroups> groups = peaks ? PeakGroups::of(*peaks) : nullptr;
    return {std::move(buffer), std::move(peaks), generation, std::move(groups)};
}

} // namespace zorv::ui
