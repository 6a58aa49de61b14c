/*
 * Takes the program from its command line to its exit code. Initialize checks the printer, settles
 * whether this is the first or a secondary instance, then runs the Create steps, which build on
 * members set by earlier steps and stop at the first failure. Execute runs the dialog, or in a
 * secondary instance posts one message and leaves. The first instance polls for such messages with
 * a timer and brings its dialog forward through a signal. Teardown goes from the dialog back to
 * the logger, because later objects are given pointers to earlier ones.
 */
#include "AppManager.h"

#include "AppConfigManager.h"
#include "../Host/ConfigFunctions.h"
#include "../Host/DebugLogger.h"
#include "IServicesProvider.h"
#include "KyvBase.h"
#include "LocalServicesProvider.h"
#include "../Include/LogLevel.h"
#include "MainUIManager.h"
#include "MessageBoxes.h"
#include "ResourceManager.h"
#include "../Host/TransversalServicesProvider.h"
#include "platform/SingleInstance.h"
#include "platform/Spooler.h"

#include <QRegExp>
#include <QTimer>

#include <cstdio>
#include <new>
#include <vector>

using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

const char* const AppManager::kStartFailure = "The application cannot be started.\nAn internal error occurred.";

std::unique_ptr<IAppManager> FactoryAppManager::Build(int& argc, char** argv, IMessageBoxes* messageBoxes) {
    return std::unique_ptr<IAppManager>(new (std::nothrow) AppManager(argc, argv, messageBoxes));
}

AppManager::AppManager(int& argc, char** argv, IMessageBoxes* messageBoxes)
    : QApplication(argc, argv), messageBoxes_(messageBoxes) {}

// The explicit order matters: left to the members' declaration order, context_ would go before
// servicesProvider_, which was built from it. After Execute or a failed Initialize the pointers
// are already null and these calls do nothing.
AppManager::~AppManager() {
    DeleteMainUIManager();
    DeleteServicesProvider();
    DeleteTransversalServicesProvider();
    DeleteResourceManager();
    DeleteAppConfigManager();
    DeleteLogger();
}

QString AppManager::OptionValue(const QString& option, int maxLength) const {
    // A maxLength of 0 means no upper limit. With 120, "/PRNNAME=P1" returns P1, and a quoted
    // value comes back with its quotes. An unquoted value of 121 characters does not match and
    // counts as absent. The option goes into the pattern unescaped, so it must hold no special
    // pattern characters.
    const QString limit = maxLength > 0 ? QStringLiteral("{1,%1}").arg(maxLength) : QStringLiteral("{1,}");
    const QRegExp pattern(QStringLiteral("^") + option + QStringLiteral("=(\"?.") + limit + QStringLiteral("\"?$)"));
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (pattern.indexIn(arguments.at(i)) == 0) {
            return pattern.cap(1);
        }
    }
    return QString();
}

namespace {

// "" when the spooler knows the printer (or cannot be read); otherwise what to tell: the name and the machine's
// printers, for a dialog that would otherwise open on nothing or fail with an "internal error".
QString UnknownPrinter(QString name) {
    // The quotes are removed from this copy only, for the lookup; the caller's name keeps them.
    // The size test leaves a lone quote character as it is.
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) {
        name = name.mid(1, name.size() - 2);
    }
    const std::string unknown = platform::spooler::UnknownPrinterText(name.toStdString());
    return unknown.empty() ? QString() : "There is " + QString::fromStdString(unknown) + ".";
}

} // namespace

