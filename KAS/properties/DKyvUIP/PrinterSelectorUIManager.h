#pragma once
// The printer selector: a combo box of the local printers whose driver is one of the data file's driver
// entries (entry 0 the placeholder for no printer) and a refresh button. Each listed printer has its printer
// item, owned by the selector until the next LoadUI, ResetUI or the selector's end; SignalChangePrinter
// announces the chosen item, or null. GUI thread only.
//
// While an operation runs behind the host's wait dialog (a printer change reads the current item on a pool
// thread, a page's action waits for the printer), the selector starts nothing and keeps its items: the
// refresh and a choice in the list are ignored, and LoadUI and ResetUI refuse.
#include "IPrinterSelectorUIManager.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class ITransversalServicesProvider;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

class PrinterSelectorUIManager : public IPrinterSelectorUIManager {
    Q_OBJECT

public:
    PrinterSelectorUIManager(ITransversalServicesProvider* context, const QStringList& names,
                             const QStringList& values);
    ~PrinterSelectorUIManager() override;

    virtual bool Initialize();
    // Rebuilds the list and selects the printer of that name (the placeholder when none matches); false before
    // Initialize and while an operation runs.
    virtual bool LoadUI(const QString& printerName);
    // Empties the list; nothing while an operation runs.
    virtual void ResetUI();
    virtual QWidget* GetWidget();

    QComboBox* ComboBox() const { return comboBox_; }
    QPushButton* RefreshButton() const { return refreshButton_; }
    // The items of the list, in its order.
    const QList<IPrinterItemManager*>& Items() const { return items_; }

public slots:
    void OnTranslateUI() override;
    void OnChangeMainUIState(bool state) override;
    void OnChangePrinter(int index);
    void OnRefreshPrintersPushButtonClicked();

private:
    void ClearItems();
    void FillComboBox(const QString& printerName);
    // An operation runs behind the host's wait dialog.
    bool OperationRunning() const;

    int state_ = 0;
    ITransversalServicesProvider* context_;
    QList<IPrinterItemManager*> items_;
    // The entry last announced; a choice ignored during an operation goes back to it.
    int announcedIndex_ = 0;
    QWidget* widget_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
    QComboBox* comboBox_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    int minimumWidth_ = 132;
    QString buttonImageId_ = QStringLiteral("0");
    QString textId1_;
    QString textId2_;
};

// A new, uninitialised selector owned by the caller, or null when it cannot be allocated. It deletes its
// widget itself, so it must go before the widget's parent.
std::unique_ptr<IPrinterSelectorUIManager> BuildPrinterSelectorUIManager(ITransversalServicesProvider* context,
                                                                         const QStringList& names,
                                                                         const QStringList& values);

// Fills printers (printer name → driver name) with the spooler's local printers whose driver name is one of
// drivers (exact): every one when allPorts; otherwise those on a port of the TCP/IP port monitor (when
// tcpPorts) or on a port whose name begins with "USB" (when usbPorts). A later record of the same name
// replaces an earlier one. False when the printers (or, when the ports matter, the TCP/IP monitor's ports)
// cannot be listed; no printer is taken then.
bool GetSupportedPrinters(QMap<QString, QString>& printers, bool allPorts, bool usbPorts, bool tcpPorts,
                          QStringList drivers);
