/*
 * Asks the system anew on each call and keeps no result. AdministratorRightsSuffice combines the
 * version, the policy and the administrator test; PrinterAccessRights stands apart and finds the
 * rights by trial. A failed query becomes an ordinary answer: an unreadable version counts as old,
 * an unreadable policy as off.
 */
#include "UserRights.h"

#include "platform/PrinterApi.h"
#include "platform/Registry.h"
#include "platform/Security.h"
#include "platform/SystemInfo.h"
#include "platform/WinError.h"

#include <vector>

namespace qtkit {

namespace {

constexpr const char* kPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr const char* kEnableLua = "EnableLUA";
constexpr uint32_t kPlatformNt = 2;

// True when the printer opens with the access asked for (the handle is closed at once).
bool OpensWith(const std::u16string& printer, uint32_t access) {
    platform::PRINTER_DEFAULTSW defaults{u"RAW", nullptr, access};
    platform::PrinterHandle handle = nullptr;
    if (!platform::OpenPrinterW(printer.c_str(), &handle, &defaults)) {
        return false;
    }
    platform::ClosePrinter(handle);
    return true;
}

} // namespace

bool IsBeforeVista() {
    platform::OsVersionInfo info;
    if (platform::RtlGetVersion(&info) != 0) {
        // Counting as old makes AdministratorRightsSuffice depend on IsUserAdministrator alone.
        return true;
    }
    // NT 5.1 gives true, NT 6.0 gives false.
    return !(info.platformId == kPlatformNt && info.majorVersion > 5);
}

uint32_t IsUacEnabled(DwordRead rule) {
    namespace reg = platform::registry;
    uint32_t value = 0;
    if (rule == DwordRead::StoredDword) {
        if (reg::GetDword(reg::Root::LocalMachine, kPolicyKey, kEnableLua, &value) != platform::kErrorSuccess) {
            return 0;
        }
        return value;
    }
    std::vector<uint8_t> data;
    reg::ValueType type = reg::ValueType::None;
    if (reg::GetValue(reg::Root::LocalMachine, kPolicyKey, kEnableLua, &type, &data) != platform::kErrorSuccess ||
        data.size() > 4) {
        return 0;
    }
    for (size_t i = 0; i < data.size(); ++i) {
        // Lowest byte first: 01 00 00 00 gives 1, and the two bytes 00 01 give 256. An empty value
        // gives 0. The limit of four bytes keeps the shift at 24 or less.
        value |= static_cast<uint32_t>(data[i]) << (8 * i);
    }
    return value;
}

bool IsUserAdministrator() {
    return platform::IsAdministrator();
}

bool AdministratorRightsSuffice(DwordRead rule) {
    return (!IsBeforeVista() && IsUacEnabled(rule) != 0) || IsUserAdministrator();
}

uint32_t PrinterAccessRights(const std::u16string& printer) {
    // Full control includes both rights below, so one opening settles it. Otherwise each is tried
    // alone, since a user may hold one without the other; both together give 0xC.
    if (OpensWith(printer, platform::PRINTER_ALL_ACCESS)) {
        return platform::PRINTER_ALL_ACCESS;
    }
    uint32_t rights = 0;
    if (OpensWith(printer, platform::PRINTER_ACCESS_ADMINISTER)) {
        rights |= platform::PRINTER_ACCESS_ADMINISTER;
    }
    if (OpensWith(printer, platform::PRINTER_ACCESS_USE)) {
        rights |= platform::PRINTER_ACCESS_USE;
    }
    return rights;
}

} // namespace qtkit
