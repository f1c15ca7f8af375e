/*
 * Switches the working directory, which all threads share, and puts the previous one back on
 * destruction, so nested uses must end in reverse order.
 */
#pragma once

#include <filesystem>

namespace zorv::test {

// Runs in a folder for its lifetime.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path())
    {
        // If this throws, no destructor runs, and none is needed: the directory is unchanged.
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    // Absolute, so the way back holds wherever the process has moved since.
    std::filesystem::path previous_;
};

} // namespace zorv::test
