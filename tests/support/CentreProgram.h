#pragma once
// The centre service as a program for tests: its settings file, a program folder of its own beside the built
// program, and a console child with its own standard input (so a test can press a key), plus small file helpers.
#include "ScopedEnv.h"

#include <map>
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
// The fields of a line of the centre's print log, "date>time>node>pid>TEXT>printer>document>job>machine>user>
// STATUS>", in order; what follows the last '>' is no field.
std::vector<std::string> PrintLogFields(const std::string& line);

// Sets an environment variable for the life of the object (and for the processes started meanwhile).
using kyvtest::ScopedEnv;

// A program folder of its own: a temporary folder with links to the built program and libraries, and its
// own "QuillonSvc.dat"; KYVERN_PROGRAM_DIR points at it for the life of the object. Removed afterwards.
// Services started meanwhile take their first pass over the spooler's printers after kStartPauseMs (2500 ms
// as shipped) and the next ones every kPassIntervalMs (3000 ms as shipped), and pause kRecoverPauseMs (3000 ms
// as shipped) in a print checkpoint after a recovery.
class ProgramFolder {
public:
    static constexpr const char* kStartPauseMs = "200";
    static constexpr const char* kPassIntervalMs = "500";
    static constexpr const char* kRecoverPauseMs = "300";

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
    ScopedEnv startPause_;
    ScopedEnv passInterval_;
    ScopedEnv recoverPause_;
};

// A program started with a pipe as its standard input (so a test can press a key), in its own process group;
// killed and reaped on destruction when still running, and killed when the thread that started it ends.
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
