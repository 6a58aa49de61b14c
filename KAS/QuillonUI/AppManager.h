#pragma once
// The centre window program's application object: the QApplication, the owner of the logger, configuration,
// resources, host context and main window, and the single-instance guard. One program runs per value of the
// settings key "AppUniqueID": a later start hands an activation message to the running one and ends with 0.
// Everything runs on the GUI thread.
#include "IAppManager.h"

#include <QApplication>
#include <QString>

#include <memory>

namespace platform {
class SingleInstance;
}
class IAppConfigManager;
class ITransversalServicesProvider;

namespace quillonUI1 {

class ILogger;
class IMainUIManager;
class IResourceLanguageManager;

class AppManager : public QApplication, public IAppManager {
    Q_OBJECT

public:
    AppManager(int& argc, char** argv);
    ~AppManager() override;

    bool Initialize() override;
    int Execute() override;

    bool IsInitialized() const { return initialized_ == 1; }
    bool IsAlreadyRunning() const { return alreadyRunning_; }

    // Hands message to the running instance; false unless another instance held the guard at Initialize.
    bool SendInstanceNotification(const QString& message);

    void DeleteLogger();
    void DeleteAppConfigManager();
    void DeleteResourceManager();
    void DeleteTransversalServicesProvider();
    void DeleteMainUIManager();

    // The single-instance name of a unique ID, and the activation message a later start sends.
    static QString InstanceKey(const QString& uniqueId);
    static QString ActivationMessage(const QString& uniqueId);

    static const QString kStartFailureTitle;
    static const QString kStartFailureText;

signals:
    void InstanceNotificationAvailable(QString message);

public slots:
    // Takes a message a later start left, if any (polled every second by the first instance).
    void OnCheckForInstanceNotification();
    void OnReceiveInstanceNotification(QString message);

private:
    void CreateLogger();
    bool InitializeAppConfigManager(const QString& fileName, const QString& defaultLanguage,
                                    const QString& defaultShowFrame);
    bool InitializeSingleInstance();
    bool InitializeResourceManager(const QString& defaultLanguage);
    bool InitializeTransversalServicesProvider();
    bool InitializeMainUIManager();

    int initialized_ = 0;
    bool singleInstance_ = true;
    bool alreadyRunning_ = false;
    std::unique_ptr<platform::SingleInstance> segment_;
    ILogger* logger_ = nullptr;
    ::IAppConfigManager* appConfigManager_ = nullptr;
    IResourceLanguageManager* resourceManager_ = nullptr;
    ::ITransversalServicesProvider* servicesProvider_ = nullptr;
    IMainUIManager* mainUIManager_ = nullptr;
};

class FactoryAppManager {
public:
    // A new application object; null when it cannot be allocated.
    static std::unique_ptr<IAppManager> Build(int& argc, char** argv);
};

} // namespace quillonUI1
