/*
 * Compares one printer's firmware and LCD versions and checksums with the fixed targets, downloads
 * the images that differ, and looks up whether the installed suite has its target version.
 * checkFirmware comes first and enters an outdated printer in PendingUpdates; updateFirmware is
 * given the status found there, does the LCD before the firmware, and takes the name out at the
 * end. Each of them talks to the printer through a Printer of its own, which is closed before the
 * shared map is touched. DownloadGuard keeps a running download and a closing tool from
 * overlapping.
 */
#include "UpdateFlow.h"

#include "c-api/kyvern.h"

#include "platform/MachineRoot.h"
#include "platform/Registry.h"
#include "updatecomponents/InstalledVersion.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace updatestation {

namespace {

constexpr int kReplySize = 256;
constexpr int kPollMs = 1000;
constexpr qint64 kWaitLimitMs = 240000;
// Bit 9 of the status record's config (1 << 9 = 0x200), tested in the check and again after an LCD
// download to tell whether an LCD is there.
constexpr uint32_t kHasLcd = 0x200;

// A context on the printer, closed when it goes.
class Printer {
public:
    explicit Printer(const QString& name) : name_(name) { open(); }
    ~Printer() { close(); }
    // Drops a context still held before opening the next, so the update can also call it to
    // reconnect after a download. After a failure ctx_ is null, and the command methods below
    // return their failure values without calling the library.
    bool open() {
        close();
        const std::u16string wide = name_.toStdU16String();
        ctx_ = kyvern_open(reinterpret_cast<const kyvern_char16*>(wide.c_str()), 0);
        return ctx_ != nullptr;
    }
    void close() {
        if (ctx_ != nullptr) {
            kyvern_close(ctx_);
            ctx_ = nullptr;
        }
    }
    bool isOpen() const { return ctx_ != nullptr; }
    // The command's reply, empty after a failure; *length its result.
    QString command(const QString& text, int* length = nullptr) {
        // Zeroed because fromLatin1 reads up to the terminating zero: a command that writes
        // nothing then gives an empty string.
        char reply[kReplySize] = {};
        const QByteArray bytes = text.toLatin1();
        const int n = ctx_ == nullptr ? -1
                                      : kyvern_send_command(ctx_, reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                            bytes.size(), reply, kReplySize);
        if (length != nullptr) {
            *length = n;
        }
        return n < 0 ? QString() : QString::fromLatin1(reply);
    }
    bool status(kyvern_status_record* record) { return ctx_ != nullptr && kyvern_status(ctx_, record) == 0; }
    // The model its queue's driver names, else the one the printer tells; -1 when it does not answer.
    int model() { return ctx_ == nullptr ? -1 : kyvern_model(ctx_); }
    int firmwareUpdate(const QString& path) {
        std::string latin;
        for (const QChar c : path) {
            latin.push_back(c.unicode() < 256 ? static_cast<char>(c.unicode()) : '\0');
        }
        return ctx_ == nullptr ? -1 : kyvern_firmware_update(ctx_, latin.c_str());
    }

private:
    QString name_;
    kyvern_context* ctx_ = nullptr;
};

// Polls until done() holds, once a second; false after the wait limit.
bool waitUntil(const std::function<bool()>& done) {
    // The condition is tried before the clock is read, so one that already holds costs no sleep.
    // Time spent inside done() counts towards the limit, but the limit is tested only between
    // tries, so a slow try can overrun it.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= kWaitLimitMs) {
            return false;
        }
        QThread::msleep(kPollMs);
    }
    return true;
}

QString displayVersion(platform::registry::View view) {
    return QString::fromStdString(
        updatecomponents::ReadInstalledVersion(kSuiteUninstallKey, updatecomponents::kUpdateToolVersionRule, view));
}

} // namespace

const std::vector<int>& supportedModels() {
    static const std::vector<int> models = {3, 2, 4, 9, 8, 6};
    return models;
}

bool isSupported(int model) {
    const std::vector<int>& models = supportedModels();
    return std::find(models.begin(), models.end(), model) != models.end();
}

// Tests closing_ and sets downloading_ under one lock, so close() cannot slip in between the two.
// Each true result must be followed by end(), or close() refuses from then on.
bool DownloadGuard::begin() {
    QMutexLocker locker(&lock_);
    if (closing_) {
        return false;
    }
    downloading_ = true;
    return true;
}

void DownloadGuard::end() {
    std::function<void()> handler;
    {
        QMutexLocker locker(&lock_);
        downloading_ = false;
        // Copied under the lock but called after its release: the mutex is not recursive, so a
        // handler that called back into the guard while it was held would deadlock.
        handler = ended_;
    }
    if (handler) {
        handler();
    }
}

bool DownloadGuard::close() {
    QMutexLocker locker(&lock_);
    if (downloading_) {
        return false;
    }
    // Nothing clears this flag, so a true answer is final. A refusal above leaves it unset, and
    // begin() goes on allowing downloads until close() is asked again.
    closing_ = true;
    return true;
}

