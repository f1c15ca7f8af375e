#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::test {

// The whole of a file as bytes (empty when it cannot be read).
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The names of the entries in a folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The entries in a folder whose names start with prefix, sorted.
inline std::vector<std::string> namesStartingWith(const std::filesystem::path& folder, std::string_view prefix)
{
    std::vector<std::string> found;
    for (const std::string& name : namesIn(folder))
        if (name.starts_with(prefix))
            found.push_back(name);
    return found;
}

} // namespace zorv::test
