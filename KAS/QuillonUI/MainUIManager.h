#pragma once
// The centre's main window: the printers the centre service supervises (a four-column list) beside the
// collapsible details panel of the selected printer. It owns the list model, the list client of the
// notification pipe and the wait dialog helper, and reads the driver table of the settings file. GUI thread
// only; the pipe's records arrive through queued signals.
#include "CommandRunner.h"
#include "IMainUIManager.h"
#include "IPrinterViewHost.h"

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QSize>
#include <QString>

#include <memory>
#include <string>

class ITransversalServicesProvider;
class QAction;
class QActionGroup;
class QFrame;
class QMenu;
class QGridLayout;
class QLabel;
class QProgressBar;
class QProxyStyle;
class QResizeEvent;
class QTimer;
class QToolButton;
class IWaitDialogHelperManager;
class QTreeView;

namespace quillonUI1 {

class ILogger;
class IPrinterConnectionManager;
class PrinterItem;
class PrinterItemModel;

class MainUIManager : public IMainUIManager, public IPrinterViewHost {
    Q_OBJECT

public:
    // The list's least size; the window opens wider, at the size its columns and details take.
    static constexpr int kMinimumViewWidth = 200;
    static constexpr int kMinimumViewHeight = 198;
    static const QString kPipePrefix;

    // The host context is not owned and outlives the window.
    explicit MainUIManager(ITransversalServicesProvider* servicesProvider);
    ~MainUIManager() override;

    bool Initialize(bool singleInstance) override;
    void Show() override;
    void Activate() override;
    bool IsInitialized() const { return initState_ == 1; }

    bool IsCriticalLevel(int level) override;
    QString GetCriticityIcon(int level) override;
    QMap<int, std::wstring>& GetRibbonFilePaths() override { return ribbonFilePaths_; }
    PrinterItemModel* GetPrinterModel() override { return printerModel_; }

    // Fills the details panel for the printer of the index (the root: an empty panel).
    void UpdatePrinterDetails(const QModelIndex& index);
    // Applies the current language to every text, the direction and the panel's background.
    void TranslateUI();

    // What tests look at.
    QTreeView* PrinterView() const { return printerView_; }
    QFrame* DetailsFrame() const { return detailsFrame_; }
    QLabel* PrinterNameLabel() const { return printerNameLabel_; }
    QLabel* ValueLabel(int row) const;
    QProgressBar* RibbonProgressBar() const { return ribbonProgressBar_; }
    const QMap<QString, int>& DriverImageIds() const { return driverImageIds_; }
    const QMap<QString, int>& DriverAppIds() const { return driverAppIds_; }
    QMenu* MainMenu() const { return menu1_; }
    QMenu* LanguageMenu() const { return menu2_; }
    QMenu* ServiceMenu() const { return menu3_; }
    QMenu* EntriesMenu() const { return entriesMenu_; }
    QLabel* StatusLabel() const { return statusLabel_; }
    QAction* StartServiceAction() const { return startServiceAction_; }
    QAction* StopServiceAction() const { return stopServiceAction_; }
    QAction* EnableUpdateCheckAction() const { return enableUpdateCheckAction_; }
    QAction* DisableUpdateCheckAction() const { return disableUpdateCheckAction_; }
    QAction* SuperviseOnAction() const { return superviseOnAction_; }
    QAction* SuperviseOffAction() const { return superviseOffAction_; }
    QAction* PropertiesAction() const { return propertiesAction_; }

    // The context menu of a printer as ShowTreeContextMenu builds it (the caller owns both menus); empty for
    // the root. eventMenu receives the buttons of a pending event.
    void BuildPrinterMenu(const QModelIndex& index, QMenu* menu, QMenu* eventMenu);

    // An application entry once expanded, as the command runner expands it.
    using CommandLine = CommandRunner::CommandLine;
    CommandLine ExpandApplication(const QString& applicationId, const QString& printerId = QString(),
                                  const QString& printerName = QString(), const QString& eventId = QString(),
                                  const QString& button1 = QString(), const QString& button2 = QString(),
                                  const QString& button3 = QString(), const QString* ownParameters = nullptr);
    // Text that stands inside a double-quoted argument of a command line and stays one argument.
    static QString EscapeQuoted(const QString& text);

    // Whether a person gave the window its size (which later fits then keep).
    bool SizedByUser() const { return sizedByUser_; }

