/*
 * Starts real programs through Process and ShellExecute and checks what a caller learns of them:
 * exit codes, reasons for a failed start, and the folder, environment and descriptors they were
 * given. ProcessHandle and the splitting of Windows command lines are tested directly. Where a
 * test must see what a program received, it runs a recorder that writes its working folder and
 * arguments to the file named by KYV_RECORD_FILE, and ReadRecord parses that file after the
 * program has ended. ShellExecuteTest builds on ProcessTest's scratch folder and puts the same
 * recorder in the place of the desktop opener.
 */
#include "platform/Process.h"
#include "platform/MachineRoot.h"
#include "platform/ProcessHandle.h"
#include "platform/Security.h"
#include "platform/WinError.h"

#include "ScopedEnv.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

using kyvtest::ScopedEnv;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What SysArgsRecorder wrote: its working folder and its arguments.
struct Record {
    std::string folder;
    std::vector<std::string> args;
};

// The text is the folder, a newline, then each argument closed by a NUL, so an empty argument is
// still counted: "/tmp", newline, "one", NUL, NUL gives the folder /tmp and the arguments "one"
// and "". A file that is absent or has no newline gives an empty record, which then fails the
// caller's comparison.
Record ReadRecord(const std::string& path) {
    Record record;
    std::string text = ReadFile(path);
    size_t newline = text.find('\n');
    if (newline == std::string::npos) {
        return record;
    }
    record.folder = text.substr(0, newline);
    size_t start = newline + 1;
    while (start < text.size()) {
        size_t end = text.find('\0', start);
        record.args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return record;
}

std::string Recorder() {
    return kyvtest::TestsDir() + "/SysArgsRecorder";
}

// The result is the exit code, or 128 plus the signal number for a program ended by a signal. -100
// lies outside both ranges, so a failed start cannot pass for a real result. The checks are EXPECT
// ones because gtest's ASSERT macros cannot be used in a function that returns a value.
int RunToEnd(const std::vector<std::string>& argv, const ProcessOptions& options = {}) {
    uint32_t error = 0;
    auto process = Process::Start(argv, options, &error);
    EXPECT_TRUE(process) << argv[0] << " error " << error;
    if (!process) {
        return -100;
    }
    int code = -100;
    EXPECT_EQ(process->Wait(10000, &code), WaitResult::Exited) << argv[0];
    return code;
}

// The machine root is a member, so it exists before SetUp makes the scratch folder and is still
// there when TearDown removes it.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override { folder_ = kyvtest::MakeTempFolder("kyvproc."); }
    void TearDown() override { kyvtest::RemoveTree(folder_); }

    kyvtest::TempMachineRoot root_;
    std::string folder_;
};

} // namespace

TEST_F(ProcessTest, ReportsExitCodesAndWaitsWithATimeOut) {
    EXPECT_EQ(RunToEnd({"/bin/true"}), 0);
    EXPECT_EQ(RunToEnd({"/bin/sh", "-c", "exit 3"}), 3);
    // The shell signals itself, since $$ is its own pid, and the expected code is 128 + 15 = 143,
    // the way shells report such an end.
    EXPECT_EQ(RunToEnd({"sh", "-c", "kill -TERM $$"}), 128 + SIGTERM) << "looked up in PATH";

    auto sleeper = Process::Start({"sleep", "30"});
    ASSERT_TRUE(sleeper);
    // The lower bound shows that Wait really waited its 100 ms. The upper one, far below the
    // sleeper's 30 s, shows that the time-out ended the wait and not the end of the program.
    auto start = Clock::now();
    int code = 0;
    EXPECT_EQ(sleeper->Wait(100, &code), WaitResult::StillRunning);
    auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_TRUE(sleeper->IsRunning());
    EXPECT_TRUE(sleeper->Kill());
    EXPECT_EQ(sleeper->Wait(10000, &code), WaitResult::Exited);
    EXPECT_EQ(code, 128 + SIGKILL);
    EXPECT_FALSE(sleeper->IsRunning());
    // Once the end has been collected, the system may give the pid to another process, so a late
    // Kill must be refused instead of reaching a stranger.
    EXPECT_FALSE(sleeper->Kill()) << "an ended program cannot be signalled";
    EXPECT_EQ(sleeper->Wait(0, &code), WaitResult::Exited) << "the end is remembered";
    EXPECT_EQ(code, 128 + SIGKILL);
}

