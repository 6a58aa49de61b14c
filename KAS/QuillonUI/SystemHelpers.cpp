/*
 * Turns Qt strings into calls on the platform layer and brings the answers back as plain values.
 * The service functions work on a snapshot that Query fills, and the waiting ones refresh it in
 * polling loops: a start goes on as long as the service reports progress, a stop is measured
 * against a fixed limit. The registry and printer readers check the size of what came back before
 * they decode it. The last functions fill in a command template and start programs, with or
 * without waiting for their end.
 */
#include "SystemHelpers.h"

#include "../properties/Host/ConfigFunctions.h"
#include "centrepipes/StoredPrinterId.h"
#include "qtkit/UserRights.h"
#include "updatecomponents/InstalledVersion.h"
#include "platform/MachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Process.h"
#include "platform/Services.h"
#include "platform/WinError.h"

#include <QMap>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillonUI1 {

namespace {

using platform::registry::Root;
using platform::registry::ValueType;
using platform::registry::View;
namespace svc = platform::services;

// Counted from the entry into StopServiceAndWait, so a stop already under way and the one
// requested afterwards share this one limit.
constexpr uint32_t kStopTimeoutMs = 30000;

bool Query(const QString& name, svc::ServiceQuery* query) {
    return svc::QueryService(name.toStdString(), query) == platform::kErrorSuccess;
}

// A tenth of the status's wait hint, between one and ten seconds.
std::chrono::milliseconds HintSleep(const svc::ServiceStatus& status) {
    // A hint of 25000 ms gives a sleep of 2500 ms; a hint of 0 is raised to 1000 ms, and one of
    // 200000 is held at 10000 ms.
    return std::chrono::milliseconds(std::clamp<uint32_t>(status.waitHint / 10, 1000, 10000));
}

} // namespace

bool IsServiceRunning(const QString& serviceName) {
    svc::ServiceQuery query;
    if (!Query(serviceName, &query)) {
        return false;
    }
    // Paused, start pending and the other states between count as running here, so true does not
    // mean that the service is ready for work.
    return query.status.currentState != svc::kServiceStopped && query.status.currentState != svc::kServiceStopPending;
}

bool IsServiceInstalled(const QString& serviceName) {
    svc::ServiceQuery query;
    return Query(serviceName, &query);
}

bool StartServiceAndWait(const QString& serviceName) {
    svc::ServiceQuery query;
    if (!Query(serviceName, &query)) {
        return false;
    }
    // A service that is already running or starting gives false and no start is sent; true is kept
    // for a start made by this call.
    if (query.status.currentState != svc::kServiceStopped && query.status.currentState != svc::kServiceStopPending) {
        return false;
    }
    // The clock measures the time since the last sign of progress, not since the call, so a slow
    // service may take as long as it likes while its checkpoint keeps growing.
    auto progressAt = std::chrono::steady_clock::now();
    uint32_t checkPoint = query.status.checkPoint;
    while (query.status.currentState == svc::kServiceStopPending) {
        std::this_thread::sleep_for(HintSleep(query.status));
        if (!Query(serviceName, &query)) {
            return false;
        }
        // With a hint of 20000 ms the state is read every 2 s, and each larger checkpoint grants
        // another 20 s.
        if (query.status.checkPoint > checkPoint) {
            checkPoint = query.status.checkPoint;
            progressAt = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - progressAt > std::chrono::milliseconds(query.status.waitHint)) {
            return false;
        }
    }
    // The snapshot still says stopped, so it must be read again after the start; otherwise the
    // loop below would be skipped and the result would be false.
    if (svc::StartService(serviceName.toStdString()) != platform::kErrorSuccess || !Query(serviceName, &query)) {
        return false;
    }
    progressAt = std::chrono::steady_clock::now();
    // Checkpoints of the earlier stop say nothing about the start, so both the mark and the clock
    // begin anew.
    checkPoint = query.status.checkPoint;
    while (query.status.currentState == svc::kServiceStartPending) {
        std::this_thread::sleep_for(HintSleep(query.status));
        if (!Query(serviceName, &query)) {
            return false;
        }
        if (query.status.checkPoint > checkPoint) {
            checkPoint = query.status.checkPoint;
            progressAt = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - progressAt > std::chrono::milliseconds(query.status.waitHint)) {
            // Leaving the loop instead of returning lets the last state read decide: a service
            // that reached running in the final poll counts as started even if its checkpoint did
            // not grow.
            break;
        }
    }
    return query.status.currentState == svc::kServiceRunning;
}

