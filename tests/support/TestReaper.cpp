// test_reaper PROGRAM [ARGUMENT...]: runs a test program so that nothing it starts outlives it, however it ends.
//
// The reaper is a child subreaper: what the test starts and leaves (a daemon that forked twice, a service the
// service control launched in a session of its own, a bus or X server a harness started) becomes the reaper's
// child rather than init's. Once the test program has ended, by itself, by a signal or killed, every process
// still below the reaper gets SIGTERM and, after a grace period, SIGKILL, until none is left. Signals that ask
// the reaper to end (SIGTERM, SIGINT, SIGHUP, SIGQUIT) are passed on to the test, which is killed when it has
// not ended some seconds later; a runner that dies (a killed ctest) sends the reaper SIGTERM. A runner's
// time-out that kills the reaper's tree finds the whole tree below it.
//
// The reaper ends as the test did: its exit code, or the same signal. What it had to end it names on its error
// output.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// How long a test asked to end has before it is killed.
constexpr int kTestGraceMs = 10000;
// How long what the test left has between SIGTERM and SIGKILL.
constexpr int kLeftGraceMs = 3000;

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline) {
    const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The parent and the command name of a process, from /proc/<pid>/stat ("pid (comm) state ppid ...", where the
// command name may itself hold parentheses).
bool ReadStat(pid_t pid, pid_t* parent, std::string* name) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    long ppid = 0;
    if (!(rest >> state >> ppid)) {
        return false;
    }
    *parent = static_cast<pid_t>(ppid);
    *name = stat.substr(open + 1, close - open - 1);
    return true;
}

struct Process {
    pid_t pid;
    std::string name;
};

// Every process whose chain of parents reaches this one.
std::vector<Process> Descendants() {
    std::map<pid_t, std::vector<Process>> children;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') {
                continue;
            }
            pid_t parent = 0;
            std::string name;
            if (ReadStat(static_cast<pid_t>(pid), &parent, &name)) {
                children[parent].push_back({static_cast<pid_t>(pid), name});
            }
        }
        ::closedir(proc);
    }
    std::vector<Process> found;
    std::vector<pid_t> next = {::getpid()};
    while (!next.empty()) {
        const pid_t pid = next.back();
        next.pop_back();
        for (const Process& child : children[pid]) {
            found.push_back(child);
            next.push_back(child.pid);
        }
    }
    return found;
}

// Reaps every child that has ended; true when the test was one of them (its status in *status).
bool ReapEnded(pid_t test, int* status) {
    bool testEnded = false;
    for (;;) {
        int childStatus = 0;
        const pid_t done = ::waitpid(-1, &childStatus, WNOHANG);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return testEnded;
        }
        if (done == test) {
            *status = childStatus;
            testEnded = true;
        }
    }
}

// Waits for one of the signals the reaper handles, at most timeoutMs (-1: without end); 0 on time-out.
int NextSignal(const sigset_t& handled, int timeoutMs) {
    for (;;) {
        int signal = 0;
        if (timeoutMs < 0) {
            signal = ::sigwaitinfo(&handled, nullptr);
        } else {
            timespec wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
            signal = ::sigtimedwait(&handled, nullptr, &wait);
        }
        if (signal > 0) {
            return signal;
        }
        if (errno == EAGAIN) {
            return 0;
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}

// Ends everything still below the reaper: SIGTERM, then SIGKILL after the grace period, until nothing is left
// (a process may fork while it is being ended; what it leaves becomes the reaper's child, found next round).
void EndWhatIsLeft(const sigset_t& handled) {
    std::vector<Process> left = Descendants();
    if (left.empty()) {
        return;
    }
    std::string names;
    for (const Process& process : left) {
        names += " " + std::to_string(process.pid) + " (" + process.name + ")";
        ::kill(process.pid, SIGTERM);
    }
    std::fprintf(stderr, "test_reaper: ending what the test left running:%s\n", names.c_str());
    int unused = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kLeftGraceMs);
    while (!Descendants().empty() && MsUntil(deadline) > 0) {
        NextSignal(handled, std::min(MsUntil(deadline), 50));
        ReapEnded(-1, &unused);
    }
    for (;;) {
        left = Descendants();
        if (left.empty()) {
            break;
        }
        for (const Process& process : left) {
            ::kill(process.pid, SIGKILL);
        }
        NextSignal(handled, 50);
        ReapEnded(-1, &unused);
    }
    ReapEnded(-1, &unused);
}

[[noreturn]] void EndAs(int status) {
    if (WIFEXITED(status)) {
        std::exit(WEXITSTATUS(status));
    }
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    // The test's core, if any, was written; the reaper's own is of no use.
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    std::exit(128 + signal);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: test_reaper PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const pid_t runner = ::getppid();
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::fprintf(stderr, "test_reaper: cannot become a subreaper: %s\n", std::strerror(errno));
        return 2;
    }
    sigset_t handled;
    sigemptyset(&handled);
    for (int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        sigaddset(&handled, signal);
    }
    sigset_t original;
    ::sigprocmask(SIG_BLOCK, &handled, &original);
    // A runner that dies (a killed ctest) ends the test as its SIGTERM would.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const bool runnerGone = ::getppid() != runner;

    const pid_t self = ::getpid();
    const pid_t test = ::fork();
    if (test < 0) {
        std::fprintf(stderr, "test_reaper: cannot fork: %s\n", std::strerror(errno));
        return 2;
    }
    if (test == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a reaper killed outright takes the test with it
        if (::getppid() != self) {
            ::_exit(127);
        }
        ::sigprocmask(SIG_SETMASK, &original, nullptr);
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "test_reaper: cannot run %s: %s\n", argv[1], std::strerror(errno));
        ::_exit(127);
    }
    // A runner that is gone leaves no reader of the error output: what the reaper says there must not end it.
    std::signal(SIGPIPE, SIG_IGN);

    int status = 0;
    bool asked = false;  // the test was asked to end and is killed at killAt
    bool killed = false; // the test was killed
    Clock::time_point killAt;
    auto ask = [&](int signal) {
        ::kill(test, signal);
        if (!asked) {
            asked = true;
            killAt = Clock::now() + std::chrono::milliseconds(kTestGraceMs);
        }
    };
    if (runnerGone) {
        ask(SIGTERM);
    }
    while (!ReapEnded(test, &status)) {
        const int signal = NextSignal(handled, asked && !killed ? MsUntil(killAt) : -1);
        if (signal == 0 && asked && !killed && MsUntil(killAt) == 0) {
            ::kill(test, SIGKILL);
            killed = true;
        } else if (signal != 0 && signal != SIGCHLD) {
            ask(signal); // passed on; killed when it has not ended in time
        }
    }
    EndWhatIsLeft(handled);
    EndAs(status);
}
