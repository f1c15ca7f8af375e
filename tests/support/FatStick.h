#pragma once

// A FAT image mounted through FUSE (fusefat), as a FAT stick is: a file
// system that keeps no modes or owners, whose chmod and chown answer ENOSYS.

#include "support/FileAccess.h"

#include <sys/statfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

class FatStick {
public:
    // Makes a FAT image of `kilobytes` in folder and mounts it read-write at
    // folder/"stick".
    FatStick(const std::filesystem::path& folder, unsigned kilobytes)
        : image_(folder / "stick.img"), path_(folder / "stick")
    {
        std::filesystem::create_directory(path_);
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = "no FUSE here (/dev/fuse cannot be opened)";
            return;
        }
        std::ofstream(image_).close();
        std::filesystem::resize_file(image_, std::uintmax_t(kilobytes) * 1024);
        if (!outputOf({"mkfs.vfat", image_.string()}) && !outputOf({"/usr/sbin/mkfs.vfat", image_.string()}))
            why_ = "mkfs.vfat (dosfstools) is missing";
        else
            mount(false);
    }
    // Unmounts it, whatever the test did.
    ~FatStick() { unmount(); }
    FatStick(const FatStick&) = delete;
    FatStick& operator=(const FatStick&) = delete;

    // Why it is not mounted; nothing while it is.
    const std::optional<std::string>& whyNot() const { return why_; }
    const std::filesystem::path& path() const { return path_; }

    // Mounts it again, read-only or read-write.
    void remount(bool readOnly)
    {
        unmount();
        mount(readOnly);
    }

private:
    void mount(bool readOnly)
    {
        if (!outputOf({"fusefat", "-o", readOnly ? "ro" : "rw+", image_.string(), path_.string()}))
            why_ = "fusefat cannot mount a FAT image here (fusefat missing, or no FUSE for this user)";
        else if (struct statfs on {}; ::statfs(path_.c_str(), &on) != 0 || on.f_type != fuseMagic)
            why_ = "fusefat answered but nothing is mounted at " + path_.string();
        else
            why_.reset();
        mounted_ = !why_;
    }
    void unmount()
    {
        if (!mounted_)
            return;
        // The first that works; a lazy unmount last, so that no mount outlives the test.
        const std::vector<std::string> ways[] = {{"fusermount3", "-u"}, {"fusermount", "-u"}, {"umount"}, {"umount", "-l"}};
        for (std::vector<std::string> way : ways) {
            way.push_back(path_.string());
            if (outputOf(way))
                break;
        }
        mounted_ = false;
    }

    static constexpr long fuseMagic = 0x65735546;
    std::filesystem::path image_;
    std::filesystem::path path_;
    std::optional<std::string> why_;
    bool mounted_ = false;
};

} // namespace zorv::test
