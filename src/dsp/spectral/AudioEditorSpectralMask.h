#pragma once

#include "dsp/spectral/AudioEditorSpectralGeometry.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zorv::AudioEditorSpectral {

// The gains painted on a spectral state: one linear amplitude factor per
// column and band (1 unchanged, 0 silent), the gain of band b in column c at
// c * bandCount + b. A reference object, changed in place and shared by
// every copy of the state that holds it.
class Mask {
public:
    // A mask of `columns` columns (at least 1 is expected), every gain 1,
    // uniform 1.
    explicit Mask(int64_t columns);
    // A mask over a copy of another's gains (cut or padded with 1 to
    // columns x bandCount); uniform starts unknown.
    Mask(int64_t columns, std::vector<float> values);

    Mask(const Mask&) = delete;
    Mask& operator=(const Mask&) = delete;

    int64_t columns() const { return columns_; }

    // Written in place by the brush; call updateUniform() after painting.
    std::vector<float> values;
    // The common gain when every gain is equal, nothing otherwise (or when
    // not known).
    std::optional<float> uniform;

    void updateUniform();

private:
    int64_t columns_;
};

} // namespace zorv::AudioEditorSpectral
