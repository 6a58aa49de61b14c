#include "PrinterDataManager.h"

#include <cstring>

namespace printerdata {

namespace {

// Copies at most kItemTextUnits - 1 units of text and the terminator.
void CopyText(char16_t* destination, const char16_t* text) {
    int length = 0;
    if (text != nullptr) {
        while (length < kItemTextUnits - 1 && text[length] != 0) {
            destination[length] = text[length];
            ++length;
        }
    }
    destination[length] = 0;
}

// Whether text equals the stored value, taking text as cut at the stored length bound.
bool SameText(const char16_t* value, const char16_t* text) {
    int at = 0;
    for (; at < kItemTextUnits - 1; ++at) {
        if (value[at] != text[at]) {
            return false;
        }
        if (value[at] == 0) {
            return true;
        }
    }
    return true;
}

} // namespace

PrinterDataManager::PrinterDataManager(const char16_t* defaultText, int id, int groupBit)
    : id_(id), groupBit_(groupBit) {
    std::memset(value_, 0, sizeof(value_));
    std::memset(default_, 0, sizeof(default_));
    CopyText(default_, defaultText);
    CopyText(value_, defaultText);
}

void PrinterDataManager::SetValue(const char16_t* text) {
    if (text == nullptr || SameText(value_, text)) {
        return;
    }
    CopyText(value_, text);
    SetChanged(true);
}

void PrinterDataManager::ResetToDefault() {
    SetValue(default_);
}

} // namespace printerdata
