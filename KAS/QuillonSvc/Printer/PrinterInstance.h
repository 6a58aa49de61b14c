#pragma once
// The per-printer record handed to every per-printer component of the service: the printer's names and ID,
// its information, its ribbon list and its settings handle. Owned by its Printer; the components keep a
// non-owning pointer and must not outlive it.
//
// Thread safety: everything but the supervision flag is fixed at construction and read without a lock; the
// supervision flag is read and written under the instance's lock (the status manager reads it before each
// poll while the connection manager updates it).
#include "Logger/ILogger.h"
#include "Printer/PrinterInfo.h"
#include "Setting/ISettingLibrary.h"
#include "criticalsection/CriticalSection.h"

#include "IRibbonItemListManager.h"

#include <functional>
#include <memory>
#include <string>

namespace quillon {

// Makes the ribbon list of a ribbon list file (not yet loaded); null when it cannot.
using RibbonListBuilder = std::function<std::unique_ptr<IRibbonItemListManager>(const std::wstring& filePath)>;

// Room of the names (UTF-16 units with the terminator).
constexpr size_t kPrinterNameCapacity = 221;
constexpr size_t kShortNameLength = 50;

class PrinterInstance {
public:
    // Builds the record: copies the names, the ID and the information, loads the ribbon list of the
    // information's ribbon file (a list that does not load is kept empty) and makes the settings handle
    // (select writer and reader, pull, push "UIRibbonMode" and "UIMagTrackSettingMode"; a null handle stays
    // null). logger may be null; settings must outlive the instance.
    PrinterInstance(const PrinterInfo& info, const std::u16string& name, ILogger* logger,
                    const std::u16string& printerId, ISettingLibrary& settings, const RibbonListBuilder& ribbons);
    // Deletes the settings handle, then the ribbon list.
    ~PrinterInstance();
    PrinterInstance(const PrinterInstance&) = delete;
    PrinterInstance& operator=(const PrinterInstance&) = delete;

    ILogger* GetLogger() const { return logger_; }
    // The spooler name as narrow (UTF-8) text.
    const std::string& GetNarrowName() const { return narrowName_; }
    // The spooler name: the "Printer instance" of log lines.
    const std::u16string& GetName() const { return name_; }
    // The first 50 units of the name (never splitting a surrogate pair).
    const std::u16string& GetShortName() const { return shortName_; }
    // 40 hexadecimal digits.
    const std::u16string& GetPrinterId() const { return printerId_; }

    // A copy of the information with the current supervision flag.
    PrinterInfo GetPrinterInfo() const;
    // The fixed parts of the information, without a copy.
    int32_t GetDriverType() const { return info_.driverType; }
    int32_t GetPortType() const { return info_.portType; }
    const std::u16string& GetPortName() const { return info_.portName; }

    // The ribbon list (owned by the instance), or null when it could not be made.
    IRibbonItemListManager* GetRibbonList() const { return ribbons_.get(); }
    // The settings handle (owned by the instance), or null.
    void* GetSettingsHandle() const { return settingsHandle_; }
    // The settings library that made the handle (outlives the instance).
    ISettingLibrary& GetSettingLibrary() const { return settings_; }

    uint32_t IsSupervisionEnabled() const;
    void SetSupervisionEnabled(uint32_t flag);

private:
    mutable criticalsection::CriticalSection lock_;
    ILogger* logger_;
    std::string narrowName_;
    std::u16string name_;
    std::u16string shortName_;
    std::u16string printerId_;
    PrinterInfo info_; // supervisionFlag guarded by lock_
    std::unique_ptr<IRibbonItemListManager> ribbons_;
    ISettingLibrary& settings_;
    void* settingsHandle_ = nullptr;
};

} // namespace quillon
