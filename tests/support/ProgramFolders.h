#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

namespace zorv::test {

// The folders a test program writes in, all of its own: one temporary
// folder holding HOME (and the XDG data, config, cache and state folders in
// it), XDG_RUNTIME_DIR (private, as a session's is) and TMPDIR, set in the
// environment of the program and of everything it starts. The folder goes
// with all it holds when the program ends, so a test run touches no person's
// home, Trash, settings or session folder and leaves nothing in /tmp.
class ProgramFolders {
public:
    // Makes the folders under $TMPDIR (else /tmp; also /tmp where TMPDIR is
    // too deep for the sockets the tests make beneath it); error() says why
    // when it could not. In a child a test started (ChildCalls.h), takes the
    // folders of the program that started it, which its environment
    // names, and leaves them to it.
    ProgramFolders();
    ~ProgramFolders();
    ProgramFolders(const ProgramFolders&) = delete;
    ProgramFolders& operator=(const ProgramFolders&) = delete;

    const std::optional<std::string>& error() const { return error_; }
    // The folder holding them all, for files of the program's own.
    const std::filesystem::path& root() const { return root_; }

private:
    std::optional<std::string> make();
    std::optional<std::string> adopt();

    std::filesystem::path root_;
    std::optional<std::string> error_;
    // A child forked by a test leaves the folder to the program.
    pid_t owner_;
    bool adopted_ = false;
};

} // namespace zorv::test
