#pragma once

// Code a test runs in a process of its own (InChildProcess.h, KilledWriter.h)
// runs in the test program started afresh, never in a fork of it: a fork
// copies the locks other threads hold (the allocator's under the
// sanitizers, Qt's) but not the threads that would free them, and a test
// program has threads (the worker pool's, Qt's) once any test started them.
//
// The program is started again with a filter for the running test alone and
// told which of the test's calls it is to run: it runs the test from its
// start, passes over the calls before that one (their children ran them),
// runs that call's code and ends. So the code finds what it captured as it
// was, made by the same statements. It shares the program's folders
// (ProgramFolders.h), and each TempFolder the test made before the call is
// the same folder in it: the child works on the files the test looks at
// afterwards. What the test does before the call runs again in the child,
// so it must not undo the work of the calls before, and what cannot be made
// twice is made in onlyInTheTest(); a case of a table whose
// checks look at what its children did is run as a part (part()), which a
// child started for another case passes over whole.

#include <sys/types.h>

#include <functional>
#include <string>

namespace zorv::test {

class ChildCalls {
public:
    // How this process takes the test's next call.
    enum class Role {
        spawn, // starts a child to run it (the test's own process, or new work in a child)
        skip, // a child passing over a call before its own
        enclosing, // a child runs it in place: its own call is inside it
        own, // the call this child was started for
    };

    // Called as each test starts.
    static void testStarts();
    // Numbers the test's next call and says how this process takes it.
    static Role next();
    // In a child, until its own call's code starts: what the test does
    // runs again, on what the test program made.
    static bool replaying();
    // The name (under $TMPDIR) of the next folder the test makes, the same
    // in a child; adopted (made by the test already) while replaying.
    static std::string nextFolderName();

    // Runs body, which makes what the test's calls then work on (copies a
    // file, say), in the test's own process only: a child finds it made.
    static void onlyInTheTest(const std::function<void()>& body);
    // Runs body, a part of the test (one case of a table, say), in place;
    // a child started for a call outside it passes over it whole.
    static void part(const std::function<void()>& body);

    // Starts the test program again, for the running test and the call
    // next() just numbered, with its standard output dropped, and its
    // standard error errorFd where one is given (this process's otherwise).
    // Its descriptor reportFd is the write end of a pipe whose read end this
    // returns in readEnd. -1 where it could not be started.
    static pid_t spawn(int& readEnd, int errorFd = -1);
    // The descriptor a child reports to.
    static constexpr int reportFd = 3;

    // Marks the code of a call as it runs in this process (own or
    // enclosing): the folders it makes are named after the call.
    class Running {
    public:
        explicit Running(Role role);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        bool own_;
    };
};

} // namespace zorv::test
