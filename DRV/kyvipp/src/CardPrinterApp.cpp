/*
 * Runs a PAPPL server on loopback that mirrors the spooler's suite printers as IPP printers, each
 * tied to its spooler printer by its device URI. MakeSystem sets up the system, loads the saved
 * state and brings the printer set in line once before serving. After that a timer refreshes the
 * printers that still exist and compares the spooler's stamp with syncedStamp. When the set has
 * changed, the timer sends an HTTP request to its own server, so that SyncPrinterSet creates and
 * deletes printers on a client thread instead of under the timer's lock.
 */
#include "CardPrinterApp.h"

#include "CardDriver.h"
#include "CentreState.h"
#include "CupsQueues.h"
#include "DeviceUri.h"
#include "PdfFilter.h"
#include "SuitePrinters.h"

#include "platform/MachineRoot.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <pappl/pappl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace kyvipp {
namespace {

constexpr const char* kSystemName = "Kyvern Card Printers";
constexpr const char* kFooter =
    "Kyvern card printers: every card printed here goes through the suite's spooler and the printer centre.";
// Given out for the driver, for listed devices, for an open device and for each printer created,
// so that all of them report the same ID.
constexpr const char* kDeviceId = "MFG:Kyvern;MDL:Card Printer;CMD:PWGRaster,PDF;";
constexpr const char* kStateFile = "kyvipp.state";
constexpr const char* kLogFile = "kyvipp.log";
constexpr const char* kSyncPath = "/kyvern/sync";
// Pictures a card needs: the largest card at 1200 dpi fits in 4096 x 4096 pixels (CR80 at 1200 dpi is
// 4064 x 2592); a picture beyond that, or beyond 64 MiB once decoded, is refused.
constexpr int kMaxImageSide = 4096;
// At 4096 x 4096 pixels, three bytes a pixel make 48 MiB and four make exactly 64 MiB, so the side
// limit is reached no later than this one.
constexpr size_t kMaxImageBytes = 64u * 1024 * 1024;

pappl_pr_driver_t kDrivers[] = {{kDriverName, kDriverDescription, kDeviceId, nullptr}};

std::string StatePath() {
    return StateFolder() + "/" + kStateFile;
}

// ---- The kyvern:// device scheme: a spooler printer. Nothing is written to it; the jobs go to the spooler. ----

bool ListDevices(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t errorCb, void* errorData) {
    std::vector<std::string> printers;
    if (!ListSuitePrinters(&printers)) {
        if (errorCb != nullptr) {
            errorCb("The spooler's printers cannot be read", errorData);
        }
        return false;
    }
    for (const std::string& printer : printers) {
        // The callback returns true to end the listing, and PAPPL expects that result handed back;
        // false means that the list ran to its end.
        if (cb(printer.c_str(), DeviceUriOf(printer).c_str(), kDeviceId, data)) {
            return true;
        }
    }
    return false;
}

// Only checks that the URI names a printer the spooler has a record of. No handle is kept, which
// is why CloseDevice has nothing to release.
bool OpenDevice(pappl_device_t* device, const char* uri, const char*) {
    std::string printer;
    platform::spooler::PrinterRecord record;
    if (uri == nullptr || !PrinterOfDeviceUri(uri, &printer) ||
        platform::spooler::GetPrinterRecord(printer, &record) != platform::kErrorSuccess) {
        papplDeviceError(device, "The spooler has no printer for \"%s\"", uri != nullptr ? uri : "");
        return false;
    }
    return true;
}

void CloseDevice(pappl_device_t*) {}

ssize_t ReadDevice(pappl_device_t*, void*, size_t) {
    return 0;
}

// Reports the whole buffer as written, since a smaller count would look like a failed or partial
// write to the caller.
ssize_t WriteDevice(pappl_device_t*, const void*, size_t bytes) {
    return static_cast<ssize_t>(bytes);
}

pappl_preason_t DeviceStatus(pappl_device_t*) {
    return PAPPL_PREASON_NONE;
}

char* DeviceId(pappl_device_t*, char* buffer, size_t size) {
    std::snprintf(buffer, size, "%s", kDeviceId);
    return buffer;
}

// ---- Following the spooler ----

struct PrinterScan {
    std::set<std::string> present;      // spooler printers that have an IPP printer
    std::vector<pappl_printer_t*> gone; // IPP printers whose spooler printer went
    std::vector<pappl_printer_t*> kept;
};

// Sorts one IPP printer into the scan. It must not delete anything itself, because it runs inside
// papplSystemIteratePrinters; the caller works through gone after the iteration. A printer whose
// URI is not one of ours goes into none of the lists and is left alone.
void ScanPrinter(pappl_printer_t* printer, void* data) {
    auto* scan = static_cast<PrinterScan*>(data);
    const char* uri = papplPrinterGetDeviceURI(printer);
    std::string name;
    if (uri == nullptr || !PrinterOfDeviceUri(uri, &name)) {
        return;
    }
    platform::spooler::PrinterRecord record;
    platform::spooler::DriverRecord driver;
    // The order matters: the driver is looked up by the name that the printer's record has just
    // supplied. A printer that still exists but now uses a driver from outside the suite counts as
    // gone too.
    if (platform::spooler::GetPrinterRecord(name, &record) != platform::kErrorSuccess ||
        platform::spooler::GetDriverRecord(record.driver, &driver) != platform::kErrorSuccess ||
        !IsSuiteDriver(driver)) {
        scan->gone.push_back(printer);
        return;
    }
    scan->present.insert(name);
    scan->kept.push_back(printer);
}

// The CUPS queue of a printer: its resource name ("/ipp/print/Virtual_Card_Printer" -> "Virtual_Card_Printer").
std::string QueueName(pappl_printer_t* printer) {
    char path[256];
    papplPrinterGetPath(printer, nullptr, path, sizeof(path));
    const std::string resource = path;
    const size_t slash = resource.find_last_of('/');
    return slash == std::string::npos ? resource : resource.substr(slash + 1);
}

// The port is asked of the system instead of taken from kDefaultPort, because the server-port
// option can change it.
std::string PrinterUri(pappl_system_t* system, pappl_printer_t* printer) {
    char path[256];
    papplPrinterGetPath(printer, nullptr, path, sizeof(path));
    return "ipp://localhost:" + std::to_string(papplSystemGetHostPort(system)) + "/ipp/print" + path;
}

// The stamp of the spooler's printer set that the IPP printers were last brought in line with.
std::atomic<uint64_t> syncedStamp{~0ull};
// Lets one SyncPrinterSet run at a time. Sync requests arrive on client threads, and two
// overlapping runs could both find a printer missing and create it twice. The timer reads
// syncedStamp without this lock, hence the atomic.
std::mutex syncMutex;

// Creates an IPP printer for every suite printer of the spooler that has none and deletes those whose spooler
// printer went. PAPPL runs its timers holding the system's lock, under which printers can be neither created
// nor deleted: this runs before the system does and, once it runs, on a client thread (SyncResource).
void SyncPrinterSet(pappl_system_t* system) {
    std::lock_guard<std::mutex> lock(syncMutex);
    uint64_t stamp = 0;
    // The stamp must be read before the list. If it is 7 here and a printer is added during the
    // run, 7 is stored while the spooler is at 8, so the next timer tick sees a difference and
    // syncs again. Read afterwards, the 8 would hide the new printer.
    const bool haveStamp = platform::spooler::GetPrinterSetStamp(&stamp) == platform::kErrorSuccess;
    std::vector<std::string> printers;
    if (!ListSuitePrinters(&printers)) {
        papplLog(system, PAPPL_LOGLEVEL_ERROR, "The spooler's printers cannot be read");
        // syncedStamp keeps its old value here, so a change that was not applied still shows as a
        // difference at the next tick.
        return;
    }
    PrinterScan scan;
    papplSystemIteratePrinters(system, ScanPrinter, &scan);
    for (pappl_printer_t* printer : scan.gone) {
        papplLog(system, PAPPL_LOGLEVEL_INFO, "The spooler's printer \"%s\" is gone: deleting its IPP printer",
                 papplPrinterGetName(printer));
        // The CUPS queue goes first, since its name comes from the printer's path and the printer
        // cannot be used after papplPrinterDelete.
        DeleteCupsQueue(QueueName(printer));
        papplPrinterDelete(printer);
    }
    for (const std::string& name : printers) {
        if (scan.present.count(name) != 0) {
            continue;
        }
        pappl_printer_t* printer =
            papplPrinterCreate(system, 0, name.c_str(), kDriverName, kDeviceId, DeviceUriOf(name).c_str());
        if (printer == nullptr) {
            papplLog(system, PAPPL_LOGLEVEL_ERROR, "Cannot make an IPP printer for \"%s\"", name.c_str());
            continue;
        }
        papplLog(system, PAPPL_LOGLEVEL_INFO, "The spooler's printer \"%s\" is the IPP printer \"%s\"", name.c_str(),
                 papplPrinterGetName(printer));
        // Done before the CUPS queue is added, so that the new printer is updated once without
        // waiting for the timer.
        UpdatePrinterFromCentre(printer);
        AddCupsQueue(QueueName(printer), name, PrinterUri(system, printer));
    }
    // Without a readable stamp the value returns to its starting one, which stands for no known
    // printer set.
    syncedStamp = haveStamp ? stamp : ~0ull;
}

// GET /kyvern/sync: brings the printer set in line with the spooler (asked by the timer; harmless for anyone
// else to ask).
bool SyncResource(pappl_client_t* client, void*) {
    // The answer is sent after the sync has finished, so a client that waits for it finds the new
    // printer set in place.
    SyncPrinterSet(papplClientGetSystem(client));
    papplClientRespond(client, HTTP_STATUS_OK, nullptr, "text/plain", 0, 0);
    return true;
}

// Asks the system's own listener for a sync, without waiting for the answer (the timer holds the lock the
// sync needs).
void RequestSync(pappl_system_t* system) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(papplSystemGetHostPort(system)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Connecting to a listening loopback socket does not need the server to accept first; the
    // kernel queues the connection. The timer can therefore go on and release its lock before a
    // client thread handles the request.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = std::string("GET ") + kSyncPath +
                                    " HTTP/1.1\r\nHost: localhost:" + std::to_string(papplSystemGetHostPort(system)) +
                                    "\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end
        // the process, and MSG_DONTWAIT keeps the timer from blocking while it holds the lock.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
            papplLog(system, PAPPL_LOGLEVEL_WARN, "Cannot ask for the printers' sync: %s", std::strerror(errno));
        }
    }
    ::close(fd);
}