bool AppManager::Initialize() {
    const char16_t* method = u"AppManager::Initialize";
    if (IsInitialized()) {
        return true;
    }
    bool ok = true;
    single_ = QCoreApplication::arguments().mid(1).contains(QStringLiteral("/SINGLE"));
    const QString printerName = OptionValue(QStringLiteral("/PRNNAME"), 120);
    // A printer the machine does not have is refused where it is named, before anything opens.
    const QString unknown = UnknownPrinter(printerName);
    // No logger exists yet, so the reason goes to stderr as well as to the box, and there is
    // nothing to tear down.
    if (!unknown.isEmpty()) {
        std::fprintf(stderr, "DKyvUIP: %s\n", unknown.toUtf8().constData());
        messageBoxes_->Critical(QStringLiteral("Properties"), QString::fromLatin1(kStartFailure) + "\n\n" + unknown);
        return false;
    }
    // The printer name identifies the instance, so "/SINGLE" without one fails. A failure is only
    // noted in ok at this point, because the common failure branch below writes to a logger that
    // has yet to be created.
    if (single_) {
        if (printerName.isEmpty()) {
            ok = false;
        } else {
            instance_ = platform::SingleInstance::Acquire(printerName.toStdString());
            if (instance_ == nullptr) {
                ok = false;
            } else if (!instance_->IsOwner()) {
                secondary_ = true;
            } else {
                // Only the owner polls, once a second. The ticks need a running event loop, so
                // messages are normally picked up once Execute has entered exec.
                auto* timer = new QTimer(this);
                connect(timer, &QTimer::timeout, this, &AppManager::OnCheckForInstanceNotification);
                timer->start(1000);
            }
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    InitLogger(u"Software\\Kyvern Duvo Printer", u"KASPGUI");
    logger_->Log(u"");
    logger_->Log(u"[%s] [AppManager] Enter entry point of the PGUI {%s}", kLevelInfo, method);
    logger_->Log(u"[%s] [AppManager] [Initialize] {%s}", kLevelInfo, method);

    // The && chain also guards the arguments: config_ is dereferenced for the dialog's settings
    // file only when the configuration was created and initialised.
    ok = ok && CreateAppConfigManager(QStringLiteral("DKyvUIP.dat"), QStringLiteral("en"));
    ok = ok && CreateResourceManager(QStringLiteral("en"));
    ok = ok && CreateTransversalServicesProvider();
    ok = ok && CreateServicesProvider();
    ok = ok && CreateMainUIManager(config_->GetConfigValue(QStringLiteral("UISettingsFileName")), printerName);
    if (ok) {
        // Set last, because Execute and both notification slots take it as proof that the objects
        // they use exist.
        state_ = 1;
        return true;
    }
    logger_->Log(u"[%s] [AppManager] [Initialize] [fail] {%s}", kLevelError, method);
    messageBoxes_->Critical(QStringLiteral("Properties"), QString::fromLatin1(kStartFailure));
    // The logger goes last so that the exit line can still be written. state_ stays 0, which makes
    // a later Execute return 1.
    DeleteMainUIManager();
    DeleteServicesProvider();
    DeleteTransversalServicesProvider();
    DeleteResourceManager();
    DeleteAppConfigManager();
    logger_->Log(u"[%s] [AppManager] [Initialize] Exit entry point of the PGUI {%s}", kLevelInfo, method);
    DeleteLogger();
    return false;
}

int AppManager::Execute() {
    if (!IsInitialized()) {
        return 1;
    }
    int code = 0;
    // A secondary instance has no dialog, since CreateMainUIManager skipped it, so it must not
    // reach Show. The result of the post is not used and the exit code stays 0.
    if (IsSecondaryInstance()) {
        SendInstanceNotification(QStringLiteral("KyvernQuillonPGUINotif") +
                                 config_->GetConfigValue(QStringLiteral("AppUniqueID")));
    } else {
        mainDialog_->Show();
        code = QApplication::exec();
        // The dialog was built on the context, so it goes before the services and the context do.
        DeleteMainUIManager();
    }
    DeleteServicesProvider();
    DeleteTransversalServicesProvider();
    DeleteResourceManager();
    DeleteAppConfigManager();
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppManager] [Execute] Exit entry point of the PGUI {%s}", kLevelInfo,
                     u"AppManager::Execute");
    }
    DeleteLogger();
    return code;
}

// One registry value switches both the program's logger and KyvBase's log, so the two are on or
// off together. It is read once per start.
void AppManager::InitLogger(const std::u16string& subKey, const std::u16string& valueName) {
    logger_ = new quillonUI1::DebugLogger();
    if (ReadRegistryDword(subKey, valueName) != 0) {
        logger_->Enable();
        KyvBase_EnableLog(6);
    } else {
        logger_->Disable();
        KyvBase_DisableLog();
    }
}

bool AppManager::CreateAppConfigManager(const QString& dataFileName, const QString& defaultLanguage) {
    config_ = FactoryAppConfigManager::Build(logger_, dataFileName, defaultLanguage);
    if (config_ == nullptr || !config_->Initialize()) {
        return false;
    }
    const struct {
        const char* option;
        const char* key;
    } files[] = {{"/SERVICEFILENAME", "ServiceFileName"},
                 {"/UISETTINGSFILENAME", "UISettingsFileName"},
                 {"/UIMODELFILENAME", "UIModelFileName"}};
    // Applied after Initialize has read the data file, so that the command line wins:
    // "/UISETTINGSFILENAME=a.xml" replaces the file's "UISettingsFileName" before the dialog asks
    // for it.
    for (const auto& file : files) {
        const QString value = OptionValue(QString::fromLatin1(file.option), 0);
        if (!value.isEmpty()) {
            config_->SetConfigValue(QString::fromLatin1(file.key), value);
        }
    }
    return true;
}

