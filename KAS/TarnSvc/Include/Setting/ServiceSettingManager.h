#pragma once
// The setting manager (see IServiceSettingManager): one settings-library handle per session, opened on the
// model folder of the printer's driver with the configured connectors, writer and reader.
//
// Configuration lists: "ServiceSettingManager.modelpathname" (the base folder of the model folders),
// "ServiceSettingManager.drvnb" (the number of driver entries), for each entry n = 1 .. drvnb
// "ServiceSettingManager.drv<n>drvname" (default "Kyvern Unknown") and "ServiceSettingManager.drv<n>drvmodelname"
// (the model folder name of that driver; a later entry of the same driver replaces an earlier one),
// "ServiceSettingManager.connectorsdescription", ".selectwriterdescription" and ".selectreaderdescription".
#include "ConfigurationList.h"
#include "IServiceSettingManager.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Tarn {

class ISettingContextManager;

// The numbered driver entries, "%d" the entry number from 1.
constexpr const char* kKeySettingDrvName = "ServiceSettingManager.drv%ddrvname";
constexpr const char* kKeySettingDrvModelName = "ServiceSettingManager.drv%ddrvmodelname";
constexpr const char* kDefaultSettingDrvName = "Kyvern Unknown";
// At most this many driver entries are read (a larger "drvnb" counts as this many).
constexpr unsigned kMaxSettingDrivers = 1024;
// What a configuration without the keys gets: the driver's settings lists, read and written.
constexpr const char* kDefaultSettingConnectors = "DRV,RW";
constexpr const char* kDefaultSettingSelectWriter = "DRV";
constexpr const char* kDefaultSettingSelectReader = "DRV";

// The name of driver entry n of one of the patterns above.
std::string SettingDriverKey(const char* pattern, unsigned n);

class ServiceSettingManager : public IServiceSettingManager {
public:
    // A new manager over the configuration lists; null when memory is exhausted. The caller owns it.
    static std::unique_ptr<IServiceSettingManager> Create(const ConfigList& names, const ConfigList& values);
    ~ServiceSettingManager() override;

    bool Initialize() override;
    std::string BeginSession(const std::string& device, std::string& out) override;
    std::string EndSession(const std::string& session, std::string& out) override;
    std::string Set(const std::string& session, const std::string& data, std::string& out) override;
    std::string Get(const std::string& session, const std::string& key, std::string& out) override;
    std::string Import(const std::string& session, int kind, const char* profile, std::string& out) override;
    std::string Export(const std::string& session, int kind, std::string& out) override;

    // The configuration as read (for the tests of the lists).
    const std::string& ModelPath() const { return modelPath_; }
    const std::map<std::string, std::string>& DriverModels() const { return driverModels_; }

    // The session name of counter value n: "SET" and n in 6 digits.
    static std::string SessionName(unsigned n);

private:
    ServiceSettingManager(const ConfigList& names, const ConfigList& values);

    // The driver name of a spooler printer; false when the printer cannot be opened or read.
    static bool ReadDriverName(const std::string& device, std::string* driver);
    // The next session name that no open session holds; empty when every name is held.
    std::string NextSessionNameNoLock();
    // Finds and locks the session: "0", "1500" or "1501"; *context is set on "0".
    std::string LockSessionNoLock(const std::string& session, ISettingContextManager** context);
    // How every operation on a session starts, under lock_: "-32603" when the manager is not initialised; else out
    // is cleared and the session found and locked as by LockSessionNoLock.
    std::string OpenSessionNoLock(const std::string& session, std::string& out, ISettingContextManager** context);
    // Takes lock_, opens the session and runs body on it; the session's lock is released when body ends,
    // however it ends. With needsImport, a session without a successful import gets "1502" and body does not run.
    std::string RunOnSession(const std::string& session, bool needsImport, std::string& out,
                             const std::function<std::string(ISettingContextManager*)>& body);

    int initialised_ = 0;
    std::mutex lock_;
    std::map<std::string, std::unique_ptr<ISettingContextManager>> sessions_;
    std::string modelPath_;
    std::map<std::string, std::string> driverModels_;
    std::string connectors_;
    std::string writerSelection_;
    std::string readerSelection_;
};

} // namespace Tarn
