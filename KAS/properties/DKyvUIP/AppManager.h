#pragma once
// The properties program's application object: reads the command line, keeps one instance per printer
// with "/SINGLE", creates the logger, configuration, resources, host context, local services provider and
// main dialog in that order, runs the dialog and deletes them in the reverse order. Any start-up failure
// shows one box and ends with exit code 1.
#include <QApplication>
#include <QString>

#include <memory>

class IMessageBoxes;
class IAppConfigManager;
class IResourceManager;
class IServicesProvider;
class ITransversalServicesProvider;
class MainUIManager;
namespace quillonUI1 {
class ILogger;
}
namespace platform {
class SingleInstance;
}

class IAppManager {
public:
    virtual ~IAppManager() = default;
    virtual bool Initialize() = 0;
    virtual int Execute() = 0;
};
Q_DECLARE_INTERFACE(IAppManager, "Kyvern.IAppManager/1.0")

class AppManager : public QApplication, public IAppManager {
    Q_OBJECT
    Q_INTERFACES(IAppManager)

public:
    // messageBoxes is not owned; it must outlive the object.
    AppManager(int& argc, char** argv, IMessageBoxes* messageBoxes);
    ~AppManager() override;

    bool Initialize() override;
    int Execute() override;

    static const char* const kStartFailure;

signals:
    void InstanceNotificationAvailable(QString message);

private slots:
    void OnCheckForInstanceNotification();
    void OnReceiveInstanceNotification(QString message);

private:
    bool IsInitialized() const { return state_ == 1; }
    bool IsSecondaryInstance() const { return secondary_; }
    void InitLogger(const std::u16string& subKey, const std::u16string& valueName);
    bool CreateAppConfigManager(const QString& dataFileName, const QString& defaultLanguage);
    bool CreateResourceManager(const QString& defaultLanguage);
    bool CreateTransversalServicesProvider();
    bool CreateServicesProvider();
    bool CreateMainUIManager(const QString& uiSettingsFileName, const QString& printerName);
    bool SendInstanceNotification(const QString& message);
    void DeleteMainUIManager();
    void DeleteServicesProvider();
    void DeleteTransversalServicesProvider();
    void DeleteResourceManager();
    void DeleteAppConfigManager();
    void DeleteLogger();
    // The value of the first argument "<option>=<value>" (value 1 to maxLength characters, or up to two
    // more when it begins and/or ends with a double quote); empty when none matches.
    QString OptionValue(const QString& option, int maxLength) const;

    int state_ = 0;
    bool single_ = false;
    bool secondary_ = false;
    std::unique_ptr<platform::SingleInstance> instance_;
    IMessageBoxes* messageBoxes_;
    quillonUI1::ILogger* logger_ = nullptr;
    std::unique_ptr<IAppConfigManager> config_;
    std::unique_ptr<IResourceManager> resources_;
    std::unique_ptr<IServicesProvider> servicesProvider_;
    std::unique_ptr<ITransversalServicesProvider> context_;
    std::unique_ptr<MainUIManager> mainDialog_;
};

class FactoryAppManager {
public:
    static std::unique_ptr<IAppManager> Build(int& argc, char** argv, IMessageBoxes* messageBoxes);
};
