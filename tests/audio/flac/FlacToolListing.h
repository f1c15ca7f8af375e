#pragma once

// What the flac tools read of a file, as shell commands for a test to run.

#include <filesystem>
#include <string>

namespace zorv::test {

// A command that prints what metaflac lists of the blocks a save carries
// over (all but STREAMINFO, SEEKTABLE and PADDING), without the block numbers
// and last-block flags, which change when those go, and the hex dumps of
// their data as one checksum.
inline std::string carriedBlocksListing(const std::filesystem::path& file)
{
    const std::string list = "metaflac --list --except-block-type=STREAMINFO,SEEKTABLE,PADDING '" + file.string() + "'";
    // Text data (an APPLICATION block's) ends without a line break, so a
    // block's number may follow it on its line.
    return "{ " + list + " | sed -E 's/METADATA block #[0-9]+//; /^  is last: /d; /^ +[0-9A-F]{8}: /d'; " + list
        + " | grep -E '^ +[0-9A-F]{8}: ' | cksum; }";
}

} // namespace zorv::test
