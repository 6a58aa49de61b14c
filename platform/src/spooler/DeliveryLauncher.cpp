// Starting a printer's delivery process. The process is detached (its own session, reparented to init), so
// the program that ended a document neither waits for it nor has to reap it.
#include "SpoolerStore.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/WinError.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace platform {
namespace spooler {

namespace {

// The delivery program: $KYVERN_SPOOLER_DELIVERY when set (tests substitute their own), else "kyvdeliver"
// beside the program, else beside this library (the installation keeps them together).
std::string DeliveryProgram() {
    const char* variable = std::getenv(kDeliveryProgramVariable);
    if (variable != nullptr && *variable != '\0') {
        return variable;
    }
    std::string beside = ProgramFile(std::string(kDeliveryProgramName) + ".exe");
    if (::access(beside.c_str(), X_OK) == 0) {
        return beside;
    }
    Dl_info info = {};
    if (::dladdr(reinterpret_cast<void*>(&KickDelivery), &info) != 0 && info.dli_fname != nullptr) {
        std::string library = JoinPath(FolderOf(info.dli_fname), kDeliveryProgramName);
        if (::access(library.c_str(), X_OK) == 0) {
            return library;
        }
    }
    return beside;
}

bool StartDetached(const std::string& program, const std::string& printer) {
    ProcessOptions options;
    options.detached = true;
    uint32_t error = kErrorSuccess;
    return Process::Start({program, printer}, options, &error) != nullptr;
}

} // namespace

uint32_t KickDelivery(const std::string& printer) {
    int64_t id = 0;
    uint32_t error = kErrorSuccess;
    sqlite3* db = detail::PrinterDb(printer, &id, &error);
    if (db == nullptr) {
        return error;
    }
    PrinterRecord record;
    error = detail::PrinterById(db, id, &record);
    if (error != kErrorSuccess) {
        return error;
    }
    if ((record.attributes & kAttributeWorkOffline) != 0 || (record.status & kStatusPaused) != 0) {
        return kErrorSuccess; // held until the printer goes online or is resumed
    }
    if (detail::DeliveryLockHeld(id)) {
        return kErrorSuccess; // the running delivery looks for new jobs before it lets the lock go
    }
    std::string program = DeliveryProgram();
    if (!StartDetached(program, record.name)) {
        OutputDebugLine("[spooler] cannot start the delivery program \"" + program + "\" for \"" + record.name + "\"");
        return kErrorFileNotFound;
    }
    return kErrorSuccess;
}

} // namespace spooler
} // namespace platform
