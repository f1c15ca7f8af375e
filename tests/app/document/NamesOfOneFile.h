#pragma once

#include "app/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace zorv::test {

// One audio file under every kind of name, in a test folder of its own:
//   real/x.wav            the file, 300 frames
//   sub -> real/deep      a symbolic link to a folder
//   sub/../x.wav          real/x.wav, as the system resolves it ("sub/.." is real)
//   x.wav                 another file, 100 frames: where "sub/.." leads by text alone
//   lx.wav -> real/x.wav  a symbolic link to the file
//   hx.wav                a hard link to it
struct NamesOfOneFile {
    static constexpr int64_t fileFrames = 300;
    static constexpr int64_t decoyFrames = 100;

    NamesOfOneFile()
    {
        std::filesystem::create_directories(folder.path("real/deep"));
        std::filesystem::create_directory_symlink("real/deep", folder.path("sub"));
        file = folder.writeWav("real/x.wav", rampBuffer(fileFrames, 1, 44100));
        decoy = folder.writeWav("x.wav", rampBuffer(decoyFrames, 1, 44100));
        std::filesystem::create_symlink("real/x.wav", folder.path("lx.wav"));
        std::filesystem::create_hard_link(file, folder.path("hx.wav"));
    }

    std::filesystem::path top() const { return folder.path("").parent_path(); }
    std::filesystem::path throughLinkedFolder() const { return top() / "sub" / ".." / "x.wav"; }
    std::filesystem::path symbolicLink() const { return folder.path("lx.wav"); }
    std::filesystem::path hardLink() const { return folder.path("hx.wav"); }

    TestFolder folder;
    std::filesystem::path file;
    std::filesystem::path decoy;
};

// What the C library's realpath makes of a path: the file the system opens
// for it, or nothing when it opens none.
inline std::optional<std::filesystem::path> realPath(const std::filesystem::path& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::filesystem::path result(resolved);
    std::free(resolved);
    return result;
}

} // namespace zorv::test
