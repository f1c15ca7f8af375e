#pragma once

#include <filesystem>
#include <string>

namespace zorv::test {

// A file of tests/fixtures/external (audio written by other programs).
inline std::filesystem::path fixturePath(const std::string& name)
{
    return std::filesystem::path(ZORV_FIXTURES_DIR) / name;
}

} // namespace zorv::test
