#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace zorv::test {

// One file under every kind of name, in a test folder of its own:
//   real/x.wav            the file, fileFrames long
//   sub -> real/deep      a symbolic link to a folder
//   sub/../x.wav          real/x.wav, as the system resolves it ("sub/.." is real)
//   x.wav                 another file, decoyFrames long: where "sub/.." leads by text alone
//   lx.wav -> real/x.wav  a symbolic link to the file
//   hx.wav                a hard link to it
// Folder is the test's folder: path(name) names an entry in it, and
// writeFrames(name, frames) writes a file that long there and answers its path.
template <class Folder>
struct NamesOfOneFileIn {
    static constexpr int64_t fileFrames = 300;
    static constexpr int64_t decoyFrames = 100;

    NamesOfOneFileIn()
    {
        std::filesystem::create_directories(folder.path("real/deep"));
        std::filesystem::create_directory_symlink("real/deep", folder.path("sub"));
        file = folder.writeFrames("real/x.wav", fileFrames);
        decoy = folder.writeFrames("x.wav", decoyFrames);
        std::filesystem::create_symlink("real/x.wav", folder.path("lx.wav"));
        std::filesystem::create_hard_link(file, folder.path("hx.wav"));
    }

    std::filesystem::path top() const { return folder.path("").parent_path(); }
    std::filesystem::path throughLinkedFolder() const { return top() / "sub" / ".." / "x.wav"; }
    std::filesystem::path symbolicLink() const { return folder.path("lx.wav"); }
    std::filesystem::path hardLink() const { return folder.path("hx.wav"); }

    Folder folder;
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