// Every kSyncIntervalSeconds: the printers' defaults and state follow the stored settings and the centre; a
// change of the spooler's printer set asks for a sync.
bool SyncTimer(pappl_system_t* system, void*) {
    PrinterScan scan;
    papplSystemIteratePrinters(system, ScanPrinter, &scan);
    // Printers in gone are skipped here, as their spooler records are no longer usable; they only
    // lead to the request below.
    for (pappl_printer_t* printer : scan.kept) {
        RefreshVendorDefaults(printer);
        UpdatePrinterFromCentre(printer);
    }
    uint64_t stamp = 0;
    // An unreadable stamp also asks for a sync. The test on gone catches a printer that dropped
    // out although the stamp is the same, for example through a changed driver record.
    if (platform::spooler::GetPrinterSetStamp(&stamp) != platform::kErrorSuccess || stamp != syncedStamp ||
        !scan.gone.empty()) {
        RequestSync(system);
    }
    // PAPPL keeps a timer only while its callback returns true; false would end the following of
    // the spooler.
    return true;
}

bool SaveState(pappl_system_t* system, void*) {
    return papplSystemSaveState(system, StatePath().c_str());
}

// A missing or unknown name gives the info level, so a mistyped option does not stop the server.
pappl_loglevel_t LogLevel(const char* name) {
    static const struct {
        const char* name;
        pappl_loglevel_t level;
    } kLevels[] = {{"debug", PAPPL_LOGLEVEL_DEBUG},
                   {"info", PAPPL_LOGLEVEL_INFO},
                   {"warn", PAPPL_LOGLEVEL_WARN},
                   {"error", PAPPL_LOGLEVEL_ERROR},
                   {"fatal", PAPPL_LOGLEVEL_FATAL}};
    for (const auto& row : kLevels) {
        if (name != nullptr && std::strcmp(name, row.name) == 0) {
            return row.level;
        }
    }
    return PAPPL_LOGLEVEL_INFO;
}

