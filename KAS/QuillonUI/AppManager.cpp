/*
 * Starts, runs and tears down the centre window's program. Initialize builds the parts in the
 * order of their dependencies: logger, configuration, instance guard, resources, services provider
 * and main window. Execute then runs the event loop or, in a later start, only posts an activation
 * message; both it and a failed Initialize delete the parts in reverse order. The first instance
 * polls the guard with a timer and passes what it finds through a signal to the window.
 */
#include "AppManager.h"

#include "AppConfigManager.h"
#include "../properties/Host/DebugLogger.h"
#include "../properties/Host/ConfigFunctions.h"
#include "IMainUIManager.h"
#include "IMessageBoxes.h"
#include "../properties/Include/LogLevel.h"
#include "MainUIManager.h"
#include "ResourceManager.h"
#include "../properties/Host/TransversalServicesProvider.h"
#include "platform/SingleInstance.h"

#include <QTimer>

#include <new>

namespace quillonUI1 {

const QString AppManager::kStartFailureTitle = QStringLiteral("Quillon");
const QString AppManager::kStartFailureText =
    QStringLiteral("The application cannot be started.\nAn internal error occurred.");

namespace {
const QString kSettingsFile = QStringLiteral("QuillonUI.dat");
const QString kDefaultLanguage = QStringLiteral("en");
const QString kDefaultShowFrame = QStringLiteral("1");
const QString kInstancePrefix = QStringLiteral("KyvernQuillonUI");
const QString kActivationPrefix = QStringLiteral("KyvernQuillonUINotif");
const QString kAppUniqueId = QStringLiteral("AppUniqueID");
constexpr char16_t kDebugSwitchKey[] = u"Software\\Kyvern Duvo Printer";
constexpr char16_t kDebugSwitchValue[] = u"KASQLUI";
// The tag of this program's debug lines (the host's logger, under the centre window's name).
constexpr char16_t kDebugTag[] = u"[KYVERN][QLUI]";
constexpr int kInstancePollMs = 1000;
} // namespace

std::unique_ptr<IAppManager> FactoryAppManager::Build(int& argc, char** argv) {
    return std::unique_ptr<IAppManager>(new (std::nothrow) AppManager(argc, argv));
}

AppManager::AppManager(int& argc, char** argv) : QApplication(argc, argv) {}

// Repeats the deletions of Execute and of a failed Initialize; each one nulls its pointer, so a
// second pass does nothing. The guard goes last: another start can become the owner only when the
// window and the services are gone.
AppManager::~AppManager() {
    DeleteMainUIManager();
    DeleteTransversalServicesProvider();
    DeleteResourceManager();
    DeleteAppConfigManager();
    DeleteLogger();
    segment_.reset();
}

// The unique ID is appended as it stands: "7" gives "KyvernQuillonUI7". Starts with different IDs
// therefore use different guards and run side by side.
QString AppManager::InstanceKey(const QString& uniqueId) {
    return kInstancePrefix + uniqueId;
}

QString AppManager::ActivationMessage(const QString& uniqueId) {
    return kActivationPrefix + uniqueId;
}

void AppManager::CreateLogger() {
    logger_ = new (std::nothrow) DebugLogger(kDebugTag);
    if (logger_ == nullptr) {
        return;
    }
    // The switch is read here once, so a change to it takes effect at the next start. Any value
    // but 0 turns the output on.
    if (ReadRegistryDword(kDebugSwitchKey, kDebugSwitchValue) != 0) {
        logger_->Enable();
    } else {
        logger_->Disable();
    }
}

// A repeated call after a success returns true without building anything again. After a failure
// the parts are deleted and initialized_ stays 0, so Execute answers 1.
bool AppManager::Initialize() {
    if (IsInitialized()) {
        return true;
    }
    setLayoutDirection(Qt::LeftToRight);
    CreateLogger();
    if (logger_ != nullptr) {
        logger_->Log(u"");
        logger_->Log(u"[%s] [AppManager] Enter entry point of the QLUI {%s}", kLevelInfo, u"AppManager::Initialize");
        logger_->Log(u"[%s] [AppManager] [Initialize] {%s}", kLevelInfo, u"AppManager::Initialize");
    }
    // The chain stops at the first step that fails, and each step uses what earlier ones made: the
    // guard needs the unique ID from the configuration, the resources need its paths and language,
    // and the window needs the services provider. The order cannot be changed freely.
    bool ok = InitializeAppConfigManager(kSettingsFile, kDefaultLanguage, kDefaultShowFrame);
    ok = ok && (!singleInstance_ || InitializeSingleInstance());
    ok = ok && InitializeResourceManager(kDefaultLanguage);
    ok = ok && InitializeTransversalServicesProvider();
    ok = ok && InitializeMainUIManager();
    if (ok) {
        // Set only after the last step. The poll timer already runs by then, and its slot ignores
        // ticks until this is 1, so no message is taken before there is a window to activate.
        initialized_ = 1;
        return true;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppManager] [Initialize] [fail] {%s}", kLevelError, u"AppManager::Initialize");
    }
    // Uses constant texts, because the step that failed may be the one that loads the translated
    // ones.
    MessageBoxes().Show(nullptr, QMessageBox::Critical, kStartFailureTitle, kStartFailureText, QMessageBox::Ok,
                        QMessageBox::Ok);
    // Users go before what they use: the window was given the provider, and the provider the
    // configuration and resources. The logger is kept to the end for the closing line.
    DeleteMainUIManager();
    DeleteTransversalServicesProvider();
    DeleteResourceManager();
    DeleteAppConfigManager();
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppManager] [Initialize] Exit entry point of the QLUI {%s}", kLevelInfo,
                     u"AppManager::Initialize");
    }
    DeleteLogger();
    return false;
}

