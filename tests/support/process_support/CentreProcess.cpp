/*
 * Runs real processes for tests: an emulated printer, entered in the spooler through driver, port
 * and printer records, and the centre service as a console child with its own program folder. The
 * two objects hold no reference to each other; they meet through the spooler records, and a
 * supervised printer shows as a stored printer ID whose broker pipe has a listener. Registry
 * pacing values are stored while the service object is built, before Start launches the child. The
 * waits on supervision and jobs poll through kyvtest::WaitUntil and report a timeout in their
 * return value.
 */
#include "process_support/CentreProcess.h"

#include "CentreProgram.h"
#include "TempMachineRoot.h"
#include "WaitUntil.h"

#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"
#include "centrepipes/PipeNames.h"
#include "centrepipes/SDKComMessage.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace centretest {

namespace spl = platform::spooler;

namespace {

std::atomic<unsigned> gHostCounter{0};
std::atomic<unsigned> gServiceCounter{0};

// A driver already on record counts as success, so several printers can share one driver.
bool RegisterDriver(const std::string& name) {
    spl::DriverRecord existing;
    if (spl::GetDriverRecord(name, &existing) == platform::kErrorSuccess) {
        return true;
    }
    spl::DriverRecord driver;
    driver.name = name;
    driver.manufacturer = "Kyvern";
    return spl::AddDriverRecord(driver, true) == platform::kErrorSuccess;
}

// The centre's pacing under its registry key as a test run wants it: status readings spaced by 10 ms rather
// than 100 ms (every command of a session waits for that spacing), and the pauses between the status reads of
// a job's checkpoints 20 ms and 50 ms rather than 100 ms and 500 ms. The supervision period ("SMTVP") keeps
// its shipped value. A value the test stored itself is left as it is.
void ShortenCentrePacing(const std::string& regPath) {
    namespace reg = platform::registry;
    for (const auto& value :
         {std::make_pair("SRMMTVP", 10u), std::make_pair("SMTVPCPSS", 20u), std::make_pair("SMTVPCPSE", 50u)}) {
        reg::ValueType type;
        std::vector<uint8_t> data;
        if (reg::GetValue(reg::Root::LocalMachine, regPath, value.first, &type, &data) != platform::kErrorSuccess) {
            reg::SetDword(reg::Root::LocalMachine, regPath, value.first, value.second);
        }
    }
}

} // namespace

