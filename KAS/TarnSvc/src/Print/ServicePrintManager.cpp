/*
 * Runs print sessions. A session ties one printer to one job ID and to a context whose settings
 * and bitmap files lie in a work folder. Print completes the settings, lets an external print
 * processor make a job file from them and passes that file to the printer through a monitor object
 * in Deliver. lock_ guards the two session maps and is held briefly, while each context has a lock
 * of its own for the length of an operation; so a long print makes only its own session busy.
 * Initialize must succeed before any session can begin.
 */
#include "ServicePrintManager.h"

#include "../../Include/PrintLog.h"
#include "PrintingContextManager.h"
#include "RpcNames.h"
#include "TarnKeys.h"
#include "VirtualLMManager.h"

#include "platform/MachineRoot.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/TemporaryFile.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

namespace Tarn {

namespace {

constexpr const char* kCodeSessionInProgress = "1700";
constexpr const char* kCodeInvalidSession = "1701";
constexpr const char* kCodeSessionBusy = "1702";
constexpr const char* kCodeMissingInput = "1703";
constexpr const char* kCodeProcessingError = "1704";
constexpr const char* kCodeJobCanceled = "1705";
constexpr const char* kCodeNoSession = "1706";
constexpr const char* kCodePrintError = "1600";
constexpr const char* kOk = "OK";
constexpr const char* kLineBreak = "\r\n";
constexpr const char* kBlackManagement = "BMPBLACK";
constexpr const char* kVarnishManagement = "BMPVARNISH";
constexpr const char* kMonoReaderFile = "FILE";
constexpr uint32_t kLastJobNumber = 999999;
// How long an ended print processor may take to be collected.
constexpr uint32_t kKillWaitMs = 5000;

// Advanced under a manager's lock; shared by every manager of the process.
uint32_t jobCounter = 0;
// The lock of one manager does not keep out another manager, yet they share jobCounter.
// BeginSession takes this lock while it holds lock_; taking them in the opposite order elsewhere
// could deadlock.
std::mutex jobCounterLock;

std::u16string U16(const std::string& text) {
    return platform::Utf8ToUtf16(text);
}

// The path without "." and ".." parts and without a trailing separator; symbolic links are resolved for the
// part that exists.
std::string CanonicalFolder(const std::string& folder) {
    Poco::Path path(folder);
    path.makeAbsolute();
    std::string text = path.toString();
    char resolved[PATH_MAX];
    // realpath succeeds only if the whole path exists. Otherwise the absolute text is kept, and
    // only the clean-up below applies to it.
    if (::realpath(text.c_str(), resolved) != nullptr) {
        text = resolved;
    }
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, '/');) {
        if (part.empty() || part == ".") {
            continue;
        }
        // Drops the part before it, so "/a/b/../c" becomes "/a/c". At the top there is nothing to
        // drop, and "/.." becomes "/".
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const std::string& part : parts) {
        result += "/" + part;
    }
    return result.empty() ? "/" : result;
}

// A path that does not exist counts as removed, so the first start with no work folder is no
// failure.
bool RemoveTree(const std::string& path) {
    try {
        Poco::File file(path);
        if (file.exists()) {
            file.remove(true);
        }
        return true;
    } catch (const Poco::Exception&) {
        return false;
    }
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* content) {
    // Opened at its end, so that tellg gives the size; seekg goes back to the start before the
    // read.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return false;
    }
    const std::streamoff size = file.tellg();
    // Deliver passes the size on as a 32-bit number, so a longer file is refused here and not cut
    // there. An empty file or a failed tellg, which gives -1, is refused as well.
    if (size <= 0 || static_cast<uint64_t>(size) > 0xFFFFFFFFull) {
        return false;
    }
    content->resize(static_cast<size_t>(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(content->data()), size);
    return file.gcount() == size;
}

// The settings file as pairs of lines, a key and then its value; a later key wins, a last key without its value
// is dropped.
bool ReadSettings(const std::string& path, std::map<std::string, std::string>* settings) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        // The lines are written with "\r\n" but getline stops at '\n', so the '\r' would otherwise
        // become part of each key and value.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        (*settings)[lines[i]] = lines[i + 1];
    }
    return true;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

// Releases a session's context lock on every way out of an operation.
class ContextLock {
public:
    // Takes over a lock that is already held and does not lock by itself. Create it only after
    // Acquire has succeeded; otherwise the destructor would release a lock that another request
    // holds, or use a null pointer.
    explicit ContextLock(IPrintingContextManager* context) : context_(context) {}
    ~ContextLock() { context_->Unlock(); }
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;

private:
    IPrintingContextManager* context_;
};

