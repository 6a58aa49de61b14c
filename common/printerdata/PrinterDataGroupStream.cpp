/*
 * Edits a group's spooler value as a session on an in-memory buffer, so that pairs of other
 * writers in the same value survive a save. The order is Open, then Write or Read for each item,
 * then Close; mode_ decides which of these calls may act. The printer is held with use access
 * during the session, and full access is requested only for the store in Close.
 */
#include "PrinterDataGroupStream.h"

#include "uisettings/FactoryQLUISettingsSync.h"
#include "IPrinterDataManager.h"
#include "uisettings/QLUISettingsSync.h"

#include "platform/WinError.h"

#include <cstring>

namespace printerdata {

namespace {

// On failure the handle is always null, so callers can test it to know whether there is something
// to close.
bool OpenPrinterByName(const char16_t* name, uint32_t access, platform::PrinterHandle* printer) {
    platform::PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    *printer = nullptr;
    if (!platform::OpenPrinterW(name, printer, &defaults) || *printer == nullptr) {
        *printer = nullptr;
        return false;
    }
    return true;
}

bool IsWriteMode(uint8_t mode) {
    return mode == kModeWrite || mode == kModeReadWrite;
}

} // namespace

PrinterDataGroupStream::PrinterDataGroupStream(const char16_t* printerName, const char16_t* valueName,
                                               std::unique_ptr<IPrinterDataGroupMapping> mapping)
    : valueName_(valueName), buffer_(uisettings::FactoryQLUISettingsSync::Build()), mapping_(std::move(mapping)) {
    std::memset(printerName_, 0, sizeof(printerName_));
    int length = 0;
    if (printerName != nullptr) {
        // A name of 220 units passes and is ended by the zeroed array; at 221 the count reaches
        // the limit and nameValid_ stays false.
        while (printerName[length] != 0 && length < kPrinterNameUnits) {
            ++length;
        }
        nameValid_ = length > 0 && length < kPrinterNameUnits;
        if (nameValid_) {
            std::memcpy(printerName_, printerName, sizeof(char16_t) * length);
        }
    }
    if (mapping_) {
        mapping_->Initialize();
    }
}

PrinterDataGroupStream::~PrinterDataGroupStream() {
    ClosePrinterHandle();
}

void PrinterDataGroupStream::ClosePrinterHandle() {
    if (printer_ != nullptr) {
        platform::ClosePrinter(printer_);
        printer_ = nullptr;
    }
}

bool PrinterDataGroupStream::Open(uint8_t mode) {
    mode_ = mode;
    if (mode > kModeReadWrite) {
        return false;
    }
    ClosePrinterHandle();
    if (!nameValid_ || !buffer_ || !mapping_ || valueName_ == nullptr ||
        !OpenPrinterByName(printerName_, platform::PRINTER_ACCESS_USE, &printer_)) {
        return false;
    }
    // After a failed load, the query without a buffer serves only for its error code.
    // File-not-found means that the value is absent, and every mode goes on with an empty list;
    // after another error only a read does.
    if (!buffer_->Load(printer_, valueName_)) {
        uint32_t type = 0;
        uint32_t needed = 0;
        const uint32_t error = platform::GetPrinterDataExW(printer_, uisettings::QLUISettingsSync::kPrinterDataKey,
                                                           valueName_, &type, nullptr, 0, &needed);
        // A value that is there but cannot be loaded (too large, a spooler error) holds other writers' pairs:
        // a write would replace them with this group's own, so it is refused.
        if (error != platform::kErrorFileNotFound && IsWriteMode(mode)) {
            ClosePrinterHandle();
            return false;
        }
        buffer_->Clear();
    }
    return true;
}

bool PrinterDataGroupStream::Write(IPrinterDataManager* item) {
    if (item == nullptr || !buffer_) {
        return false;
    }
    // This test comes before the one for mode and change, so a disabled item never makes a save
    // fail.
    if ((item->GetGroupType() & kAllGroupBits) == 0 || !item->IsEnabled()) {
        return true;
    }
    // An enabled item of the group that is not marked changed counts as a failure, and Save then
    // returns false. A Load beforehand avoids this by marking every item.
    if (!IsWriteMode(mode_) || !item->IsChanged() || !mapping_) {
        return false;
    }
    const char16_t* key = mapping_->GetKey(item->GetId());
    const char16_t* text = mapping_->ToStoredValue(item->GetId(), item->GetValue());
    return buffer_->SetValue(key, text);
}

bool PrinterDataGroupStream::Read(IPrinterDataManager* item) {
    if (item == nullptr || !buffer_ || !mapping_ || (item->GetGroupType() & kAllGroupBits) == 0) {
        return false;
    }
    if (mode_ != kModeRead && mode_ != kModeReadWrite) {
        return false;
    }
    const char16_t* stored = buffer_->GetValue(mapping_->GetKey(item->GetId()));
    if (stored == nullptr) {
        return true;
    }
    // Converting into a local array leaves the item untouched when the conversion fails.
    char16_t text[kItemTextUnits];
    if (!mapping_->FromStoredValue(stored, item->GetId(), text)) {
        return false;
    }
    item->SetValue(text);
    return true;
}

bool PrinterDataGroupStream::Close() {
    bool stored = true;
    // After a failed Open printer_ is null, so nothing is stored and Close returns true.
    if (IsWriteMode(mode_) && printer_ != nullptr && buffer_) {
        ClosePrinterHandle();
        platform::PrinterHandle full = nullptr;
        stored =
            OpenPrinterByName(printerName_, platform::PRINTER_ALL_ACCESS, &full) && buffer_->Save(full, valueName_);
        // The full handle can be open even though the save failed, so it is closed in both cases.
        if (full != nullptr) {
            platform::ClosePrinter(full);
        }
    }
    // The buffer is emptied even after a failed store, so a retry has to open again and write its
    // items anew.
    if (buffer_) {
        buffer_->Clear();
    }
    ClosePrinterHandle();
    mode_ = kModeNone;
    return stored;
}

} // namespace printerdata
