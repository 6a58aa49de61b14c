/*
 * Runs a program from the add-on folder and reports its exit code as text. Create and then
 * Initialize must come first, because Initialize settles the folder that Launch uses. Launch
 * checks the command as a bare file name, lets ResolveProgram turn it into a canonical path
 * directly inside the folder, starts it with the split data as arguments, and waits for its end or
 * the service's stop. Failures in Launch give the same launch error code; the log tells some of
 * them apart.
 */
#include "ServiceAddOnManager.h"

#include "../../Include/PrintLog.h"
#include "RpcNames.h"
#include "TarnKeys.h"
#include "TerminationRequest.h"

#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/WinError.h"

#include <climits>
#include <cstdlib>
#include <new>
#include <sys/stat.h>

namespace Tarn {

namespace {

constexpr const char* kCodeLaunchError = "1800";
constexpr const char* kParentFolder = "..";
constexpr const char* kExeSuffix = ".exe";
// Path separators, the drive colon, and what a shell or the Windows command interpreter would interpret.
constexpr const char* kRefusedCharacters = "/\\:*?\"<>|&;$`'(){}[]!^%~#";
// How often a wait for an add-on looks whether the service is stopping, in ms.
constexpr uint32_t kStopCheckMs = 200;

// The canonical path of an existing file or folder, or "".
std::string Canonical(const std::string& path) {
    // realpath follows links and fails when a part of the path is missing, so a non-empty result
    // named something that existed at the time of the call.
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Compares the last four characters without regard to ASCII case, so "tool.EXE" matches. The name
// ".exe" alone does not, as nothing would be left once the suffix is cut off.
bool EndsWithExe(const std::string& name) {
    const size_t length = std::char_traits<char>::length(kExeSuffix);
    if (name.size() <= length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        const char c = name[name.size() - length + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kExeSuffix[i]) {
            return false;
        }
    }
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// Running out of memory gives null instead of an exception; the caller must test for it.
std::unique_ptr<IServiceAddOnManager> ServiceAddOnManager::Create(const ConfigList& names, const ConfigList& values) {
    try {
        return std::unique_ptr<IServiceAddOnManager>(new ServiceAddOnManager(names, values));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ServiceAddOnManager::ServiceAddOnManager(const ConfigList& names, const ConfigList& values)
    : addOnFolder_(ConfigText(names, values, kKeyAddOnDir, "")),
      relativeFolder_(ConfigText(names, values, kKeyAddOnIsRelativeDir, "") == kTrue),
      applicationFolder_(ConfigText(names, values, kKeyAddOnAppDir, "")) {}

// Succeeds once per object. A second call returns false before it reaches the folder, which keeps
// the application folder from being put in front twice. The two are joined as they stand, with no
// separator added.
bool ServiceAddOnManager::Initialize() {
    if (initialised_ != 0 || applicationFolder_.empty() || addOnFolder_.empty()) {
        return false;
    }
    if (relativeFolder_) {
        addOnFolder_ = applicationFolder_ + addOnFolder_;
    }
    initialised_ = 1;
    return true;
}

// ".." is refused anywhere, so "a..b" fails as well. "." would name the folder itself.
bool ServiceAddOnManager::IsBareFileName(const std::string& command) {
    if (command.empty() || command == "." || command.find(kParentFolder) != std::string::npos) {
        return false;
    }
    for (const char c : command) {
        // As a signed char, a byte of a UTF-8 letter such as 0xC3 would be -61 and count as a
        // control character; as unsigned it is 195 and passes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F ||
            std::char_traits<char>::find(kRefusedCharacters, std::char_traits<char>::length(kRefusedCharacters), c) !=
                nullptr) {
            return false;
        }
    }
    return true;
}

// Both paths are canonical before they are compared, so plain string equality tells whether the
// program lies directly in the folder. An empty result means that there is nothing to start.
std::string ServiceAddOnManager::ResolveProgram(const std::string& command) const {
    const std::string folder = Canonical(platform::NormalizePath(addOnFolder_));
    if (folder.empty()) {
        return std::string();
    }
    std::string program = Canonical(platform::JoinPath(folder, command));
    // Lets a Windows-style name find a program without the suffix: if "tool.exe" does not exist,
    // the last 4 of its 8 characters go and "tool" is tried. An existing "tool.exe" is preferred.
    if (program.empty() && EndsWithExe(command)) {
        program = Canonical(platform::JoinPath(folder, command.substr(0, command.size() - 4)));
    }
    // A link inside the folder that leads out of it names no add-on.
    if (program.empty() || platform::FolderOf(program) != folder || !IsRegularFile(program)) {
        return std::string();
    }
    return program;
}

std::string ServiceAddOnManager::Launch(const std::string& command, const std::string& data, std::string& exitCode) {
    if (command.find(kParentFolder) != std::string::npos) {
        return kCodeLaunchError;
    }
    const std::string shown = platform::JoinPath(platform::NormalizePath(addOnFolder_), command);
    if (!IsBareFileName(command)) {
        PrintLog(kLogError, u"[ThreadID: %d] [ServiceAddOnManager] [Launch] [refused command %S]", CurrentThreadId(),
                 command);
        return kCodeLaunchError;
    }
    const std::string program = ResolveProgram(command);
    std::unique_ptr<platform::Process> process;
    uint32_t error = platform::kErrorFileNotFound;
    if (!program.empty()) {
        std::vector<std::string> argv = platform::SplitWindowsArguments(data);
        // The program's own path becomes argv[0]; the arguments from data follow it.
        argv.insert(argv.begin(), program);
        platform::ProcessOptions options;
        options.workingFolder = platform::NormalizePath(addOnFolder_);
        process = platform::Process::Start(argv, options, &error);
    }
    int code = 0;
    // Stays Failed when no process was started, so that case and a failed wait share the error
    // exit below.
    platform::WaitResult waited = platform::WaitResult::Failed;
    if (process) {
        // No time-out of its own, but the service's stop ends the wait: the add-on is left running, as it
        // would outlive the service anyway, and the request is answered so that its session can end.
        while ((waited = process->Wait(kStopCheckMs, &code)) == platform::WaitResult::StillRunning) {
            if (TerminationRequest::IsRequested()) {
                PrintLog(kLogError,
                         u"[ThreadID: %d] [ServiceAddOnManager] [Launch] [service stopping, %S %S left running]",
                         CurrentThreadId(), program, data);
                return kCodeLaunchError;
            }
        }
    }
    if (waited != platform::WaitResult::Exited) {
        PrintLog(kLogError, u"[ThreadID: %d] [ServiceAddOnManager] [Launch] [cannot execute process %S %S]",
                 CurrentThreadId(), program.empty() ? shown : program, data);
        return kCodeLaunchError;
    }
    // Set on success only; on the error returns the caller's string is left as it was.
    exitCode = std::to_string(code);
    return kCodeSuccess;
}

} // namespace Tarn
