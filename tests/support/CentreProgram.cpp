/*
 * Gives a test its own copy of the service's surroundings and runs console programs in it.
 * ProgramFolder fills a temporary folder with symlinks to the built files, and its environment
 * members then make children started later use that folder and the short pauses. The settings
 * writers put a QuillonSvc.dat there, so they have to run before the program that should read it
 * starts. ConsoleChild forks and keeps the write end of the child's standard input; its methods
 * share reaped_ and status_, which record whether the child's exit has been collected.
 */
#include "CentreProgram.h"

#include "TempMachineRoot.h"
#include "WaitUntil.h"

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillontest {

using kyvtest::WaitUntil;

// Names and values go in as they are, without escaping, so they must already be valid XML text.
std::string SettingsFileText(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<QuillonSvc>\n";
    for (const auto& entry : entries) {
        text += "\t<Data name=\"" + entry.first + "\">\n\t\t<Value>" + entry.second + "</Value>\n\t</Data>\n";
    }
    return text + "</QuillonSvc>\n";
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(path));
    std::string line;
    while (std::getline(text, line)) {
        lines.push_back(line);
    }
    return lines;
}

// Empty fields are kept, so positions stay fixed: "a>b>>c" gives "a", "b" and "", and drops "c".
std::vector<std::string> PrintLogFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t end = line.find('>'); end != std::string::npos; end = line.find('>', from)) {
        fields.push_back(line.substr(from, end - from));
        from = end + 1;
    }
    return fields;
}

namespace {

std::string NewProgramFolder() {
    std::string path = kyvtest::MakeTempFolder("quillonprog.");
    // Links to what an installation holds beside the program: the program and its libraries.
    const std::string bin = kyvtest::BinDir();
    DIR* dir = ::opendir(bin.c_str());
    if (dir != nullptr) {
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            // ".so" may stand anywhere after the "lib" prefix, so versioned names such as
            // libx.so.1 are linked too.
            if (name == "QuillonSvc" || (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos)) {
                (void)!::symlink((bin + "/" + name).c_str(), (path + "/" + name).c_str());
            }
        }
        ::closedir(dir);
    }
    return path;
}

} // namespace

// The members are initialised in the order of their declaration, so path_ has to stay declared
// before env_, which takes its value from it.
ProgramFolder::ProgramFolder()
    : path_(NewProgramFolder()), env_("KYVERN_PROGRAM_DIR", path_),
      startPause_("KYVERN_CENTRE_START_PAUSE_MS", kStartPauseMs),
      passInterval_("KYVERN_CENTRE_PASS_INTERVAL_MS", kPassIntervalMs),
      recoverPause_("KYVERN_CENTRE_RECOVER_PAUSE_MS", kRecoverPauseMs) {}

ProgramFolder::~ProgramFolder() {
    kyvtest::RemoveTree(path_);
}

void ProgramFolder::WriteSettings(const std::vector<std::pair<std::string, std::string>>& entries) const {
    WriteFile(path_ + "/QuillonSvc.dat", SettingsFileText(entries));
}

void ProgramFolder::WriteSampleSettings(const std::map<std::string, std::string>& overrides) const {
    std::string text = ReadFile(kyvtest::BinDir() + "/QuillonSvc.dat");
    std::string extra;
    for (const auto& entry : overrides) {
        // The closing quote is part of the search text, so a key that is only the beginning of a
        // longer key does not match that one.
        const std::string open = "<Data name=\"" + entry.first + "\">";
        size_t at = text.find(open);
        if (at == std::string::npos) {
            extra += "\t<Data name=\"" + entry.first + "\">\n\t\t<Value>" + entry.second + "</Value>\n\t</Data>\n";
            continue;
        }
        // 7 is the length of "<Value>", so the range replaced is just the text between the tags.
        size_t valueStart = text.find("<Value>", at) + 7;
        size_t valueEnd = text.find("</Value>", valueStart);
        text.replace(valueStart, valueEnd - valueStart, entry.second);
    }
    // New entries go in before the last closing tag. If the sample has no such tag, for instance
    // because it could not be read, rfind gives npos and insert throws std::out_of_range.
    text.insert(text.rfind("</QuillonSvc>"), extra);
    WriteFile(path_ + "/QuillonSvc.dat", text);
}

void ProgramFolder::LinkShippedData() const {
    const std::string bin = kyvtest::BinDir();
    for (const char* name : {"Models", "Ressource"}) {
        (void)!::symlink((bin + "/" + name).c_str(), (path_ + "/" + name).c_str());
    }
}

ConsoleChild::ConsoleChild(const std::string& program, const std::vector<std::string>& args) {
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    std::vector<std::string> copy = args;
    // execv takes pointers to mutable characters, hence the copies. All of this is built before
    // the fork, so the child has no memory to allocate between fork and exec.
    std::vector<char*> argv;
    std::string argv0 = program;
    argv.push_back(argv0.data());
    for (std::string& arg : copy) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // The program ends with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended before prctl took effect, no death signal would come; a changed
        // parent ID reveals that.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::setpgid(0, 0);
        ::dup2(input[0], STDIN_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    // Both pipe ends are close-on-exec, so the program keeps only the duplicate on its standard
    // input.
    input_ = input[1];
}

ConsoleChild::~ConsoleChild() {
    if (input_ >= 0) {
        ::close(input_);
    }
    // Once reaped, the process ID may belong to another process, so it must not be signalled.
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

bool ConsoleChild::PressKey() {
    const char key = 'q';
    return ::write(input_, &key, 1) == 1;
}

void ConsoleChild::Signal(int signal) {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, signal);
    }
}

// A program that could not be executed shows up here as exit code 127. On a timeout the child
// keeps running and *exitCode is left untouched.
bool ConsoleChild::Wait(int timeoutMs, int* exitCode) {
    bool ended = WaitUntil(
        [&] {
            // waitpid can collect a child only once; later calls answer from the stored status_.
            if (reaped_) {
                return true;
            }
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                reaped_ = true;
            }
            return reaped_;
        },
        timeoutMs);
    // A child killed by SIGKILL (9) gives 128 + 9 = 137.
    if (ended && exitCode != nullptr) {
        *exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    return ended;
}

} // namespace quillontest
