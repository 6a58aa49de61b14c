#pragma once
// The centre's main window: the printers the centre service supervises (a four-column list) beside the
// collapsible details panel of the selected printer, its menus, and the service's state in the status bar. It
// owns the list model, the list client of the notification pipe and the wait dialog helper, and reads the
// driver table of the settings file; its menus (CentreMenus) and details panel (PrinterDetailsPanel) are its
// children. GUI thread only; the pipe's records arrive through queued signals.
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
class QFrame;
class QLabel;
class QResizeEvent;
class QTimer;
class IWaitDialogHelperManager;
class QTreeView;

namespace quillonUI1 {

class CentreMenus;
class ILogger;
class IPrinterConnectionManager;
class PrinterDetailsPanel;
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
    PrinterDetailsPanel* Details() const { return details_; }
    CentreMenus* Menus() const { return menus_; }
    QLabel* StatusLabel() const { return statusLabel_; }
    const QMap<QString, int>& DriverImageIds() const { return driverImageIds_; }
    const QMap<QString, int>& DriverAppIds() const { return driverAppIds_; }
    // Whether a person gave the window its size (which later fits then keep).
    bool SizedByUser() const { return sizedByUser_; }
    // Whether a fit to the contents is still to come (scheduled, not yet run).
    bool FitPending() const;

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
    void ManagePrinterItemDoubleClick(const QModelIndex& index);
    // Follows the service's state, the user's rights and the stored language.
    void CheckChangesForUI();

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void OpenCloseFrame();
    void ManagePrinterItemSelection(const QModelIndex& current, const QModelIndex& previous);
    void AutoUpdateRibbonInfo();
    // Widens the columns to what they show and, unless a person sized the window, the window to its columns
    // and details; afresh sets every column to its contents and the window to its fitted size.
    void FitToContents(bool afresh = false);

private:
    ILogger* Logger() const;
    QString Config(const QString& key) const;
    int ConfigInt(const QString& key) const;
    QString Text(const QString& id) const;
    QString PipeName() const;
    void ReadDriverTable();
    bool CreateUI(bool singleInstance);
    void CreateWidgets();
    void CreateStatusBar();
    bool ShowFrame() const;
    // The width the list takes to show every column whole.
    int FitColumns(bool afresh);
    void ScheduleFit();
    bool RightsNeeded() const;
    void SelectFirstRow();

    int initState_ = 0;
    ITransversalServicesProvider* servicesProvider_;
    std::unique_ptr<IWaitDialogHelperManager> waitDialogHelper_;
    QMap<QString, int> driverImageIds_;
    QMap<QString, int> driverAppIds_;
    QMap<int, std::wstring> ribbonFilePaths_;
    PrinterItemModel* printerModel_ = nullptr;
    std::unique_ptr<IPrinterConnectionManager> connectionManager_;
    // The sizes the window last gave itself, and whether a person has given it another since.
    QList<QSize> givenSizes_;
    bool fitting_ = false;
    bool sizedByUser_ = false;
    QTimer* fitTimer_ = nullptr;

    QTreeView* printerView_ = nullptr;
    PrinterDetailsPanel* details_ = nullptr;
    CentreMenus* menus_ = nullptr;
    QFrame* separatorLine_ = nullptr;
    QString statusTextId_;
    // Whether the last refresh found the service installed.
    bool serviceInstalled_ = false;
    QLabel* statusLabel_ = nullptr;
};

class FactoryMainUIManager {
public:
    // A new window without parent; null when it cannot be allocated.
    static std::unique_ptr<IMainUIManager> Build(ITransversalServicesProvider* servicesProvider);
};

} // namespace quillonUI1
