// The shell's "execute": documents and addresses go to the desktop's opener (xdg-open), programs are started
// with an argument vector. Nothing here ever runs a shell.
#include "platform/Process.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/Security.h"
#include "platform/WinError.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kOpener = "xdg-open";

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && Lower(text.substr(text.size() - suffix.size())) == suffix;
}

std::string Trim(const std::string& text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return std::string();
    }
    size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// "scheme:rest" with a scheme of two or more characters (one letter is a drive, as in "C:\x").
bool IsUrl(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    for (size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

bool IsCommandProcessor(const std::string& file) {
    std::string name = Lower(FileNameOf(file));
    return name == "cmd.exe" || name == "cmd";
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program a name stands for: "X.exe" beside the program first, then the name as a path, then PATH.
std::string ResolveProgram(const std::string& name) {
    std::string path = NormalizePath(name);
    if (path.empty()) {
        return std::string();
    }
    if (EndsWithNoCase(path, ".exe")) {
        std::string beside = ProgramFile(path);
        if (IsExecutableFile(beside)) {
            return beside;
        }
    }
    if (path.find('/') != std::string::npos) {
        return IsExecutableFile(path) ? path : std::string();
    }
    std::string found = FindProgram(path);
    if (found.empty() && EndsWithNoCase(path, ".exe")) {
        found = FindProgram(path.substr(0, path.size() - 4));
    }
    return found;
}

// An existing file or folder, made absolute so that it does not depend on the started program's folder.
std::string ResolveExisting(const std::string& name, const std::string& folder) {
    std::string path = NormalizePath(name);
    if (path.empty()) {
        return std::string();
    }
    if (path[0] != '/') {
        std::string base = folder;
        if (base.empty()) {
            char cwd[PATH_MAX];
            if (::getcwd(cwd, sizeof(cwd)) == nullptr) {
                return std::string();
            }
            base = cwd;
        }
        path = JoinPath(base, path);
    }
    return PathExists(path) ? path : std::string();
}

uint32_t Launch(const std::vector<std::string>& argv, const std::string& folder, std::unique_ptr<Process>* started) {
    ProcessOptions options;
    options.detached = true;
    options.workingFolder = folder;
    uint32_t error = kErrorSuccess;
    std::unique_ptr<Process> process = Process::Start(argv, options, &error);
    if (!process) {
        return error;
    }
    if (started != nullptr) {
        *started = std::move(process);
    }
    return kErrorSuccess;
}

uint32_t OpenWithDesktop(const std::string& target, const std::string& folder, std::unique_ptr<Process>* started) {
    std::string opener = FindProgram(kOpener);
    if (opener.empty()) {
        OutputDebugLine("[platform] ShellExecute: cannot open \"" + target + "\": " + kOpener +
                        " is not installed (no desktop opener for documents and addresses)");
        return kErrorNoAssociation;
    }
    return Launch({opener, target}, folder, started);
}

uint32_t OpenTarget(const std::string& target, const std::vector<std::string>& arguments, const std::string& folder,
                    std::unique_ptr<Process>* started) {
    if (target.empty()) {
        return kErrorFileNotFound;
    }
    if (IsUrl(target)) {
        return OpenWithDesktop(target, folder, started);
    }
    std::string program = ResolveProgram(target);
    if (!program.empty()) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Launch(argv, folder, started);
    }
    std::string existing = ResolveExisting(target, folder);
    if (!existing.empty()) {
        return OpenWithDesktop(existing, folder, started);
    }
    return kErrorFileNotFound;
}

// A shell operator outside quotes: the command would need a shell, which is never run.
bool HasShellOperator(const std::string& command) {
    bool quoted = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '&' || c == '|' || c == '<' || c == '>')) {
            return true;
        }
    }
    return false;
}

// "start [\"title\"] target [arguments]": the first quoted token is the window title when a target follows.
uint32_t RunStart(const std::string& rest, const std::string& folder, std::unique_ptr<Process>* started) {
    std::string text = Trim(rest);
    std::vector<std::string> tokens = SplitWindowsArguments(text);
    if (!text.empty() && text[0] == '"' && tokens.size() >= 2) {
        tokens.erase(tokens.begin());
    }
    if (tokens.empty()) {
        OutputDebugLine("[platform] ShellExecute: \"start\" without a target is not supported");
        return kErrorNotSupported;
    }
    std::string target = tokens[0];
    tokens.erase(tokens.begin());
    return OpenTarget(target, tokens, folder, started);
}

// The parameters of the command processor: switches, then "/C" or "/K" and the command.
uint32_t RunCommandProcessor(const std::string& parameters, const std::string& folder,
                             std::unique_ptr<Process>* started) {
    std::string text = Trim(parameters);
    for (;;) {
        if (text.size() < 2 || text[0] != '/') {
            OutputDebugLine("[platform] ShellExecute: cmd without /C is not supported: \"" + parameters + "\"");
            return kErrorNotSupported;
        }
        size_t end = text.find_first_of(" \t");
        std::string option = Lower(text.substr(0, end));
        text = end == std::string::npos ? std::string() : Trim(text.substr(end));
        if (option == "/c" || option == "/k") {
            break;
        }
    }
    // The processor's old rule: a command that starts with a quote and holds more than two loses its first
    // and last quote ("\"prog\" \"arg\"" is wrapped once more by callers that know it).
    size_t quotes = 0;
    for (char c : text) {
        quotes += c == '"' ? 1 : 0;
    }
    if (quotes > 2 && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    std::string lower = Lower(text);
    if (lower == "start" || lower.compare(0, 6, "start ") == 0 || lower.compare(0, 6, "start\t") == 0) {
        return RunStart(text.substr(5), folder, started);
    }
    if (HasShellOperator(text)) {
        OutputDebugLine("[platform] ShellExecute: shell operators are not run: \"" + text + "\"");
        return kErrorNotSupported;
    }
    std::vector<std::string> tokens = SplitWindowsCommandLine(text);
    if (tokens.empty()) {
        return kErrorInvalidParameter;
    }
    std::string target = tokens[0];
    tokens.erase(tokens.begin());
    return OpenTarget(target, tokens, folder, started);
}

uint32_t Execute(const std::string& verb, const std::string& file, const std::string& parameters,
                 const std::string& folder, std::unique_ptr<Process>* started) {
    std::string action = Lower(verb);
    if (action == "runas" && !IsAdministrator()) {
        return kErrorCancelled; // the elevation is refused as a user refuses the prompt
    }
    if (action != "" && action != "open" && action != "runas") {
        return kErrorNoAssociation;
    }
    std::string workingFolder = folder.empty() ? std::string() : NormalizePath(folder);
    if (!workingFolder.empty()) {
        struct stat st;
        if (::stat(workingFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return kErrorDirectory;
        }
    }
    if (IsUrl(file)) {
        return OpenWithDesktop(file, workingFolder, started);
    }
    if (IsCommandProcessor(NormalizePath(file))) {
        return RunCommandProcessor(parameters, workingFolder, started);
    }
    return OpenTarget(file, SplitWindowsArguments(parameters), workingFolder, started);
}

} // namespace

uint32_t ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters,
                      const std::string& folder, std::unique_ptr<Process>* started) {
    uint32_t result = Execute(verb, file, parameters, folder, started);
    SetLastError(result);
    return result;
}

} // namespace platform
