#pragma once
// The properties dialog: its frame comes from the main-UI description (size, texts, images, buttons, the
// sizes of its areas), its content from the contents and pages plug-ins, and its requests go through three
// behaviours to the services: a printer change (13) to all three, Apply (14) and Default (15) to the first.
// Long operations run one at a time on the global thread pool while the GUI thread waits in a local event
// loop behind the delayed wait dialog, which takes the user's input from its Show on. A printer change
// announced meanwhile is ignored (the printer selector starts none); OK, Apply, Default, the language button
// and notifications that reach the dialog meanwhile are handled after the running operation. GUI thread only,
// but for the tasks.
#include "IMainUIManager.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IBehaviorItemManager;
class IBehaviorManager;
class ILanguageSelectorUIManager;
class IMessageBoxes;
class INotificationBehaviorManager;
class IPagesUIManager;
class IPrinterItemHelperManager;
class IPrinterItemManager;
class IPrinterSelectorUIManager;
class IPrinterUserRightHelperManager;
class ITableOfContentUIManager;
class ITransversalServicesProvider;
class IWaitDialogHelperManager;
class MainUIParameters;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class BehaviorBodyMsg;

class MainUIManager : public IMainUIManager {
    Q_OBJECT

public:
    // messageBoxes is not owned and must outlive the dialog.
    MainUIManager(ITransversalServicesProvider* context, const QString& uiSettingsFileName,
                  IMessageBoxes* messageBoxes);
    ~MainUIManager() override;

    bool Initialize(bool single, QString printerName) override;
    void Show() override;
    void Activate() override;

    bool IsInitialized() const { return state_ == 1; }
    bool IsMinResMode() const { return minResMode_; }
    // The screen whose size decides the min-res mode; the primary screen unless set before Initialize.
    void SetScreenGeometry(const QRect& geometry) { screenGeometry_ = geometry; }
    // A screen at most 640 wide or 480 high.
    static bool IsMinResGeometry(const QRect& geometry);

    // For the tests: the frame's parts.
    QPushButton* OkButton() const { return okButton_; }
    QPushButton* CloseButton() const { return closeButton_; }
    QPushButton* ApplyButton() const { return applyButton_; }
    QPushButton* DefaultButton() const { return defaultButton_; }
    QPushButton* SettingsButton() const { return settingsPushButton_; }
    QWidget* SelectorsHost() const { return selectorsHost_; }
    QWidget* ContentsHost() const { return contentsHost_; }
    QWidget* PagesHost() const { return pagesHost_; }
    IPrinterSelectorUIManager* PrinterSelector() const { return printerSelector_.get(); }
    IPrinterItemManager* CurrentPrinter() const { return currentPrinter_; }
    bool IsBusy() const { return busy_; }

signals:
    void SignalTranslateUI();
    void SignalChangePage(int pageID);
    void SignalRefreshPage(bool isRefreshAll, QString serviceType, int notificationType, QStringList valuesList);
    void SignalChangeMainUIState(bool state);
    void SignalResetUI();
    void SignalLoadUIForModel(QString modelFilesPath);

public slots:
    void OnChangePage(int pageID);
    void OnChangePrinter(IPrinterItemManager* pPrinterItemManager);
    void OnOkClicked();
    void OnApplyClicked();
    void OnDefaultClicked();
    void OnNotification(QString serviceType, int notificationType, QStringList valuesList);

private slots:
    void OnSettingsPushButtonClicked();
    void OnResetUI();
    void OnLoadUIForModel(QString modelFilesPath);

private:
    // The assembly, in its order: the description, the frame, the buttons, the selectors host, then the steps
    // (the selectors, the contents, the pages, the behaviours, the wait dialog, the wiring and the first
    // printer), each only while the earlier ones succeeded.
    bool CreateUI(bool single, const QString& printerName);
    void LogCreateFail(const char16_t* format) const;
    // Null when the description file does not open or gives no record.
    std::unique_ptr<MainUIParameters> ReadDescription() const;
    // Size, size policy, window flags and the identifiers of the description; hands the min-res mode on.
    void BuildFrame(MainUIParameters& record);
    void BuildButtons(const MainUIParameters& record);
    void BuildSelectorsHost(const MainUIParameters& record);
    bool BuildPrinterSelector(MainUIParameters& record);
    bool BuildLanguageSelector(MainUIParameters& record);
    bool BuildContents(MainUIParameters& record);
    bool BuildPages(MainUIParameters& record);
    bool BuildNotificationBehavior(IBehaviorItemManager* item, std::unique_ptr<INotificationBehaviorManager>& manager);
    bool BuildWaitDialog(MainUIParameters& record);
    void ConnectParts();
    void LayOutFrame();
    void LoadFirstPrinter(bool single, const QString& printerName);
    bool LoadBehavior(IBehaviorItemManager* item, IBehaviorManager*& behavior);
    void ApplyDefaultColour(MainUIParameters& record, QStringList& names, QStringList& values);
    void TranslateUI();
    void RefreshPages(bool markModified, bool isRefreshAll, const QString& serviceType, int notificationType,
                      const QStringList& valuesList);
    bool PostBody(IBehaviorManager* behavior, const BehaviorBodyMsg& body);
    bool ChangePrinterTask();
    bool ApplyTask();
    bool ResetTask();
    // Runs task on the global thread pool behind the wait dialog; hideHosts hides the contents and pages
    // meanwhile (a printer change).
    bool RunBehindWaitDialog(bool (MainUIManager::*task)(), bool hideHosts);
    // While an operation runs, what reaches the dialog is kept and run, in order, once it has ended.
    bool DeferWhileBusy(std::function<void()> action);
    void RunDeferred();
    QString Text(const QString& identifier) const;
    bool IsMinResFixedLayout() const { return minResMode_ && fixedMinResManaged_; }
    void HandleNotification(const QString& serviceType, int notificationType, const QStringList& valuesList);

