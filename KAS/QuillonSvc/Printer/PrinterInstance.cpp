/*
 * Builds the record of one printer in a single pass: the name is cut and converted, the ribbon
 * list loaded, then the settings handle made and primed. No step aborts construction on a reported
 * failure; a missing ribbon list or handle shows only as null or empty. Afterwards just the
 * supervision flag changes, and the lock serves that flag alone.
 */
#include "Printer/PrinterInstance.h"

#include "Logger/LogLevel.h"
#include "Utility/TextUtility.h"
#include "criticalsection/AutoCriticalSection.h"
#include "platform/Path.h"
#include "platform/Text.h"

#include <fstream>

namespace quillon {

namespace {

constexpr const char* kUIRibbonModeKey = "UIRibbonMode";
constexpr const char* kUIMagTrackSettingModeKey = "UIMagTrackSettingMode";

// The first count units of text, one fewer when the cut would leave half of a surrogate pair.
std::u16string FirstUnits(const std::u16string& text, size_t count) {
    if (text.size() <= count) {
        return text;
    }
    // A high surrogate in the last kept place has its partner beyond the cut. With count 50 and
    // text[49] equal to 0xD83D, 49 units are returned.
    if (count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) {
        --count;
    }
    return text.substr(0, count);
}

} // namespace

PrinterInstance::PrinterInstance(const PrinterInfo& info, const std::u16string& name, ILogger* logger,
                                 const std::u16string& printerId, ISettingLibrary& settings,
                                 const RibbonListBuilder& ribbons)
    : logger_(logger), name_(FirstUnits(name, kPrinterNameCapacity - 1)), printerId_(printerId), info_(info),
      settings_(settings) {
    // Set in the body because narrowName_ is declared, and so initialised, before name_; an
    // initialiser would read name_ before it exists.
    narrowName_ = utility::ToNarrowString(name_);
    shortName_ = FirstUnits(name_, kShortNameLength);

    if (ribbons) {
        ribbons_ = ribbons(platform::Utf8ToWide(utility::ToNarrowString(info_.ribbonFilePath)));
        if (ribbons_) {
            // A list that does not load stays empty: the printer is supervised without ribbon names, said once.
            const char16_t* fault = nullptr;
            if (!ribbons_->Initialize()) {
                // The file is opened again only to choose the wording of the warning.
                const bool opens =
                    std::ifstream(platform::NormalizePath(utility::ToNarrowString(info_.ribbonFilePath))).is_open();
                fault = opens ? u"not a valid ribbon list" : u"missing or unreadable";
            } else if (ribbons_->GetRibbonItemCount() == 0) {
                fault = u"holds no ribbon";
            }
            if (fault != nullptr && logger_ != nullptr) {
                logger_->Log(u"[%s] [PrinterInstance] [Ribbon list] [\"%s\" %s] [Printer instance: \"%s\"] {%s}",
                             kLevelWarning, info_.ribbonFilePath, fault, name_,
                             u"quillon::PrinterInstance::PrinterInstance");
            }
        }
    }

    settingsHandle_ = settings_.Create(info_.connectorsDescription, name_, info_.modelName, info_.modelPath);
    if (settingsHandle_ != nullptr) {
        // The writer and reader are selected before Pull, and the two values are pushed last,
        // after the pull.
        settings_.SelectWriter(settingsHandle_, info_.writerDescription);
        settings_.SelectReader(settingsHandle_, info_.readerDescription);
        settings_.Pull(settingsHandle_);
        settings_.PushValue(settingsHandle_, kUIRibbonModeKey);
        settings_.PushValue(settingsHandle_, kUIMagTrackSettingModeKey);
    }
}

PrinterInstance::~PrinterInstance() {
    if (settingsHandle_ != nullptr) {
        settings_.Delete(settingsHandle_);
        settingsHandle_ = nullptr;
    }
    ribbons_.reset();
}

PrinterInfo PrinterInstance::GetPrinterInfo() const {
    // The whole structure is copied under the lock, so the copy cannot catch the flag in the
    // middle of a write.
    criticalsection::AutoCriticalSection guard(&lock_);
    return info_;
}

uint32_t PrinterInstance::IsSupervisionEnabled() const {
    criticalsection::AutoCriticalSection guard(&lock_);
    return info_.supervisionFlag;
}

void PrinterInstance::SetSupervisionEnabled(uint32_t flag) {
    criticalsection::AutoCriticalSection guard(&lock_);
    info_.supervisionFlag = flag;
}

} // namespace quillon
