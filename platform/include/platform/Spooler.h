#pragma once
// The print spooler's machine-wide tables, as plain records: printers, ports, drivers and jobs, kept in
// machine.db so that every process of the machine sees the same queues. This header is the direct, name-based
// view used by the layer itself, by the printer I/O library (to resolve a printer name to its port) and by the
// administration command. The handle-based calls that the suite's programs make (open a printer, read and
// write its records, printer data, DEVMODE and jobs) are declared in PrinterApi.h and build on these tables.
//
// Every call returns a platform error code (kErrorSuccess = 0), never throws, is thread-safe and may block
// briefly on the database (busy handler). Names of printers, ports and drivers are compared without case.
// Calls that change the tables need an administrator (platform::IsAdministrator()); others get 5.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace spooler {

// Printer attributes and status bits (stored as the designed platform keeps them).
constexpr uint32_t kAttributeQueued = 0x00000001;
constexpr uint32_t kAttributeDirect = 0x00000002;
constexpr uint32_t kAttributeDefault = 0x00000004;
constexpr uint32_t kAttributeShared = 0x00000008;
constexpr uint32_t kAttributeNetwork = 0x00000010;
constexpr uint32_t kAttributeHidden = 0x00000020;
constexpr uint32_t kAttributeLocal = 0x00000040;
constexpr uint32_t kAttributeWorkOffline = 0x00000400;
constexpr uint32_t kAttributeEnableBidi = 0x00000800;

constexpr uint32_t kStatusPaused = 0x00000001;
constexpr uint32_t kStatusError = 0x00000002;
constexpr uint32_t kStatusOffline = 0x00000080;
constexpr uint32_t kStatusPrinting = 0x00000400;

// Port monitors the layer knows. A port's address is "host[:port]" (TCP, port 9100 by default) for the
// TCP monitor and a device (a node such as "/dev/usb/lp0", or a device-table instance) for the USB monitor.
constexpr const char* kMonitorTcp = "TCPMON.DLL";
constexpr const char* kMonitorUsb = "USB";
constexpr const char* kMonitorLocal = "Local Monitor"; // file ports: the address is a file path

constexpr const char* kDefaultEnvironment = "Linux x86_64";
constexpr const char* kDefaultDatatype = "RAW";

struct PrinterRecord {
    std::string name;
    std::string driver;
    std::string port;
    std::string comment;
    std::string location;
    std::string shareName;
    std::string datatype = kDefaultDatatype;
    std::string printProcessor = "winprint";
    std::string parameters;
    std::string separatorFile;
    uint32_t attributes = kAttributeQueued | kAttributeLocal;
    uint32_t status = 0;
    uint32_t priority = 1;
    uint32_t defaultPriority = 0;
    uint32_t startTime = 0;
    uint32_t untilTime = 0;
    uint32_t jobCount = 0; // undelivered jobs (filled by reads; ignored by writes)
    int64_t order = 0;     // enumeration order: the order printers were added (filled by reads)
};

struct PortRecord {
    std::string name;
    std::string monitor; // "TCPMON.DLL", "USB", ...
    std::string address; // "host[:port]" or a USB device
    std::string description;
};

// A port monitor of the spooler. The three monitors above are present on a new machine; administrators add
// and delete monitors (names compared without case).
struct MonitorRecord {
    std::string name;
    std::string environment; // empty: the local one
    std::string dllName;
};

struct DriverRecord {
    std::string name;
    std::string manufacturer;
    std::string environment = kDefaultEnvironment;
    uint32_t version = 3;
    // What the driver installation declares (kept and reported, not interpreted).
    std::string driverPath;
    std::string dataFile;
    std::string configFile;
    std::string helpFile;
    std::vector<std::string> dependentFiles;
    std::string monitorName; // the driver's language monitor, if any
    std::string defaultDatatype = kDefaultDatatype;
    std::string hardwareId;
    std::string provider;
    std::string oemUrl;
    uint64_t driverDate = 0; // file time (100 ns units since 1601)
    uint64_t driverVersion = 0;
    // Program that turns a page job (page images plus DEVMODE) into the printer's job stream; empty when the
    // driver takes RAW jobs only. A name "X.exe" is the program X beside the programs.
    std::string filter;
    std::vector<std::string> filterArguments;
    uint32_t filterTimeoutMs = 120000; // a filter still running after this is killed and the job fails
    // Size in bytes of the driver's private DEVMODE part and its default contents (zeros when shorter).
    uint32_t privateDevModeSize = 0;
    std::vector<uint8_t> privateDevModeDefault;
};

