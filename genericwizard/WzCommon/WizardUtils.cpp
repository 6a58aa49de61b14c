/*
 * Gathers helpers around the print spooler, the registry, XML settings files and process starts.
 * Spooler lists go through EnumerateInto, which sizes and fills a byte buffer whose records are
 * then read in place, while questions about one printer open it through PrinterHandleGuard.
 * GetSupportedPrinters builds on GetNetworkPorts to tell network printers from USB ones. The one
 * shared state is the installed shell runner, which a mutex guards and which RunShellCommand
 * consults before it starts a real process.
 */
#include "WizardUtils.h"

#include <centrepipes/StoredPrinterId.h>
#include <platform/Path.h>
#include <platform/PrinterApi.h>
#include <platform/Process.h>
#include <platform/Registry.h>
#include <platform/Text.h>
#include <platform/WinError.h>

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace wizard {

namespace {

constexpr const char* kCompanyKey = "Software\\Kyvern Duvo Printer";
constexpr const char16_t* kRawDatatype = u"RAW";
constexpr const char* kNetworkMonitor = "TCPMON.DLL";
constexpr const char* kUsbPortPrefix = "USB";
constexpr const char* kDriverTypeTag = "%ID_DRVTYPE%";
constexpr const char* kStartPrefix = "start ";

// Guards g_runner, which one thread may replace while another is in RunShellCommand.
std::mutex g_runnerMutex;
ShellRunner g_runner;

std::u16string ToU16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

QString FromU16(const char16_t* text) {
    // A null name pointer in a spooler record becomes an empty string instead of being read.
    return text ? QString::fromUtf16(text) : QString();
}

// Owns an open printer handle.
class PrinterHandleGuard {
public:
    // A failed open leaves the handle null, so callers must test Get() before they use it.
    // PRINTER_ACCESS_USE asks for no administrative rights on the printer.
    explicit PrinterHandleGuard(const QString& name) {
        const std::u16string wide = ToU16(name);
        platform::PRINTER_DEFAULTSW defaults{};
        defaults.pDatatype = kRawDatatype;
        defaults.DesiredAccess = platform::PRINTER_ACCESS_USE;
        if (!platform::OpenPrinterW(wide.c_str(), &handle_, &defaults)) {
            handle_ = nullptr;
        }
    }
    ~PrinterHandleGuard() {
        if (handle_) {
            platform::ClosePrinter(handle_);
        }
    }
    // Copying is barred because two guards holding one handle would close it twice.
    PrinterHandleGuard(const PrinterHandleGuard&) = delete;
    PrinterHandleGuard& operator=(const PrinterHandleGuard&) = delete;
    platform::PrinterHandle Get() const { return handle_; }

private:
    platform::PrinterHandle handle_ = nullptr;
};

// Calls a sizing enumeration twice: once for the size, once into a buffer of that size.
template <typename Call> bool EnumerateInto(std::vector<uint8_t>& buffer, uint32_t& count, Call call) {
    uint32_t needed = 0;
    count = 0;
    call(nullptr, 0, &needed, &count);
    // No bytes needed can mean an empty list or a failed call. The second call, still without a
    // buffer, gives the result that tells the two apart.
    if (needed == 0) {
        buffer.clear();
        return call(nullptr, 0, &needed, &count);
    }
    buffer.assign(needed, 0);
    // If the list grew since the sizing call, the buffer is too small, this call fails and the
    // caller gets false.
    return call(buffer.data(), needed, &needed, &count);
}

bool RealRunShellCommand(const QString& command, const QString& workingDir, bool wait, bool elevate) {
    std::unique_ptr<platform::Process> process;
    const char* verb = elevate ? "runas" : "";
    uint32_t error = 0;
    // "start manual.pdf" opens manual.pdf directly. The match is case-sensitive and includes the
    // blank, so "START manual.pdf" takes the cmd.exe branch instead.
    if (command.startsWith(QLatin1String(kStartPrefix))) {
        // "start <target>": the whole rest is the one document or address to open, so nothing in it (blanks,
        // quotes, "&", "|") can name a second program or an argument.
        const QString target = command.mid(static_cast<int>(std::strlen(kStartPrefix))).trimmed();
        error = platform::ShellExecute(verb, target.toStdString(), "", workingDir.toStdString(), &process);
    } else {
        error = platform::ShellExecute(verb, "cmd.exe", ("/C " + command).toStdString(), workingDir.toStdString(),
                                       &process);
    }
    if (error != platform::kErrorSuccess) {
        return false;
    }
    // A start can succeed without a process object to wait on; the call then returns at once even
    // with wait set. The exit code is not looked at, so true speaks of the start alone.
    if (wait && process) {
        process->Wait(UINT32_MAX);
    }
    return true;
}

} // namespace

bool LoadDataFile(const QString& path, SettingsMap& map) {
    QFile file(QString::fromStdString(platform::NormalizePath(path.toStdString())));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    QXmlStreamReader xml(&file);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        // Data elements are found at whatever depth they stand; the root and other wrappers are
        // passed over.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Data")) {
            continue;
        }
        const QString key = xml.attributes().value(QLatin1String("name")).toString();
        // The value is the first element after Data; a Data whose first child is something else adds nothing.
        while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
        }
        if (xml.isStartElement() && xml.name() == QLatin1String("Value")) {
            // Text of nested elements is joined into the value; without this flag, markup inside
            // Value would count as a parse error.
            const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // A fault inside the value is caught here, so a truncated text does not reach the map.
            // The outer loop then ends too, because atEnd() is true after an error.
            if (!xml.hasError()) {
                map.insert(key, UnescapeNewLines(value));
            }
        }
    }
    return !xml.hasError();
}

