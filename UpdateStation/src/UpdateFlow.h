#pragma once
// What the update page does with each printer and the suite, apart from the page: the targets, the suite
// check, a printer's firmware check and its update. The check and the update run as pool tasks; the printers
// waiting for an update are shared with the page under one lock.
//
// A reply is the command's own (none after a failed command) and matches its target only when equal to it
// after trimming. Every wait of an update polls once a second and gives up (failing the update) after 240 s.
#include "FirmwareModel.h"

#include <QMap>
#include <QMutex>
#include <QString>

#include <functional>
#include <vector>

namespace updatestation {

constexpr const char kFirmwareVersion[] = "1957";
constexpr const char kFirmwareChecksum[] = "148B";
constexpr const char kLcdVersion[] = "1955";
constexpr const char kLcdChecksum[] = "EAEE";
constexpr const char kSuiteVersion[] = "6.36.0.1678";
constexpr const char kSuiteUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kyvern Ardent Suite_is1";

// Model ids of the supported printers.
const std::vector<int>& supportedModels();
bool isSupported(int model);

// The printers waiting for an update, by queue name, with their status (2, 3 or 4).
struct PendingUpdates {
    QMutex lock;
    QMap<QString, int> entries;
};

// The image downloads of the updates against the window's close, under one lock: a download once started runs
// to its end (a printer whose download is cut is left with part of a firmware), and none starts once the tool
// is closing. The waits between the downloads are what a close abandons.
class DownloadGuard {
public:
    // Marks a download running; false, and nothing marked, once the tool is closing.
    bool begin();
    // The download has ended: the handler set by onEnded runs, on the calling thread.
    void end();
    // The tool asks to close: true when no download runs, and none starts from then on; false while one runs
    // (the tool asks again once it has ended).
    bool close();
    void onEnded(std::function<void()> handler);

private:
    QMutex lock_;
    bool downloading_ = false;
    bool closing_ = false;
    std::function<void()> ended_;
};

bool matches(const QString& reply, const char* target);
// "DisplayVersion" of the suite's uninstall entry matches in the 64-bit or the 32-bit view.
bool suiteIsCurrent();
QString programFolder();

// Offline when the printer cannot be opened or does not answer (its model, for a queue whose driver names
// only the brand, or the echo); OtherModel when it names a model that is not supported.
FirmwareModel checkFirmware(const QString& name, PendingUpdates* pending);
// 0 for success, 1 for failure; the name leaves pending in every case. Each image download goes through
// downloads when given: one that the guard refuses is not started, and the update fails.
int updateFirmware(const QString& name, int status, PendingUpdates* pending, DownloadGuard* downloads = nullptr);

} // namespace updatestation
