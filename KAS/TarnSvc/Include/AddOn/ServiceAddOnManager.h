#pragma once
// The add-on service's manager (see IServiceAddOnManager).
//
// Configuration lists: "ServiceAddOnManager.addondir" (the add-on folder), "ServiceAddOnManager.isrelativeaddondir"
// (exactly "true": the folder is the application folder followed directly by addondir) and
// "ServiceAddOnManager.dir" (the application folder, ending with a separator). Either separator may be used.
//
// An add-on is a bare file name: a command that is empty, holds "..", a path separator, a drive colon, a
// control character or a character that a shell would interpret is refused, and the program's canonical path
// (symbolic links resolved) must lie directly in the canonical add-on folder. "X.exe" names the program X when
// no file "X.exe" exists. The data text is split into arguments by the Windows command-line rules and handed
// to the program as its argument vector (no shell); the program runs in the add-on folder with the service's
// environment and standard handles, and is waited for until it ends, without a time-out; when the service
// stops meanwhile the wait ends with "1800" and the add-on is left running.
#include "ConfigurationList.h"
#include "IServiceAddOnManager.h"

#include <memory>

namespace Tarn {

// Keys of the service configuration and of the lists.
constexpr const char* kKeyAddOnEnabled = "ServiceAddOnManager.enabled";
constexpr const char* kKeyAddOnDir = "ServiceAddOnManager.addondir";
constexpr const char* kKeyAddOnIsRelativeDir = "ServiceAddOnManager.isrelativeaddondir";
constexpr const char* kKeyAddOnAppDir = "ServiceAddOnManager.dir";
// The POCO application property that holds the program's folder.
constexpr const char* kKeyApplicationDir = "application.dir";

class ServiceAddOnManager : public IServiceAddOnManager {
public:
    // A new manager over the lists; null when memory is exhausted.
    static std::unique_ptr<IServiceAddOnManager> Create(const ConfigList& names, const ConfigList& values);

    bool Initialize() override;
    std::string Launch(const std::string& command, const std::string& data, std::string& exitCode) override;

    // True when the command names a file directly in a folder (see above).
    static bool IsBareFileName(const std::string& command);
    // The add-on folder after Initialize.
    const std::string& AddOnFolder() const { return addOnFolder_; }

private:
    ServiceAddOnManager(const ConfigList& names, const ConfigList& values);

    // The canonical path of the program of the command, or "" when there is none in the add-on folder.
    std::string ResolveProgram(const std::string& command) const;

    int initialised_ = 0;
    std::string addOnFolder_;
    bool relativeFolder_ = false;
    std::string applicationFolder_;
};

} // namespace Tarn
