#pragma once

#include <filesystem>
#include <sndfile.h>

namespace zorv::AudioFileCodec::detail {

// An open libsndfile handle, closed when it goes.
class SndFile {
public:
    SndFile(const std::filesystem::path& path, int mode, SF_INFO info = {})
        : info_(info)
        , file_(sf_open(path.c_str(), mode, &info_))
    {
    }
    ~SndFile() { close(); }
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;

    explicit operator bool() const { return file_ != nullptr; }
    SNDFILE* get() const { return file_; }
    const SF_INFO& info() const { return info_; }
    // Closes the file; false when the library reports an error on closing.
    bool close()
    {
        const bool ok = !file_ || sf_close(file_) == 0;
        file_ = nullptr;
        return ok;
    }

private:
    SF_INFO info_;
    SNDFILE* file_;
};

} // namespace zorv::AudioFileCodec::detail
