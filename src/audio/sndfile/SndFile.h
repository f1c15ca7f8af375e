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
    // Reads through the given callbacks (bytes in memory, for example).
    SndFile(SF_VIRTUAL_IO& io, void* source)
        : info_{}
        , file_(sf_open_virtual(&io, SFM_READ, &info_, source))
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

// The integer bit depth of a libsndfile sample coding (the subtype bits of a
// format); 0 for floats and lossy codings.
inline int integerBits(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
        return 16;
    case SF_FORMAT_ALAC_20:
        return 20;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
        return 32;
    default:
        return 0;
    }
}

} // namespace zorv::AudioFileCodec::detail
