#pragma once

// A write run in a child process that stops part-way, while it holds its
// temporary file or folder, and is then killed with SIGKILL: what a crash,
// kill -9 or a power cut does to a save.

#include "support/InChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorv::test {

class KilledWriter {
public:
    // Runs write in a child process and returns once the child has called
    // stopHere() (stopped() is then true) or has ended. The child is the test
    // program started afresh for this test (ChildCalls.h); write must not
    // itself run code in a child.
    explicit KilledWriter(const std::function<void()>& write)
    {
        using Role = ChildCalls::Role;
        const Role role = ChildCalls::next();
        if (role == Role::skip) {
            // Its child stopped, as the test, which goes on, made sure.
            stopped_ = true;
            return;
        }
        if (role != Role::spawn) {
            const ChildCalls::Running running(role);
            stopSignal() = ChildCalls::reportFd;
            try {
                write();
            } catch (...) {
            }
            ::_exit(0);
        }
        int readEnd = -1;
        pid_ = ChildCalls::spawn(readEnd);
        if (pid_ < 0) {
            ADD_FAILURE() << "the test program could not be started again: " << std::strerror(errno);
            return;
        }
        // A child that neither stops nor ends in time has hung, and is killed.
        pollfd reading{readEnd, POLLIN, 0};
        int ready = 0;
        while ((ready = ::poll(&reading, 1, int(std::chrono::milliseconds(childHangsAfter).count()))) < 0
            && errno == EINTR) {
        }
        char byte = 0;
        stopped_ = ready == 1 && ::read(readEnd, &byte, 1) == 1;
        if (ready == 0)
            ADD_FAILURE() << "the writer neither stopped nor ended within " << childHangsAfter.count() << " s";
        ::close(readEnd);
    }
    ~KilledWriter() { kill(); }
    KilledWriter(const KilledWriter&) = delete;
    KilledWriter& operator=(const KilledWriter&) = delete;

    bool stopped() const { return stopped_; }

    // Kills the child with SIGKILL and waits until it is gone, with every
    // file it had open closed.
    void kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

    // In the child: tells the parent it has stopped and waits to be killed.
    // Safe in a signal handler.
    static void stopHere()
    {
        const char byte = 's';
        if (::write(stopSignal(), &byte, 1) < 0) {
        }
        for (;;)
            ::pause();
    }

    // In the child: stops (as stopHere) in the middle of the first write that
    // takes a file beyond bytes, with bytes of it written.
    static void stopAtFileSize(rlim_t bytes)
    {
        std::signal(SIGXFSZ, [](int) { stopHere(); });
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

private:
    static int& stopSignal()
    {
        static int fd = -1;
        return fd;
    }

    pid_t pid_ = -1;
    bool stopped_ = false;
};

} // namespace zorv::test
