#pragma once
// The print manager (see IServicePrintManager). Each session keeps its settings text and up to six images in
// files of the manager's own work folder, "TarnSvcPrint" inside the configured output folder; Print completes
// the settings file, runs the print processor (DriverBench's encoder: "-e -o settings -f job front [back]",
// as an argument vector, from the program folder) within the printing time-out, and hands the job file it
// wrote, unchanged, to the virtual language monitor. The manager deletes only what it wrote: the session's
// files, the job files, and its work folder when it is destroyed.
#include "ConfigurationList.h"
#include "IPrintingContextManager.h"
#include "IServicePrintManager.h"
#include "IVirtualLMManager.h"

#include <map>
#include <memory>
#include <mutex>

namespace Tarn {

// The work folder inside the output folder.
constexpr const char* kPrintWorkFolder = "TarnSvcPrint";
constexpr const char* kDefaultPrintingTimeout = "90000";
constexpr const char* kDefaultPrintProcessor = "DriverBench";

// Settings keys that Print writes itself; clients cannot set them.
constexpr const char* kSettingMonoReaderType = "IGMonoReaderType";
constexpr const char* kSettingFrontBlackFile = "IFBlackCustom";
constexpr const char* kSettingFrontBlackManagement = "FBlackManagement";
constexpr const char* kSettingBackBlackFile = "IBBlackCustom";
constexpr const char* kSettingBackBlackManagement = "BBlackManagement";
constexpr const char* kSettingFrontOverlayFile = "IFOverlayCustom";
constexpr const char* kSettingFrontOverlayManagement = "FOverlayManagement";
constexpr const char* kSettingBackOverlayFile = "IBOverlayCustom";
constexpr const char* kSettingBackOverlayManagement = "BOverlayManagement";

class ServicePrintManager : public IServicePrintManager {
public:
    // Makes the virtual language monitor of one job from its configuration lists.
    using MonitorFactory = std::unique_ptr<IVirtualLMManager> (*)(const ConfigList& names, const ConfigList& values);

    // A new manager from the lists ("ServicePrintManager.outputdir", ".isrelativeoutputdir", ".printprocessor",
    // ".dir", ".printingtimeout"); null when memory is exhausted. monitorFactory: null for the centre's. The
    // caller owns it.
    static std::unique_ptr<IServicePrintManager> Create(const ConfigList& names, const ConfigList& values,
                                                        MonitorFactory monitorFactory = nullptr);
    ~ServicePrintManager() override;

    bool Initialize() override;
    std::string BeginSession(const std::string& device, std::string& out) override;
    std::string BeginSessionEx(const std::string& device, const std::string& jobId, std::string& out) override;
    std::string EndSession(const std::string& jobId, std::string& out) override;
    std::string EndSessionEx(const std::string& device, std::string& out) override;
    std::string GetSession(const std::string& device, std::string& out) override;
    std::string Set(const std::string& jobId, const std::string& settings, std::string& out) override;
    std::string SetBitmap(const std::string& jobId, int face, int panel, const std::vector<uint8_t>& image,
                          std::string& out) override;
    std::string Print(const std::string& jobId, std::string& out) override;

    // The folder that holds the session files (empty before Initialize).
    const std::string& WorkFolder() const { return workFolder_; }
    // The job ID that the next BeginSession of any manager would form after counter (wraps after 999999).
    static std::string FormatJobId(uint32_t counter);

private:
    ServicePrintManager(const ConfigList& names, const ConfigList& values, MonitorFactory monitorFactory);

    // Looks the session up for one operation, takes its context lock and logs the call; "0", "1701", "1702", or
    // the internal error before Initialize.
    std::string Acquire(const std::string& jobId, const char16_t* operation, IPrintingContextManager** context);
    std::string NewFileName() const;
    void DeleteFile(const std::string& path, const char16_t* failureFormat) const;
    void DeleteSessionFiles(IPrintingContextManager& context, const char16_t* settingsFailureFormat) const;
    // Records a new session of device under jobId. NoLock: the caller holds lock_.
    std::string OpenSessionNoLock(const std::string& device, const std::string& jobId, const char16_t* operation,
                                  std::string& out);
    // The job file's delivery; the code of Print.
    std::string Deliver(const std::string& device, const std::string& jobFile, std::string& out);

    bool initialized_ = false;
    // Guards the two maps. Taken once per request and never while held: what runs under it is a NoLock helper.
    std::mutex lock_;
    std::map<std::string, std::string> sessionsByDevice_;
    std::map<std::string, std::unique_ptr<IPrintingContextManager>> contextsByJob_;
    std::string outputDir_;
    bool relativeOutputDir_ = false;
    std::string printProcessor_;
    std::string applicationDir_;
    std::string printingTimeout_ = kDefaultPrintingTimeout;
    std::string workFolder_;
    MonitorFactory monitorFactory_;
};

} // namespace Tarn