void DownloadGuard::onEnded(std::function<void()> handler) {
    QMutexLocker locker(&lock_);
    ended_ = std::move(handler);
}

bool matches(const QString& reply, const char* target) {
    // " 6.36.0.1678 " matches "6.36.0.1678", while "6.36" does not. The empty reply of a failed
    // command matches none of the targets.
    return reply.trimmed() == QLatin1String(target);
}

bool suiteIsCurrent() {
    // One matching view is enough: "6.0" in the default view and "6.36.0.1678" in the 32-bit view
    // still count as current.
    return matches(displayVersion(platform::registry::View::Default), kSuiteVersion) ||
           matches(displayVersion(platform::registry::View::Wow64_32), kSuiteVersion);
}

QString programFolder() {
    return QString::fromStdString(platform::ProgramFolder());
}

FirmwareModel checkFirmware(const QString& name, PendingUpdates* pending) {
    FirmwareModel model;
    Printer printer(name);
    if (!printer.isOpen()) {
        return model;
    }
    // A queue whose driver names only the brand was listed without its model: the printer tells it here, in
    // this printer's own task, so a silent printer delays nothing but its own row.
    const int printerModel = printer.model();
    if (printerModel < 0) {
        qInfo() << name << "No answer to the model query";
        return model;
    }
    if (!isSupported(printerModel)) {
        qInfo() << name << "Model" << printerModel << "not supported";
        model.status = FirmwareModel::OtherModel;
        return model;
    }
    int length = 0;
    printer.command("Echo;Ready", &length);
    // "Ready" has 5 characters; a failed command gives a negative length and any other length is
    // no proper echo, so both leave the printer offline.
    if (length != 5) {
        return model;
    }
    // Starts from up to date and is only lowered by the comparisons below, so the firmware result
    // must be settled before the LCD result is combined with it.
    model.status = FirmwareModel::UpToDate;
    model.firmwareVersion = printer.command("Rfv");
    qInfo() << name << "Firmware version\t" << model.firmwareVersion;
    model.firmwareChecksum = printer.command("Rck");
    qInfo() << name << "Firmware checksum\t" << model.firmwareChecksum;
    // Either difference is enough, and so is a failed read, since its empty reply matches neither
    // target.
    if (!matches(model.firmwareVersion, kFirmwareVersion) || !matches(model.firmwareChecksum, kFirmwareChecksum)) {
        model.status = FirmwareModel::FirmwareOutdated;
    }
    kyvern_status_record status{};
    // When the status cannot be read the LCD is left out, and the firmware comparison alone
    // decides.
    if (printer.status(&status)) {
        if ((status.config & kHasLcd) != 0) {
            model.lcdVersion = printer.command("Clcd;Rfv");
            qInfo() << name << "LCD version\t" << model.lcdVersion;
            model.lcdChecksum = printer.command("Clcd;Rck");
            qInfo() << name << "LCD checksum\t" << model.lcdChecksum;
            if (!matches(model.lcdVersion, kLcdVersion) || !matches(model.lcdChecksum, kLcdChecksum)) {
                // Keeps a firmware difference found above: firmware and LCD both differing give
                // BothOutdated, the LCD alone LcdOutdated.
                model.status = model.status == FirmwareModel::FirmwareOutdated ? FirmwareModel::BothOutdated
                                                                               : FirmwareModel::LcdOutdated;
            }
        } else {
            qInfo() << name << "no LCD";
        }
    }
    // Closed before the name is published: once it is in pending, the end of another printer's
    // check can start this printer's update, which opens a context of its own.
    printer.close();
    // Relies on the order of the enum: the three outdated states are 2, 3 and 4, and UpToDate lies
    // below them.
    if (model.status >= FirmwareModel::FirmwareOutdated) {
        QMutexLocker locker(&pending->lock);
        pending->entries.insert(name, model.status);
    }
    return model;
}

