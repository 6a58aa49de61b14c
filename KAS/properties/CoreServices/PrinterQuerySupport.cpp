/*
 * Carries the work common to the information queries, from opening a connection down to writing
 * one text field. On the direct way RunLocalSequence brackets the query's body: it saves the
 * printer's error-management value, changes it, runs the body and puts the saved value back.
 * Inside the body each command goes through ExchangeCommand, IsAccepted and then StoreText or
 * LeadingInteger. On the published way CopyPublishedGroup loads the group and hands its items to
 * the query. No state is kept between calls; everything travels in arguments and locals.
 */
#include "PrinterQuerySupport.h"

#include "properties/CoreServices/IDeviceCommunicationManager.h"
#include "PrinterInformationQueries.h"

#include "printerdata/FactoryPrinterDataGroupManager.h"
#include "uisettings/FactoryQLUISettingsSync.h"
#include "printerdata/IPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataManager.h"
#include "printerdata/PrinterDataConstants.h"

#include "platform/PrinterApi.h"
#include "platform/WinError.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace coreservices {

namespace {

constexpr int kCommandTimeoutMs = 3000;
constexpr int kCommandUnits = 1031;
// This is the value set before the body runs. The one put back afterwards is the value read from
// the printer, held in saved.
constexpr int kRestoreValue = 2;

const char16_t* GroupValueName(int groupBit) {
    switch (groupBit) {
    case printerdata::kGroupCleaning:
        return printerdata::kCleaningValueName;
    case printerdata::kGroupOption:
        return printerdata::kOptionValueName;
    case printerdata::kGroupIdentity:
        return printerdata::kIdentityValueName;
    case printerdata::kGroupRibbon:
        return printerdata::kRibbonValueName;
    // Any bit without a case of its own ends up with the standby name, so a new group needs its
    // case added here.
    default:
        return printerdata::kStandbyValueName;
    }
}

// A published value that is stored but cannot be loaded; an absent value is not that.
bool PublishedValueUnreadable(const char16_t* printerName, const char16_t* valueName) {
    platform::PRINTER_DEFAULTSW defaults{u"RAW", nullptr, platform::PRINTER_ACCESS_USE};
    platform::PrinterHandle printer = nullptr;
    if (!platform::OpenPrinterW(printerName, &printer, &defaults)) {
        return true;
    }
    uint32_t type = 0;
    uint32_t needed = 0;
    // The call passes no buffer, as only the error code matters: it tells whether the value
    // exists. Every result other than "file not found" leads to a real load, and that load
    // decides.
    uint32_t error = platform::GetPrinterDataExW(printer, u"DsUser", valueName, &type, nullptr, 0, &needed);
    bool unreadable = false;
    if (error != platform::kErrorFileNotFound) {
        std::unique_ptr<uisettings::IQLUISettingsSync> buffer(uisettings::FactoryQLUISettingsSync::Build());
        unreadable = buffer == nullptr || !buffer->Load(printer, valueName);
    }
    platform::ClosePrinter(printer);
    return unreadable;
}

} // namespace

const char16_t* WideName(const QString& text) {
    // The pointer belongs to the QString, so it is valid only while that string lives and is not
    // changed. Do not pass a temporary and keep the result.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

std::string ExchangeCommand(IDeviceCommunicationManager& connection, const std::string& text, bool* sent,
                            int capacity) {
    // The text is cut before the carriage return is added, so even an overlong command keeps its
    // ending: at most 1028 characters plus ESC and CR.
    std::string command = "\x1b" + text.substr(0, kCommandUnits - 3) + "\r";
    std::vector<char> answer(static_cast<size_t>(capacity) + 1, '\0');
    int length = 0;
    connection.SetCommandTimeout(kCommandTimeoutMs);
    *sent = connection.SendCommand(command.data(), static_cast<int>(command.size()), answer.data(), capacity, &length);
    // The last usable character is at capacity - 2, so the default of 1029 gives answers of up to
    // 1028 characters. The capacity must be at least 1.
    answer[static_cast<size_t>(capacity) - 1] = '\0';
    return std::string(answer.data());
}

bool IsAccepted(bool sent, const std::string& answer, Refusals refusals) {
    if (!sent || answer.empty()) {
        return false;
    }
    for (const char* refusal : refusals) {
        // A bare "OK" is refused because a read command must bring a value, but a longer answer
        // that merely begins with "OK" is accepted.
        if (answer == refusal) {
            return false;
        }
    }
    return true;
}

bool ReadAccepted(IDeviceCommunicationManager& connection, const std::string& text, std::string* answer,
                  Refusals refusals) {
    // The answer is written even when it is refused, so callers must look at the result before
    // using it.
    bool sent = false;
    *answer = ExchangeCommand(connection, text, &sent);
    return IsAccepted(sent, *answer, refusals);
}

bool LeadingInteger(const std::string& text, int* value) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    size_t digits = at < text.size() && (text[at] == '+' || text[at] == '-') ? at + 1 : at;
    // Without this test a text with no digits would give 0 from strtoll, just like a real zero. "
    // -12abc" passes and gives -12; a lone "+" fails.
    if (digits >= text.size() || std::isdigit(static_cast<unsigned char>(text[digits])) == 0) {
        return false;
    }
    // Numbers too large for an int are limited, not refused: "3000000000" gives 2147483647.
    long long number = std::strtoll(text.c_str() + at, nullptr, 10);
    *value = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
    return true;
}

