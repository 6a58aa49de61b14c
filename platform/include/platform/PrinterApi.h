#pragma once
// The spooler calls the suite's programs make on print queues: open a printer (rights checked), read and
// write its records, printer data and DEVMODEs, enumerate printers, ports and drivers, and print RAW jobs.
// They keep the designed platform's calling conventions, which the programs depend on:
//   - records are returned in the caller's buffer (the record structs first, their strings and DEVMODEs
//     after them, pointers into the same buffer); a buffer too small fails with ERROR_INSUFFICIENT_BUFFER
//     (122) and reports the size needed, as does a size query with no buffer;
//   - BOOL-style calls return true/false and leave the reason in platform::GetLastError(); the printer-data
//     calls return the error code itself;
//   - every call checks its handle (kErrorInvalidHandle, 6, for a handle that is not open) and the rights
//     the handle was opened with (kErrorAccessDenied, 5).
// Wide strings are UTF-16 (char16_t); narrow ("A") calls take and give UTF-8. All calls are thread-safe; a
// handle may be used from any thread but one document at a time. Nothing throws.
#include "platform/DevMode.h"

#include <cstdint>

namespace platform {

// An open printer. Opaque; null is never a valid handle.
struct PrinterHandleObject;
using PrinterHandle = PrinterHandleObject*;

// Access rights.
constexpr uint32_t PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr uint32_t PRINTER_ACCESS_USE = 0x00000008;
constexpr uint32_t PRINTER_READ = 0x00020008;
constexpr uint32_t PRINTER_WRITE = 0x00020008;
constexpr uint32_t PRINTER_EXECUTE = 0x00020008;
constexpr uint32_t PRINTER_ALL_ACCESS = 0x000F000C;

// Attribute bits (PRINTER_INFO_2 Attributes).
constexpr uint32_t PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
constexpr uint32_t PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
constexpr uint32_t PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr uint32_t PRINTER_ATTRIBUTE_SHARED = 0x00000008;
constexpr uint32_t PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr uint32_t PRINTER_ATTRIBUTE_HIDDEN = 0x00000020;
constexpr uint32_t PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
constexpr uint32_t PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x00000400;
constexpr uint32_t PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;

// Printer status bits.
constexpr uint32_t PRINTER_STATUS_PAUSED = 0x00000001;
constexpr uint32_t PRINTER_STATUS_ERROR = 0x00000002;
constexpr uint32_t PRINTER_STATUS_OFFLINE = 0x00000080;
constexpr uint32_t PRINTER_STATUS_PRINTING = 0x00000400;

// SetPrinter commands (with level 0).
constexpr uint32_t PRINTER_CONTROL_PAUSE = 1;
constexpr uint32_t PRINTER_CONTROL_RESUME = 2;
constexpr uint32_t PRINTER_CONTROL_PURGE = 3;
constexpr uint32_t PRINTER_CONTROL_SET_STATUS = 4;

// EnumPrinters flags. Only local printers exist on this machine.
constexpr uint32_t PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr uint32_t PRINTER_ENUM_LOCAL = 0x00000002;
constexpr uint32_t PRINTER_ENUM_CONNECTIONS = 0x00000004;
constexpr uint32_t PRINTER_ENUM_NAME = 0x00000008;

// Job status bits and SetJob commands.
constexpr uint32_t JOB_STATUS_PAUSED = 0x00000001;
constexpr uint32_t JOB_STATUS_ERROR = 0x00000002;
constexpr uint32_t JOB_STATUS_DELETING = 0x00000004;
constexpr uint32_t JOB_STATUS_SPOOLING = 0x00000008;
constexpr uint32_t JOB_STATUS_PRINTING = 0x00000010;
constexpr uint32_t JOB_STATUS_OFFLINE = 0x00000020;
constexpr uint32_t JOB_STATUS_PRINTED = 0x00000080;
constexpr uint32_t JOB_STATUS_DELETED = 0x00000100;
constexpr uint32_t JOB_CONTROL_PAUSE = 1;
constexpr uint32_t JOB_CONTROL_RESUME = 2;
constexpr uint32_t JOB_CONTROL_CANCEL = 3;
constexpr uint32_t JOB_CONTROL_RESTART = 4;
constexpr uint32_t JOB_CONTROL_DELETE = 5;

// Port types (PORT_INFO_2 fPortType).
constexpr uint32_t PORT_TYPE_WRITE = 0x1;
constexpr uint32_t PORT_TYPE_READ = 0x2;

// Error numbers particular to these calls.
constexpr uint32_t ERROR_SPL_NO_STARTDOC = 3003;

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

struct PRINTER_DEFAULTSW {
    const char16_t* pDatatype; // null: the printer's default ("RAW")
    DEVMODEW* pDevMode;        // null: the printer's (and user's) default DEVMODE
    uint32_t DesiredAccess;    // 0: PRINTER_ACCESS_USE
};
struct PRINTER_DEFAULTSA {
    const char* pDatatype;
    DEVMODEW* pDevMode;
    uint32_t DesiredAccess;
};

struct PRINTER_INFO_1W {
    uint32_t Flags;
    char16_t* pDescription;
    char16_t* pName;
    char16_t* pComment;
};
struct PRINTER_INFO_1A {
    uint32_t Flags;
    char* pDescription;
    char* pName;
    char* pComment;
};

struct PRINTER_INFO_2W {
    char16_t* pServerName;
    char16_t* pPrinterName;
    char16_t* pShareName;
    char16_t* pPortName;
    char16_t* pDriverName;
    char16_t* pComment;
    char16_t* pLocation;
    DEVMODEW* pDevMode; // the printer's global DEVMODE
    char16_t* pSepFile;
    char16_t* pPrintProcessor;
    char16_t* pDatatype;
    char16_t* pParameters;
    void* pSecurityDescriptor; // always null
    uint32_t Attributes;
    uint32_t Priority;
    uint32_t DefaultPriority;
    uint32_t StartTime;
    uint32_t UntilTime;
    uint32_t Status;
    uint32_t cJobs; // undelivered jobs
    uint32_t AveragePPM;
};
struct PRINTER_INFO_2A {
    char* pServerName;
    char* pPrinterName;
    char* pShareName;
    char* pPortName;
    char* pDriverName;
    char* pComment;
    char* pLocation;
    DEVMODEW* pDevMode; // the DEVMODE is the same (UTF-16) record in both character sets here
    char* pSepFile;
    char* pPrintProcessor;
    char* pDatatype;
    char* pParameters;
    void* pSecurityDescriptor;
    uint32_t Attributes;
    uint32_t Priority;
    uint32_t DefaultPriority;
    uint32_t StartTime;
    uint32_t UntilTime;
    uint32_t Status;
    uint32_t cJobs;
    uint32_t AveragePPM;
};

struct PRINTER_INFO_4W {
    char16_t* pPrinterName;
    char16_t* pServerName;
    uint32_t Attributes;
};
struct PRINTER_INFO_4A {
    char* pPrinterName;
    char* pServerName;
    uint32_t Attributes;
};

// Level 8: the printer's global DEVMODE (never null). Level 9: the calling user's own DEVMODE, null when the
// user has none (DocumentPropertiesW then gives the one the user prints with).
struct PRINTER_INFO_8W {
    DEVMODEW* pDevMode;
};
struct PRINTER_INFO_9W {
    DEVMODEW* pDevMode;
};

struct PORT_INFO_1W {
    char16_t* pName;
};
struct PORT_INFO_1A {
    char* pName;
};
struct PORT_INFO_2W {
    char16_t* pPortName;
    char16_t* pMonitorName;
    char16_t* pDescription;
    uint32_t fPortType;
    uint32_t Reserved;
};
struct PORT_INFO_2A {
    char* pPortName;
    char* pMonitorName;
    char* pDescription;
    uint32_t fPortType;
    uint32_t Reserved;
};

struct MONITOR_INFO_2W {
    char16_t* pName;
    char16_t* pEnvironment; // null: the local one
    char16_t* pDLLName;
};

struct DRIVER_INFO_1W {
    char16_t* pName;
};
struct DRIVER_INFO_2W {
    uint32_t cVersion;
    char16_t* pName;
    char16_t* pEnvironment;
    char16_t* pDriverPath;
    char16_t* pDataFile;
    char16_t* pConfigFile;
};
struct DRIVER_INFO_6W {
    uint32_t cVersion;
    char16_t* pName;
    char16_t* pEnvironment;
    char16_t* pDriverPath;
    char16_t* pDataFile;
    char16_t* pConfigFile;
    char16_t* pHelpFile;
    char16_t* pDependentFiles; // multi-string
    char16_t* pMonitorName;
    char16_t* pDefaultDataType;
    char16_t* pszzPreviousNames; // multi-string
    FILETIME ftDriverDate;
    uint64_t dwlDriverVersion;
    char16_t* pszMfgName;
    char16_t* pszOEMUrl;
    char16_t* pszHardwareID;
    char16_t* pszProvider;
};

struct DOC_INFO_1W {
    const char16_t* pDocName;
    const char16_t* pOutputFile; // must be null: printing to a file goes through a port of the local monitor
    const char16_t* pDatatype;   // null or "RAW"
};
struct DOC_INFO_1A {
    const char* pDocName;
    const char* pOutputFile;
    const char* pDatatype;
};

struct JOB_INFO_1W {
    uint32_t JobId;
    char16_t* pPrinterName;
    char16_t* pMachineName;
    char16_t* pUserName;
    char16_t* pDocument;
    char16_t* pDatatype;
    char16_t* pStatus; // a text for the state ("Printed", "Error: ..."), null while it has none
    uint32_t Status;   // JOB_STATUS_* bits
    uint32_t Priority;
    uint32_t Position;
    uint32_t TotalPages;
    uint32_t PagesPrinted;
    SYSTEMTIME Submitted; // UTC
};
struct JOB_INFO_1A {
    uint32_t JobId;
    char* pPrinterName;
    char* pMachineName;
    char* pUserName;
    char* pDocument;
    char* pDatatype;
    char* pStatus;
    uint32_t Status;
    uint32_t Priority;
    uint32_t Position;
    uint32_t TotalPages;
    uint32_t PagesPrinted;
    SYSTEMTIME Submitted;
};
struct JOB_INFO_2W {
    uint32_t JobId;
    char16_t* pPrinterName;
    char16_t* pMachineName;
    char16_t* pUserName;
    char16_t* pDocument;
    char16_t* pNotifyName;
    char16_t* pDatatype;
    char16_t* pPrintProcessor;
    char16_t* pParameters;
    char16_t* pDriverName;
    DEVMODEW* pDevMode; // the job's DEVMODE (page jobs), else null
    char16_t* pStatus;
    void* pSecurityDescriptor;
    uint32_t Status;
    uint32_t Priority;
    uint32_t Position;
    uint32_t StartTime;
    uint32_t UntilTime;
    uint32_t TotalPages;
    uint32_t Size;
    SYSTEMTIME Submitted;
    uint32_t Time; // milliseconds the delivery took so far
    uint32_t PagesPrinted;
};

// Printer data value types (the registry's).
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_MULTI_SZ = 7;
constexpr uint32_t REG_QWORD = 11;

struct PRINTER_ENUM_VALUESW {
    char16_t* pValueName;
    uint32_t cbValueName; // bytes, terminator included
    uint32_t dwType;
    uint8_t* pData;
    uint32_t cbData;
};
struct PRINTER_ENUM_VALUESA {
    char* pValueName;
    uint32_t cbValueName;
    uint32_t dwType;
    uint8_t* pData;
    uint32_t cbData;
};

// ---- Opening and closing ----

// Opens the printer named pPrinterName with the access of pDefault (USE when null or 0). Administrators get
// every right; others get USE/READ only: asking for ADMINISTER or ALL_ACCESS fails with 5. An unknown or
// empty name fails with 1801, an unknown data type with 1804.
bool OpenPrinterW(const char16_t* pPrinterName, PrinterHandle* phPrinter, const PRINTER_DEFAULTSW* pDefault);
bool OpenPrinterA(const char* pPrinterName, PrinterHandle* phPrinter, const PRINTER_DEFAULTSA* pDefault);
// Closes the handle (a document still open on it is ended as EndDocPrinter does). 6 for a bad handle.
bool ClosePrinter(PrinterHandle hPrinter);

// ---- Printer records ----

// Levels 1, 2, 4, 8 and 9 (W); 1, 2 and 4 (A). pcbNeeded always receives the size needed.
bool GetPrinterW(PrinterHandle hPrinter, uint32_t Level, uint8_t* pPrinter, uint32_t cbBuf, uint32_t* pcbNeeded);
bool GetPrinterA(PrinterHandle hPrinter, uint32_t Level, uint8_t* pPrinter, uint32_t cbBuf, uint32_t* pcbNeeded);
// Level 2 (all fields but status and job count; a new pPrinterName renames), 8 (global DEVMODE) and 4
// (attributes) need ADMINISTER; level 9 (the user's DEVMODE; null removes it) needs only USE. Level 0 with
// a PRINTER_CONTROL_* command (needs ADMINISTER). Clearing work-offline or resuming starts the delivery of
// held jobs.
bool SetPrinterW(PrinterHandle hPrinter, uint32_t Level, uint8_t* pPrinter, uint32_t Command);
bool SetPrinterA(PrinterHandle hPrinter, uint32_t Level, uint8_t* pPrinter, uint32_t Command);

// Local printers (PRINTER_ENUM_LOCAL or PRINTER_ENUM_DEFAULT; a server name other than null/"" fails with
// 1801), levels 1, 2 and 4, in the order they were added. PRINTER_ENUM_CONNECTIONS adds none: this machine
// has no connections to other machines' printers.
bool EnumPrintersW(uint32_t Flags, const char16_t* Name, uint32_t Level, uint8_t* pPrinterEnum, uint32_t cbBuf,
                   uint32_t* pcbNeeded, uint32_t* pcReturned);
bool EnumPrintersA(uint32_t Flags, const char* Name, uint32_t Level, uint8_t* pPrinterEnum, uint32_t cbBuf,
                   uint32_t* pcbNeeded, uint32_t* pcReturned);
// Ports at level 1 or 2 (level 2 with the port's monitor name).
bool EnumPortsW(const char16_t* pName, uint32_t Level, uint8_t* pPorts, uint32_t cbBuf, uint32_t* pcbNeeded,
                uint32_t* pcReturned);
bool EnumPortsA(const char* pName, uint32_t Level, uint8_t* pPorts, uint32_t cbBuf, uint32_t* pcbNeeded,
                uint32_t* pcReturned);
// Drivers at levels 1, 2 and 6 (pEnvironment null: every environment).
bool EnumPrinterDriversW(const char16_t* pName, const char16_t* pEnvironment, uint32_t Level, uint8_t* pDriverInfo,
                         uint32_t cbBuf, uint32_t* pcbNeeded, uint32_t* pcReturned);
// The printer's driver at levels 1, 2 and 6.
bool GetPrinterDriverW(PrinterHandle hPrinter, const char16_t* pEnvironment, uint32_t Level, uint8_t* pDriverInfo,
                       uint32_t cbBuf, uint32_t* pcbNeeded);

// Adds a printer from a PRINTER_INFO_2W (administrators only) and returns a handle with all rights; null on
// failure (1802 name taken, 1797 unknown driver, 1796 unknown port, 5 not an administrator).
PrinterHandle AddPrinterW(const char16_t* pName, uint32_t Level, uint8_t* pPrinter);
// Deletes the printer of an ADMINISTER handle, its data, DEVMODEs and jobs. The handle stays to be closed.
bool DeletePrinter(PrinterHandle hPrinter);
// Adds or replaces a driver from DRIVER_INFO_2W or DRIVER_INFO_6W (administrators only).
bool AddPrinterDriverW(const char16_t* pName, uint32_t Level, uint8_t* pDriverInfo);
// 3001 while a printer uses the driver.
bool DeletePrinterDriverW(const char16_t* pName, const char16_t* pEnvironment, const char16_t* pDriverName);
// The directory that holds the printer drivers' files (level 1): <root>/spool/drivers/<environment> (made when
// missing). *pcbNeeded receives its size in bytes with the terminator; 122 when cbBuf is smaller.
bool GetPrinterDriverDirectoryW(const char16_t* pName, const char16_t* pEnvironment, uint32_t Level,
                                uint8_t* pDriverDirectory, uint32_t cbBuf, uint32_t* pcbNeeded);

// Adds (or replaces) the printer driver that a driver package of the driver store (platform/DriverStore.h)
// declares: infPath is the package's INF (its original path or its path in the store), driverName a model's
// description in the INF. The driver record takes the INF's manufacturer, provider, model hardware id and
// "DriverVer". Returns an HRESULT: 0 (S_OK), 0xE0000302 for a package not in the store, else 0x8007xxxx
// for the platform error (1797 no model of that name, 1805 another environment, 5 not an administrator).
// Registered as "Winspool.drv" "InstallPrinterDriverFromPackageW" (platform/SystemFunctions.h).
int32_t InstallPrinterDriverFromPackageW(const char16_t* pszServer, const char16_t* pszInfPath,
                                         const char16_t* pszDriverName, const char16_t* pszEnvironment,
                                         uint32_t dwFlags);

// ---- Port monitors ----
// Adds a port monitor from a MONITOR_INFO_2W (administrators only): 3006 when it is installed already.
bool AddMonitorW(const char16_t* pName, uint32_t Level, uint8_t* pMonitors);
// 3000 for a monitor that is not installed, 3008 while a port uses it.
bool DeleteMonitorW(const char16_t* pName, const char16_t* pEnvironment, const char16_t* pMonitorName);

// ---- Printer data ----
// Values live under a key ("DsUser", ...); the calls without a key use "PrinterDriverData". Value names and
// keys are compared without case. Reads: 2 when the value (or key) is absent, 234 (ERROR_MORE_DATA) when
// nSize is smaller than the value, and *pcbNeeded receives the value's size in every case, success
// included. Narrow calls convert string values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) between UTF-8 and the
// UTF-16 they are stored as; sizes are those of the converted bytes. Writes need ADMINISTER (5 otherwise).

constexpr const char* kPrinterDriverDataKey = "PrinterDriverData";

uint32_t GetPrinterDataW(PrinterHandle hPrinter, const char16_t* pValueName, uint32_t* pType, uint8_t* pData,
                         uint32_t nSize, uint32_t* pcbNeeded);
uint32_t GetPrinterDataA(PrinterHandle hPrinter, const char* pValueName, uint32_t* pType, uint8_t* pData,
                         uint32_t nSize, uint32_t* pcbNeeded);
uint32_t GetPrinterDataExW(PrinterHandle hPrinter, const char16_t* pKeyName, const char16_t* pValueName,
                           uint32_t* pType, uint8_t* pData, uint32_t nSize, uint32_t* pcbNeeded);
uint32_t GetPrinterDataExA(PrinterHandle hPrinter, const char* pKeyName, const char* pValueName, uint32_t* pType,
                           uint8_t* pData, uint32_t nSize, uint32_t* pcbNeeded);
uint32_t SetPrinterDataW(PrinterHandle hPrinter, const char16_t* pValueName, uint32_t Type, const uint8_t* pData,
                         uint32_t cbData);
uint32_t SetPrinterDataA(PrinterHandle hPrinter, const char* pValueName, uint32_t Type, const uint8_t* pData,
                         uint32_t cbData);
uint32_t SetPrinterDataExW(PrinterHandle hPrinter, const char16_t* pKeyName, const char16_t* pValueName, uint32_t Type,
                           const uint8_t* pData, uint32_t cbData);
uint32_t SetPrinterDataExA(PrinterHandle hPrinter, const char* pKeyName, const char* pValueName, uint32_t Type,
                           const uint8_t* pData, uint32_t cbData);
uint32_t DeletePrinterDataW(PrinterHandle hPrinter, const char16_t* pValueName);
uint32_t DeletePrinterDataA(PrinterHandle hPrinter, const char* pValueName);
uint32_t DeletePrinterDataExW(PrinterHandle hPrinter, const char16_t* pKeyName, const char16_t* pValueName);
uint32_t DeletePrinterDataExA(PrinterHandle hPrinter, const char* pKeyName, const char* pValueName);
// Deletes a key with its values and sub-keys.
uint32_t DeletePrinterKeyW(PrinterHandle hPrinter, const char16_t* pKeyName);

// The keyless values one by one, in the order they were first set. With cbValueName and cbData both 0 the
// call reports the largest name (bytes) and data sizes among the values in *pcbValueName and *pcbData and
// succeeds. 259 (ERROR_NO_MORE_ITEMS) past the last index; 234 when a buffer is too small.
uint32_t EnumPrinterDataW(PrinterHandle hPrinter, uint32_t dwIndex, char16_t* pValueName, uint32_t cbValueName,
                          uint32_t* pcbValueName, uint32_t* pType, uint8_t* pData, uint32_t cbData, uint32_t* pcbData);
// All values of a key as PRINTER_ENUM_VALUES records in the buffer (234 with *pcbEnumValues when too small,
// 2 for an absent key).
uint32_t EnumPrinterDataExW(PrinterHandle hPrinter, const char16_t* pKeyName, uint8_t* pEnumValues,
                            uint32_t cbEnumValues, uint32_t* pcbEnumValues, uint32_t* pnEnumValues);
uint32_t EnumPrinterDataExA(PrinterHandle hPrinter, const char* pKeyName, uint8_t* pEnumValues, uint32_t cbEnumValues,
                            uint32_t* pcbEnumValues, uint32_t* pnEnumValues);
// The direct sub-keys of a key ("" for the top keys) as a multi-string (234 when too small, 2 when absent).
uint32_t EnumPrinterKeyW(PrinterHandle hPrinter, const char16_t* pKeyName, char16_t* pSubkey, uint32_t cbSubkey,
                         uint32_t* pcbSubkey);

// ---- Document properties ----

// Mode 0 (no buffers): the size in bytes of the printer's DEVMODE (public and private part). With
// DM_OUT_BUFFER: writes the DEVMODE the caller prints with (the user's own, else the printer's global one),
// after merging the flagged fields of pDevModeInput when DM_IN_BUFFER is given, and returns IDOK (1). Nothing
// is stored: SetPrinterW at level 8 or 9 stores. Returns -1 on failure (last error: 6, 1801, 87).
// hPrinter may be null, then pDeviceName names the printer. No dialog is shown (DM_IN_PROMPT is ignored).
int32_t DocumentPropertiesW(void* hWnd, PrinterHandle hPrinter, const char16_t* pDeviceName, DEVMODEW* pDevModeOutput,
                            const DEVMODEW* pDevModeInput, uint32_t fMode);

// ---- Jobs ----

// Starts a RAW document (level 1) on the handle and returns its job id, 0 on failure (1804 for another data
// type, 1906 when a document is already started on the handle, 5 when the printer is pending deletion).
uint32_t StartDocPrinterW(PrinterHandle hPrinter, uint32_t Level, const uint8_t* pDocInfo);
uint32_t StartDocPrinterA(PrinterHandle hPrinter, uint32_t Level, const uint8_t* pDocInfo);
bool StartPagePrinter(PrinterHandle hPrinter);
// Appends bytes to the document's spool file. 3003 without a started document; 63 (print cancelled) when
// the job was deleted meanwhile.
bool WritePrinter(PrinterHandle hPrinter, const void* pBuf, uint32_t cbBuf, uint32_t* pcWritten);
bool EndPagePrinter(PrinterHandle hPrinter);
// Queues the document and returns at once; the printer's delivery process sends it.
bool EndDocPrinter(PrinterHandle hPrinter);
// Deletes the document being written on the handle.
bool AbortPrinter(PrinterHandle hPrinter);

// Levels 1 and 2. 87 for a job that is not (or no longer) in the printer's queue.
bool GetJobW(PrinterHandle hPrinter, uint32_t JobId, uint32_t Level, uint8_t* pJob, uint32_t cbBuf,
             uint32_t* pcbNeeded);
bool GetJobA(PrinterHandle hPrinter, uint32_t JobId, uint32_t Level, uint8_t* pJob, uint32_t cbBuf,
             uint32_t* pcbNeeded);
// Level 0 with a JOB_CONTROL_* command. Cancelling and deleting need ADMINISTER or the job's owner.
bool SetJobW(PrinterHandle hPrinter, uint32_t JobId, uint32_t Level, uint8_t* pJob, uint32_t Command);
bool SetJobA(PrinterHandle hPrinter, uint32_t JobId, uint32_t Level, uint8_t* pJob, uint32_t Command);
// The printer's jobs from position FirstJob (0-based), at most NoJobs of them, levels 1 and 2.
bool EnumJobsW(PrinterHandle hPrinter, uint32_t FirstJob, uint32_t NoJobs, uint32_t Level, uint8_t* pJob,
               uint32_t cbBuf, uint32_t* pcbNeeded, uint32_t* pcReturned);
bool EnumJobsA(PrinterHandle hPrinter, uint32_t FirstJob, uint32_t NoJobs, uint32_t Level, uint8_t* pJob,
               uint32_t cbBuf, uint32_t* pcbNeeded, uint32_t* pcReturned);

} // namespace platform