bool AppManager::InitializeAppConfigManager(const QString& fileName, const QString& defaultLanguage,
                                            const QString& defaultShowFrame) {
    // The factory's result is released into a raw member, so this object owns it until
    // DeleteAppConfigManager. The pointer is kept even when Initialize fails; the caller's cleanup
    // frees it.
    appConfigManager_ = FactoryAppConfigManager::Build(logger_, fileName, defaultLanguage, defaultShowFrame).release();
    return appConfigManager_ != nullptr && appConfigManager_->Initialize();
}

bool AppManager::InitializeSingleInstance() {
    const QString key = InstanceKey(appConfigManager_->GetConfigValue(kAppUniqueId));
    // The guard is a lock the system drops when its holder ends, so an instance that was killed leaves
    // nothing behind that would keep a new start out.
    segment_ = platform::SingleInstance::Acquire(key.toStdString());
    // A null guard means that it could not be obtained at all, and the start fails. Another
    // instance holding it is no failure: the guard then exists without being the owner, and the
    // method returns true.
    if (segment_ == nullptr) {
        return false;
    }
    alreadyRunning_ = !segment_->IsOwner();
    if (!alreadyRunning_) {
        // Only the owner polls, as it is the one that receives messages. The timer is a child of
        // the application object and is deleted with it.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &AppManager::OnCheckForInstanceNotification);
        timer->start(kInstancePollMs);
    }
    return true;
}

bool AppManager::InitializeResourceManager(const QString& defaultLanguage) {
    IAppConfigManager* config = appConfigManager_;
    const QString dir = config->GetAppDirPath();
    // Paths are joined by plain concatenation, so the separator has to come from the folder or
    // from the configured value. The right-to-left list is split at semicolons with empty parts
    // kept: "ar;he" gives two entries, an empty setting gives one empty entry.
    resourceManager_ =
        FactoryResourceManager::Build(logger_, dir, dir + config->GetConfigValue(QStringLiteral("UIImagePath")),
                                      dir + config->GetConfigValue(QStringLiteral("IcoPath")),
                                      dir + config->GetConfigValue(QStringLiteral("ImagePath")),
                                      dir + config->GetConfigValue(QStringLiteral("MessagePath")),
                                      dir + config->GetConfigValue(QStringLiteral("AppPath")),
                                      config->GetConfigValue(QStringLiteral("IDDefEveImg")), defaultLanguage,
                                      config->GetParamValue(QStringLiteral("LanguageID")),
                                      config->GetConfigValue(QStringLiteral("RighToLeftIDLangList"))
                                          .split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive))
            .release();
    return resourceManager_ != nullptr && resourceManager_->Initialize();
}