// Job states. A job is spooling while its document is written, queued once ended, printing while its delivery
// runs, and ends printed or in error; deleting while a cancel waits for the delivery to let go. A deleted
// job is gone (no row left).
enum class JobState : uint32_t { Spooling = 0, Queued = 1, Printing = 2, Printed = 3, Error = 4, Deleting = 5 };

// The designed platform's job status bits for each state (what GetJob's status field reports).
constexpr uint32_t kJobStatusPaused = 0x00000001;
constexpr uint32_t kJobStatusError = 0x00000002;
constexpr uint32_t kJobStatusDeleting = 0x00000004;
constexpr uint32_t kJobStatusSpooling = 0x00000008;
constexpr uint32_t kJobStatusPrinting = 0x00000010;
constexpr uint32_t kJobStatusOffline = 0x00000020;
constexpr uint32_t kJobStatusPrinted = 0x00000080;
constexpr uint32_t kJobStatusDeleted = 0x00000100;
uint32_t JobStatusBits(JobState state);
const char* JobStateName(JobState state); // "spooling", "queued", "printing", "printed", "error", "deleting"

// Kind of job data: RAW bytes go to the port as they are; a page job is rendered by the driver's filter.
constexpr const char* kJobTypeRaw = "RAW";
constexpr const char* kJobTypePage = "page";

struct JobRecord {
    uint32_t id = 0;
    std::string printer;
    std::string machine;
    std::string user;
    std::string document;
    std::string datatype = kJobTypeRaw;
    JobState state = JobState::Spooling;
    uint32_t pagesPrinted = 0;
    uint32_t totalPages = 0;
    uint64_t size = 0;         // bytes spooled
    uint64_t bytesPrinted = 0; // bytes the delivery wrote to the port
    uint32_t lastError = 0;    // platform error of a failed delivery
    std::string message;       // what failed, for logs and the administration command
    int64_t submitted = 0;     // Unix time in seconds
    uint32_t position = 0;     // 1-based position among the printer's jobs (filled by reads)
};

// ---- Lookups (no rights needed) ----

// The printer's record. kErrorInvalidPrinterName (1801) when no printer has that name.
uint32_t GetPrinterRecord(const std::string& printer, PrinterRecord* record);
// The name of the printer's port. 1801 when the printer is unknown.
uint32_t GetPrinterPortName(const std::string& printer, std::string* port);
// The port's record (monitor and address). kErrorFileNotFound (2) when no port has that name.
uint32_t GetPortRecord(const std::string& port, PortRecord* record);
// Printer name -> its port's monitor and address, in one call (what the printer I/O library needs to open a
// printer by its spooler name). 1801 for an unknown printer, 2 when its port is not in the ports table.
uint32_t ResolvePrinterPort(const std::string& printer, std::string* monitor, std::string* address);
uint32_t GetDriverRecord(const std::string& driver, DriverRecord* record);

// All printers, in stable enumeration order (the order they were added).
uint32_t EnumPrinterRecords(std::vector<PrinterRecord>* records);
// What to tell a person who named a printer the spooler does not know: 'no printer "NAME" on this machine; its
// printers: "A", "B"' (or '; it has no printers'). Empty when the printer exists, the name is empty or the
// spooler cannot be read (the caller's own errors say what fails then).
std::string UnknownPrinterText(const std::string& name);
uint32_t EnumPortRecords(std::vector<PortRecord>* records);
uint32_t EnumDriverRecords(std::vector<DriverRecord>* records);
// A number that changes, in the same transaction, with every printer added, removed or renamed, every change
// of a printer's driver, port or attributes, and every port added, removed or renamed or given another
// monitor: while it stays the same, what EnumPrinterRecords and EnumPortRecords give for those fields does
// too. Nothing else moves it (status, job counts, printer data, DEVMODEs). One row read.
uint32_t GetPrinterSetStamp(uint64_t* stamp);