// The debug line of a session operation.
void LogSession(const char16_t* operation, const std::string& jobId, const std::string& device) {
    PrintLog(kLogDebug, u"[ThreadID: %d] [ServicePrintManager] [%s] [jobid: %s] [printer instance: %s]",
             CurrentThreadId(), operation, U16(jobId), U16(device));
}

std::unique_ptr<IVirtualLMManager> CentreMonitor(const ConfigList& names, const ConfigList& values) {
    return VirtualLMManager::Create(names, values);
}

} // namespace

std::unique_ptr<IServicePrintManager> ServicePrintManager::Create(const ConfigList& names, const ConfigList& values,
                                                                  MonitorFactory monitorFactory) {
    return std::unique_ptr<IServicePrintManager>(new (std::nothrow) ServicePrintManager(names, values, monitorFactory));
}

ServicePrintManager::ServicePrintManager(const ConfigList& names, const ConfigList& values,
                                         MonitorFactory monitorFactory)
    : monitorFactory_(monitorFactory != nullptr ? monitorFactory : &CentreMonitor) {
    outputDir_ = ConfigText(names, values, kKeyPrintOutputDir, "");
    relativeOutputDir_ = ConfigText(names, values, kKeyPrintIsRelativeOutputDir, "") == kTrue;
    printProcessor_ = ConfigText(names, values, kKeyPrintProcessor, "");
    applicationDir_ = ConfigText(names, values, kKeyPrintDir, "");
    // Kept as text, because it is used twice: Print parses it for its own wait, and Deliver hands
    // it on to the monitor as a configuration value.
    printingTimeout_ = ConfigText(names, values, kKeyPrintingTimeout, kDefaultPrintingTimeout);
}

// Number 7 gives "JOB000007". The remainder keeps the number at six digits, so the nine characters
// and the closing zero fit into the array.
std::string ServicePrintManager::FormatJobId(uint32_t counter) {
    char text[16];
    std::snprintf(text, sizeof(text), "JOB%06u", counter % (kLastJobNumber + 1));
    return text;
}

bool ServicePrintManager::Initialize() {
    if (initialized_ || applicationDir_.empty() || outputDir_.empty() || printProcessor_.empty()) {
        return false;
    }
    if (relativeOutputDir_) {
        // The two texts are joined as they are, so one of them must bring the slash between them.
        // The same holds for the processor's path in Print.
        outputDir_ = applicationDir_ + outputDir_;
    }
    // The work folder is emptied at start and removed at the end: never let it be the root or the program
    // folder itself.
    const std::string output = CanonicalFolder(outputDir_);
    // Both sides are compared in their cleaned form, so a spelling such as "/opt/app/x/.." is
    // recognised as "/opt/app".
    if (output == "/" || output == CanonicalFolder(applicationDir_)) {
        PrintLog(kLogError, u"[ThreadID: %d] [ServicePrintManager] [Initialize] [refused output directory %s]",
                 CurrentThreadId(), U16(outputDir_));
        return false;
    }
    workFolder_ = output + "/" + kPrintWorkFolder;
    // Clears out the files of an earlier run. A failure is logged, and the manager starts all the
    // same.
    if (!RemoveTree(workFolder_) || !platform::MakeFolders(workFolder_)) {
        PrintLog(kLogWarning, u"[ThreadID: %d] [ServicePrintManager] [Initialize] [cannot delete files under %s]",
                 CurrentThreadId(), U16(workFolder_));
    }
    initialized_ = true;
    return true;
}

ServicePrintManager::~ServicePrintManager() {
    // Without a successful Initialize there are no sessions, and workFolder_ may not be set, so
    // nothing must be removed.
    if (!initialized_) {
        return;
    }
    // The files are deleted one by one ahead of the folder, so the log names each one that
    // resists. No lock is taken here: no request may still be running when the manager is
    // destroyed.
    for (auto& entry : contextsByJob_) {
        DeleteSessionFiles(*entry.second, u"[ThreadID: %d] [ServicePrintManager] [destructor] [cannot delete file %s]");
    }
    contextsByJob_.clear();
    sessionsByDevice_.clear();
    if (!RemoveTree(workFolder_)) {
        PrintLog(kLogWarning,
                 u"[ThreadID: %d] [ServicePrintManager] [destructor] [cannot delete directory and files under %s]",
                 CurrentThreadId(), U16(workFolder_));
    }
}