bool StopServiceAndWait(const QString& serviceName) {
    const auto start = std::chrono::steady_clock::now();
    const auto expired = [&] {
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kStopTimeoutMs);
    };
    svc::ServiceQuery query;
    if (!Query(serviceName, &query)) {
        return false;
    }
    if (query.status.currentState == svc::kServiceStopped) {
        return true;
    }
    // A stop requested by someone else is waited out first, and when it ends in stopped no control
    // is sent at all.
    while (query.status.currentState == svc::kServiceStopPending) {
        std::this_thread::sleep_for(HintSleep(query.status));
        if (!Query(serviceName, &query)) {
            return false;
        }
        if (query.status.currentState == svc::kServiceStopped) {
            return true;
        }
        if (expired()) {
            return false;
        }
    }
    svc::ServiceStatus status;
    if (svc::ControlService(serviceName.toStdString(), svc::kControlStop, &status) != platform::kErrorSuccess) {
        return false;
    }
    // The status returned by the control starts the loop, so a service that stopped at once costs
    // neither a sleep nor another query.
    query.status = status;
    while (query.status.currentState != svc::kServiceStopped) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<uint32_t>(query.status.waitHint, 100)));
        if (!Query(serviceName, &query)) {
            return false;
        }
        // The state is looked at before the limit, so a service found stopped in a late poll is
        // still a success.
        if (query.status.currentState != svc::kServiceStopped && expired()) {
            return false;
        }
    }
    return true;
}

bool IsUserAdministrator() {
    return qtkit::IsUserAdministrator();
}

bool IsBeforeVista() {
    return qtkit::IsBeforeVista();
}

uint32_t IsUacEnabled() {
    return qtkit::IsUacEnabled(qtkit::DwordRead::AtMostFourBytes);
}

bool AdministratorCommandsEnabled() {
    return qtkit::AdministratorRightsSuffice(qtkit::DwordRead::AtMostFourBytes);
}

bool QueryRegistryDword(Root root, const QString& path, const QString& name, uint32_t* value) {
    std::vector<uint8_t> data;
    ValueType type = ValueType::None;
    // The length alone decides; the type is read because the call delivers it, but it is not
    // examined. The null check comes first, so nothing is read without a place for the result.
    if (value == nullptr ||
        platform::registry::GetValue(root, path.toStdString(), name.toStdString(), &type, &data, View::Default) !=
            platform::kErrorSuccess ||
        data.size() > 4) {
        return false;
    }
    // Bytes the value does not have stay zero, and the lowest byte comes first whatever the byte
    // order of the machine: the two bytes 01 02 give 0x0201, which is 513.
    uint8_t bytes[4] = {0, 0, 0, 0};
    std::memcpy(bytes, data.data(), data.size());
    *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}

QString ReadDisplayVersion(const QString& path) {
    return QString::fromStdString(
        updatecomponents::ReadInstalledVersion(path.toStdString(), updatecomponents::kWindowVersionRule));
}

