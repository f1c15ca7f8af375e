#include "support/ChildCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <unistd.h>

extern char** environ;

namespace zorv::test {

namespace {

// Set in a child's environment: the test's number in the program that
// started it, the number of folders that program had made before the test,
// and the calls the child runs, its own last ("4 12 3,0"), each numbered
// among the calls of the code it is in: the test's, or a call's or a
// part's.
constexpr const char* childVariable = "ZORV_TEST_CHILD";

// The users and groups a process or thread acts as.
struct Credentials {
    uid_t uids[3] = {};
    gid_t gids[3] = {};
    std::vector<gid_t> groups;

    static Credentials ofThisThread()
    {
        Credentials now;
        ::getresuid(&now.uids[0], &now.uids[1], &now.uids[2]);
        ::getresgid(&now.gids[0], &now.gids[1], &now.gids[2]);
        now.groups.resize(size_t(std::max(::getgroups(0, nullptr), 0)));
        now.groups.resize(size_t(std::max(::getgroups(int(now.groups.size()), now.groups.data()), 0)));
        return now;
    }
    bool operator==(const Credentials&) const = default;
    // This thread alone takes them (raw system calls: the C library's
    // wrappers would change every thread), the user first where it gains
    // the right to change the rest, last where it gives it up.
    bool takeOnThisThread() const
    {
        const auto user = [&] { return ::syscall(SYS_setresuid, uids[0], uids[1], uids[2]) == 0; };
        const bool gains = uids[1] == 0;
        const bool taken = (!gains || user()) && ::syscall(SYS_setgroups, groups.size(), groups.data()) == 0
            && ::syscall(SYS_setresgid, gids[0], gids[1], gids[2]) == 0 && (gains || user());
        // Changing ids marked the process as not to be dumped or traced.
        ::prctl(PR_SET_DUMPABLE, 1);
        return taken;
    }
};

// While it lives, this thread acts as the test program started, though the
// test has it act as another user: a child starts as the program does.
class AsTheProgram {
public:
    explicit AsTheProgram(const Credentials& program)
        : acting_(Credentials::ofThisThread())
        , switched_(!(acting_ == program))
    {
        if (switched_)
            program.takeOnThisThread();
    }
    ~AsTheProgram()
    {
        if (switched_)
            acting_.takeOnThisThread();
    }
    AsTheProgram(const AsTheProgram&) = delete;
    AsTheProgram& operator=(const AsTheProgram&) = delete;

private:
    Credentials acting_;
    bool switched_;
};

struct State {
    Credentials program = Credentials::ofThisThread();
    bool parsed = false;
    bool child = false;
    std::vector<int> calls; // in a child: the ones it runs, its own last
    bool ownStarted = false;

    int test = 0; // the running test's number
    int folders = 0; // folders named outside any call's code
    int foldersBeforeTest = 0;
    int numbered = 0; // calls the running test made outside any call
    int last = -1;
    // A call whose code runs in this process now, with the folders and
    // calls it made.
    struct Running {
        int call;
        int folders = 0;
        int numbered = 0;
    };
    std::vector<Running> running; // innermost last
};

State& state()
{
    static State s;
    return s;
}

void parseOnce(State& s)
{
    if (s.parsed)
        return;
    s.parsed = true;
    const char* value = std::getenv(childVariable);
    if (!value)
        return;
    std::istringstream in(value);
    std::string calls;
    in >> s.test >> s.foldersBeforeTest >> calls;
    std::replace(calls.begin(), calls.end(), ',', ' ');
    std::istringstream each(calls);
    for (int call = 0; each >> call;)
        s.calls.push_back(call);
    s.child = !s.calls.empty();
}

// The environment of a child: this one's, without what asks Google Test for
// more than the one test (or for a report file of the program's), and with
// the call to run. Leaks go unreported: the child ends in the middle of a
// test, holding what the test holds.
std::vector<std::string> childEnvironment(const std::string& calls)
{
    std::vector<std::string> all;
    bool sanitizerOptions = false;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("GTEST_") || text.starts_with(std::string(childVariable) + '='))
            continue;
        if (text.starts_with("ASAN_OPTIONS=")) {
            all.push_back(std::string(text) + ":detect_leaks=0");
            sanitizerOptions = true;
            continue;
        }
        all.emplace_back(text);
    }
    if (!sanitizerOptions)
        all.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    all.push_back(std::string(childVariable) + '=' + calls);
    return all;
}

} // namespace

void ChildCalls::testStarts()
{
    State& s = state();
    parseOnce(s);
    if (s.child) {
        s.folders = s.foldersBeforeTest;
    } else {
        ++s.test;
        s.foldersBeforeTest = s.folders;
    }
    s.numbered = 0;
    s.last = -1;
    s.running.clear();
}

ChildCalls::Role ChildCalls::next()
{
    State& s = state();
    parseOnce(s);
    s.last = s.running.empty() ? s.numbered++ : s.running.back().numbered++;
    if (!s.child || s.ownStarted)
        return Role::spawn;
    const size_t depth = s.running.size();
    if (depth >= s.calls.size() || s.last != s.calls[depth])
        return Role::skip;
    return depth + 1 == s.calls.size() ? Role::own : Role::enclosing;
}

bool ChildCalls::replaying()
{
    State& s = state();
    parseOnce(s);
    return s.child && !s.ownStarted;
}

std::string ChildCalls::nextFolderName()
{
    State& s = state();
    if (s.running.empty())
        return "f" + std::to_string(s.folders++);
    std::string name = "c" + std::to_string(s.test);
    for (const State::Running& call : s.running)
        name += "-" + std::to_string(call.call);
    return name + "." + std::to_string(s.running.back().folders++);
}

void ChildCalls::onlyInTheTest(const std::function<void()>& body)
{
    if (!replaying())
        body();
}

void ChildCalls::part(const std::function<void()>& body)
{
    const Role role = next();
    if (role == Role::skip)
        return;
    // Numbered as a call, so that the calls inside it are known by it.
    const Running running(Role::enclosing);
    body();
}

pid_t ChildCalls::spawn(int& readEnd, int errorFd)
{
    readEnd = -1;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return -1;
    const State& s = state();
    std::string calls;
    for (const State::Running& call : s.running)
        calls += std::to_string(call.call) + ',';
    calls += std::to_string(s.last);
    const std::vector<std::string> environment
        = childEnvironment(std::to_string(s.test) + ' ' + std::to_string(s.foldersBeforeTest) + ' ' + calls);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    // Above the descriptor the child gets it as, so that dup2 makes a copy
    // without close-on-exec.
    const int writeEnd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, reportFd + 1);
    ::close(fds[1]);
    if (writeEnd < 0) {
        ::close(fds[0]);
        return -1;
    }
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + '.' + test->name();
    std::vector<char*> argv = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error first: errorFd may be the number reportFd takes.
    if (errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, reportFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const AsTheProgram asTheProgram(s.program);
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(writeEnd);
    if (spawned != 0) {
        ::close(fds[0]);
        return -1;
    }
    readEnd = fds[0];
    return pid;
}

ChildCalls::Running::Running(Role role)
    : own_(role == Role::own)
{
    State& s = state();
    s.running.push_back({s.last});
    if (own_) {
        s.ownStarted = true;
        // Nothing outlives the test that started it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    }
}

ChildCalls::Running::~Running()
{
    State& s = state();
    if (!s.running.empty())
        s.running.pop_back();
}

} // namespace zorv::test
