#pragma once

#include <cstdint>

namespace zorv {

// The shape of a band's section.
enum class EqBandKind { lowShelf, peak, highShelf };

// Band 0 is the low shelf, 1 and 2 the peaks, 3 the high shelf. Every place
// that designs a band's section takes its kind from here.
constexpr EqBandKind eqBandKind(int64_t bandIndex)
{
    switch (bandIndex) {
    case 0: return EqBandKind::lowShelf;
    case 3: return EqBandKind::highShelf;
    default: return EqBandKind::peak;
    }
}

} // namespace zorv