std::string ServicePrintManager::NewFileName() const {
    // This only makes up a name. The file comes into being when WriteFile or the print processor
    // writes it.
    return Poco::TemporaryFile::tempName(workFolder_);
}

// An empty path or a missing file is no failure. failureFormat must take the thread ID and then
// the path, since it is used as the format of the log line.
void ServicePrintManager::DeleteFile(const std::string& path, const char16_t* failureFormat) const {
    if (path.empty()) {
        return;
    }
    try {
        Poco::File file(path);
        if (file.exists()) {
            file.remove();
        }
    } catch (const Poco::Exception&) {
        PrintLog(kLogWarning, failureFormat, CurrentThreadId(), U16(path));
    }
}

// Deletes the files but leaves their paths in the context, so it suits only a session that is
// about to go, as in EndSession and the destructor.
void ServicePrintManager::DeleteSessionFiles(IPrintingContextManager& context,
                                             const char16_t* settingsFailureFormat) const {
    for (int face : {kFaceFront, kFaceBack}) {
        for (int panel : {kPanelColor, kPanelResin, kPanelVarnish}) {
            std::string path;
            if (context.HasBitmapFile(face, panel) && context.GetBitmapFile(face, panel, path)) {
                DeleteFile(path, u"[ThreadID: %d] [ServicePrintManager] [Print] [cannot delete file %s]");
            }
        }
    }
    std::string settings;
    if (context.HasSettingsFile() && context.GetSettingsFile(settings)) {
        DeleteFile(settings, settingsFailureFormat);
    }
}

// The caller must hold lock_ and have made sure that device and job ID are both free; the
// assignments below would replace an open session without deleting its files.
std::string ServicePrintManager::OpenSessionNoLock(const std::string& device, const std::string& jobId,
                                                   const char16_t* operation, std::string& out) {
    std::unique_ptr<IPrintingContextManager> context =
        PrintingContextManager::Create({"target", "jobname"}, {device, jobId});
    if (!context) {
        return kCodeInternalError;
    }
    // The two maps change together: each job ID stored here is a key of contextsByJob_. EndSession
    // relies on this when it removes both entries.
    sessionsByDevice_[device] = jobId;
    contextsByJob_[jobId] = std::move(context);
    out = jobId;
    LogSession(operation, jobId, device);
    return kCodeSuccess;
}

std::string ServicePrintManager::BeginSession(const std::string& device, std::string& out) {
    out.clear();
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialized_) {
        return kCodeInternalError;
    }
    // A printer has at most one open session, whichever way it was begun.
    if (sessionsByDevice_.count(device) != 0) {
        return kCodeSessionInProgress;
    }
    // Generated IDs skip the ones that clients chose and that are still open.
    std::string jobId;
    {
        std::lock_guard<std::mutex> counterGuard(jobCounterLock);
        for (uint32_t tries = 0; tries <= kLastJobNumber; ++tries) {
            // Steps from 999999 back to 1, so "JOB000000" is not handed out. The tries are enough
            // to reach every number from 1 to 999999 once, wherever the counter stands.
            jobCounter = jobCounter >= kLastJobNumber ? 1 : jobCounter + 1;
            jobId = FormatJobId(jobCounter);
            if (contextsByJob_.count(jobId) == 0) {
                break;
            }
        }
    }
    // The loop also ends when no number was free; jobId then names an open session and must not be
    // used.
    if (contextsByJob_.count(jobId) != 0) {
        return kCodeInternalError;
    }
    return OpenSessionNoLock(device, jobId, u"BeginSession", out);
}

std::string ServicePrintManager::BeginSessionEx(const std::string& device, const std::string& jobId, std::string& out) {
    out.clear();
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialized_) {
        return kCodeInternalError;
    }
    if (sessionsByDevice_.count(device) != 0) {
        return kCodeSessionInProgress;
    }
    // The client chooses this ID, so it may be empty or belong to a session on another printer;
    // both are refused.
    if (jobId.empty() || contextsByJob_.count(jobId) != 0) {
        return kCodeInvalidSession;
    }
    return OpenSessionNoLock(device, jobId, u"BeginSessionEx", out);
}

std::string ServicePrintManager::GetSession(const std::string& device, std::string& out) {
    out.clear();
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialized_) {
        return kCodeInternalError;
    }
    const auto found = sessionsByDevice_.find(device);
    if (found == sessionsByDevice_.end()) {
        return kCodeNoSession;
    }
    out = found->second;
    LogSession(u"GetSession", out, device);
    return kCodeSuccess;
}

