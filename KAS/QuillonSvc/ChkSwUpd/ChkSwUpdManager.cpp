/*
 * Runs the periodic look for a newer suite version and reports the outcome through values under
 * one registry key. Initialize must succeed first; Start then arms a timer whose callback,
 * OnTimer, downloads the component list, picks the target's entry and compares versions. A failed
 * check re-arms the timer with a longer delay, while a completed one ends the checking until the
 * next Stop and Start. Stop only marks the run as ended, and the generation number tells a check
 * still downloading that its result is no longer wanted.
 */
#include "ChkSwUpd/ChkSwUpdManager.h"

#include "updatecomponents/CmpItemDeserializer.h"
#include "updatecomponents/FindCmpItem.h"
#include "ChkSwUpd/SwVersion.h"
#include "Logger/LogLevel.h"
#include "Utility/TextUtility.h"

#include "platform/Registry.h"
#include "platform/WinError.h"

#include <Poco/Net/FTPStreamFactory.h>
#include <Poco/Net/HTTPStreamFactory.h>
#include <Poco/URI.h>
#include <Poco/URIStreamOpener.h>

#include <algorithm>
#include <sstream>

namespace quillon {

namespace reg = platform::registry;

namespace {

const char kListFileName[] = "check.xml";
const char kListRoot[] = "CmpItemList";
const char kSuiteType[] = "1";
const char kRunStatus[] = "runStatus";
const char kChkStatus[] = "chkStatus";
const char kRunGlobalStatus[] = "runGlobalStatus";
const char kVersion[] = "version";
const char kChgLog[] = "chgLog";
const char kExcludedVer[] = "excludedVer";
constexpr size_t kCopyBufferBytes = 8192;
constexpr size_t kMaxStoredVersionBytes = 256;

// The opener serves "file" by itself; "http" and "ftp" are registered once per process.
void RegisterStreamFactories() {
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            Poco::Net::HTTPStreamFactory::registerFactory();
        } catch (const Poco::Exception&) {
            // Registered already by another part of the program.
        }
        // A try of its own, so that an http factory registered earlier does not keep ftp from
        // being registered.
        try {
            Poco::Net::FTPStreamFactory::registerFactory();
        } catch (const Poco::Exception&) {
        }
    });
}

// A stored string of at most 256 bytes, up to its first NUL, as 8-bit text; empty when absent.
std::string ReadShortString(const std::string& key, const char* name) {
    std::u16string value;
    if (reg::GetStringW(reg::Root::LocalMachine, key, name, &value) != platform::kErrorSuccess) {
        return std::string();
    }
    // A UTF-16 unit takes two bytes, so the 256-byte limit cuts the value at 128 units.
    if (value.size() * 2 > kMaxStoredVersionBytes) {
        value.resize(kMaxStoredVersionBytes / 2);
    }
    return utility::ToNarrowString(value);
}

} // namespace

const std::vector<long>& ChkSwUpdManager::DefaultRetryTable() {
    // From the third entry on, each delay is the sum of the two before it (160000 + 260000 =
    // 420000). The waits grow from 160 seconds to 7540 seconds, a little over two hours.
    static const std::vector<long> table = {160000,  260000,  420000,  680000, 1100000,
                                            1780000, 2880000, 4660000, 7540000};
    return table;
}

ChkSwUpdManager::ChkSwUpdManager(ILogger* logger, std::vector<long> retryTable)
    : logger_(logger), retryTable_(std::move(retryTable)) {
    // Start reads entry 0 and OnTimer uses size - 1 as its highest index, so the table must hold
    // at least one entry.
    if (retryTable_.empty()) {
        retryTable_ = DefaultRetryTable();
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdManager] [Creating] {%s}", kLevelInfo,
                     u"quillon::ChkSwUpdManager::ChkSwUpdManager");
    }
    try {
        // One thread at least and at most, so two timers can never run side by side. If the pool
        // cannot be made, the null pointer makes Initialize fail; the state then stays 0 and Start
        // returns before it would use the pool.
        pool_ = std::make_unique<Poco::ThreadPool>(1, 1, 60);
    } catch (const std::exception&) {
        pool_.reset();
    }
    RegisterStreamFactories();
}

ChkSwUpdManager::~ChkSwUpdManager() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdManager] [Destructing] {%s}", kLevelInfo,
                     u"quillon::ChkSwUpdManager::~ChkSwUpdManager");
    }
    // Stop takes both locks itself, so it must be called before they are taken below. The argument
    // 0 leaves runGlobalStatus as it is: the stored wish to run survives the end of the object.
    Stop(0);
    std::unique_ptr<Poco::Timer> timer;
    {
        std::lock_guard<std::mutex> control(control_);
        std::lock_guard<std::mutex> lock(mutex_);
        timer = std::move(timer_);
    }
    // Both locks are free again here; a callback that is still running needs mutex_ to finish, and
    // this call waits for it.
    EndTimer(std::move(timer));
    if (pool_ != nullptr) {
        pool_->joinAll();
    }
}

