#pragma once

// Test code run in a child process of its own: what it changes in its
// process (a limit, a system call filter, the user it acts as) ends with it,
// and a call that never comes back holds the child, not the test program.
// What the child's checks find is reported as the test's own failures.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorv::test {

// Runs body in a child process and waits for it to end; each failure it
// records (and an exception it lets out) comes back as a failure at the
// same place. The child has only the calling thread, so body must not need
// any other (the worker pool's), and it dies with the test program.
inline void inChildProcess(const std::function<void()>& body)
{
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
    std::string report;
    char buffer[4096];
    for (ssize_t read; (read = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (read > 0)
            report.append(buffer, size_t(read));
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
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
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child process ended with status " << status;
}

} // namespace zorv::test
