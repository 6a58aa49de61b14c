#pragma once
// What the software-update wizard's pages share besides the pages themselves: the page data beyond the
// frame's record, the component list, the version comparison, the file name a download address gives, the
// splitting of the firmware command line, HTML escaping and the internet connectivity test.
#include "updatecomponents/FindCmpItem.h"
#include "WizardUtils.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <cstdint>

namespace wizard {

struct SoftUpdateData {
    // -1 nothing decided; 0 suite installer started; 1 newer firmware offered; 2 firmware up to date.
    int updateCase = -1;
    QString checkUrl;
    QString softwareTarget;
    bool softwareUpToDate = false;
    QString downloadFolder;
    QString downloadedFile;
    QString printerFirmwareVersion;
    // The component list read from "check.xml"; the entries belong to it.
    quillon::CmpItemList components;
    // Driver name -> driver type, from the settings file.
    DriverMap driverTypes;
    // Hosts the connectivity test pings, in order.
    QStringList pingHosts;

    // The installed record (null before Install); the caller keeps it alive while the frame lives.
    static SoftUpdateData* Current();
    static void Install(SoftUpdateData* data);
};

// Reads the list element listName of the component list file at path and appends its entries to list. False,
// list unchanged, when the file cannot be read, is not well-formed, or an entry is not valid.
bool LoadComponentList(const QString& path, quillon::CmpItemList& list, const QString& listName);
// The first entry of type and target (exact texts); null when none.
quillon::ICmpItemManager* FindComponent(const quillon::CmpItemList& list, const QString& type, const QString& target);

// The four numbers of "a.b.c.d" (each 1 to 99 digits); all 0 when the text has another form; a number too
// large for 32 bits reads as 0.
struct SuiteVersion {
    uint32_t part[4] = {0, 0, 0, 0};
};
SuiteVersion ParseSuiteVersion(const QString& text);
// True when offered is not newer than installed, compared number by number.
bool IsUpToDate(const QString& installed, const QString& offered);

// The file name a download address ends in: its path's last segment. Empty when that is not one plain name
// (empty, "." or "..", or holding "/" or "\").
QString DownloadFileName(const QUrl& address);

// Splits a command line into arguments by the Windows rules (blanks separate, double quotes group, backslashes
// before a quote escape it, "" inside quotes is a quote).
QStringList SplitCommandLine(const QString& line);

QString HtmlEscape(const QString& text);

// Pings each host once ("ping -c 1 -W 30 host", at most 30 s each) until one answers with "TTL=" (any letter
// case). Blocks; worker threads only. When stop is given and becomes true, the running ping is ended and the
// test gives false within a few tens of milliseconds.
bool IsInternetReachable(const QStringList& hosts, const std::atomic<bool>* stop = nullptr);

// The hosts of the connectivity test: the settings "PingHost_1" to "PingHost_5", else the built-in ones.
QStringList PingHostsFromSettings(const SettingsMap& settings);

} // namespace wizard
