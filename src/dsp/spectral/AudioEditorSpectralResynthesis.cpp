#include "dsp/spectral/AudioEditorSpectralResynthesis.h"

#include "dsp/spectral/AudioEditorSpectralFFT.h"
#include "dsp/spectral/AudioEditorSpectralRenderPlan.h"
#include "dsp/spectral/AudioEditorSpectralWorkers.h"
#include "platform/numeric/AlignedAllocator.h"
#include "platform/threads/Dispatch.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

namespace zorv::AudioEditorSpectral {

namespace {

// The overlap-add gain of the squared Hann window at a hop of a quarter
// window.
constexpr float overlapGain = 1.5f;

// Everything the workers share, read-only, and the output they fill.
struct RenderJob {
    const State& state;
    const Mask& mask;
    const RenderPlan& plan;
    FFT fft;
    std::vector<float> synthesis; // w[k] / (2N): undoes the packed FFT's 2N
    std::vector<float> squared;   // w[k]^2
    std::vector<BinBand> bins;
    // Per frame fa ... fb: not unity (its samples count as recomputed).
    // Each worker writes only its own frames' entries.
    std::vector<uint8_t>& touched;
    float* out; // the result, interleaved; workers write disjoint blocks

    int64_t hop() const { return state.geometry.hop; }
    int64_t framesPerBlock() const { return fft.size() / hop(); }
};

// A hop block (samples q h ..< (q + 1) h) is reached by frames q ... q + N/h - 1.
// A worker overlap-adds its frames into a ring of N samples per channel and
// hands on each block once its last frame is in: a block all of whose frames
// are the worker's own is final and written straight to the output; one that
// other workers' frames also reach is kept as an edge and summed after them.
struct EdgeBlock {
    int64_t q = 0;
    std::vector<float> sums; // planar: channel c at c x hop
};

struct PartRecord {
    int64_t first = 0, last = -1; // the worker's frames
    std::vector<EdgeBlock> edges;
};

// ring[(start + k) mod N] += src[(k - kLo) x Stride] x window[k] for k in
// kLo ..< kHi: the products and sums of a flat overlap-add, in two runs
// around the ring.
template <int64_t Stride>
void addToRing(float* __restrict ring, int64_t n, int64_t start, const float* __restrict src, int64_t stride,
               const float* __restrict window, int64_t kLo, int64_t kHi)
{
    const int64_t step = Stride > 0 ? Stride : stride;
    int64_t k = kLo;
    while (k < kHi) {
        const int64_t at = (start + k) & (n - 1);
        const int64_t end = std::min(kHi, k + (n - at));
        float* r = ring + at;
        const float* in = src + (k - kLo) * step;
        const float* w = window + k;
        for (int64_t i = 0; i < end - k; ++i)
            r[i] += in[i * step] * w[i];
        k = end;
    }
}

// Unedited frame: its windowed samples, twice windowed, as the identity
// transform would give them.
void addUnityFrame(const RenderJob& job, int64_t start, float* ring)
{
    const AudioEditorBuffer& x = job.state.original;
    const int64_t n = job.fft.size(), frames = x.frameCount(), channels = x.channels;
    const int64_t kLo = std::clamp<int64_t>(-start, 0, n);
    const int64_t kHi = std::clamp<int64_t>(frames - start, kLo, n);
    const float* samples = x.samples().data();
    for (int64_t ch = 0; ch < channels; ++ch) {
        const float* src = samples + (start + kLo) * channels + ch;
        float* r = ring + ch * n;
        if (channels == 2)
            addToRing<2>(r, n, start, src, 2, job.squared.data(), kLo, kHi);
        else
            addToRing<0>(r, n, start, src, channels, job.squared.data(), kLo, kHi);
    }
}

// The gain of every bin, twice over (for its real and its imaginary part):
// the mask's band gains at the frame's time, then placed on the bins.
void binGains(const RenderJob& job, const FrameColumns& at, Scratch& s, float* pairGains)
{
    const float* v0 = job.mask.values.data() + at.c0 * bandCount;
    const float* v1 = job.mask.values.data() + at.c1 * bandCount;
    float* g = s.bandValues.data();
    for (int y = 0; y < bandCount; ++y)
        g[y] = v0[y] + (v1[y] - v0[y]) * at.frac;
    const std::size_t count = job.bins.size();
    for (std::size_t k = 0; k < count; ++k) {
        const BinBand& b = job.bins[k];
        const float gain = g[b.band] + (g[b.band + 1] - g[b.band]) * b.weight;
        pairGains[2 * k] = gain;
        pairGains[2 * k + 1] = gain;
    }
}

// One channel's frame, windowed in `frame`: transformed, scaled bin by bin
// (on the doubled values, as the packed form holds them) and transformed
// back, then overlap-added through the synthesis window.
void addGainChannel(const RenderJob& job, int64_t start, float* frame, float* spectrum, const float* pairGains,
                    float* ring)
{
    const int64_t n = job.fft.size();
    job.fft.setup().forwardBins(frame, spectrum);
    for (int64_t i = 0; i < n + 2; ++i)
        spectrum[i] = (2.0f * spectrum[i]) * pairGains[i];
    job.fft.setup().inverseBins(spectrum, frame);
    addToRing<1>(ring, n, start, frame, 1, job.synthesis.data(), 0, n);
}

void addGainFrame(const RenderJob& job, int64_t start, Scratch& s, const float* pairGains, float* ring)
{
    const AudioEditorBuffer& x = job.state.original;
    const int64_t n = s.n;
    if (x.channels == 2) {
        windowedStereoFrames(x, start, job.fft.window(), s.frame.data(), s.frame2.data());
        addGainChannel(job, start, s.frame.data(), s.spectrum.data(), pairGains, ring);
        addGainChannel(job, start, s.frame2.data(), s.spectrum.data(), pairGains, ring + n);
        return;
    }
    for (int64_t ch = 0; ch < x.channels; ++ch) {
        windowedFrame(x, ch, start, job.fft.window(), s.frame.data());
        addGainChannel(job, start, s.frame.data(), s.spectrum.data(), pairGains, ring + ch * n);
    }
}

// Adds frame f to the worker's ring; true when the frame is not unity.
bool addFrame(const RenderJob& job, int64_t f, Scratch& s, float* pairGains, float* ring)
{
    const int64_t start = job.plan.frameStart(f);
    const FrameColumns at(static_cast<double>(start + s.n / 2), job.state.geometry);
    const bool both = at.frac == 0.0f;
    if (job.plan.isUnity(at.c0) && (both || job.plan.isUnity(at.c1))) {
        addUnityFrame(job, start, ring);
        return false;
    }
    if (job.plan.isSilent(at.c0) && (both || job.plan.isSilent(at.c1)))
        return true;
    binGains(job, at, s, pairGains);
    addGainFrame(job, start, s, pairGains, ring);
    return true;
}

// The computed frames that reach hop block q.
std::pair<int64_t, int64_t> framesOfBlock(const RenderJob& job, int64_t q)
{
    return {std::max(q, job.plan.fa), std::min(q + job.framesPerBlock() - 1, job.plan.fb)};
}

bool isRecomputed(const RenderJob& job, int64_t q)
{
    const auto [lo, hi] = framesOfBlock(job, q);
    for (int64_t f = lo; f <= hi; ++f)
        if (job.touched[static_cast<std::size_t>(f - job.plan.fa)] != 0)
            return true;
    return false;
}

// Writes block q's output samples (those within s0 ..< s1): the overlap-added
// sums over the window gain where a frame that is not unity reaches the
// block, else the unedited samples. sums(ch): the block's sums of channel ch.
template <typename Sums>
void writeBlock(const RenderJob& job, int64_t q, bool recomputed, Sums sums)
{
    const int64_t h = job.hop(), channels = job.state.original.channels;
    const int64_t begin = std::max(q * h, job.plan.s0), end = std::min(q * h + h, job.plan.s1);
    if (begin >= end)
        return;
    if (!recomputed) {
        const float* x = job.state.original.samples().data();
        std::copy(x + begin * channels, x + end * channels, job.out + begin * channels);
        return;
    }
    for (int64_t ch = 0; ch < channels; ++ch) {
        const float* v = sums(ch) - q * h;
        float* o = job.out + ch;
        for (int64_t t = begin; t < end; ++t)
            o[t * channels] = v[t] / overlapGain;
    }
}

// Hands block q out of the ring: written when final, else kept as an edge;
// then cleared for the frames to come.
void emitBlock(const RenderJob& job, int64_t q, float* ring, PartRecord& record)
{
    const int64_t n = job.fft.size(), h = job.hop(), channels = job.state.original.channels;
    const int64_t at = (q * h) & (n - 1);
    const auto [lo, hi] = framesOfBlock(job, q);
    if (lo >= record.first && hi <= record.last) {
        writeBlock(job, q, isRecomputed(job, q), [&](int64_t ch) { return ring + ch * n + at; });
    } else {
        EdgeBlock edge{q, std::vector<float>(static_cast<std::size_t>(channels * h))};
        for (int64_t ch = 0; ch < channels; ++ch)
            std::copy(ring + ch * n + at, ring + ch * n + at + h, edge.sums.begin() + ch * h);
        record.edges.push_back(std::move(edge));
    }
    for (int64_t ch = 0; ch < channels; ++ch)
        std::fill(ring + ch * n + at, ring + ch * n + at + h, 0.0f);
}

// One worker's frames first ... last, in order.
void renderFrames(const RenderJob& job, PartRecord& record)
{
    const int64_t n = job.fft.size(), span = job.framesPerBlock() - 1;
    if (record.first > record.last)
        return;
    Scratch scratch(n);
    platform::AlignedFloats pairGains(static_cast<std::size_t>(n + 2));
    platform::AlignedFloats ring(static_cast<std::size_t>(n * job.state.original.channels));
    for (int64_t f = record.first; f <= record.last; ++f) {
        job.touched[static_cast<std::size_t>(f - job.plan.fa)] = addFrame(job, f, scratch, pairGains.data(), ring.data());
        emitBlock(job, f - span, ring.data(), record);
    }
    for (int64_t q = record.last - span + 1; q <= record.last; ++q)
        emitBlock(job, q, ring.data(), record);
}

// Sums the edges that several workers reached, in worker order so that the
// sums do not depend on scheduling, and writes them.
void mergeEdges(const RenderJob& job, const std::vector<PartRecord>& records)
{
    std::map<int64_t, std::vector<float>> sums;
    for (const PartRecord& record : records) {
        for (const EdgeBlock& edge : record.edges) {
            auto [it, fresh] = sums.try_emplace(edge.q, edge.sums);
            if (!fresh)
                std::transform(it->second.begin(), it->second.end(), edge.sums.begin(), it->second.begin(),
                               std::plus<float>());
        }
    }
    const int64_t h = job.hop();
    for (const auto& [q, values] : sums)
        writeBlock(job, q, isRecomputed(job, q), [&](int64_t ch) { return values.data() + ch * h; });
}

std::vector<float> synthesisWindow(const std::vector<float>& w)
{
    std::vector<float> ws(w.size());
    const auto twiceN = static_cast<float>(2 * w.size());
    std::transform(w.begin(), w.end(), ws.begin(), [&](float v) { return v / twiceN; });
    return ws;
}

std::vector<float> squaredWindow(const std::vector<float>& w)
{
    std::vector<float> w2(w.size());
    std::transform(w.begin(), w.end(), w2.begin(), [](float v) { return v * v; });
    return w2;
}

bool describesSameAudio(const State& state, const Mask& mask, const AudioEditorBuffer& buffer)
{
    const Geometry& g = state.geometry;
    return g.frameCount > 0 && state.original.frameCount() == g.frameCount && state.original.channels > 0
           && buffer.channels == state.original.channels && buffer.frameCount() == g.frameCount
           && mask.columns() == g.columns && mask.values.size() == static_cast<std::size_t>(g.columns * bandCount);
}

} // namespace

AudioEditorBuffer render(const State& state, const Mask& mask, ColumnRange columns, const AudioEditorBuffer& buffer,
                         int maxWorkers)
{
    const Geometry& g = state.geometry;
    if (!describesSameAudio(state, mask, buffer))
        return buffer;
    const ColumnRange held{std::max<int64_t>(columns.lower, 0), std::min(columns.upper, g.columns - 1)};
    if (held.upper < held.lower)
        return buffer;
    const std::optional<RenderPlan> plan = RenderPlan::make(g, mask, held);
    if (!plan)
        return buffer;

    const int64_t nF = plan->fb - plan->fa + 1;
    std::vector<uint8_t> touched(static_cast<std::size_t>(nF), 0);
    // Every output sample is written once below, so the result starts
    // uninitialised: only the samples outside s0 ..< s1 are copied.
    SampleVector samples;
    samples.resize(buffer.samples().size());
    const float* from = buffer.samples().data();
    const int64_t channels = buffer.channels;
    std::copy(from, from + plan->s0 * channels, samples.data());
    std::copy(from + plan->s1 * channels, from + buffer.sampleCount(), samples.data() + plan->s1 * channels);

    FFT fft(g.fftSize);
    const std::vector<float> ws = synthesisWindow(fft.window()), w2 = squaredWindow(fft.window());
    const RenderJob job{state, mask, *plan, std::move(fft), ws, w2, binBands(g.sampleRate, g.fftSize), touched,
                        samples.data()};

    const WorkSplit split(nF, 16, maxWorkers);
    std::vector<PartRecord> records(static_cast<std::size_t>(split.parts));
    platform::concurrentPerform(records.size(), [&](std::size_t i) {
        PartRecord& record = records[i];
        record.first = plan->fa + split.begin(static_cast<int64_t>(i));
        record.last = plan->fa + split.end(static_cast<int64_t>(i), nF) - 1;
        renderFrames(job, record);
    });
    mergeEdges(job, records);
    return AudioEditorBuffer(std::move(samples), buffer.channels, buffer.sampleRate);
}

} // namespace zorv::AudioEditorSpectral