// ---- Administration (administrator only: 5 otherwise) ----

// Adds a printer (with the driver's default DEVMODE as its global one). 1802 when the name is taken, 1797 for
// an unknown driver, 1796 for an unknown port, 1801 for an empty or malformed name (",", "\" and "!" are not
// allowed in printer names, nor more than 220 UTF-16 units).
uint32_t AddPrinterRecord(const PrinterRecord& record);
// Rewrites the printer named record.name: driver, port, attributes, status, comments ... (not the job count
// or order). 1801 when unknown, 1797/1796 for an unknown driver/port. Going online (work-offline cleared) or
// being resumed (paused cleared) starts the delivery of held jobs.
uint32_t UpdatePrinterRecord(const PrinterRecord& record);
// Renames a printer; its data, DEVMODEs and jobs go with it. 1801 unknown/malformed, 1802 new name taken.
uint32_t RenamePrinterRecord(const std::string& printer, const std::string& newName);
// Removes the printer with its data, DEVMODEs and jobs (spool files included).
uint32_t DeletePrinterRecord(const std::string& printer);
// Sets and clears attribute bits in one step: attributes = (attributes & ~clearBits) | setBits.
uint32_t ChangePrinterAttributes(const std::string& printer, uint32_t setBits, uint32_t clearBits);

// Adds or replaces a port (183 when it exists and replace is false).
uint32_t AddPortRecord(const PortRecord& record, bool replace = false);
// Removes a port. kErrorBusy (170) while a printer still uses it, 2 when unknown.
uint32_t DeletePortRecord(const std::string& port);

uint32_t AddDriverRecord(const DriverRecord& record, bool replace = false);

// Port monitors in the order they were added. Adding a name that exists gives 3006, an empty name or DLL
// name 87; deleting an unknown monitor 3000, one that a port uses 3008.
uint32_t EnumMonitorRecords(std::vector<MonitorRecord>* records);
uint32_t AddMonitorRecord(const MonitorRecord& record);
uint32_t DeleteMonitorRecord(const std::string& monitor);
// 3001 while a printer uses the driver.
uint32_t DeleteDriverRecord(const std::string& driver);

// ---- Per-printer data (no rights checked here: the handle calls of PrinterApi.h check them) ----

// Key of the values that the keyless printer-data calls address.
constexpr const char* kDriverDataKey = "PrinterDriverData";

struct PrinterDataValue {
    std::string key;
    std::string name;
    uint32_t type = 0;         // registry value type (1 SZ, 3 BINARY, 4 DWORD, 7 MULTI_SZ, ...)
    std::vector<uint8_t> data; // the stored bytes (strings as UTF-16LE with their terminators)
};

// Key paths use a backslash between levels (e.g. "DsUser"); keys and names compare without case.
// 2 when the value is absent, 1801 when the printer is.
uint32_t GetPrinterDataValue(const std::string& printer, const std::string& key, const std::string& name,
                             PrinterDataValue* value);
uint32_t SetPrinterDataValue(const std::string& printer, const PrinterDataValue& value);
uint32_t DeletePrinterDataValue(const std::string& printer, const std::string& key, const std::string& name);
// Removes the key, its values and every key below it. 2 when there is nothing to remove.
uint32_t DeletePrinterDataKey(const std::string& printer, const std::string& key);
// The values of one key in the order they were first set ("" for every key). 2 when the key has none.
uint32_t EnumPrinterDataValues(const std::string& printer, const std::string& key,
                               std::vector<PrinterDataValue>* values);
// The direct sub-keys of a key ("" for the top-level keys), in the order they first appeared.
uint32_t EnumPrinterDataKeys(const std::string& printer, const std::string& key, std::vector<std::string>* keys);

// ---- DEVMODEs (stored form of DevMode.h; no rights checked here) ----

