// Opening printers, their records, enumerations, drivers and document properties.
#include "ApiSupport.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Security.h"

#include <sqlite3.h>

#include <cstring>

namespace platform {

using namespace spooler;
using api::Fail;
using api::In;
using api::PackInto;
using api::Succeed;

namespace spooler {
namespace api {

// Resolves a handle to its printer's current record. The handle state keeps the printer's id and
// not its name, so the record is read afresh on each call and a handle stays usable after the
// printer has been renamed. Without a database the error reported by Db is returned and record is
// not touched.
uint32_t PrinterOf(const PrinterHandleState& state, PrinterRecord* record) {
    uint32_t error = kErrorSuccess;
    sqlite3* db = detail::Db(&error);
    if (db == nullptr) {
        return error;
    }
    return detail::PrinterById(db, state.printerId, record);
}

bool Parse(const std::vector<uint8_t>& bytes, DevMode* devMode) {
    return ParseDevMode(bytes, devMode);
}

// Picks the settings that apply to the current user: the user's own DEVMODE first, then the
// printer's global one. The fallback happens for kErrorFileNotFound alone. Any other read error is
// returned as it is, and bytes that cannot be parsed give kErrorInvalidData without a second try
// at the global DEVMODE.
uint32_t EffectiveDevMode(const std::string& printer, DevMode* devMode) {
    std::vector<uint8_t> bytes;
    uint32_t error = GetUserDevMode(printer, &bytes);
    if (error == kErrorFileNotFound) {
        error = GetGlobalDevMode(printer, &bytes);
    }
    if (error != kErrorSuccess) {
        return error;
    }
    return Parse(bytes, devMode) ? kErrorSuccess : kErrorInvalidData;
}

} // namespace api
} // namespace spooler

namespace {

constexpr uint32_t kPrinterEnumIcon8 = 0x00800000; // PRINTER_INFO_1 Flags of a local printer

// True for "", the machine's name and "\\<machine>": the only server whose printers, ports and drivers exist.
bool IsThisServer(const std::string& server) {
    return server.empty() || EqualsNoCase(server, "\\\\" + MachineName()) || EqualsNoCase(server, MachineName());
}

// ---- Opening ----

bool Open(const std::string& name, PrinterHandle* phPrinter, const std::string& datatype, const DEVMODEW* devMode,
          uint32_t desired) {
    // The out pointer is checked before anything is written through it, and the handle is cleared
    // next, so every later failure leaves the caller with a null handle and not a stale one.
    if (phPrinter == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    *phPrinter = nullptr;
    if (name.empty()) {
        return Fail(kErrorInvalidPrinterName);
    }
    uint32_t error = kErrorSuccess;
    sqlite3* db = detail::Db(&error);
    if (db == nullptr) {
        return Fail(error);
    }
    int64_t id = 0;
    if (!detail::FindPrinterId(db, name, &id)) {
        return Fail(kErrorInvalidPrinterName);
    }
    // An empty datatype is accepted and becomes kJobTypeRaw below. A given one must match one of
    // the two known types, ignoring case, but the state keeps the caller's spelling, so later
    // comparisons have to ignore case too.
    if (!datatype.empty() && !EqualsNoCase(datatype, kJobTypeRaw) && !EqualsNoCase(datatype, kJobTypePage)) {
        return Fail(kErrorInvalidDatatype);
    }
    // Asking for no rights means asking to use the printer. This has to come before the
    // administrator test, which works on the resulting mask.
    uint32_t access = desired == 0 ? PRINTER_ACCESS_USE : desired;
    // Administering (and every right beyond use/read) is for administrators; everyone may use a printer.
    bool wantsAdmin = (access & ~PRINTER_READ) != 0;
    bool admin = IsAdministrator();
    // Any bit outside PRINTER_READ counts as an administrative request. PRINTER_ACCESS_USE alone
    // leaves nothing after the mask and passes for everyone; adding PRINTER_ACCESS_ADMINISTER
    // leaves that bit set, and a caller who is not an administrator is refused instead of getting
    // a handle with fewer rights.
    if (wantsAdmin && !admin) {
        return Fail(kErrorAccessDenied);
    }
    auto state = std::make_shared<PrinterHandleState>();
    state->printerId = id;
    // An administrator who asks for PRINTER_ACCESS_ADMINISTER without PRINTER_ACCESS_USE gets
    // both, so the same handle can also be used for printing. All other requests are stored
    // unchanged.
    state->access = admin && (access & PRINTER_ACCESS_ADMINISTER) != 0 ? (access | PRINTER_ACCESS_USE) : access;
    state->datatype = datatype.empty() ? std::string(kJobTypeRaw) : datatype;
    // The caller's DEVMODE is serialized into the handle state, so the handle does not depend on
    // the caller's memory afterwards. A block that DevModeFromMemory rejects is left out, and the
    // open still succeeds.
    if (devMode != nullptr) {
        DevMode value;
        if (DevModeFromMemory(devMode, &value)) {
            state->devMode = SerializeDevMode(value);
        }
    }
    *phPrinter = PrinterHandleTable::Instance().Add(std::move(state));
    return Succeed();
}

// ---- Records ----

template <class C, class Info> void FillPrinter1(RecordPacker& p, const PrinterRecord& r, Info* info) {
    info->Flags = kPrinterEnumIcon8;
    // The description joins name, driver and location with commas and no spaces, as in
    // "Office,LaserDriver,Room 2". An empty location still leaves its comma:
    // "Office,LaserDriver,".
    info->pDescription = p.Str<C>(r.name + "," + r.driver + "," + r.location);
    info->pName = p.Str<C>(r.name);
    info->pComment = p.Str<C>(r.comment);
}

// The offline state is kept as an attribute, not as a status bit, so it is added to the status at
// the moment of reporting. The stored status is not changed, and clearing the attribute is enough
// to make the printer report as online again.
uint32_t ReportedStatus(const PrinterRecord& r) {
    uint32_t status = r.status;
    if ((r.attributes & kAttributeWorkOffline) != 0) {
        status |= PRINTER_STATUS_OFFLINE;
    }
    return status;
}

// Fills the level 2 record for either character width: C selects the string type and Info the
// matching structure. Strings and the DEVMODE go through the packer, which supplies the pointers
// stored in info, so the caller must still pass info to PutRecord afterwards. A null devMode gives
// a null pDevMode.
template <class C, class Info>
void FillPrinter2(RecordPacker& p, const PrinterRecord& r, const DevMode* devMode, Info* info) {
    info->pServerName = nullptr; // a local printer
    info->pPrinterName = p.Str<C>(r.name);
    info->pShareName = p.Str<C>(r.shareName);
    info->pPortName = p.Str<C>(r.port);
    info->pDriverName = p.Str<C>(r.driver);
    info->pComment = p.Str<C>(r.comment);
    info->pLocation = p.Str<C>(r.location);
    info->pDevMode = devMode != nullptr ? p.PutDevMode(*devMode) : nullptr;
    info->pSepFile = p.Str<C>(r.separatorFile);
    info->pPrintProcessor = p.Str<C>(r.printProcessor);
    info->pDatatype = p.Str<C>(r.datatype);
    info->pParameters = p.Str<C>(r.parameters);
    info->pSecurityDescriptor = nullptr;
    info->Attributes = r.attributes;
    info->Priority = r.priority;
    info->DefaultPriority = r.defaultPriority;
    info->StartTime = r.startTime;
    info->UntilTime = r.untilTime;
    info->Status = ReportedStatus(r);
    info->cJobs = r.jobCount;
    info->AveragePPM = 0;
}

template <class C, class Info> void FillPrinter4(RecordPacker& p, const PrinterRecord& r, Info* info) {
    info->pPrinterName = p.Str<C>(r.name);
    info->pServerName = nullptr;
    info->Attributes = r.attributes;
}

// Gives the size of the fixed part of one record, and 0 for a level that is not supported. Callers
// turn the 0 into kErrorInvalidLevel, so this switch decides which levels exist. Levels 8 and 9
// have a size for the wide functions alone. A level added here also needs a case in FillPrinter,
// or its slot would stay unfilled.
size_t PrinterRecordSize(uint32_t level, bool wide) {
    switch (level) {
    case 1:
        return wide ? sizeof(PRINTER_INFO_1W) : sizeof(PRINTER_INFO_1A);
    case 2:
        return wide ? sizeof(PRINTER_INFO_2W) : sizeof(PRINTER_INFO_2A);
    case 4:
        return wide ? sizeof(PRINTER_INFO_4W) : sizeof(PRINTER_INFO_4A);
    case 8:
        return wide ? sizeof(PRINTER_INFO_8W) : 0;
    case 9:
        return wide ? sizeof(PRINTER_INFO_9W) : 0;
    default:
        return 0;
    }
}

// Writes one printer record at slot index. devMode is the global DEVMODE (levels 2 and 8) or the user's (9).
template <bool Wide>
void FillPrinter(RecordPacker& p, size_t index, uint32_t level, const PrinterRecord& r, const DevMode* devMode) {
    using C = typename std::conditional<Wide, char16_t, char>::type;
    // Each case starts from a zeroed structure, so fields that are not filled reach the caller as
    // 0 or null. The default case is not reached through GetPrinterImpl and EnumPrintersImpl,
    // because both reject levels whose size is 0 before packing.
    switch (level) {
    case 1: {
        typename std::conditional<Wide, PRINTER_INFO_1W, PRINTER_INFO_1A>::type info{};
        FillPrinter1<C>(p, r, &info);
        p.PutRecord(index, info);
        break;
    }
    case 2: {
        typename std::conditional<Wide, PRINTER_INFO_2W, PRINTER_INFO_2A>::type info{};
        FillPrinter2<C>(p, r, devMode, &info);
        p.PutRecord(index, info);
        break;
    }
    case 4: {
        typename std::conditional<Wide, PRINTER_INFO_4W, PRINTER_INFO_4A>::type info{};
        FillPrinter4<C>(p, r, &info);
        p.PutRecord(index, info);
        break;
    }
    case 8: {
        PRINTER_INFO_8W info{};
        info.pDevMode = devMode != nullptr ? p.PutDevMode(*devMode) : nullptr;
        p.PutRecord(index, info);
        break;
    }
    case 9: {
        PRINTER_INFO_9W info{};
        info.pDevMode = devMode != nullptr ? p.PutDevMode(*devMode) : nullptr;
        p.PutRecord(index, info);
        break;
    }
    default:
        break;
    }
}

// The DEVMODE a level carries: 2 and 8 the global one, 9 the user's own (false: none).
bool LevelDevMode(uint32_t level, const std::string& printer, DevMode* devMode) {
    std::vector<uint8_t> bytes;
    // The error starts as "not found", so levels that carry no DEVMODE, such as 1 and 4, fall
    // through both branches and return false. A failed read and unparsable bytes end the same way:
    // the caller gets its record with a null pDevMode, not an error.
    uint32_t error = kErrorFileNotFound;
    if (level == 2 || level == 8) {
        error = GetGlobalDevMode(printer, &bytes);
    } else if (level == 9) {
        error = GetUserDevMode(printer, &bytes);
    }
    return error == kErrorSuccess && ParseDevMode(bytes, devMode);
}

// Serves GetPrinterW and GetPrinterA. Everything is read before packing starts: the level gives
// the fixed size, the handle gives the record, and the record's name gives the DEVMODE. PackInto
// then receives the caller's buffer and pcbNeeded together with a callback that writes the single
// record at slot 0.
template <bool Wide>
bool GetPrinterImpl(PrinterHandle hPrinter, uint32_t level, uint8_t* buffer, uint32_t cbBuf, uint32_t* pcbNeeded) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    // An unknown handle returns false directly, without setting an error code here, unlike the
    // other failures, which go through Fail. The other handle functions below do the same.
    if (!state) {
        return false;
    }
    if (pcbNeeded == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    size_t fixed = PrinterRecordSize(level, Wide);
    if (fixed == 0) {
        return Fail(kErrorInvalidLevel);
    }
    PrinterRecord record;
    uint32_t error = api::PrinterOf(*state, &record);
    if (error != kErrorSuccess) {
        return Fail(error);
    }
    DevMode devMode;
    bool hasDevMode = LevelDevMode(level, record.name, &devMode);
    return PackInto(buffer, cbBuf, pcbNeeded, fixed,
                    [&](RecordPacker& p) { FillPrinter<Wide>(p, 0, level, record, hasDevMode ? &devMode : nullptr); });
}

template <bool Wide>
bool EnumPrintersImpl(uint32_t flags, const std::string& name, uint32_t level, uint8_t* buffer, uint32_t cbBuf,
                      uint32_t* pcbNeeded, uint32_t* pcReturned) {
    if (pcbNeeded == nullptr || pcReturned == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    *pcReturned = 0;
    // Levels 8 and 9 are valid for reading a single printer but not for enumerating, so their size
    // is forced to 0 here and they fail as invalid levels.
    size_t fixed = level == 8 || level == 9 ? 0 : PrinterRecordSize(level, Wide);
    if (fixed == 0) {
        return Fail(kErrorInvalidLevel);
    }
    // Only this machine's printers exist: a server name other than this machine's is unknown.
    if (!IsThisServer(name)) {
        return Fail(kErrorInvalidPrinterName);
    }
    std::vector<PrinterRecord> all;
    uint32_t error = EnumPrinterRecords(&all);
    if (error != kErrorSuccess) {
        return Fail(error);
    }
    std::vector<PrinterRecord> printers;
    for (const PrinterRecord& record : all) {
        // PRINTER_ENUM_LOCAL or PRINTER_ENUM_NAME selects every printer. PRINTER_ENUM_DEFAULT on
        // its own keeps the ones marked as default: with three printers and one of them marked,
        // one record comes back. Flags with none of these bits select nothing, which leads to an
        // empty list and not to an error.
        bool wanted = (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) != 0 ||
                      ((flags & PRINTER_ENUM_DEFAULT) != 0 && (record.attributes & kAttributeDefault) != 0);
        if (wanted) {
            printers.push_back(record);
        }
    }
    // Both vectors run parallel to printers and have their full size from the start, so the
    // addresses &devModes[i] handed to FillPrinter stay valid while packing. They must be indexed
    // with the position in the filtered list, not the one in all.
    std::vector<DevMode> devModes(printers.size());
    std::vector<bool> hasDevMode(printers.size(), false);
    // Of the levels that can be enumerated here, level 2 is the one with a DEVMODE, so the reads
    // are skipped for 1 and 4.
    if (level == 2) {
        for (size_t i = 0; i < printers.size(); ++i) {
            hasDevMode[i] = LevelDevMode(2, printers[i].name, &devModes[i]);
        }
    }
    // The fixed part is one slot for each selected printer, and the callback fills slot i from
    // printers[i]. The size must be computed from the filtered list, since a larger count would
    // reserve slots that are not written.
    bool ok = PackInto(buffer, cbBuf, pcbNeeded, fixed * printers.size(), [&](RecordPacker& p) {
        for (size_t i = 0; i < printers.size(); ++i) {
            FillPrinter<Wide>(p, i, level, printers[i], hasDevMode[i] ? &devModes[i] : nullptr);
        }
    });
    // The count is set after successful packing alone. It was cleared at the start, so a caller
    // whose buffer is too small sees 0 records and not a count for data that was not delivered.
    if (ok) {
        *pcReturned = static_cast<uint32_t>(printers.size());
    }
    return ok;
}

// The designed platform's description of a port, when the port has none of its own.
std::string PortDescription(const PortRecord& port) {
    // The port's own description wins. Otherwise the monitor name, compared without regard to
    // case, selects a standard text, and a monitor that is not known here is shown under its own
    // name, so the result is empty only if both fields are.
    if (!port.description.empty()) {
        return port.description;
    }
    if (EqualsNoCase(port.monitor, kMonitorTcp)) {
        return "Standard TCP/IP Port";
    }
    if (EqualsNoCase(port.monitor, kMonitorUsb)) {
        return "Virtual printer port for USB";
    }
    if (EqualsNoCase(port.monitor, kMonitorLocal)) {
        return "Local Port";
    }
    return port.monitor;
}

// Follows the same pattern as EnumPrintersImpl: check the out pointers, clear the count, check the
// level and server, read the records, then pack. All ports are returned, without a filter. The
// server check fails with kErrorInvalidName here, while the printer enumeration uses
// kErrorInvalidPrinterName.
template <bool Wide>
bool EnumPortsImpl(const std::string& server, uint32_t level, uint8_t* buffer, uint32_t cbBuf, uint32_t* pcbNeeded,
                   uint32_t* pcReturned) {
    using C = typename std::conditional<Wide, char16_t, char>::type;
    using Info1 = typename std::conditional<Wide, PORT_INFO_1W, PORT_INFO_1A>::type;
    using Info2 = typename std::conditional<Wide, PORT_INFO_2W, PORT_INFO_2A>::type;
    if (pcbNeeded == nullptr || pcReturned == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    *pcReturned = 0;
    if (level != 1 && level != 2) {
        return Fail(kErrorInvalidLevel);
    }
    if (!IsThisServer(server)) {
        return Fail(kErrorInvalidName);
    }
    std::vector<PortRecord> ports;
    uint32_t error = EnumPortRecords(&ports);
    if (error != kErrorSuccess) {
        return Fail(error);
    }
    // The element size has to belong to the same structure that the callback writes for this
    // level. For four ports at level 1 it is four times sizeof(Info1).
    size_t fixed = (level == 1 ? sizeof(Info1) : sizeof(Info2)) * ports.size();
    bool ok = PackInto(buffer, cbBuf, pcbNeeded, fixed, [&](RecordPacker& p) {
        for (size_t i = 0; i < ports.size(); ++i) {
            if (level == 1) {
                Info1 info{};
                info.pName = p.Str<C>(ports[i].name);
                p.PutRecord(i, info);
            } else {
                Info2 info{};
                info.pPortName = p.Str<C>(ports[i].name);
                info.pMonitorName = p.Str<C>(ports[i].monitor);
                info.pDescription = p.Str<C>(PortDescription(ports[i]));
                // Ports of the TCP and USB monitors are reported as readable and writable, ports
                // of any other monitor as write-only. The type is derived from the monitor name on
                // each call and is not stored with the port.
                bool bidirectional =
                    EqualsNoCase(ports[i].monitor, kMonitorTcp) || EqualsNoCase(ports[i].monitor, kMonitorUsb);
                info.fPortType = PORT_TYPE_WRITE | (bidirectional ? PORT_TYPE_READ : 0);
                info.Reserved = 0;
                p.PutRecord(i, info);
            }
        }
    });
    if (ok) {
        *pcReturned = static_cast<uint32_t>(ports.size());
    }
    return ok;
}

// Driver records exist in wide form alone, so no character width is needed. As with
// PrinterRecordSize, 0 means an unsupported level. The levels must stay in step with the branches
// of FillDriver, which writes nothing for a level it does not know.
size_t DriverRecordSize(uint32_t level) {
    switch (level) {
    case 1:
        return sizeof(DRIVER_INFO_1W);
    case 2:
        return sizeof(DRIVER_INFO_2W);
    case 6:
        return sizeof(DRIVER_INFO_6W);
    default:
        return 0;
    }
}

void FillDriver(RecordPacker& p, size_t index, uint32_t level, const DriverRecord& d) {
    if (level == 1) {
        DRIVER_INFO_1W info{};
        info.pName = p.Str<char16_t>(d.name);
        p.PutRecord(index, info);
    } else if (level == 2) {
        DRIVER_INFO_2W info{};
        info.cVersion = d.version;
        info.pName = p.Str<char16_t>(d.name);
        info.pEnvironment = p.Str<char16_t>(d.environment);
        info.pDriverPath = p.Str<char16_t>(d.driverPath);
        info.pDataFile = p.Str<char16_t>(d.dataFile);
        info.pConfigFile = p.Str<char16_t>(d.configFile);
        p.PutRecord(index, info);
    } else if (level == 6) {
        DRIVER_INFO_6W info{};
        info.cVersion = d.version;
        info.pName = p.Str<char16_t>(d.name);
        info.pEnvironment = p.Str<char16_t>(d.environment);
        info.pDriverPath = p.Str<char16_t>(d.driverPath);
        info.pDataFile = p.Str<char16_t>(d.dataFile);
        info.pConfigFile = p.Str<char16_t>(d.configFile);
        info.pHelpFile = p.Str<char16_t>(d.helpFile);
        info.pDependentFiles = p.MultiStr<char16_t>(d.dependentFiles);
        info.pMonitorName = p.Str<char16_t>(d.monitorName);
        info.pDefaultDataType = p.Str<char16_t>(d.defaultDatatype);
        // The driver record keeps no earlier names, so an empty list is packed in this place.
        info.pszzPreviousNames = p.MultiStr<char16_t>({});
        // The 64-bit date is split into the two halves of a FILETIME: 0x01D9000012345678 gives a
        // low part of 0x12345678 and a high part of 0x01D90000. DriverFromInfo joins the halves
        // again in the same order, so a date survives the round trip.
        info.ftDriverDate.dwLowDateTime = static_cast<uint32_t>(d.driverDate);
        info.ftDriverDate.dwHighDateTime = static_cast<uint32_t>(d.driverDate >> 32);
        info.dwlDriverVersion = d.driverVersion;
        info.pszMfgName = p.Str<char16_t>(d.manufacturer);
        info.pszOEMUrl = p.Str<char16_t>(d.oemUrl);
        info.pszHardwareID = p.Str<char16_t>(d.hardwareId);
        info.pszProvider = p.Str<char16_t>(d.provider);
        p.PutRecord(index, info);
    }
}

// An empty environment and the word "all", in any case, match every driver. Anything else must
// equal the driver's environment, ignoring case.
bool EnvironmentMatches(const std::string& wanted, const DriverRecord& driver) {
    return wanted.empty() || EqualsNoCase(wanted, "all") || EqualsNoCase(wanted, driver.environment);
}

// Reads a caller's DRIVER_INFO_2W or DRIVER_INFO_6W field by field.
bool DriverFromInfo(uint32_t level, const uint8_t* data, DriverRecord* record) {
    if (data == nullptr || (level != 2 && level != 6)) {
        return false;
    }
    // Splits a list of strings that each end in a null character, with one more null closing the
    // list. For "a", null, "b", null, null it takes "a", walks to its terminator, steps over it,
    // takes "b" and stops at the extra null. A null pointer or an empty first string gives an
    // empty list, and a list without the closing null would be read past its end.
    auto multi = [](const char16_t* text) {
        std::vector<std::string> items;
        while (text != nullptr && *text != u'\0') {
            std::string item = In(text);
            items.push_back(item);
            while (*text != u'\0') {
                ++text;
            }
            ++text;
        }
        return items;
    };
    if (level == 2) {
        DRIVER_INFO_2W info;
        // The structure is copied out of the byte buffer, so the buffer itself need not be aligned
        // for it. The pointers inside still refer to the caller's memory and must be valid during
        // the call.
        std::memcpy(&info, data, sizeof(info));
        record->version = info.cVersion;
        record->name = In(info.pName);
        record->environment = In(info.pEnvironment);
        record->driverPath = In(info.pDriverPath);
        record->dataFile = In(info.pDataFile);
        record->configFile = In(info.pConfigFile);
    } else {
        DRIVER_INFO_6W info;
        std::memcpy(&info, data, sizeof(info));
        record->version = info.cVersion;
        record->name = In(info.pName);
        record->environment = In(info.pEnvironment);
        record->driverPath = In(info.pDriverPath);
        record->dataFile = In(info.pDataFile);
        record->configFile = In(info.pConfigFile);
        record->helpFile = In(info.pHelpFile);
        record->dependentFiles = multi(info.pDependentFiles);
        record->monitorName = In(info.pMonitorName);
        // A missing datatype pointer takes the default, while an empty string given by the caller
        // is kept as it is.
        record->defaultDatatype = info.pDefaultDataType != nullptr ? In(info.pDefaultDataType) : kDefaultDatatype;
        record->driverDate =
            (static_cast<uint64_t>(info.ftDriverDate.dwHighDateTime) << 32) | info.ftDriverDate.dwLowDateTime;
        record->driverVersion = info.dwlDriverVersion;
        record->manufacturer = In(info.pszMfgName);
        record->oemUrl = In(info.pszOEMUrl);
        record->hardwareId = In(info.pszHardwareID);
        record->provider = In(info.pszProvider);
    }
    // A driver without an environment belongs to this machine's default one. This is done for both
    // levels, so the stored record does not end up without an environment.
    if (record->environment.empty()) {
        record->environment = kDefaultEnvironment;
    }
    // The name is what drivers are looked up by, so a structure without one is refused. The record
    // may already be filled in at that point and should be ignored when the result is false.
    return !record->name.empty();
}

// A DEVMODE handed in by a caller, validated against the printer's current one (flagged fields merged, the
// private part taken when it has the driver's size).
bool MergedDevMode(const DEVMODEW* input, const std::vector<uint8_t>& currentBytes, std::vector<uint8_t>* out) {
    DevMode current;
    DevMode incoming;
    // Both sides must parse: stored bytes that are unreadable make the merge fail just as a bad
    // input does. On failure out is left untouched, so callers must not store it without checking
    // the result.
    if (!ParseDevMode(currentBytes, &current) || !DevModeFromMemory(input, &incoming)) {
        return false;
    }
    *out = SerializeDevMode(MergeDevMode(current, incoming));
    return true;
}

// Applies a PRINTER_INFO_2 structure in three steps: rename if the name differs, update the other
// fields, then merge the global DEVMODE. The numeric fields have no "not given" value and
// overwrite the stored ones every time, so a caller who wants to change one field should start
// from what GetPrinter returned. The status is not taken from the structure and keeps its current
// value.
template <class Info2> bool SetPrinter2(PrinterHandleState& state, const PrinterRecord& current, const uint8_t* data) {
    Info2 info;
    std::memcpy(&info, data, sizeof(info));
    PrinterRecord record = current;
    // A null pointer means "leave this field alone", while an empty string clears it. The lambda
    // is generic so that it accepts the string pointers of both the wide and the narrow structure.
    auto take = [](auto* text, std::string* field) {
        if (text != nullptr) {
            *field = In(text);
        }
    };
    std::string newName = current.name;
    take(info.pPrinterName, &newName);
    take(info.pShareName, &record.shareName);
    take(info.pPortName, &record.port);
    take(info.pDriverName, &record.driver);
    take(info.pComment, &record.comment);
    take(info.pLocation, &record.location);
    take(info.pSepFile, &record.separatorFile);
    take(info.pPrintProcessor, &record.printProcessor);
    take(info.pDatatype, &record.datatype);
    take(info.pParameters, &record.parameters);
    record.attributes = info.Attributes;
    record.priority = info.Priority;
    record.defaultPriority = info.DefaultPriority;
    record.startTime = info.StartTime;
    record.untilTime = info.UntilTime;
    // An empty name is treated as no change. The comparison is exact, so changing "office" to
    // "Office" also counts as a rename.
    if (!newName.empty() && newName != current.name) {
        uint32_t error = RenamePrinterRecord(current.name, newName);
        if (error != kErrorSuccess) {
            return Fail(error);
        }
        // From here on the printer is known under its new name. Both the update and the DEVMODE
        // calls below use record.name, so they would address the old name without this line.
        record.name = newName;
    }
    uint32_t error = UpdatePrinterRecord(record);
    if (error != kErrorSuccess) {
        return Fail(error);
    }
    // Without a DEVMODE the stored one stays as it is. A given one is merged into the global
    // DEVMODE and does not replace it, so fields that the caller did not flag keep their values.
    if (info.pDevMode != nullptr) {
        std::vector<uint8_t> global;
        std::vector<uint8_t> merged;
        if (GetGlobalDevMode(record.name, &global) != kErrorSuccess || !MergedDevMode(info.pDevMode, global, &merged)) {
            return Fail(kErrorInvalidParameter);
        }
        error = SetGlobalDevMode(record.name, merged);
        if (error != kErrorSuccess) {
            return Fail(error);
        }
    }
    (void)state;
    return Succeed();
}

// Level 0 carries a command for the printer, the other levels carry a structure in data. The
// current record is read first in either case, because commands modify its status and the
// structures are merged into it.
template <bool Wide> bool SetPrinterImpl(PrinterHandle hPrinter, uint32_t level, uint8_t* data, uint32_t command) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return false;
    }
    PrinterRecord current;
    uint32_t error = api::PrinterOf(*state, &current);
    if (error != kErrorSuccess) {
        return Fail(error);
    }
    if (level == 0) {
        if (!state->CanAdminister()) {
            return Fail(kErrorAccessDenied);
        }
        switch (command) {
        case PRINTER_CONTROL_PAUSE:
            current.status |= kStatusPaused;
            break;
        // Pause and resume change a single bit and keep the rest of the status.
        // PRINTER_CONTROL_SET_STATUS below replaces the whole value, the pause bit included, so
        // setting a status of 0 also ends a pause.
        case PRINTER_CONTROL_RESUME:
            current.status &= ~kStatusPaused;
            break;
        case PRINTER_CONTROL_SET_STATUS: {
            if (data == nullptr) {
                return Fail(kErrorInvalidParameter);
            }
            uint32_t status = 0;
            std::memcpy(&status, data, sizeof(status));
            current.status = status;
            break;
        }
        // Purging cancels the jobs one by one and returns at once, as the printer's own record has
        // not changed and needs no update. The right to administer was checked once at the top of
        // level 0, which is why the cancel function that makes no check of its own can be called
        // for each job.
        case PRINTER_CONTROL_PURGE: {
            std::vector<JobRecord> jobs;
            EnumJobRecords(current.name, &jobs);
            for (const JobRecord& job : jobs) {
                detail::CancelJobUnchecked(job.id);
            }
            return Succeed();
        }
        default:
            return Fail(kErrorInvalidPrinterCommand);
        }
        // Pause, resume and set status meet here, having changed nothing but the copy in current.
        // This call is what stores the new status.
        error = UpdatePrinterRecord(current);
        return error == kErrorSuccess ? Succeed() : Fail(error);
    }
    // Commands belong to level 0, so a command together with any other level is an error and is
    // not ignored.
    if (command != 0) {
        return Fail(kErrorInvalidParameter);
    }
    if (data == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    switch (level) {
    case 2:
        if (!state->CanAdminister()) {
            return Fail(kErrorAccessDenied);
        }
        return Wide ? SetPrinter2<PRINTER_INFO_2W>(*state, current, data)
                    : SetPrinter2<PRINTER_INFO_2A>(*state, current, data);
    case 8:
    case 9: {
        if (!Wide) {
            return Fail(kErrorInvalidLevel);
        }
        // Level 8 changes the printer's settings for everybody and needs the administrator right.
        // Level 9 changes the current user's own settings, so a handle opened for mere use is
        // enough.
        if (level == 8 && !state->CanAdminister()) {
            return Fail(kErrorAccessDenied);
        }
        PRINTER_INFO_9W info; // levels 8 and 9 have the same single field
        std::memcpy(&info, data, sizeof(info));
        // A null DEVMODE is an error at level 8, since the printer must keep a global one. At
        // level 9 it is a valid request that stores an empty value for the user.
        if (info.pDevMode == nullptr) {
            if (level == 8) {
                return Fail(kErrorInvalidParameter);
            }
            error = SetUserDevMode(current.name, {});
            return error == kErrorSuccess ? Succeed() : Fail(error);
        }
        std::vector<uint8_t> base;
        // Chooses what the new DEVMODE is merged into. Level 9 starts from the user's own settings
        // and, if these cannot be read or are empty, from the global ones. Level 8 skips the first
        // read, so base is still empty and the global DEVMODE is loaded.
        if (level == 9 && GetUserDevMode(current.name, &base) != kErrorSuccess) {
            base.clear();
        }
        if (base.empty() && GetGlobalDevMode(current.name, &base) != kErrorSuccess) {
            return Fail(kErrorInvalidPrinterName);
        }
        std::vector<uint8_t> merged;
        if (!MergedDevMode(info.pDevMode, base, &merged)) {
            return Fail(kErrorInvalidParameter);
        }
        error = level == 8 ? SetGlobalDevMode(current.name, merged) : SetUserDevMode(current.name, merged);
        return error == kErrorSuccess ? Succeed() : Fail(error);
    }
    default:
        return Fail(kErrorInvalidLevel);
    }
}

} // namespace

// ---- Opening and closing ----

bool OpenPrinterW(const char16_t* pPrinterName, PrinterHandle* phPrinter, const PRINTER_DEFAULTSW* pDefault) {
    // Without defaults this passes an empty datatype, no DEVMODE and a desired access of 0, which
    // Open turns into the raw datatype and plain use of the printer.
    return Open(In(pPrinterName), phPrinter, pDefault != nullptr ? In(pDefault->pDatatype) : std::string(),
                pDefault != nullptr ? pDefault->pDevMode : nullptr, pDefault != nullptr ? pDefault->DesiredAccess : 0);
}

bool OpenPrinterA(const char* pPrinterName, PrinterHandle* phPrinter, const PRINTER_DEFAULTSA* pDefault) {
    return Open(In(pPrinterName), phPrinter, pDefault != nullptr ? In(pDefault->pDatatype) : std::string(),
                pDefault != nullptr ? pDefault->pDevMode : nullptr, pDefault != nullptr ? pDefault->DesiredAccess : 0);
}

// ---- Printer records ----

bool GetPrinterW(PrinterHandle hPrinter, uint32_t Level, uint8_t* pPrinter, uint32_t cbBuf, uint32_t* pcbNeeded) {
    return GetPrinterImpl<true>(hPrinter, Level, pPrinter, cbBuf, pcbNeeded);
}

bool GetPrinterA(PrinterHandle hPrinter, uint32_t Level, uint8_t* pPrinter, uint32_t cbBuf, uint32_t* pcbNeeded) {
    return GetPrinterImpl<false>(hPrinter, Level, pPrinter, cbBuf, pcbNeeded);
}

bool SetPrinterW(PrinterHandle hPrinter, uint32_t Level, uint8_t* pPrinter, uint32_t Command) {
    return SetPrinterImpl<true>(hPrinter, Level, pPrinter, Command);
}

bool SetPrinterA(PrinterHandle hPrinter, uint32_t Level, uint8_t* pPrinter, uint32_t Command) {
    return SetPrinterImpl<false>(hPrinter, Level, pPrinter, Command);
}

bool EnumPrintersW(uint32_t Flags, const char16_t* Name, uint32_t Level, uint8_t* pPrinterEnum, uint32_t cbBuf,
                   uint32_t* pcbNeeded, uint32_t* pcReturned) {
    return EnumPrintersImpl<true>(Flags, In(Name), Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}

bool EnumPrintersA(uint32_t Flags, const char* Name, uint32_t Level, uint8_t* pPrinterEnum, uint32_t cbBuf,
                   uint32_t* pcbNeeded, uint32_t* pcReturned) {
    return EnumPrintersImpl<false>(Flags, In(Name), Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}

bool EnumPortsW(const char16_t* pName, uint32_t Level, uint8_t* pPorts, uint32_t cbBuf, uint32_t* pcbNeeded,
                uint32_t* pcReturned) {
    return EnumPortsImpl<true>(In(pName), Level, pPorts, cbBuf, pcbNeeded, pcReturned);
}

bool EnumPortsA(const char* pName, uint32_t Level, uint8_t* pPorts, uint32_t cbBuf, uint32_t* pcbNeeded,
                uint32_t* pcReturned) {
    return EnumPortsImpl<false>(In(pName), Level, pPorts, cbBuf, pcbNeeded, pcReturned);
}

// Lists the installed drivers that fit the requested environment. Records are filtered before the
// size is computed, so the needed size and the count refer to matching drivers alone. An
// environment that no driver has gives an empty list and not an error.
bool EnumPrinterDriversW(const char16_t* pName, const char16_t* pEnvironment, uint32_t Level, uint8_t* pDriverInfo,
                         uint32_t cbBuf, uint32_t* pcbNeeded, uint32_t* pcReturned) {
    if (pcbNeeded == nullptr || pcReturned == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    *pcReturned = 0;
    size_t fixed = DriverRecordSize(Level);
    if (fixed == 0) {
        return Fail(kErrorInvalidLevel);
    }
    std::string server = In(pName);
    if (!IsThisServer(server)) {
        return Fail(kErrorInvalidName);
    }
    std::vector<DriverRecord> all;
    uint32_t error = EnumDriverRecords(&all);
    if (error != kErrorSuccess) {
        return Fail(error);
    }
    std::string environment = In(pEnvironment);
    std::vector<DriverRecord> drivers;
    for (const DriverRecord& driver : all) {
        if (EnvironmentMatches(environment, driver)) {
            drivers.push_back(driver);
        }
    }
    bool ok = PackInto(pDriverInfo, cbBuf, pcbNeeded, fixed * drivers.size(), [&](RecordPacker& p) {
        for (size_t i = 0; i < drivers.size(); ++i) {
            FillDriver(p, i, Level, drivers[i]);
        }
    });
    if (ok) {
        *pcReturned = static_cast<uint32_t>(drivers.size());
    }
    return ok;
}

// Reports the driver that the printer's record names. The environment argument is not looked at,
// so the result has the environment stored with that driver, whichever one the caller asked for.
bool GetPrinterDriverW(PrinterHandle hPrinter, const char16_t* /*pEnvironment*/, uint32_t Level, uint8_t* pDriverInfo,
                       uint32_t cbBuf, uint32_t* pcbNeeded) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return false;
    }
    if (pcbNeeded == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    size_t fixed = DriverRecordSize(Level);
    if (fixed == 0) {
        return Fail(kErrorInvalidLevel);
    }
    PrinterRecord printer;
    uint32_t error = api::PrinterOf(*state, &printer);
    DriverRecord driver;
    // The driver is looked up only if the printer was found. Sharing one error variable lets the
    // single check below report whichever of the two steps failed.
    if (error == kErrorSuccess) {
        error = GetDriverRecord(printer.driver, &driver);
    }
    if (error != kErrorSuccess) {
        return Fail(error);
    }
    return PackInto(pDriverInfo, cbBuf, pcbNeeded, fixed, [&](RecordPacker& p) { FillDriver(p, 0, Level, driver); });
}

// Creates a printer from a PRINTER_INFO_2W and returns an open handle to it. Since the result is a
// handle and not a bool, failures set the last error themselves and return nullptr instead of
// going through Fail.
PrinterHandle AddPrinterW(const char16_t* pName, uint32_t Level, uint8_t* pPrinter) {
    // Accepts an empty name or the machine's name with two leading backslashes. The bare machine
    // name, which IsThisServer allows for the enumerations, is refused here and in the other
    // functions that use this same test.
    if (!In(pName).empty() && !EqualsNoCase(In(pName), "\\\\" + MachineName())) {
        SetLastError(kErrorInvalidName);
        return nullptr;
    }
    if (Level != 2) {
        SetLastError(kErrorInvalidLevel);
        return nullptr;
    }
    if (pPrinter == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    PRINTER_INFO_2W info;
    std::memcpy(&info, pPrinter, sizeof(info));
    PrinterRecord record;
    record.name = In(info.pPrinterName);
    record.driver = In(info.pDriverName);
    record.port = In(info.pPortName);
    record.comment = In(info.pComment);
    record.location = In(info.pLocation);
    record.shareName = In(info.pShareName);
    record.separatorFile = In(info.pSepFile);
    // A missing print processor leaves the value that a new PrinterRecord starts with. The
    // datatype below is handled the same way, with an empty string counting as missing too.
    if (info.pPrintProcessor != nullptr) {
        record.printProcessor = In(info.pPrintProcessor);
    }
    if (info.pDatatype != nullptr && info.pDatatype[0] != u'\0') {
        record.datatype = In(info.pDatatype);
    }
    record.parameters = In(info.pParameters);
    // The local attribute is set whatever the caller passed, since the printers managed here
    // belong to this machine.
    record.attributes = info.Attributes | kAttributeLocal;
    // A priority of 0 is read as "not given" and stored as 1, while 5 stays 5. SetPrinter2 has no
    // such rule and stores the number it gets.
    record.priority = info.Priority == 0 ? 1 : info.Priority;
    record.defaultPriority = info.DefaultPriority;
    record.startTime = info.StartTime;
    record.untilTime = info.UntilTime;
    uint32_t error = AddPrinterRecord(record);
    if (error != kErrorSuccess) {
        SetLastError(error);
        return nullptr;
    }
    // The DEVMODE can be merged only now, because it needs the global one of a printer that
    // exists. A block that cannot be merged is skipped: the printer keeps the global DEVMODE it
    // has, and the call goes on.
    if (info.pDevMode != nullptr) {
        std::vector<uint8_t> global;
        std::vector<uint8_t> merged;
        if (GetGlobalDevMode(record.name, &global) == kErrorSuccess && MergedDevMode(info.pDevMode, global, &merged)) {
            SetGlobalDevMode(record.name, merged);
        }
    }
    PrinterHandle handle = nullptr;
    // The handle comes from the ordinary opening function with all rights requested, so the access
    // rules in Open apply to it as well. When that call fails, the last error is the one set
    // there.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(info.pPrinterName, &handle, &defaults)) {
        return nullptr;
    }
    return handle;
}

// Deletes the printer behind the handle, found by id and then removed by its current name. The
// handle itself is not taken out of the handle table here, so the caller still has to close it.
bool DeletePrinter(PrinterHandle hPrinter) {
    auto state = PrinterHandleTable::Instance().Find(hPrinter);
    if (!state) {
        return false;
    }
    if (!state->CanAdminister()) {
        return Fail(kErrorAccessDenied);
    }
    PrinterRecord record;
    uint32_t error = api::PrinterOf(*state, &record);
    if (error == kErrorSuccess) {
        error = DeletePrinterRecord(record.name);
    }
    return error == kErrorSuccess ? Succeed() : Fail(error);
}

bool AddPrinterDriverW(const char16_t* pName, uint32_t Level, uint8_t* pDriverInfo) {
    if (!In(pName).empty() && !EqualsNoCase(In(pName), "\\\\" + MachineName())) {
        return Fail(kErrorInvalidName);
    }
    if (Level != 2 && Level != 6) {
        return Fail(kErrorInvalidLevel);
    }
    DriverRecord record;
    if (!DriverFromInfo(Level, pDriverInfo, &record)) {
        return Fail(kErrorInvalidParameter);
    }
    // What the installation does not declare (the filter, the private DEVMODE) stays as it was configured.
    DriverRecord existing;
    // Installing a driver under an existing name is an update. These fields have no place in
    // DRIVER_INFO_2W or DRIVER_INFO_6W, so without copying them a reinstallation would reset them
    // to the defaults of a new record. For a new name the lookup fails and the defaults remain.
    if (GetDriverRecord(record.name, &existing) == kErrorSuccess) {
        record.filter = existing.filter;
        record.filterArguments = existing.filterArguments;
        record.filterTimeoutMs = existing.filterTimeoutMs;
        record.privateDevModeSize = existing.privateDevModeSize;
        record.privateDevModeDefault = existing.privateDevModeDefault;
    }
    uint32_t error = AddDriverRecord(record, true);
    return error == kErrorSuccess ? Succeed() : Fail(error);
}

bool DeletePrinterDriverW(const char16_t* pName, const char16_t* pEnvironment, const char16_t* pDriverName) {
    if (!In(pName).empty() && !EqualsNoCase(In(pName), "\\\\" + MachineName())) {
        return Fail(kErrorInvalidName);
    }
    DriverRecord driver;
    // The driver is read first, because its environment is needed for the comparison. A driver
    // that exists for another environment is reported as unknown, just as if the name did not
    // exist there. The deletion then uses the name from the stored record, not the caller's
    // spelling.
    uint32_t error = GetDriverRecord(In(pDriverName), &driver);
    if (error == kErrorSuccess && !EnvironmentMatches(In(pEnvironment), driver)) {
        error = kErrorUnknownPrinterDriver;
    }
    if (error == kErrorSuccess) {
        error = DeleteDriverRecord(driver.name);
    }
    return error == kErrorSuccess ? Succeed() : Fail(error);
}

bool GetPrinterDriverDirectoryW(const char16_t* pName, const char16_t* pEnvironment, uint32_t Level,
                                uint8_t* pDriverDirectory, uint32_t cbBuf, uint32_t* pcbNeeded) {
    if (pcbNeeded == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    if (!In(pName).empty() && !EqualsNoCase(In(pName), "\\\\" + MachineName())) {
        return Fail(kErrorInvalidName);
    }
    if (Level != 1) {
        return Fail(kErrorInvalidLevel);
    }
    // The one environment this machine has names the folder; another one is unknown.
    const std::string environment = In(pEnvironment);
    if (!environment.empty() && !EqualsNoCase(environment, kDefaultEnvironment)) {
        return Fail(kErrorInvalidEnvironment);
    }
    const std::string folder = SpoolFolder() + "/drivers/" + kDefaultEnvironment;
    // The folder is created on request, so a caller can copy driver files into the returned path
    // straight away, even before any driver has been installed.
    if (!MakeFolders(folder)) {
        return Fail(kErrorPathNotFound);
    }
    const std::u16string wide = Utf8ToUtf16(folder);
    // The size is in bytes and includes the terminating null: a path of 10 UTF-16 units needs (10
    // + 1) * 2 = 22 bytes. It is stored in pcbNeeded before the buffer is checked, so a first call
    // with a null buffer fails with kErrorInsufficientBuffer but tells the caller how much to
    // allocate.
    const size_t bytes = (wide.size() + 1) * sizeof(char16_t);
    *pcbNeeded = static_cast<uint32_t>(bytes);
    if (pDriverDirectory == nullptr || cbBuf < bytes) {
        return Fail(kErrorInsufficientBuffer);
    }
    std::memcpy(pDriverDirectory, wide.c_str(), bytes);
    return Succeed();
}

// ---- Port monitors ----

bool AddMonitorW(const char16_t* pName, uint32_t Level, uint8_t* pMonitors) {
    if (!In(pName).empty() && !EqualsNoCase(In(pName), "\\\\" + MachineName())) {
        return Fail(kErrorInvalidName);
    }
    if (Level != 2) {
        return Fail(kErrorInvalidLevel);
    }
    if (pMonitors == nullptr) {
        return Fail(kErrorInvalidParameter);
    }
    const auto* info = reinterpret_cast<const MONITOR_INFO_2W*>(pMonitors);
    MonitorRecord record;
    record.name = In(info->pName);
    record.environment = In(info->pEnvironment);
    record.dllName = In(info->pDLLName);
    // An empty environment is accepted and stored as empty. Unlike DriverFromInfo, this function
    // does not replace it with the default one.
    if (!record.environment.empty() && !EqualsNoCase(record.environment, kDefaultEnvironment)) {
        return Fail(kErrorInvalidEnvironment);
    }
    const uint32_t error = AddMonitorRecord(record);
    return error == kErrorSuccess ? Succeed() : Fail(error);
}

bool DeleteMonitorW(const char16_t* pName, const char16_t* pEnvironment, const char16_t* pMonitorName) {
    if (!In(pName).empty() && !EqualsNoCase(In(pName), "\\\\" + MachineName())) {
        return Fail(kErrorInvalidName);
    }
    const std::string environment = In(pEnvironment);
    if (!environment.empty() && !EqualsNoCase(environment, kDefaultEnvironment)) {
        return Fail(kErrorInvalidEnvironment);
    }
    // The environment has served its purpose in the check above; the monitor is deleted by name
    // alone.
    const uint32_t error = DeleteMonitorRecord(In(pMonitorName));
    return error == kErrorSuccess ? Succeed() : Fail(error);
}

// ---- Document properties ----

int32_t DocumentPropertiesW(void* /*hWnd*/, PrinterHandle hPrinter, const char16_t* pDeviceName,
                            DEVMODEW* pDevModeOutput, const DEVMODEW* pDevModeInput, uint32_t fMode) {
    // Reports the size of a printer's DEVMODE, or merges the caller's changes into it and writes
    // the result out. The return value is -1 on failure, a byte count for mode 0 and IDOK
    // otherwise. No dialog is shown, and nothing is stored: to keep the merged settings, the
    // caller passes them to SetPrinter or to a later open.
    std::string printer;
    // A handle takes precedence, and the device name is then ignored. Both ways end in the name
    // from the stored record, which the DEVMODE lookup needs.
    if (hPrinter != nullptr) {
        auto state = PrinterHandleTable::Instance().Find(hPrinter);
        if (!state) {
            return -1;
        }
        PrinterRecord record;
        uint32_t error = api::PrinterOf(*state, &record);
        if (error != kErrorSuccess) {
            SetLastError(error);
            return -1;
        }
        printer = record.name;
    } else {
        PrinterRecord record;
        uint32_t error = GetPrinterRecord(In(pDeviceName), &record);
        if (error != kErrorSuccess) {
            SetLastError(error);
            return -1;
        }
        printer = record.name;
    }
    DevMode current;
    uint32_t error = api::EffectiveDevMode(printer, &current);
    if (error != kErrorSuccess) {
        SetLastError(error);
        return -1;
    }
    // Mode 0 is the size query and looks at neither buffer. The size comes from the effective
    // DEVMODE of this user, so it can differ between users whose own settings differ in size.
    if (fMode == 0) {
        SetLastError(kErrorSuccess);
        return static_cast<int32_t>(current.Size());
    }
    DevMode result = current;
    // Starts from the current settings and lets the flagged fields of the input override them. If
    // the flag is set but the pointer is null, the input is passed over and the current settings
    // are used unchanged. An input that cannot be read is an error.
    if ((fMode & DM_IN_BUFFER) != 0 && pDevModeInput != nullptr) {
        DevMode input;
        if (!DevModeFromMemory(pDevModeInput, &input)) {
            SetLastError(kErrorInvalidParameter);
            return -1;
        }
        result = MergeDevMode(current, input);
    }
    // Without this flag the merged result is dropped, and the call merely confirms that the
    // printer exists and that a given input could be read. Bits of fMode other than the two tested
    // here have no effect.
    if ((fMode & DM_OUT_BUFFER) != 0) {
        if (pDevModeOutput == nullptr) {
            SetLastError(kErrorInvalidParameter);
            return -1;
        }
        // The caller's block was sized by a mode-0 call, which reports the same size as written here.
        DevModeToMemory(result, pDevModeOutput);
    }
    SetLastError(kErrorSuccess);
    return IDOK;
}

} // namespace platform
