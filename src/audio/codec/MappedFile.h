#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace zorv {

// A whole file mapped read-only into memory, so a reader can parse it in place
// without copying it first. The file must not be truncated by another process
// while it is mapped.
class MappedFile {
public:
    // Throws std::system_error (with the system's reason) when the file cannot
    // be opened or mapped. An empty file maps to no bytes.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const uint8_t> bytes() const { return {data_, size_}; }

private:
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace zorv