bool AppManager::InitializeTransversalServicesProvider() {
    servicesProvider_ =
        FactoryTransversalServicesProvider::Build(logger_, appConfigManager_, resourceManager_).release();
    return servicesProvider_ != nullptr && servicesProvider_->Initialize();
}

bool AppManager::InitializeMainUIManager() {
    // A later start gets no window, and mainUIManager_ stays null. It still counts as initialised,
    // since Execute must be able to send the message.
    if (alreadyRunning_) {
        return true;
    }
    mainUIManager_ = FactoryMainUIManager::Build(servicesProvider_).release();
    if (mainUIManager_ == nullptr) {
        return false;
    }
    const bool ok = mainUIManager_->Initialize(singleInstance_);
    if (ok && singleInstance_) {
        connect(this, &AppManager::InstanceNotificationAvailable, this, &AppManager::OnReceiveInstanceNotification);
    }
    return ok;
}

// Returns 1 when not initialised, 0 from a later start whether or not the message was delivered,
// and otherwise the event loop's result. Meant for one call per object, as the parts it works with
// are deleted before it returns.
int AppManager::Execute() {
    if (!IsInitialized()) {
        return 1;
    }
    int result = 0;
    if (alreadyRunning_) {
        SendInstanceNotification(ActivationMessage(appConfigManager_->GetConfigValue(kAppUniqueId)));
    } else {
        mainUIManager_->Show();
        result = exec();
        DeleteMainUIManager();
    }
    DeleteTransversalServicesProvider();
    DeleteResourceManager();
    DeleteAppConfigManager();
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [AppManager] [Execute] Exit entry point of the QLUI {%s}", kLevelInfo,
                     u"AppManager::Execute");
    }
    DeleteLogger();
    return result;
}

bool AppManager::SendInstanceNotification(const QString& message) {
    // The owner must not post, or it would pick up its own message at the next poll.
    if (!alreadyRunning_ || segment_ == nullptr) {
        return false;
    }
    // A message longer than the block arrives cut short; every message asks for the same activation.
    QByteArray bytes = message.toUtf8();
    if (bytes.size() > static_cast<int>(platform::SingleInstance::kMessageCapacity)) {
        bytes.truncate(static_cast<int>(platform::SingleInstance::kMessageCapacity));
    }
    return segment_->Post(bytes.toStdString());
}

void AppManager::OnCheckForInstanceNotification() {
    if (!IsInitialized() || segment_ == nullptr) {
        return;
    }
    std::string text;
    // At most one message is taken per tick, so a later start may wait up to about a second for
    // the window to react.
    if (segment_->Take(&text)) {
        emit InstanceNotificationAvailable(QString::fromUtf8(text.c_str()));
    }
}

void AppManager::OnReceiveInstanceNotification(QString) {
    // The pointer needs its own test, because initialized_ stays 1 after Execute has deleted the
    // window. The message text is not looked at: whatever arrives activates the window.
    if (IsInitialized() && mainUIManager_ != nullptr) {
        mainUIManager_->Activate();
    }
}

void AppManager::DeleteLogger() {
    delete logger_;
    logger_ = nullptr;
}

void AppManager::DeleteAppConfigManager() {
    delete appConfigManager_;
    appConfigManager_ = nullptr;
}

void AppManager::DeleteResourceManager() {
    delete resourceManager_;
    resourceManager_ = nullptr;
}

void AppManager::DeleteTransversalServicesProvider() {
    delete servicesProvider_;
    servicesProvider_ = nullptr;
}

void AppManager::DeleteMainUIManager() {
    delete mainUIManager_;
    mainUIManager_ = nullptr;
}

} // namespace quillonUI1
