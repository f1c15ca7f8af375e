#include "dsp/spectral/AudioEditorSpectralMask.h"

#include <algorithm>

namespace zorv::AudioEditorSpectral {

Mask::Mask(int64_t columns)
    : values(static_cast<std::size_t>(std::max<int64_t>(columns, 0)) * bandCount, 1.0f)
    , uniform(1.0f)
    , columns_(columns)
{
}

Mask::Mask(int64_t columns, std::vector<float> values)
    : values(std::move(values))
    , columns_(columns)
{
    // Every user of a mask indexes column x 256 + band: a copy of the wrong
    // length is made to fit, never indexed past its end.
    this->values.resize(static_cast<std::size_t>(std::max<int64_t>(columns, 0)) * bandCount, 1.0f);
}

void Mask::updateUniform()
{
    if (values.empty()) {
        uniform.reset();
        return;
    }
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    if (*lowest == *highest)
        uniform = values[0];
    else
        uniform.reset();
}

} // namespace zorv::AudioEditorSpectral
