#pragma once
// What the information queries share: the local sequence around a body, one command exchange, the rules
// that accept an answer and turn it into a field, the raw status step and the copy of a published group.
#include "PrinterRawStatus.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>

namespace quillonUI1 {
class ILogger;
}

namespace coreservices {

class IDeviceCommunicationManager;

// Refusal texts every query knows, and the ones some commands add.
inline constexpr const char kRefusedOk[] = "OK";
inline constexpr const char kRefusedCommand[] = "ERROR CDE";
inline constexpr const char kRefusedParameters[] = "ERROR PARAMETRES";
inline constexpr const char kRefusedTimeOut[] = "Time out";
inline constexpr const char kRefusedRibbon[] = "ERR RIB DETECTION";
inline constexpr const char kRefusedOption[] = "OPT NOT AVAILABLE.";
using Refusals = std::initializer_list<const char*>;
inline constexpr Refusals kBaseRefusals = {kRefusedOk, kRefusedCommand, kRefusedParameters, kRefusedTimeOut};

// Opens a direct connection ("kyvsdk") on the printer, reads the error-management value, sets it to 2 (3000
// ms), runs the body, restores the value and closes. False when any of these fails, the body returns false or
// throws.
bool RunLocalSequence(quillonUI1::ILogger* logger, const QString& printerName,
                      const std::function<bool(IDeviceCommunicationManager&)>& body);

// Sends ESC text CR (3000 ms) with an answer buffer of capacity bytes; the answer is the text up to the first
// zero byte. *sent tells whether the send worked.
std::string ExchangeCommand(IDeviceCommunicationManager& connection, const std::string& text, bool* sent,
                            int capacity = 1029);

// Sent, not empty and none of the refusal texts (compared whole and exactly).
bool IsAccepted(bool sent, const std::string& answer, Refusals refusals);
// ExchangeCommand and IsAccepted with the base refusals (or others); the accepted answer in *answer.
bool ReadAccepted(IDeviceCommunicationManager& connection, const std::string& text, std::string* answer,
                  Refusals refusals = kBaseRefusals);

// The leading decimal integer (blanks and a sign before it allowed, text after it ignored).
bool LeadingInteger(const std::string& text, int* value);
// The whole text as a decimal number, 0 when it is not one.
int WholeNumber(const char16_t* text);

// Copies text into a field of room units (terminator included); "<re>" when it does not fit.
void StoreText(char16_t* field, size_t room, const std::u16string& text);
// An 8-bit answer as wide text (each byte one character, so ASCII stays as it is).
std::u16string Widen(const std::string& text);

// Reads the printer's raw status into *status; false when it was not read.
bool ReadRawStatus(IDeviceCommunicationManager& connection, quillonUI1::ILogger* logger, const QString& printerName,
                   PrinterRawStatus* status);

// The published group of groupBit: each item 1..count handed to copy(id, text). False when the printer cannot
// be opened, the published value is there but cannot be read, or an item is missing; an absent value gives
// the items' built-in defaults.
bool CopyPublishedGroup(int groupBit, const QString& printerName, int count,
                        const std::function<void(int id, const char16_t* text)>& copy);

const char16_t* WideName(const QString& text);

// The two ways of a query into a copy of the record, which replaces the caller's at the end: the published
// group (each item through copy) or the local sequence around body. On failure the copy gets defaults.
template <typename Record>
bool RunQuery(quillonUI1::ILogger* logger, const QString& printerName, Record* info, Record read, bool fromPrinterData,
              int groupBit, int items, const std::function<void(Record& read, int id, const char16_t* text)>& copy,
              const std::function<bool(IDeviceCommunicationManager&, Record& read)>& body, void (*defaults)(Record*)) {
    if (info == nullptr) {
        return false;
    }
    bool result = false;
    if (fromPrinterData) {
        result = CopyPublishedGroup(groupBit, printerName, items,
                                    [&](int id, const char16_t* text) { copy(read, id, text); });
    } else {
        result = RunLocalSequence(logger, printerName,
                                  [&](IDeviceCommunicationManager& connection) { return body(connection, read); });
    }
    if (!result) {
        defaults(&read);
    }
    *info = read;
    return result;
}

} // namespace coreservices
