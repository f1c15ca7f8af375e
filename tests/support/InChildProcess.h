#pragma once

// Test code run in a child process of its own: what it changes in its
// process (a limit, a system call filter, the user it acts as) ends with it,
// and a call that never comes back holds the child, not the test program.
// What the child's checks find is reported as the test's own failures. The
// child is the test program started afresh for this test (ChildCalls.h).

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/ChildCalls.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorv::test {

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

namespace childProcess {

// The first byte a child writes: it came to the code it was to run.
inline constexpr char reached = 'R';

// In the child: runs body, then writes the file, line and message of each
// failure it records (each ended by a NUL) to the test program, and ends.
[[noreturn]] inline void runAndReport(const std::function<void()>& body)
{
    const auto send = [](const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t written = ::write(ChildCalls::reportFd, bytes.data() + at, bytes.size() - at);
            if (written <= 0 && errno != EINTR)
                break;
            at += size_t(written > 0 ? written : 0);
        }
    };
    send(std::string(1, reached));
    std::string report;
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
    send(report);
    ::_exit(0);
}

} // namespace childProcess

// Runs body in a child process and waits for it to end; each failure it
// records (and an exception it lets out) comes back as a failure at the
// same place. A child that has not ended within limit is killed
// and reported as hung; atLimit, where given, runs first and frees what the hung call
// holds (a mounted file system, say), so that no stuck call holds the run.
// The child runs the test from its start (ChildCalls.h), so body finds
// what it captures as the test made it.
inline void inChildProcess(const std::function<void()>& body, std::chrono::seconds limit = childHangsAfter,
    const std::function<void()>& atLimit = {})
{
    using Role = ChildCalls::Role;
    const Role role = ChildCalls::next();
    if (role == Role::skip)
        return;
    if (role != Role::spawn) {
        const ChildCalls::Running running(role);
        if (role == Role::own)
            childProcess::runAndReport(body);
        body();
        return;
    }
    int readEnd = -1;
    const pid_t pid = ChildCalls::spawn(readEnd);
    ASSERT_GE(pid, 0) << "the test program could not be started again: " << std::strerror(errno);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string report;
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd reading{readEnd, POLLIN, 0};
        const int ready = ::poll(&reading, 1, int(std::max<std::int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t read = ::read(readEnd, buffer, sizeof buffer);
        if (read > 0)
            report.append(buffer, size_t(read));
        else if (read == 0 || errno != EINTR) {
            ended = true;
            break;
        }
    }
    ::close(readEnd);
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
    if (ended && !report.starts_with(childProcess::reached)) {
        ADD_FAILURE() << "the child process did not come to the code it was to run: the test went another way in it"
                      << " (status " << status << ")";
        return;
    }
    for (size_t at = 1; at < report.size();) {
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