    int state_ = 0;
    ITransversalServicesProvider* context_;
    QString uiSettingsFileName_;
    IMessageBoxes* messageBoxes_;
    QRect screenGeometry_;
    bool minResMode_ = false;
    std::unique_ptr<IWaitDialogHelperManager> waitHelper_;
    IPrinterUserRightHelperManager* userRightHelper_ = nullptr;
    IPrinterItemManager* currentPrinter_ = nullptr;
    std::unique_ptr<IPrinterItemHelperManager> printerItemHelper_;
    std::unique_ptr<ILanguageSelectorUIManager> languageSelector_;
    std::unique_ptr<IPrinterSelectorUIManager> printerSelector_;
    ITableOfContentUIManager* contentsManager_ = nullptr;
    IPagesUIManager* pagesManager_ = nullptr;
    IBehaviorManager* behavior1_ = nullptr;
    std::unique_ptr<INotificationBehaviorManager> notificationBehavior1_;
    IBehaviorManager* behavior2_ = nullptr;
    std::unique_ptr<INotificationBehaviorManager> notificationBehavior2_;
    IBehaviorManager* behavior3_ = nullptr;
    QVBoxLayout* mainLayout_ = nullptr;
    QHBoxLayout* upperRow_ = nullptr;
    QHBoxLayout* lowerRow_ = nullptr;
    QWidget* selectorsHost_ = nullptr;
    QHBoxLayout* selectorsLayout_ = nullptr;
    QPushButton* settingsPushButton_ = nullptr;
    QWidget* contentsHost_ = nullptr;
    QVBoxLayout* contentsLayout_ = nullptr;
    QWidget* pagesHost_ = nullptr;
    QVBoxLayout* pagesLayout_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    bool fixedMinResManaged_ = false;
    QString backgroundImageId_ = QStringLiteral("0");
    QString rightToLeftBackgroundImageId_ = QStringLiteral("0");
    QString textIds_[9];

    bool busy_ = false;
    // False when the pages of the printer being selected could not be built from its model's files.
    bool modelLoaded_ = true;
    QList<std::function<void()>> deferred_;
};

class FactoryMainUIManager {
public:
    static std::unique_ptr<MainUIManager> Build(ITransversalServicesProvider* context,
                                                const QString& uiSettingsFileName, IMessageBoxes* messageBoxes);
};
