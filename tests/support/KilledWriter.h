#pragma once

// A write run in a child process that stops part-way, while it holds its
// temporary file or folder, and is then killed with SIGKILL: what a crash,
// kill -9 or a power cut does to a save.

#include "support/InChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
        // The child's standard error comes through a pipe this process
        // copies to its own: the limit a child may set (stopAtFileSize)
        // stops its writes to any regular file, a test's output among them.
        int errors[2];
        if (::pipe2(errors, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe for the writer's standard error: " << std::strerror(errno);
            return;
        }
        errors_ = errors[0];
        ::fcntl(errors_, F_SETFL, O_NONBLOCK);
        int readEnd = -1;
        pid_ = ChildCalls::spawn(readEnd, errors[1]);
        ::close(errors[1]);
        if (pid_ < 0) {
            ADD_FAILURE() << "the test program could not be started again: " << std::strerror(errno);
            return;
        }
        stopped_ = stoppedOrEnded(readEnd);
        ::close(readEnd);
    }
    ~KilledWriter()
    {
        kill();
        if (errors_ >= 0)
            ::close(errors_);
    }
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
        // What the child said last.
        relayErrors();
    }

    // In the child: tells the parent it has stopped and waits to be killed.
    // Safe in a signal handler. Told once: a second stop (another thread's
    // write beyond the limit) only waits, as the parent has stopped reading.
    static void stopHere()
    {
        static std::atomic<bool> told {false};
        const char byte = 's';
        if (!told.exchange(true) && ::write(stopSignal(), &byte, 1) < 0) {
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
    // Waits for the child to stop or end, relaying what it says meanwhile;
    // true when it stopped. One that does neither in time has hung.
    bool stoppedOrEnded(int readEnd)
    {
        const auto deadline = std::chrono::steady_clock::now() + childHangsAfter;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                ADD_FAILURE() << "the writer neither stopped nor ended within " << childHangsAfter.count() << " s";
                return false;
            }
            pollfd waiting[] = {{readEnd, POLLIN, 0}, {errors_, POLLIN, 0}};
            if (::poll(waiting, errors_ >= 0 ? 2 : 1, int(left.count())) < 0) {
                if (errno == EINTR)
                    continue;
                ADD_FAILURE() << "cannot wait for the writer: " << std::strerror(errno);
                return false;
            }
            if (errors_ >= 0 && waiting[1].revents != 0)
                relayErrors();
            if (waiting[0].revents != 0) {
                char byte = 0;
                return ::read(readEnd, &byte, 1) == 1;
            }
        }
    }

    // Copies what the child's standard error holds now to this process's,
    // closing it once the child is gone.
    void relayErrors()
    {
        char buffer[4096];
        while (errors_ >= 0) {
            const ssize_t got = ::read(errors_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return;
            if (got == 0) {
                ::close(errors_);
                errors_ = -1;
                return;
            }
            for (ssize_t written = 0; written < got;) {
                const ssize_t put = ::write(STDERR_FILENO, buffer + written, size_t(got - written));
                if (put < 0 && errno != EINTR)
                    break;
                written += std::max<ssize_t>(put, 0);
            }
        }
    }

    static int& stopSignal()
    {
        static int fd = -1;
        return fd;
    }

    pid_t pid_ = -1;
    int errors_ = -1;
    bool stopped_ = false;
};

} // namespace zorv::test