bool ReadPrinterID(const QString& printerName, char16_t (&printerId)[kPrinterIdChars]) {
    // Only a value of exactly 40 characters and the terminator is an ID.
    const std::u16string name = printerName.toStdU16String();
    const centrepipes::StoredPrinterId stored = centrepipes::ReadStoredPrinterId(name.c_str());
    // This check must stay ahead of the loop, which reads byte 2 * 40 + 1 = 81, the last of the 82
    // that an ID has.
    if (!stored.IsId()) {
        return false;
    }
    const std::vector<uint8_t>& bytes = stored.bytes;
    for (size_t i = 0; i < kPrinterIdChars; ++i) {
        // Each character is stored low byte first: 41 00 becomes 0x0041, the letter A.
        printerId[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    // The caller's array ends in a terminator whatever the last stored character was.
    printerId[kPrinterIdChars - 1] = 0;
    return true;
}

QString GetPrinterPortName(const QString& printerName, size_t capacity) {
    const std::u16string name = printerName.toStdU16String();
    platform::PRINTER_DEFAULTSW defaults{u"RAW", nullptr, platform::PRINTER_ACCESS_USE};
    platform::PrinterHandle printer = nullptr;
    if (!platform::OpenPrinterW(name.c_str(), &printer, &defaults)) {
        return QString();
    }
    QString port;
    uint32_t needed = 0;
    // The first call passes no buffer and is expected to fail; only the insufficient-buffer error
    // together with a size other than zero leads to the real read.
    if (!platform::GetPrinterW(printer, 2, nullptr, 0, &needed) &&
        platform::GetLastError() == platform::kErrorInsufficientBuffer && needed != 0) {
        std::vector<uint8_t> info(needed, 0);
        if (platform::GetPrinterW(printer, 2, info.data(), needed, &needed)) {
            platform::PRINTER_INFO_2W record;
            std::memcpy(&record, info.data(), sizeof record); // the record leads the buffer, pointers into it
            if (record.pPortName != nullptr) {
                // The name lies inside the info buffer, so it is copied into a QString before that
                // buffer goes out of scope.
                const QString text = QString::fromStdU16String(record.pPortName);
                // Strictly less leaves room for the terminator: a capacity of 512 accepts 511
                // characters, and a longer name gives an empty result instead of a shortened one.
                if (static_cast<size_t>(text.size()) < capacity) {
                    port = text;
                }
            }
        }
    }
    // Failures after the opening fall through to this line instead of returning early, so the
    // handle is closed on each path.
    platform::ClosePrinter(printer);
    return port;
}

QString LookupDriverTypeText(int driverType, const QString& dataFilePath, const QString& fallbackKey) {
    QMap<QString, QString> names;
    ReadXmlDataFile(dataFilePath, names);
    // The keys are decimal text, so driver type 3 is looked up as "3". If the fallback key is
    // missing as well, QMap::value gives an empty string.
    const auto found = names.constFind(QString::number(driverType));
    return found != names.constEnd() ? *found : names.value(fallbackKey);
}

QString ExpandCommandTemplate(const QString& commandTemplate, const QString& appDir, const QString& language,
                              const QString& printerId, const QString& printerName, const QString& notificationId,
                              const QString& button1, const QString& button2, const QString& button3) {
    const auto button = [](const QString& id) { return id == QLatin1String("-1") ? QString() : id; };
    // Each replacement works on the text the earlier ones left. A placeholder inside an inserted
    // value is therefore expanded if its turn is still to come: "%LANGUE%" within appDir is
    // replaced, "%REP_APP%" within a printer name stays. Changing the order changes such results.
    QString text = commandTemplate;
    text.replace(QStringLiteral("%REP_APP%"), appDir, Qt::CaseSensitive);
    text.replace(QStringLiteral("%NEW_LINE%"), QStringLiteral("\n"), Qt::CaseSensitive);
    text.replace(QStringLiteral("%LANGUE%"), language, Qt::CaseSensitive);
    text.replace(QStringLiteral("%ID_IMPR%"), printerId, Qt::CaseSensitive);
    text.replace(QStringLiteral("%NOM_IMPR%"), printerName, Qt::CaseSensitive);
    text.replace(QStringLiteral("%ID_NOTIF%"), notificationId, Qt::CaseSensitive);
    text.replace(QStringLiteral("%ID_BTN1%"), button(button1), Qt::CaseSensitive);
    text.replace(QStringLiteral("%ID_BTN2%"), button(button2), Qt::CaseSensitive);
    text.replace(QStringLiteral("%ID_BTN3%"), button(button3), Qt::CaseSensitive);
    return text;
}

bool RunShellCommand(QWidget*, const QString& verb, const QString& file, const QString& parameters,
                     const QString& folder, int, bool wait, uint32_t waitMs) {
    std::unique_ptr<platform::Process> started;
    if (platform::ShellExecute(verb.toStdString(), file.toStdString(), parameters.toStdString(), folder.toStdString(),
                               &started) != platform::kErrorSuccess) {
        return false;
    }
    // A start can succeed without giving a process to wait for, hence the null check. The outcome
    // of the wait is dropped, so true says nothing about whether the program ended.
    if (wait && started != nullptr) {
        started->Wait(waitMs);
    }
    return true;
}

bool RunProgramAndWait(const QString& file, const QString& parameters, uint32_t waitMs) {
    const std::string name = file.toStdString();
    std::string path = platform::ProgramFile(name);
    // The program folder goes first; the wider search is made only when the name is empty or the
    // file there cannot be executed.
    if (name.empty() || ::access(path.c_str(), X_OK) != 0) {
        path = platform::FindProgram(name);
    }
    if (path.empty()) {
        return false;
    }
    // The program's own path takes the place of argument zero, as programs expect it, and the
    // split parameters follow.
    std::vector<std::string> argv{path};
    for (std::string& argument : platform::SplitWindowsArguments(parameters.toStdString())) {
        argv.push_back(std::move(argument));
    }
    std::unique_ptr<platform::Process> started = platform::Process::Start(argv);
    if (started == nullptr) {
        return false;
    }
    int exitCode = 0;
    // A program that outlasts waitMs is killed, and the second wait has no limit, so the function
    // does not return before that end has been seen.
    if (started->Wait(waitMs, &exitCode) != platform::WaitResult::Exited) {
        started->Kill();
        started->Wait(platform::kInfinite);
        return false;
    }
    // Any other exit code gives the same false as a program that was not found or not started, so
    // callers cannot tell these apart.
    return exitCode == 0;
}

} // namespace quillonUI1