int WholeNumber(const char16_t* text) {
    bool ok = false;
    // Stricter than LeadingInteger: "12 %" gives 0 here but 12 there, and a number outside the int
    // range gives 0 instead of the limit.
    int value = QString::fromUtf16(text).toInt(&ok, 10);
    return ok ? value : 0;
}

std::u16string Widen(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text) {
        // The step through unsigned char stops sign extension where char is signed: byte 0xE9
        // becomes 0x00E9, not 0xFFE9.
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

void StoreText(char16_t* field, size_t room, const std::u16string& text) {
    // With room 5, "1234" is stored and "12345" is replaced by "<re>" as a whole, so no shortened
    // value passes for a real one. The room must be at least 1, since room - 1 would wrap round at
    // 0.
    const std::u16string& stored = text.size() < room ? text : std::u16string(kNotRead);
    size_t count = std::min(stored.size(), room - 1);
    std::memcpy(field, stored.data(), count * sizeof(char16_t));
    field[count] = u'\0';
}

bool GetErrorManagementValue(IDeviceCommunicationManager* connection, int* value) {
    if (connection == nullptr || value == nullptr) {
        return false;
    }
    bool sent = false;
    std::string answer = ExchangeCommand(*connection, "Rem;1", &sent, 512);
    int read = 0;
    // An answer that is not a number gives no value to restore later.
    if (!sent || answer == kRefusedTimeOut || !LeadingInteger(answer, &read)) {
        return false;
    }
    *value = read;
    return true;
}

bool SetErrorManagementValue(IDeviceCommunicationManager* connection, int value, int timeoutMs, bool* sent) {
    if (sent != nullptr) {
        *sent = false;
    }
    if (connection == nullptr) {
        return false;
    }
    std::string command = "\x1bPem;" + std::to_string(value) + ";V\r";
    char answer[512] = {};
    int length = 0;
    connection->SetCommandTimeout(timeoutMs);
    const bool went =
        connection->SendCommand(command.data(), static_cast<int>(command.size()), answer, sizeof(answer), &length);
    if (sent != nullptr) {
        *sent = went;
    }
    answer[sizeof(answer) - 1] = '\0';
    // Here "OK" is the success answer, so IsAccepted, which refuses it, cannot be used.
    return went && std::string(answer) == kRefusedOk;
}

bool RunLocalSequence(quillonUI1::ILogger* logger, const QString& printerName,
                      const std::function<bool(IDeviceCommunicationManager&)>& body) {
    std::unique_ptr<IDeviceCommunicationManager> connection(CreateDeviceCommunicationManager(logger, u"kyvsdk"));
    if (connection == nullptr || !connection->Initialize() || !connection->Open(WideName(printerName), nullptr, 1)) {
        return false;
    }
    bool result = false;
    int saved = 0;
    // The body runs only once the old value is known and the new one confirmed; otherwise there
    // would be nothing certain to put back.
    if (GetErrorManagementValue(connection.get(), &saved) &&
        SetErrorManagementValue(connection.get(), kRestoreValue, kCommandTimeoutMs)) {
        // An exception is caught here so that the saved value is still restored and the connection
        // closed.
        try {
            result = body(*connection);
        } catch (...) {
            result = false;
        }
        // A failed restore fails the whole query, even if the body read everything; RunQuery then
        // replaces the values with defaults.
        if (!SetErrorManagementValue(connection.get(), saved, kCommandTimeoutMs)) {
            result = false;
        }
    }
    connection->Close();
    return result;
}

bool ReadRawStatus(IDeviceCommunicationManager& connection, quillonUI1::ILogger* logger, const QString& printerName,
                   PrinterRawStatus* status) {
    int size = connection.GetRawStatusBufferSize();
    // Without a positive size there is no buffer to fill, and a negative one would turn into a
    // huge size_t.
    if (size <= 0) {
        return false;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(size), 0);
    if (!connection.GetRawStatus(WideName(printerName), buffer.data(), size)) {
        return false;
    }
    (void)logger;
    status->Parse(buffer.data(), buffer.size());
    return status->IsValid();
}

bool CopyPublishedGroup(int groupBit, const QString& printerName, int count,
                        const std::function<void(int id, const char16_t* text)>& copy) {
    std::unique_ptr<printerdata::IPrinterDataGroupManager> group(
        printerdata::FactoryPrinterDataGroupManager::Build(groupBit, WideName(printerName)));
    if (group == nullptr) {
        return false;
    }
    bool result = group->Load() && !PublishedValueUnreadable(WideName(printerName), GroupValueName(groupBit));
    if (!result) {
        return false;
    }
    for (int id = 1; id <= count; ++id) {
        printerdata::IPrinterDataManager* item = group->GetItem(id);
        if (item == nullptr) {
            // A missing item does not stop the loop, but the false result makes RunQuery discard
            // the items that were copied.
            result = false;
            continue;
        }
        copy(id, item->GetValue());
    }
    return result;
}

} // namespace coreservices
