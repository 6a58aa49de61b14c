#pragma once
// The centre's main window: the printers the centre service supervises (a four-column list) beside the
// collapsible details panel of the selected printer. It owns the list model, the list client of the
// notification pipe and the wait dialog helper, and reads the driver table of the settings file. GUI thread
// only; the pipe's records arrive through queued signals.
#include "IMainUIManager.h"
#include "IPrinterViewHost.h"

#include <QMap>
#include <QModelIndex>
#include <QString>

#include <memory>
#include <string>

class ITransversalServicesProvider;
class QFrame;
class QGridLayout;
class QLabel;
class QProgressBar;
class QToolButton;
class QTreeView;

namespace quillonUI1 {

class ILogger;
class IPrinterConnectionManager;
class IWaitDialogHelperManager;
class PrinterItemModel;

class MainUIManager : public IMainUIManager, public IPrinterViewHost {
    Q_OBJECT

public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 250;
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

signals:
    void RefreshUI();

public slots:
    void ReceivePCMNotification(int action, int printerDrvType, int printerPortType, QString printerName,
                                QString printerID);
    void ReceivePCMNoCommunication();
    void ReceiveInstanceNotification(QString message);

private slots:
    void OpenCloseFrame();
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
    void SelectFirstRow();

    int initState_ = 0;
    ITransversalServicesProvider* servicesProvider_;
    std::unique_ptr<IWaitDialogHelperManager> waitDialogHelper_;
    QMap<QString, int> driverImageIds_;
    QMap<QString, int> driverAppIds_;
    QMap<int, std::wstring> ribbonFilePaths_;
    PrinterItemModel* printerModel_ = nullptr;
    std::unique_ptr<IPrinterConnectionManager> connectionManager_;
    bool ribbonProgressHidden_ = true;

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
};

class FactoryMainUIManager {
public:
    // A new window owned by the caller; null when it cannot be allocated.
    static IMainUIManager* Build(ITransversalServicesProvider* servicesProvider);
};

} // namespace quillonUI1
