/*
 * Gives the wizard's pages their common helpers. The page data is reached through one process-wide
 * pointer that is set and cleared from outside. Component entries are read from XML into a list
 * and looked up by type and target, and version texts are parsed into four numbers before they are
 * compared. The connectivity test runs the system's ping program host by host and blocks its
 * caller, who can end it early through a shared flag.
 */
#include "UpdateSupport.h"

#include "updatecomponents/CmpItemDeserializer.h"

#include "serialization/XmlReadContext.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sstream>

namespace wizard {

namespace {
// Not owned: whoever installs a record must clear the pointer again before that record dies.
SoftUpdateData* g_current = nullptr;
constexpr int kPingWaitMs = 30000;
constexpr int kStopSliceMs = 50;
// PingHostsFromSettings reads entries 0 to 4, so this array and the bound of that loop must change
// together.
const char* const kDefaultHosts[] = {"8.8.8.8", "1.1.1.1", "www.kyvern.example", "www.example.com", "www.example.org"};
} // namespace

SoftUpdateData* SoftUpdateData::Current() {
    return g_current;
}

void SoftUpdateData::Install(SoftUpdateData* data) {
    g_current = data;
}

bool LoadComponentList(const QString& path, quillon::CmpItemList& list, const QString& listName) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    serialization::XmlReadContext context;
    std::istringstream stream(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!context.Load(stream)) {
        return false;
    }
    // The list element must be a top-level element of the document.
    context.SetCurrentNode(&context.GetDocument());
    serialization::CmpItemListDeserializer reader;
    std::unique_ptr<std::list<std::unique_ptr<quillon::ICmpItemManager>>> items =
        reader.Deserialize(listName.toStdString(), context);
    if (!items) {
        return false;
    }
    // Reached only once the whole list has been read, so a failure above leaves the caller's list
    // as it was.
    for (auto& item : *items) {
        list.push_back(std::move(item));
    }
    return true;
}

quillon::ICmpItemManager* FindComponent(const quillon::CmpItemList& list, const QString& type, const QString& target) {
    return quillon::FindCmpItem(list, type.toStdString(), target.toStdString());
}

SuiteVersion ParseSuiteVersion(const QString& text) {
    static const QRegularExpression kPattern(
        QStringLiteral("^([\\d]{1,99})\\.([\\d]{1,99})\\.([\\d]{1,99})\\.([\\d]{1,99})$"));
    SuiteVersion version;
    const QRegularExpressionMatch match = kPattern.match(text);
    if (!match.hasMatch()) {
        return version;
    }
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const qulonglong value = match.captured(i + 1).toULongLong(&ok);
        // Up to 99 digits pass the pattern, so the conversion can overflow; ok is then false and
        // the part becomes 0. 99999999999 still fits 64 bits but lies above 4294967295, so the
        // second test turns it into 0.
        version.part[i] = ok && value <= 0xFFFFFFFFull ? static_cast<uint32_t>(value) : 0;
    }
    return version;
}

bool IsUpToDate(const QString& installed, const QString& offered) {
    const SuiteVersion have = ParseSuiteVersion(installed);
    const SuiteVersion offer = ParseSuiteVersion(offered);
    // Number by number: a minor of 65536 does not carry into the major.
    for (int i = 0; i < 4; ++i) {
        if (offer.part[i] != have.part[i]) {
            return offer.part[i] < have.part[i];
        }
    }
    // Four equal numbers count as up to date, and so do two texts of another form, since both read
    // as 0.0.0.0.
    return true;
}

QString DownloadFileName(const QUrl& address) {
    // Decoded before the checks, so that they see the real characters: "%2E%2E" is refused as ".."
    // and "x%5Cy" for its backslash.
    const QString name = address.fileName(QUrl::FullyDecoded);
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\')) {
        return QString();
    }
    return name;
}

// Walks the line once. inArgument is kept apart from current so that an empty quoted argument
// still counts: x "" y gives three arguments. A quote left open runs to the end of the line,
// blanks included.
QStringList SplitCommandLine(const QString& line) {
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    int i = 0;
    const int n = line.size();
    while (i < n) {
        const QChar c = line[i];
        if (c == '\\') {
            int backslashes = 0;
            while (i < n && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            // Two backslashes before a quote give one backslash and leave the quote for the next
            // round, where it opens or closes a group. An odd one left over makes the quote
            // literal, and it is consumed here.
            if (i < n && line[i] == '"') {
                current += QString(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                current += QString(backslashes, '\\');
            }
            inArgument = true;
            continue;
        }
        if (c == '"') {
            if (quoted && i + 1 < n && line[i + 1] == '"') {
                current += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            inArgument = true;
            ++i;
            continue;
        }
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) {
                arguments << current;
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        current += c;
        inArgument = true;
        ++i;
    }
    if (inArgument) {
        arguments << current;
    }
    return arguments;
}

QString HtmlEscape(const QString& text) {
    return text.toHtmlEscaped();
}

// Only the text of an answer counts, not the exit code of ping. An empty host list gives false.
bool IsInternetReachable(const QStringList& hosts, const std::atomic<bool>* stop) {
    const auto stopped = [stop] { return stop && stop->load(); };
    for (const QString& host : hosts) {
        if (stopped()) {
            return false;
        }
        QProcess ping;
        ping.start("ping", {"-c", "1", "-W", "30", host});
        if (!ping.waitForStarted(kPingWaitMs)) {
            continue;
        }
        // Waited in slices, so that a stop ends the sweep at once instead of after every host's time-out.
        QElapsedTimer waited;
        waited.start();
        // waitForFinished also gives false for a process that has already ended, so its state is
        // tested as well to leave the loop at once.
        while (!ping.waitForFinished(kStopSliceMs) && ping.state() != QProcess::NotRunning &&
               waited.elapsed() < kPingWaitMs && !stopped()) {
        }
        if (ping.state() != QProcess::NotRunning) {
            ping.kill();
            ping.waitForFinished(1000);
        }
        // Tested before the output is read, so a stopped test gives false even if an answer has
        // just arrived.
        if (stopped()) {
            return false;
        }
        const QByteArray output = ping.readAllStandardOutput();
        if (output.toUpper().contains("TTL=")) {
            return true;
        }
    }
    return false;
}

QStringList PingHostsFromSettings(const SettingsMap& settings) {
    QStringList hosts;
    for (int i = 1; i <= 5; ++i) {
        // A missing setting and an empty one both fall back to the default at the same position,
        // so the list has five hosts.
        const QString host = settings.value(QString("PingHost_%1").arg(i));
        hosts << (host.isEmpty() ? QString(kDefaultHosts[i - 1]) : host);
    }
    return hosts;
}

} // namespace wizard