namespace {

// The image's download through the guard; false when the guard refused it (nothing was sent).
bool download(Printer& printer, const QString& path, DownloadGuard* downloads, int* result) {
    // Without a guard the download starts unconditionally. A refusal leaves *result untouched, so
    // callers must look at the return value first.
    if (downloads != nullptr && !downloads->begin()) {
        return false;
    }
    *result = printer.firmwareUpdate(path);
    if (downloads != nullptr) {
        downloads->end();
    }
    return true;
}

// Runs up to two stages. LcdOutdated returns after the LCD, FirmwareOutdated skips it, and
// BothOutdated goes through both. A failure in the LCD stage returns before the firmware image is
// sent.
int runUpdate(Printer& printer, const QString& name, int status, DownloadGuard* downloads) {
    qInfo() << name << "------"
            << "Start updating firmware"
            << "------";
    if (!printer.isOpen()) {
        return 1;
    }
    // Read before any download because the firmware stage later recognises the returned printer by
    // it. An answer of 6 characters or fewer is asked for again, up to five times with a second
    // between.
    QString serial = printer.command("Rsn");
    for (int i = 0; i < 5; ++i) {
        qDebug() << name << "Serial number" << serial;
        if (serial.size() <= 6) {
            QThread::msleep(kPollMs);
            serial = printer.command("Rsn");
        }
    }
    const QString firmwarePath = programFolder() + "/Printer.firm";
    const QString lcdPath = programFolder() + "/LCD.lcdfirm";
    if (status == FirmwareModel::LcdOutdated || status == FirmwareModel::BothOutdated) {
        bool ok = waitUntil([&] {
            int length = 0;
            printer.command("Clcd;Rfv", &length);
            return length > 0;
        });
        if (ok) {
            qInfo() << name << "Updating LCD version" << kLcdVersion << "checksum" << kLcdChecksum;
            // The LCD download's result is not consulted; the version and checksum read back
            // afterwards decide whether it worked.
            int result = 0;
            if (!download(printer, lcdPath, downloads, &result)) {
                qWarning() << name << "LCD download not started: the tool is closing";
                return 1;
            }
            // Continues on a fresh context after the download, then waits until the status reports
            // the LCD again before asking for its version.
            printer.open();
            ok = waitUntil([&] {
                kyvern_status_record record{};
                return printer.status(&record) && (record.config & kHasLcd) != 0;
            });
        }
        if (ok) {
            const QString version = printer.command("Clcd;Rfv");
            qInfo() << name << "=> LCD current version :" << version;
            ok = matches(version, kLcdVersion);
            if (ok) {
                const QString checksum = printer.command("Clcd;Rck");
                qInfo() << name << "=> LCD current checksum :" << checksum;
                ok = matches(checksum, kLcdChecksum);
            }
        }
        if (!ok) {
            qWarning() << name << "=> LCD updated ERROR";
            return 1;
        }
        qInfo() << name << "=> LCD updated";
        if (status == FirmwareModel::LcdOutdated) {
            return 0;
        }
    }
    qInfo() << name << "Updating firmware version" << kFirmwareVersion << "checksum" << kFirmwareChecksum;
    int result = 0;
    if (!download(printer, firmwarePath, downloads, &result)) {
        qWarning() << name << "Firmware download not started: the tool is closing";
        return 1;
    }
    // Unlike the LCD stage, a non-zero result ends the update here, without waiting for the
    // printer to come back.
    if (result != 0) {
        qWarning() << name << "Error updating firmware";
        return 1;
    }
    printer.open();
    QString again = printer.command("Rsn");
    qInfo() << name << "[tmp] serialNumber" << again;
    // Holds once the printer answers with the serial number read at the start. A failed round
    // sleeps a second here and another in waitUntil, so the tries are about two seconds apart,
    // some 120 at most within 240 s.
    bool ok = waitUntil([&] {
        if (again == serial) {
            return true;
        }
        QThread::msleep(kPollMs);
        again = printer.command("Rsn");
        qInfo() << name << "[tmp] serialNumber" << again << "r = " << (again == serial);
        return again == serial;
    });
    QString rsid = ok ? printer.command("Rsid") : QString();
    // Skipped when the serial number never came back. This wait has its own limit, so the two
    // together can take about 480 s before the update fails.
    ok = ok && waitUntil([&] {
             if (rsid.trimmed() == "0") {
                 return true;
             }
             QThread::msleep(kPollMs);
             rsid = printer.command("Rsid");
             qInfo() << name << "[tmp] rsid" << rsid << "r = " << (rsid.trimmed() == "0");
             return rsid.trimmed() == "0";
         });
    if (ok) {
        const QString version = printer.command("Rfv");
        qInfo() << name << "=> Firmware current version :" << version;
        ok = version.size() >= 4 && matches(version, kFirmwareVersion);
        if (ok) {
            const QString checksum = printer.command("Rck");
            qInfo() << name << "=> Firmware current checksum :" << checksum;
            ok = checksum.size() >= 4 && matches(checksum, kFirmwareChecksum);
        }
    }
    if (!ok) {
        qWarning() << name << "=> Firmware updated ERROR";
        return 1;
    }
    qInfo() << name << "=> Firmware updated";
    return 0;
}

} // namespace

int updateFirmware(const QString& name, int status, PendingUpdates* pending, DownloadGuard* downloads) {
    int result = 1;
    {
        // The inner scope closes the printer before the name leaves pending. The removal comes
        // before the task ends, so the page no longer finds this printer when it picks the next
        // one.
        Printer printer(name);
        result = runUpdate(printer, name, status, downloads);
    }
    QMutexLocker locker(&pending->lock);
    pending->entries.remove(name);
    return result;
}

} // namespace updatestation
