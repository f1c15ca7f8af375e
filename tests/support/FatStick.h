#pragma once

// A FAT image mounted through FUSE (fusefat), as a FAT stick is: a file
// system that keeps no modes or owners, whose chmod and chown answer ENOSYS
// and which shows every file as its mount's owner's.

#include "support/ChildCalls.h"
#include "support/FileAccess.h"
#include "support/FuseWait.h"
#include "support/InChildProcess.h"
#include "support/MainLoop.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zorv::test {

class FatStick {
public:
    // Makes a FAT image of `kilobytes` in folder and mounts it read-write at
    // folder/"stick"; shared, for every user (allow_other), as a stick
    // mounted for a whole machine is. In a child running part of the test
    // (ChildCalls.h), the stick is the one the test mounted: the child
    // neither mounts nor unmounts it.
    FatStick(const std::filesystem::path& folder, unsigned kilobytes, bool shared = false)
        : image_(folder / "stick.img"), path_(folder / "stick"), shared_(shared), mounts_(!ChildCalls::replaying())
    {
        std::filesystem::create_directory(path_);
        if (!mounts_)
            return;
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
    ~FatStick() { tearDown(); }
    FatStick(const FatStick&) = delete;
    FatStick& operator=(const FatStick&) = delete;

    // Why it is not mounted; nothing while it is.
    const std::optional<std::string>& whyNot() const { return why_; }
    const std::filesystem::path& path() const { return path_; }

    // Copies `folder`, with all it holds, to the stick's top, as another
    // computer put it there: written into its image while it is not mounted
    // (mtools), in a fraction of a second where fusefat takes minutes for a
    // thousand files. False where it could not be copied; the stick is
    // mounted again either way. Before anything on the stick is opened.
    bool copyIn(const std::filesystem::path& folder)
    {
        if (!mounts_ || why_)
            return false;
        tearDown();
        const bool copied = outputOf({"mcopy", "-s", "-i", image_.string(), folder.string(), "::"}).has_value();
        mount(false);
        return copied && !why_;
    }

    // Mounts it again, read-only or read-write.
    void remount(bool readOnly)
    {
        if (!mounts_)
            return;
        tearDown();
        mount(readOnly);
    }

    // Stops its file system's process, so that a call on the stick waits in
    // the kernel as on a stick that stopped answering; resume() lets it go
    // on. Once the kernel's cache of what it last answered has gone (a
    // second), every call on it waits. Returns once every thread of the
    // process has stopped: a request one of them took before would still be
    // answered. Safe from another thread.
    void pause() const
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGSTOP);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(mustHappenWithinMs);
        while (!stopped() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void resume()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
        if (heldStat_.joinable())
            heldStat_.join();
    }

    // Pauses it and waits until a call on it waits for its answer: a stat of
    // `file` on the stick, made on a thread of its own, seen held in the
    // kernel (FuseWait.h). The kernel answers from what it last heard for a
    // second or so, so a stat is made again until one is held. False when
    // none is within a limit far above that. That stat is left waiting; it
    // comes back as the stick resumes or goes (which wait for it).
    bool stopAnswering(const std::filesystem::path& file)
    {
        pause();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(mustHappenWithinMs);
        while (std::chrono::steady_clock::now() < deadline) {
            heldStatReturned_ = false;
            heldStatThread_ = 0;
            heldStat_ = std::thread([this, file] {
                heldStatThread_ = ::gettid();
                struct stat info {};
                ::stat(file.c_str(), &info);
                heldStatReturned_ = true;
            });
            while (!heldStatReturned_ && !(heldStatThread_ && FuseWait::holds(::getpid(), heldStatThread_)))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!heldStatReturned_)
                return true;
            heldStat_.join();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Whether the stat stopAnswering left waiting came back: the stick
    // answered meanwhile.
    bool answeredSinceStopped() const { return heldStatReturned_; }

    // Takes it away lazily as it is, stopped or not, as a share whose
    // server went for good: its folder is no longer the stick's for new
    // calls, while a call held on it stays held until tearDown or lose().
    void unmountLazily() const
    {
        if (pid_ > 0)
            unmount();
    }

    // Ends its file system's process at once, as a stick pulled out: every
    // call on it fails from now on ("Transport endpoint is not connected"),
    // a held one too. Its mount stays until tearDown.
    void lose()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        endedWithin(std::chrono::seconds(60));
        pid_ = -1;
        lost_ = true;
    }

    // Unmounts it lazily, so that a call stuck on it cannot hold this one,
    // and ends its file system's process, which ends such a call: the
    // process's own end once the mount has gone, else a signal. Safe from
    // another thread while the test waits on a stuck child.
    void tearDown()
    {
        if (std::exchange(lost_, false))
            unmount();
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGCONT);
        unmount();
        if (!endedWithin(std::chrono::seconds(5))) {
            ::kill(pid_, SIGTERM);
            if (!endedWithin(std::chrono::seconds(5))) {
                ::kill(pid_, SIGKILL);
                endedWithin(std::chrono::seconds(60));
            }
        }
        pid_ = -1;
        if (heldStat_.joinable())
            heldStat_.join();
    }

private:
    void unmount() const
    {
        for (std::vector<std::string> way : {std::vector<std::string>{"fusermount", "-uz"},
                 std::vector<std::string>{"fusermount3", "-uz"}, std::vector<std::string>{"umount", "-l"}}) {
            way.push_back(path_.string());
            if (outputOf(way))
                break;
        }
    }

    // Runs the file system in the foreground, as a child of ours, so that
    // its process is known, and waits until the mount is there.
    void mount(bool readOnly)
    {
        std::string options = readOnly ? "ro" : "rw+";
        if (shared_)
            options += ",allow_other";
        const std::string arguments[] = {"fusefat", "-f", "-o", options, image_.string(), path_.string()};
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // Its chatter is not the test's.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = -1;
            why_ = "fusefat cannot be run (fusefat missing)";
            return;
        }
        why_ = "fusefat cannot mount a FAT image here (no FUSE for this user)";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(mustHappenWithinMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (struct statfs on {}; ::statfs(path_.c_str(), &on) == 0 && on.f_type == fuseMagic) {
                why_.reset();
                return;
            }
            if (endedWithin(std::chrono::seconds(0))) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        tearDown();
    }

    // Whether every thread of the file system's process is stopped by a
    // signal ("T" in its stat, after the name's closing parenthesis).
    bool stopped() const
    {
        std::error_code gone;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, gone)) {
            std::ifstream in(task.path() / "stat");
            const std::string line((std::istreambuf_iterator<char>(in)), {});
            const auto named = line.rfind(')');
            if (named == std::string::npos || line.compare(named, 3, ") T") != 0)
                return false;
        }
        return !gone;
    }

    // Whether the file system's process ends within limit (reaped then).
    bool endedWithin(std::chrono::seconds limit) const
    {
        int status = 0;
        return reaped(pid_, status, limit);
    }

    static constexpr long fuseMagic = 0x65735546;
    std::filesystem::path image_;
    std::filesystem::path path_;
    bool shared_ = false;
    bool mounts_;
    std::optional<std::string> why_;
    pid_t pid_ = -1;
    // Its process was ended by lose(), its mount left.
    bool lost_ = false;
    std::thread heldStat_;
    std::atomic<bool> heldStatReturned_ = false;
    std::atomic<pid_t> heldStatThread_ = 0;
};

} // namespace zorv::test