std::string NextLoopbackHost() {
    // 127.<pid high>.<pid low>.<counter>: distinct per process and per printer of the process.
    const unsigned pid = static_cast<unsigned>(::getpid());
    const unsigned n = gHostCounter.fetch_add(1);
    // For pid 4660 (0x1234) a is 1 + 18 = 19 and b is 0x34 = 52, so the first host is 127.19.52.1.
    // The last part stays within 1 to 250.
    const unsigned a = 1 + (pid >> 8) % 250;
    const unsigned b = pid & 0xFF;
    const unsigned c = 1 + n % 250;
    return "127." + std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

// Each step needs the one before: the port takes its address from the started emulator, and the
// printer names the driver and port. The first failure sets error_ and returns, which makes Ok()
// false; an emulator already running then is still stopped by the destructor.
EmulatedPrinter::EmulatedPrinter(const std::string& name, PrinterOptions options) : name_(name) {
    kyvemu::EmulatorProcessOptions emulatorOptions;
    emulatorOptions.listen = options.listenOn9100 ? NextLoopbackHost() + ":9100" : "127.0.0.1:0";
    emulatorOptions.profile = options.profile;
    emulatorOptions.journalFile = options.journalFile;
    emulatorOptions.extraArgs = options.emulatorArgs;
    emulator_ = std::make_unique<kyvemu::EmulatorProcess>(emulatorOptions);
    if (!emulator_->Start()) {
        error_ = "emulator: " + emulator_->LastError();
        return;
    }
    if (!control_.Connect(emulator_->ControlPath())) {
        error_ = "emulator control: " + control_.LastError();
        return;
    }
    if (!RegisterDriver(options.driver)) {
        error_ = "spooler refused the driver " + options.driver;
        return;
    }
    spl::PortRecord port;
    port.name = options.portName.empty() ? "IP_" + emulator_->Host() : options.portName;
    port.monitor = options.portMonitor;
    port.address = emulator_->Address();
    if (spl::AddPortRecord(port, true) != platform::kErrorSuccess) {
        error_ = "spooler refused the port " + port.name;
        return;
    }
    port_ = port.name;
    spl::PrinterRecord printer;
    printer.name = name;
    printer.driver = options.driver;
    printer.port = port.name;
    if (options.bidi) {
        printer.attributes |= spl::kAttributeEnableBidi;
    }
    const uint32_t added = spl::AddPrinterRecord(printer);
    if (added != platform::kErrorSuccess) {
        error_ = "spooler refused the printer " + name + " (" + std::to_string(added) + ")";
        return;
    }
    // Set only after the spooler accepted the printer, so Remove() never deletes a record of the
    // same name that this object did not add.
    registered_ = true;
}

EmulatedPrinter::~EmulatedPrinter() {
    // The printer leaves the spooler before its emulator stops, so no printer record is left
    // pointing at an address that no longer answers. The driver and port records stay.
    Remove();
    if (emulator_) {
        emulator_->Stop(2000);
    }
}

void EmulatedPrinter::WaitJournalQuiet(const std::function<void()>& pause, int pauses) {
    // A start value no real journal position reaches, so the first read leads to a pause. With
    // positions 12, 15, 15 the third read returns, after two pauses. Running out of pauses is not
    // reported.
    uint64_t seen = UINT64_MAX;
    for (int i = 0; i < pauses; ++i) {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        uint64_t next = 0;
        control_.Journal(&entries, 0, &next);
        if (next == seen) {
            return;
        }
        seen = next;
        pause();
    }
}

bool EmulatedPrinter::Remove() {
    if (!registered_) {
        return false;
    }
    // Cleared before the delete, so a refused delete is not tried again by the destructor and a
    // second call returns false.
    registered_ = false;
    return spl::DeletePrinterRecord(name_) == platform::kErrorSuccess;
}

CentreService::CentreService(const std::map<std::string, std::string>& settings) : settings_(settings) {
    auto named = settings_.find("AppUniqueID");
    if (named != settings_.end()) {
        uniqueId_ = named->second;
    } else {
        uniqueId_ = "T" + std::to_string(::getpid()) + "N" + std::to_string(gServiceCounter.fetch_add(1));
        // Must be stored before WriteSampleSettings, so that the file the service gets and
        // NotificationPipe() use the same ID. The first service of process 4660 gets "T4660N0",
        // the next "T4660N1".
        settings_["AppUniqueID"] = uniqueId_;
    }
    folder_ = std::make_unique<quillontest::ProgramFolder>();
    folder_->WriteSampleSettings(settings_);
    auto regPath = settings_.find("AppRegPath");
    ShortenCentrePacing(regPath != settings_.end() ? regPath->second : kCentreRegPath);
}

CentreService::~CentreService() {
    if (child_) {
        Stop(15000);
    }
}

void CentreService::LinkShippedData() {
    folder_->LinkShippedData();
}

// Refuses while a child object exists, even if that process has ended by itself; Stop() clears it.
// True means only that the process had not ended right after launch, so use WaitForSupervision to
// learn that a printer is being served.
bool CentreService::Start() {
    if (child_) {
        return false;
    }
    child_ = std::make_unique<quillontest::ConsoleChild>(folder_->Program(), std::vector<std::string>{"-csl"});
    return Running();
}

int CentreService::Stop(int timeoutMs) {
    if (!child_) {
        return -1;
    }
    int exitCode = -1;
    child_->PressKey();
    if (!child_->Wait(timeoutMs, &exitCode)) {
        // The second wait collects the killed process. Its exit code is then overwritten with -1,
        // so a forced end cannot pass for a normal one.
        child_->Signal(SIGKILL);
        child_->Wait(5000, &exitCode);
        exitCode = -1;
    }
    child_.reset();
    return exitCode;
}

bool CentreService::Running() {
    if (!child_) {
        return false;
    }
    int exitCode = 0;
    // A wait of 0 ms is a plain look: it succeeds only if the child has ended.
    return !child_->Wait(0, &exitCode);
}

int CentreService::Pid() const {
    return child_ ? child_->Pid() : -1;
}

std::string CentreService::ProgramFolder() const {
    return folder_->Path();
}

std::string CentreService::DebugLog() const {
    const char* root = ::getenv("KYVERN_ROOT");
    return root != nullptr ? quillontest::ReadFile(std::string(root) + "/log/debug.log") : std::string();
}

void CentreService::EnableDebugLog() {
    platform::registry::SetDword(platform::registry::Root::LocalMachine, "Software\\Kyvern Duvo Printer", "KASQLS", 1);
}

std::string CentreService::StoredPrinterId(const std::string& printerName) {
    spl::PrinterDataValue value;
    if (spl::GetPrinterDataValue(printerName, "DsUser", "PrinterID", &value) != platform::kErrorSuccess) {
        return std::string();
    }
    std::u16string text = platform::BytesToUtf16(value.data.data(), value.data.size());
    // The stored value may carry terminating NULs. They must go, because the ID is appended to the
    // pipe prefix and compared as a plain string.
    while (!text.empty() && text.back() == u'\0') {
        text.pop_back();
    }
    return platform::Utf16ToUtf8(text);
}

std::string CentreService::BrokerPipe(const std::string& printerId) {
    return centrepipes::kExtComPipePrefix + printerId;
}

std::string CentreService::NotificationPipe() const {
    return centrepipes::kNotificationPipePrefix + uniqueId_;
}

bool CentreService::IsSupervised(const std::string& printerId) {
    return !printerId.empty() && platform::WaitNamedPipe(BrokerPipe(printerId), 1000);
}

std::string CentreService::WaitForSupervision(const std::string& printerName, int timeoutMs) {
    std::string id;
    kyvtest::WaitUntil(
        [&] {
            id = StoredPrinterId(printerName);
            return IsSupervised(id);
        },
        timeoutMs);
    // The wait's own result is dropped and the pipe is asked once more, so an ID that was read but
    // never got a listener gives "". Each look may take up to 1 s, so the call can run past
    // timeoutMs.
    return IsSupervised(id) ? id : std::string();
}

bool CentreService::WaitForSupervisionEnd(const std::string& printerId, int timeoutMs) {
    // An empty ID counts as not supervised, so this returns true at once for it.
    return kyvtest::WaitUntil([&] { return !IsSupervised(printerId); }, timeoutMs);
}

bool WaitJobPrinted(uint32_t jobId, const std::string& printerName, int timeoutMs, std::string* message) {
    platform::spooler::JobRecord record;
    const bool ended = kyvtest::WaitUntil(
        [&] {
            // A failed lookup only means another try; the record keeps the last state read, which
            // the code below uses.
            return platform::spooler::GetJobRecord(jobId, &record) == platform::kErrorSuccess &&
                   (record.state == platform::spooler::JobState::Printed ||
                    record.state == platform::spooler::JobState::Error);
        },
        timeoutMs);
    // Runs even when the job did not end, adding up to 5 s to timeoutMs. Its outcome does not
    // change the result.
    kyvtest::WaitUntil([&] { return !platform::spooler::IsDeliveryRunning(printerName); }, 5000);
    if (message != nullptr) {
        *message = ended ? record.message : "the job did not end";
    }
    return ended && record.state == platform::spooler::JobState::Printed;
}

// Opens a connection for this one exchange: four flow bytes first, then the encoded request as a
// write of its own, then one reply of the same size.
int32_t CheckService(const std::string& pipe) {
    auto client = platform::PipeClient::Open(pipe, 2000);
    if (!client || !client->SetReadMode(platform::PipeReadMode::Message)) {
        return -1;
    }
    const uint8_t flow[4] = {2, 0, 0, 0};
    centrepipes::SDKComMessage request;
    request.action = centrepipes::kSdkActionCheckService;
    uint8_t bytes[centrepipes::kSdkMessageSize];
    request.Encode(bytes);
    size_t moved = 0;
    // The reply overwrites the request in the same buffer, so the size check matters: after a
    // short read, Decode would mix reply bytes with leftover request bytes.
    if (!client->Write(flow, 4, &moved, 2000) || !client->Write(bytes, sizeof bytes, &moved, 2000) ||
        !client->Read(bytes, sizeof bytes, &moved, 5000) || moved != sizeof bytes) {
        return -1;
    }
    return centrepipes::SDKComMessage::Decode(bytes).result;
}

} // namespace centretest
