#pragma once

// Whether a call reached a FUSE file system and waits there for its answer,
// as the kernel shows it: the thread that made it sleeps in FUSE's wait for
// an answer (its wchan). A stick whose file system's process is stopped
// (FatStick.h) holds such a call for as long as it stays stopped; one that
// answers slowly, for as long as each answer takes. A test tells by this,
// not by the clock, that a call of the code it runs is held on the stick.

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace zorv::test::FuseWait {

// Whether thread `thread` of process `process` waits for a FUSE file
// system's answer.
inline bool holds(pid_t process, pid_t thread)
{
    std::ifstream in("/proc/" + std::to_string(process) + "/task/" + std::to_string(thread) + "/wchan");
    std::string where;
    in >> where;
    return where == "request_wait_answer";
}

// How many threads of `process` wait for a FUSE file system's answer.
inline int threadsHeld(pid_t process = ::getpid())
{
    int held = 0;
    std::error_code gone; // a thread that ended meanwhile is not held
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", gone)) {
        const std::string name = task.path().filename().string();
        if (holds(process, pid_t(std::stol(name))))
            ++held;
    }
    return held;
}

} // namespace zorv::test::FuseWait