QString GetDataFileValueById(int id, const QString& path, const QString& fallbackKey) {
    SettingsMap map;
    // The result is not needed: an unreadable file leaves the map empty, and entries read before
    // an XML fault still count.
    LoadDataFile(path, map);
    const QString key = QString::number(id);
    // Presence decides, not content: with id 70, an empty text stored under "70" is returned and
    // the fallback is not tried.
    if (map.contains(key)) {
        return map.value(key);
    }
    return map.value(fallbackKey);
}

QString BackslashesToSlashes(const QString& text) {
    QString result = text;
    return result.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString ReplaceDriverTypeTag(const QString& text, const QString& replacement) {
    QString result = text;
    return result.replace(QLatin1String(kDriverTypeTag), replacement, Qt::CaseSensitive);
}

uint32_t ReadCompanyRegistryDword(const QString& name) {
    uint32_t value = 0;
    if (platform::registry::GetDword(platform::registry::Root::LocalMachine, kCompanyKey, name.toStdString(), &value,
                                     platform::registry::View::Default) != platform::kErrorSuccess) {
        return 0;
    }
    return value;
}

bool ReadPrinterId(const QString& printerName, uint8_t* buffer) {
    if (!buffer) {
        return false;
    }
    PrinterHandleGuard printer(printerName);
    if (!printer.Get()) {
        return false;
    }
    // Only a value of exactly 82 bytes is an ID.
    const centrepipes::StoredPrinterId stored = centrepipes::ReadStoredPrinterId(printer.Get());
    if (!stored.IsId()) {
        return false;
    }
    // The buffer is first written here, so each failure above leaves it as it was. No size is
    // passed in, so the caller must provide kPrinterIdBytes bytes.
    std::copy(stored.bytes.begin(), stored.bytes.end(), buffer);
    return true;
}

bool GetNetworkPorts(QStringList& ports) {
    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    const bool ok = EnumerateInto(buffer, count, [](uint8_t* data, uint32_t size, uint32_t* needed, uint32_t* n) {
        return platform::EnumPortsW(nullptr, 2, data, size, needed, n);
    });
    if (!ok) {
        return false;
    }
    // The records and the strings they point to both lie in buffer, which must therefore outlive
    // the loop; FromU16 copies the names out.
    const auto* records = reinterpret_cast<const platform::PORT_INFO_2W*>(buffer.data());
    for (uint32_t i = 0; i < count; ++i) {
        if (FromU16(records[i].pMonitorName) == QLatin1String(kNetworkMonitor)) {
            ports.append(FromU16(records[i].pPortName));
        }
    }
    return true;
}

bool GetSupportedPrinters(PrinterMap& printers, bool includeUsb, bool includeNetwork, const DriverMap& drivers) {
    std::vector<uint8_t> buffer;
    uint32_t count = 0;
    const bool ok = EnumerateInto(buffer, count, [](uint8_t* data, uint32_t size, uint32_t* needed, uint32_t* n) {
        return platform::EnumPrintersW(platform::PRINTER_ENUM_LOCAL, nullptr, 2, data, size, needed, n);
    });
    if (!ok) {
        return false;
    }
    QStringList networkPorts;
    if (!GetNetworkPorts(networkPorts)) {
        return true;
    }
    const auto* records = reinterpret_cast<const platform::PRINTER_INFO_2W*>(buffer.data());
    for (uint32_t i = 0; i < count; ++i) {
        const QString driver = FromU16(records[i].pDriverName);
        if (!drivers.contains(driver)) {
            continue;
        }
        const QString port = FromU16(records[i].pPortName);
        const QString name = FromU16(records[i].pPrinterName);
        // The monitor decides what a network port is, the name decides what a USB port is. With
        // both flags set, "USB001" on another monitor fails the first test and is taken by the
        // second.
        if (includeNetwork && networkPorts.contains(port)) {
            printers.insert(name, drivers.value(driver));
        } else if (includeUsb && port.startsWith(QLatin1String(kUsbPortPrefix), Qt::CaseSensitive)) {
            printers.insert(name, drivers.value(driver));
        }
    }
    return true;
}

int GetPrinterDriverType(const QString& printerName, const DriverMap& drivers) {
    PrinterHandleGuard printer(printerName);
    if (!printer.Get()) {
        return 0;
    }
    uint32_t needed = 0;
    // This call serves to learn the size and is expected to fail, so its result is dropped; a size
    // still at 0 is the sign of a real failure.
    platform::GetPrinterW(printer.Get(), 2, nullptr, 0, &needed);
    if (needed == 0) {
        return 0;
    }
    std::vector<uint8_t> buffer(needed, 0);
    if (!platform::GetPrinterW(printer.Get(), 2, buffer.data(), needed, &needed)) {
        return 0;
    }
    const auto* info = reinterpret_cast<const platform::PRINTER_INFO_2W*>(buffer.data());
    return drivers.value(FromU16(info->pDriverName), 0);
}

bool RunShellCommand(const QString& command, const QString& workingDir, bool wait, bool elevate) {
    ShellRunner runner;
    {
        // The runner is copied under the lock and called after it is released. A runner may thus
        // block or call SetShellRunner itself without a deadlock, and replacing it meanwhile does
        // not destroy the copy being run.
        std::lock_guard<std::mutex> lock(g_runnerMutex);
        runner = g_runner;
    }
    if (runner) {
        return runner(command, workingDir, wait, elevate);
    }
    return RealRunShellCommand(command, workingDir, wait, elevate);
}

void SetShellRunner(ShellRunner runner) {
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    g_runner = std::move(runner);
}

} // namespace wizard
