#pragma once

// What the flac tools read of a file, for a test to compare.

#include "support/ToolRun.h"

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

namespace zorv::test {

// What metaflac lists of the blocks a save carries over (all but STREAMINFO,
// SEEKTABLE and PADDING), without the block numbers and last-block flags,
// which change when those go, and with the hex dumps of their data folded
// into one hash; metaflac's errors follow, so a failure shows.
inline std::string carriedBlocksListing(const std::filesystem::path& file)
{
    const ToolRun listed
        = runTool({"metaflac", "--list", "--except-block-type=STREAMINFO,SEEKTABLE,PADDING", file.string()});
    // Text data (an APPLICATION block's) ends without a line break, so a
    // block's number may follow it on its line.
    const std::string unnumbered = std::regex_replace(listed.out, std::regex("METADATA block #[0-9]+"), "");
    static const std::regex hexLine("^ +[0-9A-F]{8}: .*");
    std::istringstream lines(unnumbered);
    std::string text, hex, line;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, hexLine))
            hex += line + '\n';
        else if (!line.starts_with("  is last: "))
            text += line + '\n';
    }
    return text + "data: " + std::to_string(std::hash<std::string>{}(hex)) + "\n" + listed.errors
        + (listed.status == 0 ? "" : "(exit status " + std::to_string(listed.status) + ")\n");
}

} // namespace zorv::test