std::string ServicePrintManager::EndSession(const std::string& jobId, std::string& out) {
    out.clear();
    std::lock_guard<std::mutex> guard(lock_);
    if (!initialized_) {
        return kCodeInternalError;
    }
    const auto found = contextsByJob_.find(jobId);
    if (found == contextsByJob_.end()) {
        return kCodeInvalidSession;
    }
    IPrintingContextManager& context = *found->second;
    // Tries and does not wait: lock_ is held here, so waiting for a running print would stop the
    // requests of all other sessions too.
    if (!context.TryLock()) {
        return kCodeSessionBusy;
    }
    out = kOk;
    DeleteSessionFiles(context, u"[ThreadID: %d] [ServicePrintManager] [EndSession] [cannot delete file %s]");
    LogSession(u"EndSession", jobId, context.GetTarget());
    // The context supplies the key, so this must come before the context is destroyed. If the
    // entry stayed, the printer would be refused a new session from then on.
    sessionsByDevice_.erase(context.GetTarget());
    // No other request can take the lock now: the session is only reachable through the manager lock held here.
    context.Unlock();
    // Destroys the context, which is why its lock is released just before; a mutex must not be
    // destroyed while it is locked.
    contextsByJob_.erase(found);
    return kCodeSuccess;
}

// GetSession and EndSession each take lock_ themselves, so it must not be held here: a std::mutex
// cannot be taken twice by one thread. If another request ends the session between the two calls,
// EndSession answers kCodeInvalidSession.
std::string ServicePrintManager::EndSessionEx(const std::string& device, std::string& out) {
    out.clear();
    if (!initialized_) {
        return kCodeInternalError;
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] [ServicePrintManager] [EndSessionEx] [printer instance: %s]",
             CurrentThreadId(), U16(device));
    std::string jobId;
    const std::string code = GetSession(device, jobId);
    if (code != kCodeSuccess) {
        return code;
    }
    return EndSession(jobId, out);
}

// Finds the session and locks its context for one operation. On success the pointer stays good
// after lock_ is released, because EndSession must get the context's lock before it erases the
// session. The caller has to unlock it, through ContextLock. On failure nothing is locked and
// *context is not changed.
std::string ServicePrintManager::Acquire(const std::string& jobId, const char16_t* operation,
                                         IPrintingContextManager** context) {
    if (!initialized_) {
        return kCodeInternalError;
    }
    {
        // Covers both the search and TryLock, so EndSession cannot destroy the context between
        // them.
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = contextsByJob_.find(jobId);
        if (found == contextsByJob_.end()) {
            return kCodeInvalidSession;
        }
        if (!found->second->TryLock()) {
            return kCodeSessionBusy;
        }
        *context = found->second.get();
    }
    LogSession(operation, jobId, (*context)->GetTarget());
    return kCodeSuccess;
}

// Replaces the session's settings as a whole; nothing is merged with an earlier call. The file it
// writes has the layout that ReadSettings expects.
std::string ServicePrintManager::Set(const std::string& jobId, const std::string& settings, std::string& out) {
    out.clear();
    IPrintingContextManager* context = nullptr;
    const std::string code = Acquire(jobId, u"Set", &context);
    if (code != kCodeSuccess) {
        return code;
    }
    ContextLock unlock(context);
    // A line break in the text would shift the key and value lines of the settings file.
    if (settings.find_first_of("\r\n") != std::string::npos) {
        return kCodeInvalidParams;
    }
    std::string previous;
    if (context->HasSettingsFile() && context->GetSettingsFile(previous)) {
        DeleteFile(previous, u"[ThreadID: %d] [ServicePrintManager] [Set] [cannot delete file %s]");
        // Forgets the deleted file at once, so a failure further down leaves the session without
        // settings and not with a dead path.
        context->SetSettingsFile("");
    }
    std::string text;
    for (char c : settings) {
        // Turns both separators into line breaks: "a=1;b=2" becomes the lines a, 1, b, 2. A value
        // therefore cannot contain ';' or '=' itself, as either would shift the pairs that follow.
        if (c == ';' || c == '=') {
            text += kLineBreak;
        } else {
            text += c;
        }
    }
    const std::string path = NewFileName();
    WriteFile(path, text.data(), text.size());
    if (!context->SetSettingsFile(path)) {
        DeleteFile(path, u"[ThreadID: %d] [ServicePrintManager] [Set] [cannot delete file %s]");
        return kCodeInternalError;
    }
    out = kOk;
    return kCodeSuccess;
}

