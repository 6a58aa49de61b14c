#pragma once
// The software-update check: on a timer it fetches the component list "check.xml" from the configured base
// URL, compares the suite's offered version with the installed one and publishes the outcome under its
// status key (HKEY_LOCAL_MACHINE, values "runStatus", "chkStatus", "runGlobalStatus", "version", "chgLog",
// "excludedVer"). Every operation is thread-safe; none waits for a running download.
#include <string>

namespace quillon {

class IChkSwUpdManager {
public:
    // Keeps the installed version, the base URL, the target and the status key path, and writes
    // "runStatus" = 0. True when the status key could be created; false when it could not or when called twice.
    virtual bool Initialize(const std::string& installedVersion, const std::string& baseUrl, const std::string& target,
                            const std::u16string& statusKeyPath) = 0;

    // Starts the check (first run after the first retry delay). global != 0 records the user's lasting choice
    // ("runGlobalStatus" = 1). 1 when started; 0 when not initialised or already running.
    virtual int Start(int global) = 0;

    // Stops the check. global != 0 records "runGlobalStatus" = 0. 1 when a running check was stopped, else
    // 0. Returns without waiting for a download in progress, whose result is then dropped.
    virtual int Stop(int global) = 0;

    // While running: copies "version" to "excludedVer", so the next check ignores the offered version.
    virtual void ExcludeCurrentUpd() = 0;

    // 1 when "runGlobalStatus" cannot be read as a 4-byte value, else 0.
    virtual int IsGlobalStatusUndefined() = 0;

    // 1 when "runGlobalStatus" reads as 1, else 0.
    virtual int IsGlobalStatusEnabled() = 0;

    // Stops the check (Stop(0)) and waits for a running check to end.
    virtual ~IChkSwUpdManager() = default;
};

} // namespace quillon
