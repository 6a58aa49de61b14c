/*
 * Catches links that have no scheme, works out which file they mean and opens it through open_.
 * Install registers Open with QDesktopServices, which calls it by name for such links, and FileOf
 * resolves the link against the program folder. installedOpener is shared by all openers and
 * records whose handler is in place.
 */
#include "RelativeLinkOpener.h"

#include "IAppConfigManager.h"
#include "../Include/ILogger.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/LogLevel.h"
#include "platform/Process.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kPageSuffix = QStringLiteral(".html");

// The opener installed for the empty scheme, if it is one of ours.
RelativeLinkOpener* installedOpener = nullptr;

bool OpenWithShell(const QString& file) {
    return platform::ShellExecute("open", file.toStdString(), std::string(), std::string()) == 0;
}

} // namespace

RelativeLinkOpener::RelativeLinkOpener(ITransversalServicesProvider* context, OpenFunction open)
    : context_(context), open_(open ? std::move(open) : OpenFunction(OpenWithShell)) {}

RelativeLinkOpener::~RelativeLinkOpener() {
    Uninstall();
}

void RelativeLinkOpener::Install() {
    QDesktopServices::setUrlHandler(QString(), this, "Open");
    installedOpener = this;
}

void RelativeLinkOpener::Uninstall() {
    // An opener that a later one has replaced must not remove the newer handler.
    if (installedOpener == this) {
        QDesktopServices::unsetUrlHandler(QString());
        installedOpener = nullptr;
    }
}

// Gives an empty string for a link with a scheme, an empty path or no matching file. For
// help/index, when no such file exists, help/index.html is tried.
QString RelativeLinkOpener::FileOf(const QString& programFolder, const QUrl& link) {
    if (!link.scheme().isEmpty()) {
        return QString();
    }
    QString path = link.path(QUrl::FullyDecoded);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty()) {
        return QString();
    }
    QString file = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(file)) {
        // cleanPath has already folded the inner steps, so a relative path that climbs out of the
        // folder now begins with "..": a/../b has become b and is kept, a/../../b has become ../b
        // and is refused.
        if (file == QLatin1String("..") || file.startsWith(QLatin1String("../"))) {
            return QString();
        }
        file = QDir(programFolder).filePath(file);
    }
    const QFileInfo info(file);
    if (info.isFile()) {
        return file;
    }
    if (info.suffix().isEmpty() && QFileInfo(file + kPageSuffix).isFile()) {
        return file + kPageSuffix;
    }
    return QString();
}

QString RelativeLinkOpener::ProgramFolder() const {
    IAppConfigManager* config = context_ != nullptr ? context_->GetAppConfigManager() : nullptr;
    const QString folder = config != nullptr ? config->GetAppDirPath() : QString();
    // Falls back to the executable's folder when there is no config or it names no folder.
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void RelativeLinkOpener::Open(const QUrl& link) {
    const QString file = FileOf(ProgramFolder(), link);
    quillonUI1::ILogger* logger = context_ != nullptr ? context_->GetLogger() : nullptr;
    if (file.isEmpty()) {
        if (logger != nullptr) {
            logger->Log(u"[%s] [RelativeLinkOpener] [Open] [no file for '%s'] {%s}", quillonUI1::kLevelWarning,
                        link.toString().toStdU16String(), u"RelativeLinkOpener::Open");
        }
        return;
    }
    const bool opened = open_(file);
    if (logger != nullptr) {
        logger->Log(opened ? u"[%s] [RelativeLinkOpener] [Open] [file: '%s'] {%s}"
                           : u"[%s] [RelativeLinkOpener] [Open] [file: '%s'] [fail] {%s}",
                    opened ? quillonUI1::kLevelInfo : quillonUI1::kLevelError, file.toStdU16String(),
                    u"RelativeLinkOpener::Open");
    }
}
