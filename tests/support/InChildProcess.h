#pragma once

// Test code run in a child process of its own: what it changes in its
// process (a limit, a system call filter, the user it acts as) ends with it,
// and a call that never comes back holds the child, not the test program.
// What the child's checks find is reported as the test's own failures.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorv::test {

// Whether this process may fork a child that runs test code, which is so
// only while it runs no other thread: a fork copies the locks other threads
// hold (the memory allocator's under the sanitizers) but not the threads
// that would free them, so the child could wait on one forever. A failure
// of the test where it may not.
inline bool mayForkAlone()
{
    std::size_t threads = 0;
    for ([[maybe_unused]] const auto& thread : std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    if (threads != 1)
        [] { FAIL() << "a child forked beside other threads may inherit a lock one of them holds"; }();
    return threads == 1;
}

// Waits up to limit for the child pid to end, and reaps it; also true when
// it is no child any more (reaped already).
inline bool reaped(pid_t pid, int& status, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            return ended == pid || errno == ECHILD;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(10'000);
    }
}

// How long a child may take before it counts as hung: far above any time the
// code it runs may take, even on a busy machine.
inline constexpr std::chrono::seconds childHangsAfter{60};

// Runs body in a child process and waits for it to end; each failure it
// records (and an exception it lets out) comes back as a failure at the
// same place. It must be called while the test program runs no other
// thread (mayForkAlone). A child that has not ended within limit is killed
// and reported as hung; atLimit, where given, runs first and frees what the hung call
// holds (a mounted file system, say), so that no stuck call holds the run.
// The child has only the calling thread, so body must not need any other
// (the worker pool's).
inline void inChildProcess(const std::function<void()>& body, std::chrono::seconds limit = childHangsAfter,
    const std::function<void()>& atLimit = {})
{
    if (!mayForkAlone())
        return;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::string report; // file, line and message of each failure, each ended by a NUL
        {
            testing::TestPartResultArray results;
            const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            try {
                body();
            } catch (const std::exception& error) {
                ADD_FAILURE() << "the child ended with: " << error.what();
            } catch (...) {
                ADD_FAILURE() << "the child ended with an exception";
            }
            for (int i = 0; i < results.size(); ++i) {
                const testing::TestPartResult& result = results.GetTestPartResult(i);
                if (!result.failed())
                    continue;
                report += std::string(result.file_name() ? result.file_name() : "(child)") + '\0'
                    + std::to_string(result.line_number()) + '\0' + result.message() + '\0';
            }
        }
        for (size_t at = 0; at < report.size();) {
            const ssize_t written = ::write(fds[1], report.data() + at, report.size() - at);
            if (written <= 0 && errno != EINTR)
                break;
            at += size_t(written > 0 ? written : 0);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string report;
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd reading{fds[0], POLLIN, 0};
        const int ready = ::poll(&reading, 1, int(std::max<std::int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t read = ::read(fds[0], buffer, sizeof buffer);
        if (read > 0)
            report.append(buffer, size_t(read));
        else if (read == 0 || errno != EINTR) {
            ended = true;
            break;
        }
    }
    ::close(fds[0]);
    if (!ended) {
        // SIGKILL ends a call waiting on a file system too; tearing that
        // file system down ends one that waits on it without taking signals.
        ::kill(pid, SIGKILL);
        if (atLimit)
            atLimit();
        ADD_FAILURE() << "the child process was still running after " << limit.count() << " s";
    }
    int status = 0;
    if (!reaped(pid, status, std::chrono::seconds(30))) {
        ADD_FAILURE() << "the child process did not end when killed";
        return;
    }
    for (size_t at = 0; at < report.size();) {
        const std::string file = report.c_str() + at;
        at += file.size() + 1;
        const std::string line = report.c_str() + at;
        at += line.size() + 1;
        const std::string message = report.c_str() + at;
        at += message.size() + 1;
        ADD_FAILURE_AT(file.c_str(), std::stoi(line)) << message;
    }
    if (ended) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child process ended with status " << status;
    }
}

} // namespace zorv::test
