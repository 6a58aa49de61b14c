#pragma once
// One printer of the centre's list, or the invisible root whose children are the printers. A printer item
// holds the identity the centre service announced, the latest status and pending event the service sent on
// the printer's own notification client, and the ribbon values the service publishes in the printer data
// (reread every 3000 ms).
//
// Threads: OnNotification runs on the notification client's pipe thread; everything else on the GUI thread.
// The item lock guards the status, the event block and the ribbon values; the getters copy them out under
// it. The signals carry the printer ID by value and are meant to be connected queued.
#include "IPrinterDeskEvent.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <string>

class ITransversalServicesProvider;
class IRibbonItemListManager;

namespace quillonUI1 {

class IPrinterDesk;
class ILogger;

// The pending printer event; present 0 and every value -1 when there is none.
struct PrinterEventInfo {
    int present = 0;
    int eventID = -1;
    int buttonID1 = -1;
    int buttonID2 = -1;
    int buttonID3 = -1;
    int applicationID1 = -1;
    int applicationID2 = -1;
    int applicationID3 = -1;
    int applicationID4 = -1;
};

// The ribbon group's nine values; brand 0 means no ribbon information. Texts are cut to their field widths.
struct RibbonInfo {
    int brand = 0;
    QString code;         // at most 128 characters
    int type = 0;         // the ribbon ID; -1 when the printer could not be read
    int capacity = 0;     // remaining percent; -1 when the printer could not be read
    QString capacityText; // "UIRibbonCap1", at most 5
    QString internalCode; // at most 8
    QString serialNumber; // at most 16
    QString cassette;     // "UIRibbonK7", at most 16
    QString label;        // at most 64
};

class PrinterItem : public QObject, public IPrinterDeskEvent {
    Q_OBJECT

public:
    // Field widths of the identity, terminator excluded.
    static constexpr int kPrinterNameChars = 220;
    static constexpr int kPrinterIdChars = 40;
    static constexpr int kDriverTypeNameChars = 50;
    static constexpr int kPortNameChars = 511;
    static constexpr int kDefaultMessageId = 200;
    static constexpr int kRibbonRereadMs = 3000;
    // The pipe name of the root, which has no notification client.
    static const QString kNoPipe;

    // Texts are cut to their field widths (an ID longer than 40 characters is cut, so no record's longer ID
    // ever matches it). parent is not owned; null for the root.
    PrinterItem(ITransversalServicesProvider* servicesProvider, const QString& pipeName, const QString& printerName,
                const QString& printerID, int driverType, const QString& driverTypeName, int portType,
                const QString& portName, PrinterItem* parent);
    // Stops the notification client (waiting for its thread) and deletes every child.
    ~PrinterItem() override;

    // Loads the driver's ribbon list and starts the notification client and the ribbon timer; the root only
    // becomes initialised. False when called again or when the list or the client fails.
    bool Initialize(const std::wstring& ribbonFilePath);
    bool IsInitialized() const { return initialized_ == 1; }

    int32_t OnNotification(const uint8_t* record, size_t size) override;

    QString GetPrinterName() const { return printerName_; }
    QString GetPrinterID() const { return printerID_; }
    QString GetDriverTypeName() const { return driverTypeName_; }
    int GetDriverType() const { return driverType_; }
    QString GetPortName() const { return portName_; }
    IRibbonItemListManager* GetRibbonItemList() const { return ribbonItemList_.get(); }
    PrinterItem* GetParent() const { return parent_; }

    // (criticityLevel, messageID).
    void GetStatus(int* criticityLevel, int* messageID) const;
    PrinterEventInfo GetEvent() const;
    RibbonInfo GetRibbonInfo() const;

    // The tree, used on the root by the model.
    PrinterItem* GetChild(int row) const;
    int GetChildCount() const { return children_.size(); }
    int GetRow() const;
    int GetChildRow(const QString& printerID) const;
    void AddChild(PrinterItem* child);
    bool RemoveChild(const QString& printerID);

signals:
    void notificationReceived2(QString printerID);
    void ribbonInfoUpdated(QString printerID);

public slots:
    void ReadRibbonPrinterData();

private:
    ILogger* Logger() const;

    int initialized_ = 0;
    ITransversalServicesProvider* servicesProvider_;
    QString pipeName_;
    QString printerName_;
    QString printerID_;
    std::u16string printerId16_; // for comparing records on the pipe thread
    int driverType_;
    QString driverTypeName_;
    int portType_;
    QString portName_;
    std::unique_ptr<IPrinterDesk> notificationClient_;
    PrinterItem* parent_;
    QList<PrinterItem*> children_;
    QMap<QString, int> rowIndex_;
    // A standard mutex, so that the thread checker sees the lock.
    mutable std::mutex itemLock_;
    int criticityLevel_ = -1;
    int messageID_ = kDefaultMessageId;
    PrinterEventInfo event_;
    RibbonInfo ribbon_;
    std::unique_ptr<IRibbonItemListManager> ribbonItemList_;
};

} // namespace quillonUI1