// Stores one picture for one face and panel; a second picture for the same place deletes the
// first. Every picture gets a new file name, so other places are not touched.
std::string ServicePrintManager::SetBitmap(const std::string& jobId, int face, int panel,
                                           const std::vector<uint8_t>& image, std::string& out) {
    out.clear();
    IPrintingContextManager* context = nullptr;
    const std::string code = Acquire(jobId, u"SetBitmap", &context);
    if (code != kCodeSuccess) {
        return code;
    }
    ContextLock unlock(context);
    std::string previous;
    if (context->HasBitmapFile(face, panel) && context->GetBitmapFile(face, panel, previous)) {
        DeleteFile(previous, u"[ThreadID: %d] [ServicePrintManager] [Print] [cannot delete file %s]");
        context->SetBitmapFile(face, panel, "");
    }
    const std::string path = NewFileName();
    WriteFile(path, image.data(), image.size());
    // Fails only for a face or panel out of range. No session refers to the new file then, so it
    // is deleted here.
    if (!context->SetBitmapFile(face, panel, path)) {
        DeleteFile(path, u"[ThreadID: %d] [ServicePrintManager] [SetBitmap] [cannot delete file %s]");
        return kCodeInternalError;
    }
    out = kOk;
    return kCodeSuccess;
}

std::string ServicePrintManager::Print(const std::string& jobId, std::string& out) {
    out.clear();
    IPrintingContextManager* context = nullptr;
    std::string code = Acquire(jobId, u"Print", &context);
    if (code != kCodeSuccess) {
        return code;
    }
    ContextLock unlock(context);
    // A print needs settings and a colour or resin picture for the front. A back picture or a
    // varnish alone is not enough.
    if (!context->HasSettingsFile() ||
        !(context->HasBitmapFile(kFaceFront, kPanelColor) || context->HasBitmapFile(kFaceFront, kPanelResin))) {
        return kCodeMissingInput;
    }
    std::string settingsFile;
    context->GetSettingsFile(settingsFile);
    std::map<std::string, std::string> settings;
    if (!ReadSettings(settingsFile, &settings)) {
        return kCodeProcessingError;
    }
    // The image files are the session's own: a client's settings never name files for the processor to read.
    for (const char* key :
         {kSettingFrontBlackFile, kSettingBackBlackFile, kSettingFrontOverlayFile, kSettingBackOverlayFile}) {
        settings.erase(key);
    }
    // Set after the client's settings are read, so it overrides a value that the client gave for
    // this key.
    settings[kSettingMonoReaderType] = kMonoReaderFile;
    std::vector<std::string> images;
    struct FaceKeys {
        int face;
        const char* blackFile;
        const char* blackManagement;
        const char* overlayFile;
        const char* overlayManagement;
    };
    // One row for each face, so the loop below treats both alike. The front comes first, and so
    // its picture precedes the back's in the processor's arguments.
    const FaceKeys faces[] = {
        {kFaceFront, kSettingFrontBlackFile, kSettingFrontBlackManagement, kSettingFrontOverlayFile,
         kSettingFrontOverlayManagement},
        {kFaceBack, kSettingBackBlackFile, kSettingBackBlackManagement, kSettingBackOverlayFile,
         kSettingBackOverlayManagement},
    };
    for (const FaceKeys& keys : faces) {
        std::string color, resin, varnish;
        const bool hasColor = context->HasBitmapFile(keys.face, kPanelColor);
        const bool hasResin = context->HasBitmapFile(keys.face, kPanelResin);
        context->GetBitmapFile(keys.face, kPanelColor, color);
        context->GetBitmapFile(keys.face, kPanelResin, resin);
        // With colour and resin, the colour picture becomes an argument and the resin picture goes
        // into the settings as the black file. Resin alone becomes the argument itself, and no
        // black file is named. A face without either adds no argument.
        if (hasColor && hasResin) {
            images.push_back(color);
            settings[keys.blackFile] = resin;
            settings[keys.blackManagement] = kBlackManagement;
        } else if (hasColor) {
            images.push_back(color);
        } else if (hasResin) {
            images.push_back(resin);
        }
        // Varnish goes into the settings only and does not depend on the other panels of the face.
        if (context->HasBitmapFile(keys.face, kPanelVarnish) &&
            context->GetBitmapFile(keys.face, kPanelVarnish, varnish)) {
            settings[keys.overlayFile] = varnish;
            settings[keys.overlayManagement] = kVarnishManagement;
        }
    }
    std::string text;
    // Writes the completed settings over the session's own file, in key order. A second Print of
    // the session reads them back, and the erase above then removes the file names left by the
    // first.
    for (const auto& entry : settings) {
        text += entry.first + kLineBreak + entry.second + kLineBreak;
    }
    if (!WriteFile(settingsFile, text.data(), text.size())) {
        return kCodeProcessingError;
    }

    const std::string jobFile = NewFileName();
    // Each argument is an element of its own, so a path with spaces needs no quoting. The pictures
    // must come last, in the order in which the loop collected them.
    std::vector<std::string> argv = {applicationDir_ + printProcessor_, "-e", "-o", settingsFile, "-f", jobFile};
    argv.insert(argv.end(), images.begin(), images.end());
    platform::ProcessOptions options;
    options.workingFolder = applicationDir_;
    uint32_t error = 0;
    std::unique_ptr<platform::Process> processor = platform::Process::Start(argv, options, &error);
    if (!processor) {
        PrintLog(kLogError, u"[ThreadID: %d] [ServicePrintManager] [Print] [cannot start %s] [%u]", CurrentThreadId(),
                 U16(argv[0]), error);
        return kCodeInternalError;
    }
    uint32_t timeout = 0;
    // A time-out that cannot be parsed, or that is 0, is replaced by the default; with 0 the
    // processor would get no time to work.
    if (!ParseConfigUInt32(printingTimeout_, &timeout) || timeout == 0) {
        ParseConfigUInt32(kDefaultPrintingTimeout, &timeout);
    }
    // Only the context's lock is held during this wait. Other sessions go on, while requests for
    // this one are answered as busy.
    if (processor->Wait(timeout) != platform::WaitResult::Exited) {
        // A job file that a stopped processor leaves half written is never delivered.
        processor->Kill();
        processor->Wait(kKillWaitMs);
        PrintLog(kLogError, u"[ThreadID: %d] [ServicePrintManager] [Print] [print processor ended after %u ms]",
                 CurrentThreadId(), timeout);
        code = kCodeInternalError;
    } else {
        // Reached only when the processor has ended by itself. Deliver judges its work by the job
        // file: a missing or empty one gives kCodeProcessingError.
        code = Deliver(context->GetTarget(), jobFile, out);
    }
    // The job file goes whether or not it was delivered, also after a time-out. Settings and
    // pictures stay until the session ends, so the client can print again.
    DeleteFile(jobFile, u"[ThreadID: %d] [ServicePrintManager] [Print] [cannot delete file %s]");
    return code;
}

