#pragma once

// Outside programs the tests judge files by (flac, metaflac, soxi,
// sndfile-info, getfacl, …): found on PATH and run without a shell, their
// arguments as given.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace zorv::test {

// Whether a program of that name is on PATH, to be run.
inline bool haveTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const auto end = folders.find(':');
        const std::filesystem::path program = std::filesystem::path(folders.substr(0, end)) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(program, error) && ::access(program.c_str(), X_OK) == 0)
            return true;
        folders.remove_prefix(end == std::string_view::npos ? folders.size() : end + 1);
    }
    return false;
}

struct ToolRun {
    std::string out;    // its standard output
    std::string errors; // its standard error
    int status = -1;    // its exit status; -1 when it could not be run or a signal ended it
};

// Runs the program arguments[0], found on PATH, to its end.
inline ToolRun runTool(const std::vector<std::string>& arguments)
{
    ToolRun run;
    int out[2], errors[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(errors[1]);
    // Both read as they come: a program that fills one pipe waits for it.
    pollfd open[] = {{out[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    std::string* into[] = {&run.out, &run.errors};
    while (spawned == 0 && (open[0].fd >= 0 || open[1].fd >= 0)) {
        if (::poll(open, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (open[i].fd < 0 || open[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t read = ::read(open[i].fd, buffer, sizeof buffer);
            if (read > 0)
                into[i]->append(buffer, size_t(read));
            else if (read == 0 || errno != EINTR)
                open[i].fd = -1;
        }
    }
    ::close(out[0]);
    ::close(errors[0]);
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

} // namespace zorv::test
