#include "platform/numeric/SampleRateConverter.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

namespace zorv::platform {

namespace {

struct SoxrDelete {
    void operator()(soxr_t soxr) const { soxr_delete(soxr); }
};
using SoxrHandle = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDelete>;

bool isUsableRate(double rate)
{
    return std::isfinite(rate) && rate > 0.0;
}

// One mono float resampler at very high quality. A single thread: callers
// convert channels in parallel themselves.
SoxrHandle makeResampler(double fromRate, double toRate)
{
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    SoxrHandle soxr(soxr_create(fromRate, toRate, 1, &error, &io, &quality, &runtime));
    if (error)
        return nullptr;
    return soxr;
}

} // namespace

std::optional<std::vector<float>> SampleRateConverter::convert(std::span<const float> input,
                                                               double fromRate, double toRate,
                                                               std::size_t count)
{
    if (count == 0 || input.empty() || !isUsableRate(fromRate) || !isUsableRate(toRate))
        return std::nullopt;
    SoxrHandle soxr = makeResampler(fromRate, toRate);
    if (!soxr)
        return std::nullopt;

    // Zero-filled, so frames soxr does not produce are the padding.
    std::vector<float> output(count);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    while (produced < count) {
        // Once the input is used up, a null input asks soxr to flush the
        // filter's tail.
        const bool flushing = consumed == input.size();
        const std::size_t offered = flushing ? 0 : std::min(blockFrames, input.size() - consumed);
        std::size_t taken = 0;
        std::size_t made = 0;
        if (soxr_process(soxr.get(), flushing ? nullptr : input.data() + consumed, offered, &taken,
                         output.data() + produced, count - produced, &made))
            return std::nullopt;
        consumed += taken;
        produced += made;
        if (taken == 0 && made == 0) {
            if (flushing)
                break; // the tail is out
            return std::nullopt; // soxr neither takes nor gives: never loop forever
        }
    }
    return output;
}

} // namespace zorv::platform