// Checks the job file before it contacts the printer, so a failed processor run starts no document
// there. out is set only when the whole job was written.
std::string ServicePrintManager::Deliver(const std::string& device, const std::string& jobFile, std::string& out) {
    std::vector<uint8_t> job;
    try {
        Poco::File file(jobFile);
        if (!file.exists() || file.getSize() == 0) {
            return kCodeProcessingError;
        }
    } catch (const Poco::Exception&) {
        return kCodeProcessingError;
    }
    std::unique_ptr<IVirtualLMManager> monitor = monitorFactory_({kKeyLMPrintingTimeout}, {printingTimeout_});
    if (!monitor || !monitor->Initialize(device)) {
        return kCodePrintError;
    }
    if (!monitor->StartDoc()) {
        // Once StartDoc has been called, each way out calls EndDoc, even when StartDoc itself
        // failed. A new return below must do the same.
        monitor->EndDoc();
        return kCodeJobCanceled;
    }
    if (!ReadWholeFile(jobFile, &job)) {
        monitor->EndDoc();
        return kCodePrintError;
    }
    uint32_t written = 0;
    // The cast loses nothing, since ReadWholeFile refuses files whose size does not fit into 32
    // bits.
    const bool delivered = monitor->WriteDoc(job.data(), static_cast<uint32_t>(job.size()), &written);
    monitor->EndDoc();
    // Only the whole job counts as printed.
    if (delivered && written == job.size()) {
        out = kOk;
        return kCodeSuccess;
    }
    // For a job of 1000 bytes, a successful write of 0 bytes counts as cancelled. A successful
    // write of 400 bytes is a print error, and so is a failed write, whatever it reports as
    // written.
    return delivered && written == 0 ? kCodeJobCanceled : kCodePrintError;
}

} // namespace Tarn
