#pragma once
// Helpers of the centre service's tests: settings files, program folders, a logger that keeps what it got,
// bounded waits, files, and a console child with its own standard input.
#include "Logger/ILogger.h"

#include "WaitUntil.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quillontest {

// A tab-indented settings file with one "Data" element a pair, in order, as the service's files are written.
std::string SettingsFileText(const std::vector<std::pair<std::string, std::string>>& entries);
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);

// The tests' polling wait (condition, then time-out).
using kyvtest::WaitUntil;

// Sets an environment variable for the life of the object (and for the processes started meanwhile).
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// A program folder of its own: a temporary folder with links to the built program and libraries, and its
// own "QuillonSvc.dat"; KYVERN_PROGRAM_DIR points at it for the life of the object. Removed afterwards.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string Program() const { return path_ + "/QuillonSvc"; }
    // Writes the settings file beside the program.
    void WriteSettings(const std::vector<std::pair<std::string, std::string>>& entries) const;
    // The sample settings file shipped with the service, with the given keys replaced or added.
    void WriteSampleSettings(const std::map<std::string, std::string>& overrides = {}) const;
    // Links the data shipped beside the program (the model folders and the message file) into the folder.
    void LinkShippedData() const;

private:
    std::string path_;
    ScopedEnv env_;
};

// A logger that keeps every formatted message (without the prefix). Thread-safe.
class CapturingLogger : public quillon::ILogger {
public:
    void SetOutputFile(const std::u16string&) override { enabled_ = true; }
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override;
    void Enable() override { enabled_ = true; }
    void Disable() override { enabled_ = false; }

    std::vector<std::string> Messages() const;
    // True when a message contains text.
    bool Contains(const std::string& text) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    bool enabled_ = true;
};

// A program started with a pipe as its standard input (so a test can press a key), in its own process group;
// killed and reaped on destruction when still running.
class ConsoleChild {
public:
    ConsoleChild(const std::string& program, const std::vector<std::string>& args);
    ~ConsoleChild();
    ConsoleChild(const ConsoleChild&) = delete;
    ConsoleChild& operator=(const ConsoleChild&) = delete;

    // Writes one byte to the child's standard input.
    bool PressKey();
    void Signal(int signal);
    pid_t Pid() const { return pid_; }
    // Waits up to timeoutMs for the child to end: true with its exit code (128 + signal when killed).
    bool Wait(int timeoutMs, int* exitCode);

private:
    pid_t pid_ = -1;
    int input_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

} // namespace quillontest
