#pragma once

#include <string_view>

namespace zorv {

// The order a file manager lists names in: runs of digits compare by their
// value ("Theme 9" before "Theme 10"), letters compare without regard to case.
// Names that still tie (differing only in case or leading zeros) fall back to
// their bytes, so the order is total. Names are UTF-8; stray bytes compare as
// U+FFFD.
bool fileNameLess(std::string_view a, std::string_view b);

} // namespace zorv