// Poco's stop lets a running callback finish first, so calling this from OnTimer would deadlock.
// The timer is destroyed with the parameter, after it has stopped.
void ChkSwUpdManager::EndTimer(std::unique_ptr<Poco::Timer> timer) {
    if (timer != nullptr) {
        timer->stop();
    }
}

bool ChkSwUpdManager::Initialize(const std::string& installedVersion, const std::string& baseUrl,
                                 const std::string& target, const std::u16string& statusKeyPath) {
    const char16_t* method = u"quillon::ChkSwUpdManager::Initialize";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdManager] [Initializing] {%s}", kLevelInfo, method);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Succeeds once at most. A failed attempt leaves the state at 0, so the call can be repeated
    // with other values.
    if (state_ != 0) {
        return false;
    }
    installedVersion_ = installedVersion;
    baseUrl_ = baseUrl;
    target_ = target;
    statusKey_ = utility::ToNarrowString(statusKeyPath);
    if (pool_ == nullptr || statusKey_.empty() ||
        reg::CreateKey(reg::Root::LocalMachine, statusKey_) != platform::kErrorSuccess) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ChkSwUpdManager] [Initializing] [fail] {%s}", kLevelInfo, method);
        }
        return false;
    }
    // Overwrites a 1 left behind by an earlier process that ended without a Stop.
    reg::SetDword(reg::Root::LocalMachine, statusKey_, kRunStatus, 0);
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdManager] [Initializing] [pass] {%s}", kLevelInfo, method);
    }
    state_ = 1;
    return true;
}

// Returns 1 when the run is marked as started, 0 when not initialised, already running or when no
// timer could be created. control_ is held throughout, so although mutex_ is released in the
// middle, no Stop or second Start can slip in between the state test and the change to 2.
int ChkSwUpdManager::Start(int global) {
    const char16_t* method = u"quillon::ChkSwUpdManager::Start";
    if (logger_ != nullptr) {
        logger_->Log(global != 0 ? u"[%s] [ChkSwUpdManager] [Start] [global] {%s}"
                                 : u"[%s] [ChkSwUpdManager] [Start] {%s}",
                     kLevelInfo, method);
    }
    std::lock_guard<std::mutex> control(control_);
    std::unique_ptr<Poco::Timer> previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != 1 && state_ != 3) {
            return 0;
        }
        previous = std::move(timer_);
    }
    // The previous run's timer (ended by Stop, its last check perhaps still fetching) is ended here, outside
    // the lock, so the pool's one thread is free for the new timer.
    EndTimer(std::move(previous));
    pool_->joinAll();

    std::lock_guard<std::mutex> lock(mutex_);
    try {
        // The period 0 makes this a one-shot timer: it fires once after the first delay, and
        // further checks happen only because OnTimer calls restart. If creation fails the state is
        // unchanged, so Start may be tried again.
        timer_ = std::make_unique<Poco::Timer>(retryTable_[0], 0);
    } catch (const std::exception&) {
        return 0;
    }
    state_ = 2;
    ++generation_;
    if (logger_ != nullptr) {
        logger_->Log(global != 0 ? u"[%s] [ChkSwUpdManager] [Start] [global] [pass] {%s}"
                                 : u"[%s] [ChkSwUpdManager] [Start] [pass] {%s}",
                     kLevelInfo, method);
    }
    // The registry values only report the run; it goes on even if the key cannot be created.
    // Setting chkStatus to 0 withdraws the result of the previous run.
    if (reg::CreateKey(reg::Root::LocalMachine, statusKey_) == platform::kErrorSuccess) {
        reg::SetDword(reg::Root::LocalMachine, statusKey_, kRunStatus, 1);
        reg::SetDword(reg::Root::LocalMachine, statusKey_, kChkStatus, 0);
        if (global != 0) {
            reg::SetDword(reg::Root::LocalMachine, statusKey_, kRunGlobalStatus, 1);
        }
    }
    failureCount_ = 0;
    try {
        // mutex_ is still held, so even with a very short delay the first check waits at its own
        // lock until Start has finished and then finds state 2.
        timer_->start(Poco::TimerCallback<ChkSwUpdManager>(*this, &ChkSwUpdManager::OnTimer), *pool_);
    } catch (const std::exception&) {
        // No pool thread: the run is marked as started but no check will follow until a Stop and Start.
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ChkSwUpdManager] [Start] [timer not started] {%s}", kLevelError, method);
        }
    }
    return 1;
}

