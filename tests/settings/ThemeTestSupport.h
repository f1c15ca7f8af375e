/*
 * Helpers for tests that need theme files on disk: a temporary folder to write them into, a reader
 * for the results, and a builder for small JSON themes.
 */
#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace zorv::test {

// A temporary folder for theme files.
class ThemeFolder {
public:
    std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdString()); }

    std::filesystem::path write(std::string_view name, std::string_view contents) const
    {
        const std::filesystem::path file = path() / name;
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

private:
    // Deletes the folder and its contents when the ThemeFolder is destroyed.
    QTemporaryDir dir_;
};

// Gives an empty string when the file cannot be opened.
inline std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A nested theme file with one colour.
inline std::string nestedTheme(std::string_view name, std::string_view waveBg = "#123456")
{
    // The name is inserted as it is, so quotes and backslashes in it must already be escaped for
    // JSON.
    return R"({"theme": {"name": ")" + std::string(name) + R"(", "audio_editor": {"wave_bg": ")" + std::string(waveBg)
        + R"("}}})";
}

} // namespace zorv::test
