#pragma once

#include "audio/codec/AudioFileError.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace zorv {

namespace detail {
class BusErrorGuard;
}

// A whole file mapped read-only into memory, so a reader can parse it in place
// without copying it first. Another program may shorten the file while it is
// mapped (or the disk may fail to deliver a page): the bytes that went away
// then read as zeros instead of ending the process with SIGBUS, and damage()
// says so, for the reader to drop what it parsed. parseMappedFile below does
// both.
class MappedFile {
public:
    // Throws std::system_error (with the system's reason) when the file cannot
    // be opened or mapped, and AudioFileError::unreadable at once, without
    // opening it, when the path names a pipe, device or socket (reading one
    // could wait for ever). An empty file maps to no bytes.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const uint8_t> bytes() const { return {data_, size_}; }

    // Empty while every byte read so far came from the file; else why not:
    // "the file changed while it was read" or the system's reason.
    std::string damage() const;

private:
    void mapOrRead(int fd);
    void release() noexcept;

    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    int fd_ = -1;
    std::unique_ptr<detail::BusErrorGuard> guard_;
    // The file's bytes, read, when the mapping could not be guarded.
    std::vector<uint8_t> copy_;
};

// Maps the file and returns what `parse` makes of its bytes. Throws
// AudioFileError::unreadable with the system's reason when the file cannot be
// opened, and with MappedFile::damage() when the file changed or failed to
// read while it was parsed, whatever `parse` answered or threw.
template <typename Parse>
auto parseMappedFile(const std::filesystem::path& file, Parse&& parse)
{
    std::unique_ptr<MappedFile> mapped;
    try {
        mapped = std::make_unique<MappedFile>(file);
    } catch (const std::system_error& error) {
        throw AudioFileError::unreadable(error.code().message());
    }
    const auto throwIfDamaged = [&] {
        if (std::string damage = mapped->damage(); !damage.empty())
            throw AudioFileError::unreadable(std::move(damage));
    };
    try {
        auto result = parse(mapped->bytes());
        throwIfDamaged();
        return result;
    } catch (...) {
        throwIfDamaged();
        throw;
    }
}

} // namespace zorv