// Called by papplMainloop to build the server. It returns null after a message on stderr when the
// machine root, the system or the listener fails; otherwise the main loop takes over the system.
pappl_system_t* MakeSystem(int numOptions, cups_option_t* options, void*) {
    std::string reason;
    if (!platform::PrepareMachineRoot(&reason)) {
        std::fprintf(stderr, "kyvipp: the machine root %s cannot be used: %s\n", platform::MachineRoot().c_str(),
                     reason.c_str());
        return nullptr;
    }
    const std::string spool = StateFolder() + "/spool";
    platform::MakeFolders(spool);
    const char* portText = cupsGetOption("server-port", numOptions, options);
    const int port = portText != nullptr ? std::atoi(portText) : kDefaultPort;
    const std::string logFile = platform::LogFolder() + "/" + kLogFile;
    const char* queues = cupsGetOption("cups-queues", numOptions, options);
    // Must come before SyncPrinterSet below, which already adds CUPS queues.
    SetCupsQueueServer(queues != nullptr ? queues : "");
    pappl_system_t* system = papplSystemCreate(
        PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_NO_TLS,
        kSystemName, port, "_print,_universal", spool.c_str(), logFile.c_str(),
        LogLevel(cupsGetOption("log-level", numOptions, options)), nullptr, false);
    if (system == nullptr) {
        std::fprintf(stderr, "kyvipp: cannot make the IPP system on port %d\n", port);
        return nullptr;
    }
    // Loopback only: the printers are this machine's.
    papplSystemSetHostName(system, "localhost");
    if (!papplSystemAddListeners(system, "127.0.0.1")) {
        std::fprintf(stderr, "kyvipp: cannot listen on 127.0.0.1:%d\n", port);
        // The system has not been handed to the main loop yet, so it has to be deleted here.
        papplSystemDelete(system);
        return nullptr;
    }
    papplSystemSetFooterHTML(system, kFooter);
    papplSystemSetPrinterDrivers(system, 1, kDrivers, CardAutoAddCallback, nullptr, CardDriverCallback, nullptr);
    papplSystemAddMIMEFilter(system, "application/pdf", "image/pwg-raster", PdfFilterCallback, nullptr);
    papplSystemSetMaxImageSize(system, kMaxImageBytes, kMaxImageSide, kMaxImageSide);
    pappl_version_t version{};
    std::snprintf(version.name, sizeof(version.name), "kyvipp");
    std::snprintf(version.sversion, sizeof(version.sversion), "%s", kVersion);
    version.version[0] = 1;
    papplSystemSetVersions(system, 1, &version);
    // The scheme and the drivers must be registered before the state is loaded, because the saved
    // printers refer to both.
    papplDeviceAddScheme(kDeviceScheme, PAPPL_DEVTYPE_CUSTOM_LOCAL, ListDevices, OpenDevice, CloseDevice, ReadDevice,
                         WriteDevice, DeviceStatus, DeviceId);
    // Loading comes before the first sync, so that saved printers are found in the scan and keep
    // their settings; otherwise the sync would create them anew. The result is not checked, as a
    // first start has no state file.
    papplSystemLoadState(system, StatePath().c_str());
    papplSystemSetSaveCallback(system, SaveState, nullptr);
    papplSystemAddResourceCallback(system, kSyncPath, "text/plain", SyncResource, nullptr);
    papplSystemAddResourceCallback(system, kSupervisionPath, "text/html", SupervisionPage, nullptr);
    StartCentreReadings();
    SyncPrinterSet(system);
    // Added after the first sync, so the timer starts with the syncedStamp which that run stored.
    // The first 0 is the start time, meaning no set moment.
    papplSystemAddTimerCallback(system, 0, kSyncIntervalSeconds, SyncTimer, nullptr);
    return system;
}

} // namespace

// Creates the folder on each call, so StatePath and the spool path can rely on their parent being
// there.
std::string StateFolder() {
    const std::string folder = platform::MachineRoot() + "/ipp";
    platform::MakeFolders(folder);
    return folder;
}

// PAPPL's main loop interprets the command line and calls MakeSystem when it has to run the
// server. The count of 1 must match the rows of kDrivers, here as well as in MakeSystem.
int RunCardPrinterApp(int argc, char* argv[]) {
    return papplMainloop(argc, argv, kVersion, kFooter, 1, kDrivers, CardAutoAddCallback, CardDriverCallback, nullptr,
                         nullptr, MakeSystem, nullptr, nullptr);
}

} // namespace kyvipp