    QString GetStatusTextId() const { return statusTextId_; }
    void SetStatusTextId(const QString& id) { statusTextId_ = id; }
    void ShowStatusText();

signals:
    void RefreshUI();

public slots:
    void ReceivePCMNotification(int action, int printerDrvType, int printerPortType, QString printerName,
                                QString printerID);
    void ReceivePCMNoCommunication();
    void ReceiveInstanceNotification(QString message);
    void ShowTreeContextMenu(const QPoint& pos);
    // Starts the properties program of the printer's driver type (its application ID in the driver table).
    void ExecuteProperties(const QString& printerId, int printerType, const QString& printerName);
    void ManagePrinterItemDoubleClick(const QModelIndex& index);
    void About();
    void SwitchLanguage(QAction* action);
    void Menu1Action(QAction* action);
    // Starts an event button's application with the event's values; "%ID_DRVTYPE%" becomes the type name.
    void ExecutePopupAction(int idApp, const QString& printerID, const QString& printerName,
                            const QString& printerDrvTypeName, const QString& idEvent, const QString& idButton1,
                            const QString& idButton2, const QString& idButton3);
    // The about box's rich text.
    QString AboutText() const;

public slots:
    bool StartQLService();
    bool StopQLService();
    bool EnableChkSwUpd();
    bool DisableChkSwUpd();
    void ExecuteSupervision(QString printerName, bool enable);
    void CheckChangesForUI();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void OpenCloseFrame();
    // Widens the columns to what they show and, unless a person sized the window, the window to its columns
    // and details; afresh sets every column to its contents and the window to its fitted size.
    void FitToContents(bool afresh = false);
    void ManagePrinterItemSelection(const QModelIndex& current, const QModelIndex& previous);
    void AutoUpdateRibbonInfo();

private:
    ILogger* Logger() const;
    QString Config(const QString& key) const;
    int ConfigInt(const QString& key) const;
    QString Text(const QString& id) const;
    QString PipeName() const;
    bool CreateUI(bool singleInstance);
    void CreateWidgets();
    void ApplyFrameState(bool shown);
    // The width the list takes to show every column whole.
    int FitColumns(bool afresh);
    void ScheduleFit();
    void CreateActions();
    void CreateMenus();
    void CreateLanguageMenu();
    void CreateMenu1Entries();
    void CreateContextMenu();
    void CreateStatusBar();
    void TranslateMenus();
    bool RightsNeeded() const;
    // Runs the update-check switch program and waits for its answer; an error box when it did not switch.
    bool SwitchUpdateCheck(bool enable);
    // Runs the start or stop entry of the service and waits for its exit code; an error box when it failed.
    bool RunServiceCommand(const QString& applicationId, const QString& failureTextId);
    void SelectFirstRow();

    int initState_ = 0;
    ITransversalServicesProvider* servicesProvider_;
    CommandRunner commands_;
    std::unique_ptr<IWaitDialogHelperManager> waitDialogHelper_;
    QMap<QString, int> driverImageIds_;
    QMap<QString, int> driverAppIds_;
    QMap<int, std::wstring> ribbonFilePaths_;
    PrinterItemModel* printerModel_ = nullptr;
    std::unique_ptr<IPrinterConnectionManager> connectionManager_;
    bool ribbonProgressHidden_ = true;
    // The sizes the window last gave itself, and whether a person has given it another since.
    QList<QSize> givenSizes_;
    bool fitting_ = false;
    bool sizedByUser_ = false;
    QTimer* fitTimer_ = nullptr;

    QTreeView* printerView_ = nullptr;
    QFrame* detailsFrame_ = nullptr;
    QToolButton* openCloseButton_ = nullptr;
    QLabel* printerImageLabel_ = nullptr;
    QLabel* printerNameLabel_ = nullptr;
    QLabel* detailsTitleLabel_ = nullptr;
    QLabel* captionLabels_[4] = {};
    QLabel* valueLabels_[4] = {};
    QLabel* ribbonCaptionLabel_ = nullptr;
    QProgressBar* ribbonProgressBar_ = nullptr;
    QGridLayout* detailsLayout_ = nullptr;
    QGridLayout* headerLayout_ = nullptr;
    QGridLayout* infoLayout_ = nullptr;
    QFrame* separatorLine_ = nullptr;
    QString statusTextId_;
    // Whether the last refresh found the service installed.
    bool serviceInstalled_ = false;
    QLabel* statusLabel_ = nullptr;
    QMenu* menu1_ = nullptr;
    QMenu* menu2_ = nullptr;
    QMenu* menu3_ = nullptr;
    QMenu* entriesMenu_ = nullptr;
    QActionGroup* languageGroup_ = nullptr;
    QActionGroup* entriesGroup_ = nullptr;
    QAction* startServiceAction_ = nullptr;
    QAction* stopServiceAction_ = nullptr;
    QAction* enableUpdateCheckAction_ = nullptr;
    QAction* disableUpdateCheckAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* propertiesAction_ = nullptr;
    QAction* superviseOnAction_ = nullptr;
    QAction* superviseOffAction_ = nullptr;
    QAction* eventButtonActions_[3] = {};
    // How the event submenu draws its button pictures.
    std::unique_ptr<QProxyStyle> pictureMenuStyle_;
};

class FactoryMainUIManager {
public:
    // A new window without parent; null when it cannot be allocated.
    static std::unique_ptr<IMainUIManager> Build(ITransversalServicesProvider* servicesProvider);
};

} // namespace quillonUI1
