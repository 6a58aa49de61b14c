#include "WizardRights.h"

#include "GuiSeams.h"
#include "ILogger.h"
#include "IResourceManager.h"

#include <platform/Registry.h>
#include <platform/Security.h>
#include <platform/SystemInfo.h>
#include <updatecomponents/InstalledVersion.h>

#include <QCryptographicHash>
#include <QFile>
#include <QMessageBox>

namespace wizard {

namespace {

constexpr const char* kPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr qint64 kHashChunk = 8192;
constexpr uint32_t kPlatformNt = 2;

} // namespace

bool IsOsBeforeVista() {
    platform::OsVersionInfo info;
    if (platform::RtlGetVersion(&info) != 0) {
        return true;
    }
    return !(info.platformId == kPlatformNt && info.majorVersion > 5);
}

uint32_t IsUacEnabled() {
    uint32_t value = 0;
    if (platform::registry::GetDword(platform::registry::Root::LocalMachine, kPolicyKey, "EnableLUA", &value) != 0) {
        return 0;
    }
    return value;
}

bool IsUserAdministrator(const UserToken* token) {
    if (token) {
        return token->administrator;
    }
    return platform::IsAdministrator();
}

bool HasSufficientRights() {
    return (!IsOsBeforeVista() && IsUacEnabled() != 0) || IsUserAdministrator(nullptr);
}

bool PassesRightsCheck(ILogger* logger, IResourceManager* resources) {
    if (HasSufficientRights()) {
        return true;
    }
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
            if (chunk.isEmpty()) {
                break;
            }
            hash.addData(chunk);
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString DriverNameByType(const DriverMap& drivers, int driverType) {
    for (auto it = drivers.constBegin(); it != drivers.constEnd(); ++it) {
        if (it.value() == driverType) {
            return it.key();
        }
    }
    return QString();
}

} // namespace wizard