bool AppManager::CreateResourceManager(const QString& defaultLanguage) {
    const QString dir = config_->GetAppDirPath();
    // Folder and configured path are joined as plain strings, so the separator must be in one of
    // them. The language list keeps empty parts: "a;;b" gives three entries, and an empty setting
    // gives one empty entry.
    resources_ = FactoryResourceManager::Build(
        logger_, dir, dir + config_->GetConfigValue(QStringLiteral("ImagePath")),
        dir + config_->GetConfigValue(QStringLiteral("MessagePath")),
        dir + config_->GetConfigValue(QStringLiteral("AppPath")), defaultLanguage,
        config_->GetParamValue(QStringLiteral("LanguageID")),
        config_->GetConfigValue(QStringLiteral("RighToLeftIDLangList")).split(QLatin1Char(';'), Qt::KeepEmptyParts));
    return resources_ != nullptr && resources_->Initialize();
}

bool AppManager::CreateTransversalServicesProvider() {
    context_ = FactoryTransversalServicesProvider::Build(logger_, config_.get(), resources_.get());
    return context_ != nullptr && context_->Initialize();
}

bool AppManager::CreateServicesProvider() {
    IAppConfigManager* config = context_->GetAppConfigManager();
    const QString type = config->GetConfigValue(QStringLiteral("SPType"));
    // Any other type counts as success and leaves servicesProvider_ null.
    if (type != QStringLiteral("Local")) {
        return true;
    }
    // The same fallback as behaviorloader::PipeId. Both sides must arrive at the same identifier,
    // and the same root "SP", for a behaviour to be given this provider's pipe.
    QString pipeId = config->GetConfigValue(QStringLiteral("SPID"));
    if (pipeId.isEmpty()) {
        pipeId = config->GetProcessId();
    }
    QStringList names{QStringLiteral("PipeRoot"), QStringLiteral("PipeID"), QStringLiteral("ServiceFileName")};
    QStringList values{QStringLiteral("SP"), pipeId, config->GetConfigValue(QStringLiteral("ServiceFileName"))};
    servicesProvider_ = FactoryServicesProvider::Build(context_.get(), type, &names, &values);
    return servicesProvider_ != nullptr && servicesProvider_->Initialize();
}

bool AppManager::CreateMainUIManager(const QString& uiSettingsFileName, const QString& printerName) {
    if (IsSecondaryInstance()) {
        return true;
    }
    mainDialog_ = FactoryMainUIManager::Build(context_.get(), uiSettingsFileName, messageBoxes_);
    if (mainDialog_ == nullptr || !mainDialog_->Initialize(single_, printerName)) {
        return false;
    }
    // Connected only once the dialog is initialised, as the slot activates it.
    if (single_) {
        connect(this, &AppManager::InstanceNotificationAvailable, this, &AppManager::OnReceiveInstanceNotification);
    }
    return true;
}

bool AppManager::SendInstanceNotification(const QString& message) {
    if (!IsSecondaryInstance() || instance_ == nullptr) {
        return false;
    }
    // Sent as UTF-8, which OnCheckForInstanceNotification decodes on the other side.
    return instance_->Post(message.toUtf8().toStdString());
}

void AppManager::OnCheckForInstanceNotification() {
    if (!IsInitialized() || instance_ == nullptr) {
        return;
    }
    std::string text;
    // At most one message is taken per tick.
    if (instance_->Take(&text)) {
        emit InstanceNotificationAvailable(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    }
}

// The text is ignored: any message activates the dialog.
void AppManager::OnReceiveInstanceNotification(QString) {
    if (IsInitialized()) {
        mainDialog_->Activate();
    }
}

void AppManager::DeleteMainUIManager() {
    mainDialog_.reset();
}

void AppManager::DeleteServicesProvider() {
    servicesProvider_.reset();
}

void AppManager::DeleteTransversalServicesProvider() {
    context_.reset();
}

void AppManager::DeleteResourceManager() {
    resources_.reset();
}

void AppManager::DeleteAppConfigManager() {
    config_.reset();
}

void AppManager::DeleteLogger() {
    delete logger_;
    // Execute and a failed Initialize delete the logger before the destructor does so again; the
    // null makes that second delete harmless.
    logger_ = nullptr;
}