// The printer's global DEVMODE (bytes of SerializeDevMode). Created from the driver's default when the
// printer is added, so every printer has one.
uint32_t GetGlobalDevMode(const std::string& printer, std::vector<uint8_t>* devMode);
uint32_t SetGlobalDevMode(const std::string& printer, const std::vector<uint8_t>& devMode);
// The calling user's own DEVMODE: 2 when the user has none. An empty devMode removes it.
uint32_t GetUserDevMode(const std::string& printer, std::vector<uint8_t>* devMode);
uint32_t SetUserDevMode(const std::string& printer, const std::vector<uint8_t>& devMode);

// ---- Jobs (the handle calls of PrinterApi.h are the usual way to submit) ----

uint32_t GetJobRecord(uint32_t jobId, JobRecord* record);
// The printer's jobs in delivery order (oldest first). 1801 for an unknown printer.
uint32_t EnumJobRecords(const std::string& printer, std::vector<JobRecord>* records);
// Undelivered jobs of the printer: spooling, queued and printing ones.
uint32_t CountPendingJobs(const std::string& printer, uint32_t* count);
// Cancels a job: a job not being delivered is removed at once; one being delivered is marked deleting and
// removed by its delivery when it lets go. The owner of the job or an administrator may cancel (5 otherwise).
// kErrorInvalidParameter (87) for an unknown job.
uint32_t CancelJob(uint32_t jobId);

// Submits a whole RAW document as one job (for the administration command and tests): spools the bytes,
// queues the job and starts the printer's delivery. The new job's id in *jobId.
uint32_t SubmitRawJob(const std::string& printer, const std::string& document, const std::vector<uint8_t>& data,
                      uint32_t* jobId);

// Submits a page job: the page images (each a file's bytes, in page order) and the DEVMODE they are printed
// with (stored form of DevMode.h: its public fields and, in its private part, the document's own driver
// settings, DevMode.h's settings block). Every page is converted at once by ConvertPagePicture and kept as
// "page-NNNN.bmp"; a page that is no picture fails the submission with kErrorInvalidData (13) and no job is
// left. The driver's filter program turns the pages into the job stream before delivery; a driver without a
// filter fails the job at delivery (an error row, never printed).
struct PageImage {
    std::vector<uint8_t> bytes;
};
uint32_t SubmitPageJob(const std::string& printer, const std::string& document, const std::vector<uint8_t>& devMode,
                       const std::vector<PageImage>& pages, uint32_t* jobId);

// A page picture as the driver's filter takes it: PNG (any depth, palette, grey, alpha), JPEG (RGB or grey)
// or BMP (1, 4 and 8 bits with their colour table, uncompressed or run-length coded; 16, 24 and 32 bits,
// uncompressed or with bit fields; bottom-up or top-down), told by their first bytes whatever the file is named, become
// a 24-bit bottom-up BMP of the same size at 300 dpi. Transparent parts are laid on white. The size is not changed: the
// filter fits the picture to the card. False with the reason (what the bytes are, or what is wrong or not taken) for
// anything else, a picture without pixels or larger than 20000 pixels a side.
bool ConvertPagePicture(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* bitmap, std::string* reason);

// The delivery program the layer starts per printer ("kyvdeliver PRINTER"), and the variable that names
// another one (tests).
constexpr const char* kDeliveryProgramName = "kyvdeliver";
constexpr const char* kDeliveryProgramVariable = "KYVERN_SPOOLER_DELIVERY";

// Starts the printer's delivery process unless one runs already (its lock in <root>/run/lock/ is held) or
// the printer works offline. Called after a job is queued and when a printer goes online. Does not wait.
uint32_t KickDelivery(const std::string& printer);

// True while a delivery process holds the printer's lock.
bool IsDeliveryRunning(const std::string& printer);

// Where the job data lives: <root>/spool/<id>.spl for RAW jobs, the folder <root>/spool/<id>.pages/ (with
// "devmode.bin" and "page-0001.<ext>" ...) for page jobs.
std::string JobSpoolPath(uint32_t jobId, const std::string& datatype);

} // namespace spooler
} // namespace platform
