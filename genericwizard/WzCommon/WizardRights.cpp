/*
 * Answers whether the user may run the wizard and supplies lookups for versions, file digests and
 * drivers. The system questions are passed on to the qtkit and updatecomponents helpers, while
 * hashing and the driver search are done here. PassesRightsCheck alone talks to the user, and its
 * result tells the window whether to go on.
 */
#include "WizardRights.h"

#include "GuiSeams.h"
#include "ILogger.h"
#include "IResourceManager.h"

#include <qtkit/UserRights.h>
#include <updatecomponents/InstalledVersion.h>

#include <QCryptographicHash>
#include <QFile>
#include <QMessageBox>

namespace wizard {

namespace {

// Bytes read at a time, so that a large file is never held in memory whole.
constexpr qint64 kHashChunk = 8192;

} // namespace

bool IsOsBeforeVista() {
    return qtkit::IsBeforeVista();
}

uint32_t IsUacEnabled() {
    return qtkit::IsUacEnabled(qtkit::DwordRead::StoredDword);
}

// A given token decides by its own field, without asking the system.
bool IsUserAdministrator(const UserToken* token) {
    if (token) {
        return token->administrator;
    }
    return qtkit::IsUserAdministrator();
}

bool HasSufficientRights() {
    return qtkit::AdministratorRightsSuffice(qtkit::DwordRead::StoredDword);
}

bool PassesRightsCheck(ILogger* logger, IResourceManager* resources) {
    if (HasSufficientRights()) {
        return true;
    }
    // Logger and resources may both be null: the log line is then skipped and the box appears with
    // empty texts, but the refusal stands.
    if (logger) {
        logger->Log(u"[%s] Invalid user rights to run the application {%s}", kLevelInfo,
                    u"wizard::MainWizardFrameUI::Initialize");
    }
    const QString title = resources ? resources->GetText(IResourceManager::kText, "7") : QString();
    const QString text = resources ? resources->GetText(IResourceManager::kText, "11") : QString();
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    DialogRunner().Exec(box);
    return false;
}

QString ReadInstalledVersion(const QString& registryPath) {
    // The reader's buffer holds 512 bytes with the terminator: a longer value does not fit and counts as absent.
    return QString::fromStdString(
        updatecomponents::ReadInstalledVersion(registryPath.toStdString(), updatecomponents::kWizardVersionRule));
}

QString FileSha1Hex(const QString& path) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(kHashChunk);
            // A read error also gives an empty chunk and may leave atEnd false, so without this
            // exit the loop could run forever. The digest then covers the bytes read so far.
            // Normally a file of 20000 bytes goes in as 8192, 8192 and 3616.
            if (chunk.isEmpty()) {
                break;
            }
            hash.addData(chunk);
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString DriverNameByType(const DriverMap& drivers, int driverType) {
    // The map is keyed by name, so a type can only be found by walking the values; the walk stops
    // at the first match.
    for (auto it = drivers.constBegin(); it != drivers.constEnd(); ++it) {
        if (it.value() == driverType) {
            return it.key();
        }
    }
    return QString();
}

} // namespace wizard