TEST_F(ProcessTest, StartFailuresSayWhy) {
    // Executable by its mode but neither a binary nor a script with a "#!" line, so the system
    // refuses it. A shell would run such a file as a script; the expected error shows that Process
    // does not fall back to that.
    std::string notProgram = folder_ + "/not-a-program";
    std::ofstream(notProgram) << "plain text\n";
    ::chmod(notProgram.c_str(), 0755);
    // The reverse case: a proper script line without the execute permission, which leaves access
    // as the reason for the refusal.
    std::string notExecutable = folder_ + "/not-executable";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    ::chmod(notExecutable.c_str(), 0644);
    ProcessOptions badFolder;
    badFolder.workingFolder = folder_ + "/missing";
    struct {
        std::vector<std::string> argv;
        ProcessOptions options;
        uint32_t error;
    } cases[] = {
        {{}, {}, kErrorInvalidParameter},
        {{"kyv-no-such-program"}, {}, kErrorFileNotFound},
        {{folder_ + "/missing"}, {}, kErrorFileNotFound},
        {{notExecutable}, {}, kErrorAccessDenied},
        {{notProgram}, {}, kErrorBadExeFormat},
        {{"/bin/true"}, badFolder, kErrorDirectory},
    };
    for (const auto& c : cases) {
        // The reason must arrive both through the pointer and as the thread's last error.
        uint32_t error = 0;
        EXPECT_FALSE(Process::Start(c.argv, c.options, &error)) << (c.argv.empty() ? "(empty)" : c.argv[0]);
        EXPECT_EQ(error, c.error) << (c.argv.empty() ? "(empty)" : c.argv[0]);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// What a caller without the program's exit code learns of a failed start: whether the program itself could not
// be run (and the system's reason), and the process made for it.
TEST_F(ProcessTest, AFailedStartTellsAProgramThatCannotRunFromTheRest) {
    std::string notProgram = folder_ + "/not-a-program";
    std::ofstream(notProgram) << "plain text\n";
    ::chmod(notProgram.c_str(), 0755);
    ProcessOptions detached;
    detached.detached = true;
    ProcessOptions badFolder;
    badFolder.workingFolder = folder_ + "/missing";
    // The last two columns are separate answers. A missing program is noticed before any process
    // is made, while the plain text file is refused only when the new process tries to become it,
    // so a pid exists by then, detached or not. A bad working folder fails the start without being
    // the program's fault, so programRefused stays false although /bin/true never ran.
    struct {
        std::string program;
        ProcessOptions options;
        uint32_t error;
        int systemError;
        bool programRefused;
        bool processMade;
    } cases[] = {
        {folder_ + "/missing", {}, kErrorFileNotFound, ENOENT, true, false},
        {notProgram, {}, kErrorBadExeFormat, ENOEXEC, true, true},
        {notProgram, detached, kErrorBadExeFormat, ENOEXEC, true, true},
        {"/bin/true", badFolder, kErrorDirectory, ENOTDIR, false, false},
    };
    for (const auto& c : cases) {
        ProcessStartFailure failure;
        EXPECT_FALSE(Process::Start({c.program}, c.options, &failure)) << c.program;
        EXPECT_EQ(failure.error, c.error) << c.program;
        EXPECT_EQ(failure.systemError, c.systemError) << c.program;
        EXPECT_EQ(failure.programRefused, c.programRefused) << c.program;
        EXPECT_EQ(failure.pid > 0, c.processMade) << c.program;
    }
}

// The descriptors a caller gives become the program's standard ones and its handed-on numbers (staying the
// caller's); the program may lead its own process group and have its own file mask; a signal's end is told.
TEST_F(ProcessTest, GivenDescriptorsGroupAndFileMask) {
    const std::string in = folder_ + "/in.txt";
    std::ofstream(in) << "from the caller\n";
    // All three are opened close-on-exec, so the program can have them only if Process passes them
    // on deliberately.
    int input = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    int output = ::open((folder_ + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    int handed = ::open((folder_ + "/handed.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(input, 0);
    ASSERT_GE(output, 0);
    ASSERT_GE(handed, 0);
    ProcessOptions options;
    options.standardInput = input;
    options.standardOutput = output;
    options.standardError = output;
    // The program's number comes first, the caller's descriptor second: the script's ">&5" ends up
    // in handed.txt whatever number that file has here.
    options.inheritedDescriptors = {{5, handed}};
    options.fileMask = 0027;
    EXPECT_EQ(RunToEnd({"/bin/sh", "-c", "cat; umask; echo handed >&5"}, options), 0);
    EXPECT_EQ(ReadFile(folder_ + "/out.txt"), "from the caller\n0027\n");
    EXPECT_EQ(ReadFile(folder_ + "/handed.txt"), "handed\n");
    EXPECT_NE(::fcntl(handed, F_GETFD), -1) << "the caller's descriptors stay open";
    // Only 3 to 9 may be given: below, a standard descriptor would be replaced; above, the child's own set-up.
    for (const auto& wrong : std::vector<std::pair<int, int>>{{2, handed}, {10, handed}, {-1, handed}, {4, -1}}) {
        // The last pair has a permitted number but no valid descriptor behind it, and is refused
        // with the same error as a number out of range.
        ProcessOptions refused;
        refused.inheritedDescriptors = {wrong};
        uint32_t error = 0;
        EXPECT_EQ(Process::Start({"/bin/true"}, refused, &error), nullptr) << wrong.first << " " << wrong.second;
        EXPECT_EQ(error, kErrorInvalidParameter) << wrong.first;
    }
    ::close(input);
    ::close(output);
    ::close(handed);

    // Both groups are read while the sleepers still run: the leader's group number is its own pid,
    // and the other program stays in the test's group. The two are then ended differently, so that
    // EndSignal has to tell SIGKILL from SIGTERM, and the plain exit below must give 0 and not its
    // code 9.
    ProcessOptions group;
    group.ownProcessGroup = true;
    auto leader = Process::Start({"sleep", "30"}, group);
    auto member = Process::Start({"sleep", "30"});
    ASSERT_TRUE(leader && member);
    EXPECT_EQ(::getpgid(leader->Pid()), leader->Pid());
    EXPECT_EQ(::getpgid(member->Pid()), ::getpgid(0));
    EXPECT_TRUE(leader->Kill());
    EXPECT_TRUE(member->Terminate());
    EXPECT_EQ(leader->Wait(10000), WaitResult::Exited);
    EXPECT_EQ(member->Wait(10000), WaitResult::Exited);
    EXPECT_EQ(leader->EndSignal(), SIGKILL);
    EXPECT_EQ(member->EndSignal(), SIGTERM);
    auto exiting = Process::Start({"/bin/sh", "-c", "exit 9"});
    ASSERT_TRUE(exiting);
    EXPECT_EQ(exiting->Wait(10000), WaitResult::Exited);
    EXPECT_EQ(exiting->EndSignal(), 0);
}

TEST_F(ProcessTest, WorkingFolderEnvironmentAndOutputFile) {
    std::string recordFile = folder_ + "/record";
    ProcessOptions options;
    options.workingFolder = folder_;
    // The second variable sets the recorder's exit code, so the 7 below proves that the
    // environment arrived even before the record is read.
    options.environment = {{"KYV_RECORD_FILE", recordFile}, {"KYV_RECORD_EXIT", "7"}};
    EXPECT_EQ(RunToEnd({Recorder(), "one", "two words", ""}, options), 7);
    Record record = ReadRecord(recordFile);
    EXPECT_EQ(record.folder, folder_);
    // The empty last argument must survive as an argument of its own.
    EXPECT_EQ(record.args, (std::vector<std::string>{"one", "two words", ""}));

    ProcessOptions output;
    output.outputFile = folder_ + "/out.txt";
    // The temporary stream is closed at the end of this statement, so the line is in the file
    // before the program starts. It must still be there afterwards: output is appended, and both
    // standard streams go to the same file.
    std::ofstream(output.outputFile) << "before\n";
    EXPECT_EQ(RunToEnd({"/bin/sh", "-c", "echo out; echo err >&2"}, output), 0);
    EXPECT_EQ(ReadFile(output.outputFile), "before\nout\nerr\n");
}

TEST_F(ProcessTest, NoDescriptorOfTheCallerReachesTheProgram) {
    int inherited = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(inherited, 0);
    std::string check = "test -e /proc/self/fd/" + std::to_string(inherited);
    // Exit code 1 is the answer of "test" for a path that does not exist: the descriptor was open
    // here and is not open in the shell.
    EXPECT_EQ(RunToEnd({"/bin/sh", "-c", check}), 1);
    // Also guards the check above, which would succeed for the wrong reason if /proc/self/fd could
    // not be read at all.
    EXPECT_EQ(RunToEnd({"/bin/sh", "-c", "test -e /proc/self/fd/1"}), 0) << "standard descriptors stay";
    ::close(inherited);
}

// Only a parent can collect an exit code, and a detached program is not the test's child. Its end
// is therefore seen but its code is kExitCodeUnknown, even though the test itself killed it.
TEST_F(ProcessTest, DetachedProgramHasItsOwnSessionAndIsNotOurChild) {
    ProcessOptions options;
    options.detached = true;
    auto sleeper = Process::Start({"sleep", "30"}, options);
    ASSERT_TRUE(sleeper);
    EXPECT_TRUE(sleeper->IsDetached());
    EXPECT_NE(::getsid(sleeper->Pid()), ::getsid(0));
    EXPECT_TRUE(sleeper->IsRunning());
    EXPECT_TRUE(sleeper->Kill());
    int code = 0;
    EXPECT_EQ(sleeper->Wait(10000, &code), WaitResult::Exited);
    EXPECT_EQ(code, kExitCodeUnknown);

    // This one may be gone before Wait is called, which must still count as Exited.
    auto quick = Process::Start({"/bin/true"}, options);
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->Wait(10000, &code), WaitResult::Exited);
}

// The handle stands for its process alone: it sees the end (before the end is collected too), signals only
// that process, and an ended, collected one has none.
TEST(ProcessHandleTest, SeesTheEndOfItsProcessAndSignalsOnlyIt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child stays here until it is signalled, and leaves by _exit so that it can never run the
    // rest of the tests as a second copy of this program.
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ProcessHandle handle = ProcessHandle::Open(child);
    // The child would stay paused after a skip, so it is killed and collected first.
    if (!handle.Valid() && errno == ENOSYS) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        GTEST_SKIP() << "no process handles on this system";
    }
    ASSERT_TRUE(handle.Valid());
    EXPECT_EQ(handle.WaitEnd(0), ProcessHandle::Wait::Running);
    EXPECT_FALSE(handle.Ended());
    EXPECT_TRUE(handle.Signal(SIGKILL));
    EXPECT_EQ(handle.WaitEnd(60000), ProcessHandle::Wait::Ended);
    // Until waitpid the dead child still occupies its pid, and the handle must already report the
    // end.
    EXPECT_TRUE(handle.Ended()); // not collected yet
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(handle.Signal(SIGTERM));
    EXPECT_EQ(errno, ESRCH);

    // Cleared so that the ESRCH below can only come from Open. The pid was given up by waitpid,
    // and a handle that never got a process answers Failed, not Ended.
    errno = 0;
    const ProcessHandle gone = ProcessHandle::Open(child);
    EXPECT_FALSE(gone.Valid());
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(gone.WaitEnd(0), ProcessHandle::Wait::Failed);
    EXPECT_FALSE(gone.Signal(SIGTERM));
}

// In arguments, backslashes count only before a quote: each pair gives one, and an odd one left
// over makes the quote literal, so a\\\"b becomes a\"b while a\\b stays as it is. A doubled quote
// inside quotes gives one quote and the quoting goes on, so "a""b c" is the single argument a"b c.
// The program name is read differently: its backslashes are always plain, which is why "C:\dir\\"
// keeps both at its end.
TEST(CommandLineTest, SplitsByTheWindowsRules) {
    struct Case {
        std::string line;
        std::vector<std::string> args;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a  ", {"prog", "a"}},
        {"", {}},
        {"   ", {}},
        {R"("C:\Program Files\app.exe" /x)", {R"(C:\Program Files\app.exe)", "/x"}},
        {R"(C:\dir\"sub dir"\a.exe x)", {R"(C:\dir\sub dir\a.exe)", "x"}},
        {R"("C:\dir\\" x)", {R"(C:\dir\\)", "x"}},
        {R"(p a\\b c\)", {"p", R"(a\\b)", R"(c\)"}},
        {R"(p "a\\" b)", {"p", R"(a\)", "b"}},
        {R"(p a\"b)", {"p", R"(a"b)"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p a\\\\"b c")", {"p", R"(a\\b c)"}},
        {R"(p "a""b" c)", {"p", R"(a"b)", "c"}},
        {R"(p "a""b c")", {"p", R"(a"b c)"}},
        {R"(p "" x)", {"p", "", "x"}},
        {R"(p "ab"cd)", {"p", "abcd"}},
        {R"(p "open ended)", {"p", "open ended"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitWindowsCommandLine(c.line), c.args) << c.line;
    }
    // There is no program name here, so the first word already follows the argument rules and \"
    // gives a literal quote.
    EXPECT_EQ(SplitWindowsArguments(R"(a\"b "c d")"), (std::vector<std::string>{R"(a"b)", "c d"}));
}

// ShellExecute takes no environment, so the record file is named in the test's own, which the
// started programs inherit. The recorder is linked as xdg-open in bin_, and a test that wants it
// as the opener must put that folder first in PATH.
class ShellExecuteTest : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        recordFile_ = folder_ + "/record";
        record_.reset(new ScopedEnv("KYV_RECORD_FILE", recordFile_));
        // A desktop opener that records what it was asked to open.
        bin_ = folder_ + "/bin";
        ::mkdir(bin_.c_str(), 0755);
        ASSERT_EQ(::symlink(Recorder().c_str(), (bin_ + "/xdg-open").c_str()), 0);
    }
    void TearDown() override {
        record_.reset();
        ProcessTest::TearDown();
    }

    // Runs ShellExecute and waits for what it started; returns the recorder's record.
    Record Execute(const std::string& verb, const std::string& file, const std::string& parameters,
                   const std::string& folder = "") {
        ::unlink(recordFile_.c_str());
        // The previous record was just removed, so a program that never ran cannot pass on the
        // strength of an older one.
        std::unique_ptr<Process> started;
        uint32_t result = ShellExecute(verb, file, parameters, folder, &started);
        EXPECT_EQ(result, kErrorSuccess) << file << " " << parameters;
        if (result != kErrorSuccess || !started) {
            return Record();
        }
        // What ShellExecute starts is detached and has no exit code to check; the record is the
        // evidence that it ran.
        EXPECT_TRUE(started->IsDetached());
        EXPECT_EQ(started->Wait(10000), WaitResult::Exited);
        return ReadRecord(recordFile_);
    }

    std::string recordFile_;
    std::string bin_;
    std::unique_ptr<ScopedEnv> record_;
};

TEST_F(ShellExecuteTest, AddressesGoToTheOpenerAsOneArgument) {
    ScopedEnv path("PATH", bin_ + ":/usr/bin:/bin");
    // The space, "&", ";" and "$(id)" would each be split or acted on by a shell. Arriving
    // unchanged as one argument shows that none was involved.
    const std::string url = "https://example.com/a b?x=1&y=2;$(id)";
    EXPECT_EQ(Execute("", url, "ignored").args, std::vector<std::string>{url});
    // The empty quotes after "start" are the window title and are skipped; the address behind them
    // is what gets opened.
    EXPECT_EQ(Execute("open", "cmd.exe", R"(/C start "" "https://example.com/?a=1&b=2")").args,
              std::vector<std::string>{"https://example.com/?a=1&b=2"});
    // Without quotes the "&" still belongs to the address and does not begin a second command.
    EXPECT_EQ(Execute("", "C:\\Windows\\System32\\cmd.exe", "/c start https://example.com/?a=1&b=2").args,
              std::vector<std::string>{"https://example.com/?a=1&b=2"});
    std::string document = folder_ + "/help file.pdf";
    std::ofstream(document) << "%PDF";
    // A single quoted word after "start" is taken as the target, and a relative name is resolved
    // against the given folder.
    EXPECT_EQ(Execute("", "cmd.exe", "/C start \"help file.pdf\"", folder_).args, std::vector<std::string>{document});
    EXPECT_EQ(Execute("open", document, "").args, std::vector<std::string>{document});
}

TEST_F(ShellExecuteTest, ProgramsGetTheirParametersSplitByTheWindowsRules) {
    Record record = Execute("open", Recorder(), R"(a "b c" d\"e)", folder_);
    EXPECT_EQ(record.args, (std::vector<std::string>{"a", "b c", R"(d"e)"}));
    EXPECT_EQ(record.folder, folder_);

    // Recorder.exe is looked for in this folder and found there as Recorder, without the ending.
    ScopedEnv programDir(kProgramDirVariable, bin_);
    ASSERT_EQ(::symlink(Recorder().c_str(), (bin_ + "/Recorder").c_str()), 0);
    EXPECT_EQ(Execute("", "Recorder.exe", "x").args, std::vector<std::string>{"x"}) << "X.exe beside the program";
    // When the whole text after /C is quoted, the outermost pair goes first. What is left is the
    // quoted recorder path, "p q" and r, split as usual.
    EXPECT_EQ(Execute("", "cmd.exe", "/C \"\"" + Recorder() + "\" \"p q\" r\"").args,
              (std::vector<std::string>{"p q", "r"}));
}

TEST_F(ShellExecuteTest, RefusalsAndMissingTargets) {
    {
        // In a block of its own so that the variable is gone again before IsAdministrator is asked
        // further down. Cancelled is also what Windows reports when the user declines to elevate.
        ScopedEnv asUser("KYVERN_AS_USER", "1");
        EXPECT_EQ(ShellExecute("runas", Recorder(), "", ""), kErrorCancelled);
        EXPECT_EQ(GetLastError(), kErrorCancelled);
    }
    EXPECT_EQ(ShellExecute("print", Recorder(), "", ""), kErrorNoAssociation);
    EXPECT_EQ(ShellExecute("", folder_ + "/missing.pdf", "", ""), kErrorFileNotFound);
    EXPECT_EQ(ShellExecute("", Recorder(), "", folder_ + "/missing"), kErrorDirectory);
    EXPECT_EQ(ShellExecute("", "cmd.exe", "/C " + Recorder() + " a & " + Recorder() + " b", ""), kErrorNotSupported)
        << "no shell runs the second command";
    // Must stay ahead of the elevated run below, which writes this very file.
    EXPECT_FALSE(::access(recordFile_.c_str(), F_OK) == 0) << "nothing was started";

    if (IsAdministrator()) {
        EXPECT_EQ(Execute("runas", Recorder(), "elevated").args, std::vector<std::string>{"elevated"});
    }

    // The link named xdg-open is in the bin subfolder, not in folder_ itself. This comes last
    // because nothing else can be found through PATH from here on.
    ScopedEnv noOpener("PATH", folder_); // no xdg-open anywhere
    EXPECT_EQ(ShellExecute("", "https://example.com/", "", ""), kErrorNoAssociation);
}
