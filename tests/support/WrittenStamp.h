#pragma once

// A written file's stamp compared with what the system shows of it.

#include "platform/files/FileStamp.h"

#include <tuple>

namespace zorv::test {

// What stays of a file's stamp while another file takes its name: which
// file it is, its size and its modification time (losing its name moves its
// change time).
inline auto lastingPartOf(const platform::FileStamp& stamp)
{
    return std::tuple(stamp.device, stamp.inode, stamp.size, stamp.modifiedSeconds, stamp.modifiedNanoseconds);
}

} // namespace zorv::test
