#include "DeviceContext.h"

#include "platform/Text.h"

namespace KyvMclInternal {

DeviceContext::DeviceContext() = default;

DeviceContext::~DeviceContext() = default;

void DeviceContext::SetName(const char16_t* name) {
    wideName_.clear();
    narrowName_.clear();
    nameAccepted_ = false;
    if (name == nullptr) {
        nameAccepted_ = true; // an empty name: the printer link refuses it
        return;
    }
    size_t length = 0;
    while (length <= static_cast<size_t>(kMaxPrinterNameUnits) && name[length] != u'\0') {
        ++length;
    }
    if (length > static_cast<size_t>(kMaxPrinterNameUnits)) {
        wideName_.assign(name, static_cast<size_t>(kMaxPrinterNameUnits));
        return;
    }
    wideName_.assign(name, length);
    // The spooler keeps names as UTF-8, and the printer link takes UTF-8 (or Windows-1252) names.
    narrowName_ = platform::Utf16ToUtf8(wideName_);
    nameAccepted_ = true;
}

} // namespace KyvMclInternal