// Returns 1 if a run was ended, 0 if none was active. With global set it also clears
// runGlobalStatus, which the supervisor reads at its next initialisation to decide whether to
// start; without it only the current run ends.
int ChkSwUpdManager::Stop(int global) {
    const char16_t* method = u"quillon::ChkSwUpdManager::Stop";
    if (logger_ != nullptr) {
        logger_->Log(global != 0 ? u"[%s] [ChkSwUpdManager] [Stop] [global] {%s}"
                                 : u"[%s] [ChkSwUpdManager] [Stop] {%s}",
                     kLevelInfo, method);
    }
    std::lock_guard<std::mutex> control(control_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != 2) {
        return 0;
    }
    state_ = 3;
    // A check in progress sees the new generation and publishes nothing; its download ends at the next piece.
    ++generation_;
    if (logger_ != nullptr) {
        logger_->Log(global != 0 ? u"[%s] [ChkSwUpdManager] [Stop] [global] [pass] {%s}"
                                 : u"[%s] [ChkSwUpdManager] [Stop] [pass] {%s}",
                     kLevelInfo, method);
    }
    if (reg::CreateKey(reg::Root::LocalMachine, statusKey_) == platform::kErrorSuccess) {
        reg::SetDword(reg::Root::LocalMachine, statusKey_, kRunStatus, 0);
        if (global != 0) {
            reg::SetDword(reg::Root::LocalMachine, statusKey_, kRunGlobalStatus, 0);
        }
    }
    // The timer itself is ended by the next Start or the destructor, outside the lock: Stop does not wait for
    // a download that may take as long as the server lets it.
    return 1;
}

// Copies the version published by the last successful check to excludedVer, so that later checks
// finding the same version report nothing new. It neither changes chkStatus nor triggers a check,
// and it does nothing unless a run is active or when no version is stored.
void ChkSwUpdManager::ExcludeCurrentUpd() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [ChkSwUpdManager] [ExcludeUpdate] {%s}", kLevelInfo,
                     u"quillon::ChkSwUpdManager::ExcludeCurrentUpd");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != 2) {
        return;
    }
    std::u16string version;
    if (reg::GetStringW(reg::Root::LocalMachine, statusKey_, kVersion, &version) != platform::kErrorSuccess) {
        return;
    }
    // The same limit that ReadShortString applies when OnTimer reads the value back. Without a
    // NUL, find returns npos and substr keeps the whole text.
    if (version.size() * 2 > kMaxStoredVersionBytes) {
        version.resize(kMaxStoredVersionBytes / 2);
    }
    reg::SetStringW(reg::Root::LocalMachine, statusKey_, kExcludedVer, version.substr(0, version.find(u'\0')));
}

// Returns 1 when runGlobalStatus cannot be read, which includes the case that no global Start or
// Stop has written it yet. A stored 0 counts as defined.
int ChkSwUpdManager::IsGlobalStatusUndefined() {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t value = 0;
    return reg::GetDword(reg::Root::LocalMachine, statusKey_, kRunGlobalStatus, &value) == platform::kErrorSuccess ? 0
                                                                                                                   : 1;
}

// Only a stored 1 counts as enabled. A missing value gives 0 as well, so callers that must tell
// the two apart ask IsGlobalStatusUndefined first.
int ChkSwUpdManager::IsGlobalStatusEnabled() {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t value = 0;
    return reg::GetDword(reg::Root::LocalMachine, statusKey_, kRunGlobalStatus, &value) == platform::kErrorSuccess &&
                   value == 1
               ? 1
               : 0;
}

int ChkSwUpdManager::State() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

int ChkSwUpdManager::FailureCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failureCount_;
}

