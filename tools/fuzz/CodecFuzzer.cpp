// libFuzzer target: see CodecFuzzEntry.h. Built by scripts/fuzz.
#include "CodecFuzzEntry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zorv::fuzz::runCodecOnce({data, size});
    return 0;
}
