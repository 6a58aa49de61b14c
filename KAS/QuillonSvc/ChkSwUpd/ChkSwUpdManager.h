#pragma once
// The software-update check (IChkSwUpdManager) on a POCO timer running on a one-thread pool.
//
// Locks: control_ serialises Start, Stop and the destructor (the calls that create and end timers); mutex_
// guards the state and is held only briefly: a check fetches the list without it and takes it again only to
// publish. A check whose run was ended by Stop (or restarted by a Start) meanwhile publishes nothing and ends.
// Timers are ended outside mutex_, so ending one never waits on a check that waits for the lock.
#include "ChkSwUpd/IChkSwUpdManager.h"
#include "Logger/ILogger.h"

#include <Poco/ThreadPool.h>
#include <Poco/Timer.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quillon {

class ChkSwUpdManager : public IChkSwUpdManager {
public:
    // Delays in milliseconds: entry 0 from Start to the first check, entry n after the n-th failed check in a row.
    static const std::vector<long>& DefaultRetryTable();
    // Largest component list accepted, in bytes: the list comes from an unauthenticated download.
    static constexpr size_t kMaxListBytes = 1024 * 1024;

    // logger may be null. retryTable: the delays (the default table unless a test shortens them); an empty
    // table is replaced by the default one.
    explicit ChkSwUpdManager(ILogger* logger, std::vector<long> retryTable = DefaultRetryTable());
    ~ChkSwUpdManager() override;
    ChkSwUpdManager(const ChkSwUpdManager&) = delete;
    ChkSwUpdManager& operator=(const ChkSwUpdManager&) = delete;

    bool Initialize(const std::string& installedVersion, const std::string& baseUrl, const std::string& target,
                    const std::u16string& statusKeyPath) override;
    int Start(int global) override;
    int Stop(int global) override;
    void ExcludeCurrentUpd() override;
    int IsGlobalStatusUndefined() override;
    int IsGlobalStatusEnabled() override;

    // The timer's callback: one check. Nothing else calls it.
    void OnTimer(Poco::Timer& timer);

    // The manager's state: 0 created, 1 initialised, 2 running, 3 stopped. Thread-safe.
    int State() const;
    // The number of failed checks in a row since the last Start (0 to the table's last index). Thread-safe.
    int FailureCount() const;
    // The number of checks that have ended (failed, completed or dropped). Thread-safe; for tests and logs.
    int ChecksEnded() const { return checksEnded_.load(); }

private:
    // Fetches base URL + "/check.xml" into *text. False on any error, when the list is larger than
    // kMaxListBytes, or when the run of generation was ended meanwhile.
    bool FetchList(const std::string& url, uint64_t generation, std::string* text);
    // Ends a timer that is no longer wanted (waits for its running callback). Called without mutex_.
    static void EndTimer(std::unique_ptr<Poco::Timer> timer);

    ILogger* logger_;
    std::vector<long> retryTable_;

    std::mutex control_;
    mutable std::mutex mutex_;
    int state_ = 0;
    int failureCount_ = 0;
    std::string installedVersion_;
    std::string baseUrl_;
    std::string target_;
    std::string statusKey_; // UTF-8 path under HKEY_LOCAL_MACHINE
    std::unique_ptr<Poco::ThreadPool> pool_;
    std::unique_ptr<Poco::Timer> timer_;
    // Raised by every Start and Stop: a check remembers the value it began under.
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> checksEnded_{0};
};

} // namespace quillon
