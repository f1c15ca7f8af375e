#pragma once

// What the flac tools read of a file, for a test to compare.

#include "support/ToolRun.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zorv::test {

namespace flacListing {

// Whether a line of metaflac's listing is a line of a block's hex dump:
// indented, eight hex digits, a colon and a space.
inline bool isHexDump(std::string_view line)
{
    const std::size_t at = line.find_first_not_of(' ');
    if (at == 0 || at == std::string_view::npos || line.size() < at + 10)
        return false;
    for (std::size_t i = at; i < at + 8; ++i)
        if (!((line[i] >= '0' && line[i] <= '9') || (line[i] >= 'A' && line[i] <= 'F')))
            return false;
    return line.substr(at + 8, 2) == ": ";
}

// The line without "METADATA block #N", whose number changes as blocks go.
// Text data (an APPLICATION block's) ends without a line break, so the
// words may stand anywhere on a line.
inline std::string unnumbered(std::string_view line)
{
    static constexpr std::string_view words = "METADATA block #";
    std::string kept;
    for (std::size_t at; (at = line.find(words)) != std::string_view::npos;) {
        kept.append(line.substr(0, at));
        std::size_t end = at + words.size();
        while (end < line.size() && line[end] >= '0' && line[end] <= '9')
            ++end;
        line.remove_prefix(end);
    }
    return kept.append(line);
}

} // namespace flacListing

// What metaflac lists of the blocks a save carries over (all but STREAMINFO,
// SEEKTABLE and PADDING), without the block numbers and last-block flags,
// which change when those go, and with the hex dumps of their data folded
// into one checksum; metaflac's errors follow, so a failure shows. Pictures
// of megabytes make millions of dump lines: read by hand, not by regex.
inline std::string carriedBlocksListing(const std::filesystem::path& file)
{
    const ToolRun listed
        = runTool({"metaflac", "--list", "--except-block-type=STREAMINFO,SEEKTABLE,PADDING", file.string()});
    std::string text;
    std::uint64_t dump = 14695981039346656037ull; // FNV-1a over the dump lines
    std::string_view rest = listed.out;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (flacListing::isHexDump(line)) {
            for (const char c : line)
                dump = (dump ^ std::uint8_t(c)) * 1099511628211ull;
            dump = (dump ^ '\n') * 1099511628211ull;
        } else if (!line.starts_with("  is last: ")) {
            text += flacListing::unnumbered(line) + '\n';
        }
    }
    return text + "data: " + std::to_string(dump) + "\n" + listed.errors
        + (listed.status == 0 ? "" : "(exit status " + std::to_string(listed.status) + ")\n");
}

} // namespace zorv::test