// Reads the stream in pieces of up to 8192 bytes and succeeds only if the end is reached while the
// run is still current. It runs without mutex_, which is why generation_ is atomic. On false, text
// may hold part of the list.
bool ChkSwUpdManager::FetchList(const std::string& url, uint64_t generation, std::string* text) {
    try {
        Poco::URI uri(url);
        std::unique_ptr<std::istream> in(Poco::URIStreamOpener::defaultOpener().open(uri));
        if (in == nullptr) {
            return false;
        }
        char buffer[kCopyBufferBytes];
        // The generation is looked at between pieces only; a read that is waiting for the server
        // is not interrupted.
        while (generation_.load() == generation) {
            in->read(buffer, sizeof(buffer));
            std::streamsize got = in->gcount();
            if (got > 0) {
                // Tested before appending, so text never grows past the limit: 128 full pieces
                // make exactly 1048576 bytes and are accepted, one byte more is refused.
                if (text->size() + static_cast<size_t>(got) > kMaxListBytes) {
                    return false;
                }
                text->append(buffer, static_cast<size_t>(got));
            }
            // A last, short piece sets eof and fail together, so its bytes are appended above
            // before the state is tested. A stream that fails without reaching its end gives
            // false.
            if (!*in) {
                return in->eof() && generation_.load() == generation;
            }
        }
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// One check in three steps: copy the settings under the lock, download and parse without it, then
// take it again to publish. Each way out raises checksEnded_.
void ChkSwUpdManager::OnTimer(Poco::Timer& timer) {
    const char16_t* method = u"quillon::ChkSwUpdManager::OnTimer";
    try {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ChkSwUpdManager] [CheckSwUpd] {%s}", kLevelInfo, method);
        }
        uint64_t generation = 0;
        std::string url;
        std::string installed;
        std::string target;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (state_ != 2) {
                ++checksEnded_;
                return;
            }
            generation = generation_.load();
            url = baseUrl_ + "/" + kListFileName;
            installed = installedVersion_;
            target = target_;
        }

        // The list is untrusted input: it is only read, bounded in size, and nothing it names is fetched or run.
        bool listRead = false;
        // Copies, because the item belongs to the parsed list, which is gone by the time the
        // result is published.
        std::string candidate;
        std::string changelog;
        std::string text;
        if (FetchList(url, generation, &text)) {
            auto context = std::make_unique<serialization::XmlReadContext>();
            std::istringstream stream(text);
            if (context->Load(stream)) {
                // The list element is the document's own element.
                context->SetCurrentNode(&context->GetDocument());
                auto list = serialization::CmpItemListDeserializer().Deserialize(kListRoot, *context);
                if (list != nullptr) {
                    ICmpItemManager* item = FindCmpItem(*list, kSuiteType, target);
                    if (item != nullptr) {
                        candidate = item->GetVersion();
                        changelog = item->GetChangelog();
                        listRead = true;
                    }
                }
            }
        }

        // Held to the end of the check, so a Stop cannot come between the test below and the
        // registry writes or the re-arming of the timer.
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != 2 || generation_.load() != generation) {
            // Stopped (or restarted) while fetching: the result belongs to no run.
            ++checksEnded_;
            return;
        }
        // Negative means the check failed, 0 that there is nothing to offer, 1 that a newer
        // version exists. An excluded version must match the candidate's text exactly; it then
        // gives 0, not a failure, so it is not retried.
        int newer = -1;
        if (listRead) {
            newer =
                ReadShortString(statusKey_, kExcludedVer) == candidate ? 0 : SwVersion::IsNewer(installed, candidate);
        }
        if (newer < 0) {
            if (logger_ != nullptr) {
                logger_->Log(u"[%s] [ChkSwUpdManager] [CheckSwUpd] [Fail] {%s}", kLevelInfo, method);
            }
            // With the default table the first failure waits 260000 ms (entry 1) and the eighth
            // 7540000 ms (entry 8); from the ninth on the index stays at 8.
            failureCount_ = std::min(failureCount_ + 1, static_cast<int>(retryTable_.size()) - 1);
            timer.restart(retryTable_[static_cast<size_t>(failureCount_)]);
        } else {
            if (logger_ != nullptr) {
                logger_->Log(u"[%s] [ChkSwUpdManager] [CheckSwUpd] [Pass] {%s}", kLevelInfo, method);
            }
            // An interval of 0 stops the timer. The state stays 2, so ExcludeCurrentUpd still
            // works on the result.
            timer.restart(0);
            if (reg::CreateKey(reg::Root::LocalMachine, statusKey_) == platform::kErrorSuccess) {
                if (newer == 1) {
                    // The status is written last, so a reader that sees chkStatus 1 finds the
                    // change log and version already written.
                    reg::SetStringW(reg::Root::LocalMachine, statusKey_, kChgLog, utility::ToWideString(changelog));
                    reg::SetStringW(reg::Root::LocalMachine, statusKey_, kVersion, utility::ToWideString(candidate));
                    reg::SetDword(reg::Root::LocalMachine, statusKey_, kChkStatus, 1);
                } else {
                    // A version and change log stored by an earlier check stay in place; only the
                    // status says that they are not current news.
                    reg::SetDword(reg::Root::LocalMachine, statusKey_, kChkStatus, 2);
                }
            }
        }
        ++checksEnded_;
    } catch (const std::exception&) {
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [ChkSwUpdManager] [CheckSwUpd] [Fail] {%s}", kLevelError, method);
        }
        ++checksEnded_;
    }
}

} // namespace quillon
