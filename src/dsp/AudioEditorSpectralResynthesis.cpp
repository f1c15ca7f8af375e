#include "dsp/AudioEditorSpectralResynthesis.h"

#include "dsp/AudioEditorSpectralFFT.h"
#include "dsp/AudioEditorSpectralRenderPlan.h"
#include "dsp/AudioEditorSpectralWorkers.h"
#include "platform/Dispatch.h"

#include <algorithm>
#include <functional>

namespace zorv::AudioEditorSpectral {

namespace {

// The overlap-add gain of the squared Hann window at a hop of a quarter
// window.
constexpr float overlapGain = 1.5f;

// Everything the workers share, read-only.
struct RenderJob {
    const State& state;
    const Mask& mask;
    const RenderPlan& plan;
    FFT fft;
    std::vector<float> synthesis; // w[k] / (2N): undoes the packed FFT's 2N
    std::vector<float> squared;   // w[k]^2
    std::vector<BinBand> bins;
};

// One worker's overlap-add of its frames: samples lo ..< lo + len, planar.
struct Part {
    int64_t lo = 0;
    int64_t len = 0;
    std::vector<float> acc;
};

// Unedited frame: its windowed samples, twice windowed, as the identity
// transform would give them.
void addUnityFrame(const RenderJob& job, int64_t start, Part& part)
{
    const AudioEditorBuffer& x = job.state.original;
    const int64_t n = job.fft.size(), frames = x.frameCount(), channels = x.channels;
    const int64_t kLo = std::clamp<int64_t>(-start, 0, n);
    const int64_t kHi = std::clamp<int64_t>(frames - start, kLo, n);
    const float* samples = x.samples().data();
    for (int64_t ch = 0; ch < channels; ++ch) {
        float* acc = part.acc.data() + ch * part.len + (start - part.lo);
        for (int64_t k = kLo; k < kHi; ++k)
            acc[k] += samples[(start + k) * channels + ch] * job.squared[static_cast<std::size_t>(k)];
    }
}

// The gain of every bin: the mask's band gains at the frame's time, then
// placed on the bins.
void binGains(const RenderJob& job, const FrameColumns& at, Scratch& s)
{
    const float* v0 = job.mask.values.data() + at.c0 * bandCount;
    const float* v1 = job.mask.values.data() + at.c1 * bandCount;
    float* g = s.bandValues.data();
    for (int y = 0; y < bandCount; ++y)
        g[y] = v0[y] + (v1[y] - v0[y]) * at.frac;
    const std::size_t count = job.bins.size();
    for (std::size_t k = 0; k < count; ++k) {
        const BinBand& b = job.bins[k];
        s.bins[k] = g[b.band] + (g[b.band + 1] - g[b.band]) * b.weight;
    }
}

void addGainFrame(const RenderJob& job, int64_t start, Scratch& s, Part& part)
{
    const int64_t n = s.n, half = n / 2;
    const float* gain = s.bins.data();
    for (int64_t ch = 0; ch < job.state.original.channels; ++ch) {
        windowedFrame(job.state.original, ch, start, job.fft.window(), s.frame.data());
        job.fft.setup().forward(s.frame.data(), s.real.data(), s.imag.data());
        s.real[0] *= gain[0];
        s.imag[0] *= gain[half];
        for (int64_t k = 1; k < half; ++k) {
            s.real[static_cast<std::size_t>(k)] *= gain[k];
            s.imag[static_cast<std::size_t>(k)] *= gain[k];
        }
        job.fft.setup().inverse(s.real.data(), s.imag.data(), s.frame.data());
        float* acc = part.acc.data() + ch * part.len + (start - part.lo);
        for (int64_t k = 0; k < n; ++k)
            acc[k] += s.frame[static_cast<std::size_t>(k)] * job.synthesis[static_cast<std::size_t>(k)];
    }
}

// Adds frame f to the worker's record; true when the frame is not unity (its
// samples count as recomputed).
bool addFrame(const RenderJob& job, int64_t f, Scratch& s, Part& part)
{
    const int64_t start = job.plan.frameStart(f);
    const FrameColumns at(static_cast<double>(start + s.n / 2), job.state.geometry);
    const bool both = at.frac == 0.0f;
    if (job.plan.isUnity(at.c0) && (both || job.plan.isUnity(at.c1))) {
        addUnityFrame(job, start, part);
        return false;
    }
    if (job.plan.isSilent(at.c0) && (both || job.plan.isSilent(at.c1)))
        return true;
    binGains(job, at, s);
    addGainFrame(job, start, s, part);
    return true;
}

// Calls fn(begin, end, recomputed) over consecutive runs of samples
// first ..< last, a run per hop: a sample is recomputed when a frame that is
// not unity covers it (frames q ... q + N/H - 1 cover hop block q).
void forEachRun(const RenderJob& job, const std::vector<uint8_t>& touched, int64_t first, int64_t last,
                const std::function<void(int64_t, int64_t, bool)>& fn)
{
    const RenderPlan& plan = job.plan;
    const int64_t h = job.state.geometry.hop, perSample = job.fft.size() / h;
    for (int64_t begin = first; begin < last;) {
        const int64_t q = begin / h;
        const int64_t end = std::min(last, (q + 1) * h);
        bool recomputed = false;
        for (int64_t f = std::max(q, plan.fa); f <= std::min(q + perSample - 1, plan.fb); ++f)
            recomputed = recomputed || touched[static_cast<std::size_t>(f - plan.fa)] != 0;
        fn(begin, end, recomputed);
        begin = end;
    }
}

// Overlap-adds the records, in worker order so that the sums do not depend
// on scheduling, into the recomputed samples of `out` (interleaved), then
// scales them; the other output samples become the unedited ones.
void merge(const RenderJob& job, const std::vector<Part>& parts, const std::vector<uint8_t>& touched, float* out)
{
    const int64_t channels = job.state.original.channels;
    const int64_t s0 = job.plan.s0, s1 = job.plan.s1;
    int64_t mergedEnd = s0; // samples before it hold an earlier record's sum
    for (const Part& part : parts) {
        const int64_t first = std::max(part.lo, s0), last = std::min(part.lo + part.len, s1);
        forEachRun(job, touched, first, last, [&](int64_t begin, int64_t end, bool recomputed) {
            if (!recomputed)
                return;
            for (int64_t s = begin; s < end; ++s) {
                for (int64_t ch = 0; ch < channels; ++ch) {
                    const float v = part.acc[static_cast<std::size_t>(ch * part.len + s - part.lo)];
                    float& o = out[s * channels + ch];
                    o = s < mergedEnd ? o + v : v;
                }
            }
        });
        mergedEnd = std::max(mergedEnd, last);
    }
    const float* x = job.state.original.samples().data();
    forEachRun(job, touched, s0, s1, [&](int64_t begin, int64_t end, bool recomputed) {
        for (int64_t i = begin * channels; i < end * channels; ++i)
            out[i] = recomputed ? out[i] / overlapGain : x[i];
    });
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

    FFT fft(g.fftSize);
    const std::vector<float> ws = synthesisWindow(fft.window()), w2 = squaredWindow(fft.window());
    const RenderJob job{state, mask, *plan, std::move(fft), ws, w2, binBands(g.sampleRate, g.fftSize)};

    const int64_t nF = plan->fb - plan->fa + 1;
    const WorkSplit split(nF, 16, maxWorkers);
    std::vector<Part> parts(static_cast<std::size_t>(split.parts));
    std::vector<uint8_t> touched(static_cast<std::size_t>(nF), 0);
    platform::concurrentPerform(parts.size(), [&](std::size_t i) {
        const int64_t first = plan->fa + split.begin(static_cast<int64_t>(i));
        const int64_t end = plan->fa + split.end(static_cast<int64_t>(i), nF);
        if (first >= end)
            return;
        Part& part = parts[i];
        part.lo = plan->frameStart(first);
        part.len = plan->frameStart(end - 1) + g.fftSize - part.lo;
        part.acc.assign(static_cast<std::size_t>(part.len * state.original.channels), 0.0f);
        Scratch scratch(g.fftSize);
        for (int64_t f = first; f < end; ++f)
            touched[static_cast<std::size_t>(f - plan->fa)] = addFrame(job, f, scratch, part);
    });

    AudioEditorBuffer result = buffer;
    merge(job, parts, touched, result.mutableSamples().data());
    return result;
}

} // namespace zorv::AudioEditorSpectral
