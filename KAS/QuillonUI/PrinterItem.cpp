/*
 * Keeps one printer's state current from two sources and hands out copies of it. Records from the
 * pipe reach OnNotification, which stores a status or an event, while a timer rereads the printer
 * data group and stores the ribbon values when they differ. Both take the item lock only to store,
 * then emit a signal carrying the printer ID, so that a listener can fetch the new state through
 * the getters. Neither source is started until Initialize has run, and the root starts none. The
 * root's child list and its map from ID to row must change together.
 */
#include "PrinterItem.h"

#include "../properties/Include/ILogger.h"
#include "IRibbonItemListManager.h"
#include "../properties/Include/ITransversalServicesProvider.h"
#include "../properties/Include/LogLevel.h"
#include "centrepipes/NotificationRecords.h"
#include "PrinterDesk.h"
#include "printerdata/FactoryPrinterDataGroupManager.h"
#include "printerdata/IPrinterDataManager.h"
#include "FactoryRibbonItemListManager.h"

#include <QTimer>

#include <vector>

namespace quillonUI1 {

const QString PrinterItem::kNoPipe = QStringLiteral("0");

namespace {
constexpr int kRibbonGroup = 8;
const QString kReadError = QStringLiteral("<re>");

// Text that is not a number gives 0, so ReadRibbonPrinterData compares with kReadError first
// wherever a failed read must stay distinct from a real 0.
int ToInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}
} // namespace

// printerId16_ is built from printerID_ after the cut, which works because printerID_ is declared
// before it in the class; keep that order.
PrinterItem::PrinterItem(ITransversalServicesProvider* servicesProvider, const QString& pipeName,
                         const QString& printerName, const QString& printerID, int driverType,
                         const QString& driverTypeName, int portType, const QString& portName, PrinterItem* parent)
    : servicesProvider_(servicesProvider), pipeName_(pipeName), printerName_(printerName.left(kPrinterNameChars)),
      printerID_(printerID.left(kPrinterIdChars)), printerId16_(printerID_.toStdU16String()), driverType_(driverType),
      driverTypeName_(driverTypeName.left(kDriverTypeNameChars)), portType_(portType),
      portName_(portName.left(kPortNameChars)), parent_(parent) {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterItem] [Creating] {%s}", kLevelInfo, u"quillonUI1::PrinterItem::PrinterItem");
    }
}

PrinterItem::~PrinterItem() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterItem] [Destructing] {%s}", kLevelInfo, u"quillonUI1::PrinterItem::~PrinterItem");
    }
    // The client's thread is joined here, before the item it calls goes away.
    notificationClient_.reset();
    // The children get no QObject parent, so Qt does not delete them. Each child's destructor in
    // turn waits for its own client.
    qDeleteAll(children_);
    children_.clear();
}

ILogger* PrinterItem::Logger() const {
    return servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr;
}

bool PrinterItem::Initialize(const std::wstring& ribbonFilePath) {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterItem] [Initialize] {%s}", kLevelInfo, u"quillonUI1::PrinterItem::Initialize");
    }
    // A second call must not build another client or start another timer.
    if (IsInitialized()) {
        return false;
    }
    if (pipeName_ == kNoPipe) {
        initialized_ = 1;
        return true;
    }
    ribbonItemList_ = FactoryRibbonItemListManager::Build(ribbonFilePath);
    if (ribbonItemList_ == nullptr || !ribbonItemList_->Initialize()) {
        return false;
    }
    notificationClient_ = FactoryPrinterDesk::Build(servicesProvider_, this, pipeName_);
    // Dropping both objects leaves the item as it was before the call, with initialized_ still 0,
    // so Initialize can be tried again.
    if (notificationClient_ == nullptr || !notificationClient_->Initialize()) {
        notificationClient_.reset();
        ribbonItemList_.reset();
        return false;
    }
    initialized_ = 1;
    // The timer is a QObject child of the item and is deleted with it.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &PrinterItem::ReadRibbonPrinterData);
    timer->start(kRibbonRereadMs);
    // What the centre published already is shown at once, not at the first reread.
    ReadRibbonPrinterData();
    return true;
}

// Returns 1 when the record was stored and 0 when it was ignored: null, undecodable, an action
// outside 1 to 3, or meant for another printer.
int32_t PrinterItem::OnNotification(const uint8_t* record, size_t size) {
    centrepipes::PMNotification notification;
    if (record == nullptr ||
        !centrepipes::PMNotification::Decode(std::vector<uint8_t>(record, record + size), &notification) ||
        notification.actionId < 1 || notification.actionId > 3 || notification.printerID != printerId16_) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(itemLock_);
        // Action 1 replaces the status and leaves the event alone, action 2 does the reverse, and
        // action 3 puts the event back to present 0 with every value -1.
        switch (notification.actionId) {
        case 1:
            criticityLevel_ = notification.criticityLevel;
            messageID_ = notification.messageID;
            break;
        case 2:
            event_.present = 1;
            event_.eventID = notification.values[0];
            event_.buttonID1 = notification.values[1];
            event_.buttonID2 = notification.values[2];
            event_.buttonID3 = notification.values[3];
            event_.applicationID1 = notification.values[4];
            event_.applicationID2 = notification.values[5];
            event_.applicationID3 = notification.values[6];
            event_.applicationID4 = notification.values[7];
            break;
        default:
            event_ = PrinterEventInfo();
            break;
        }
    }
    // Emitted after the lock is released: the mutex is not recursive, so a directly connected slot
    // calling GetStatus would otherwise deadlock.
    emit notificationReceived2(printerID_);
    return 1;
}

void PrinterItem::GetStatus(int* criticityLevel, int* messageID) const {
    std::lock_guard<std::mutex> lock(itemLock_);
    *criticityLevel = criticityLevel_;
    *messageID = messageID_;
}

PrinterEventInfo PrinterItem::GetEvent() const {
    std::lock_guard<std::mutex> lock(itemLock_);
    return event_;
}

RibbonInfo PrinterItem::GetRibbonInfo() const {
    std::lock_guard<std::mutex> lock(itemLock_);
    return ribbon_;
}

void PrinterItem::ReadRibbonPrinterData() {
    const std::u16string name = printerName_.toStdU16String();
    std::unique_ptr<printerdata::IPrinterDataGroupManager> group(
        printerdata::FactoryPrinterDataGroupManager::Build(kRibbonGroup, name.c_str()));
    // The values are gathered in a local record without the lock, so a slow read never holds up
    // the pipe thread.
    RibbonInfo read;
    read.capacityText = QStringLiteral("0");
    if (group != nullptr) {
        group->Load();
        QString values[9];
        // All nine values count or none: if one is missing, read keeps its defaults, and brand 0
        // then replaces what was known before.
        bool complete = true;
        for (int id = 1; id <= 9; ++id) {
            printerdata::IPrinterDataManager* item = group->GetItem(id);
            if (item == nullptr || item->GetValue() == nullptr) {
                complete = false;
                break;
            }
            values[id - 1] = QString::fromUtf16(item->GetValue());
        }
        if (complete) {
            read.brand = ToInt(values[0]);
            read.code = values[1].left(128);
            // "<re>" gives -1, "45" gives 45 and other unreadable text gives 0. The delegate
            // relies on the -1 in capacity to leave out the gauge.
            read.type = values[2] == kReadError ? -1 : ToInt(values[2]);
            read.capacity = values[3] == kReadError ? -1 : ToInt(values[3]);
            read.capacityText = values[4].left(5);
            read.internalCode = values[5].left(8);
            read.serialNumber = values[6].left(16);
            read.cassette = values[7].left(16);
            read.label = values[8].left(64);
        }
    }
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(itemLock_);
        // These four fields decide whether anything changed; a reread that finds them equal sends
        // no signal.
        if (read.brand != ribbon_.brand || read.code != ribbon_.code || read.type != ribbon_.type ||
            read.capacity != ribbon_.capacity) {
            ribbon_ = read;
            changed = true;
        }
    }
    if (changed) {
        emit ribbonInfoUpdated(printerID_);
    }
}

PrinterItem* PrinterItem::GetChild(int row) const {
    return row >= 0 && row < children_.size() ? children_.at(row) : nullptr;
}

int PrinterItem::GetRow() const {
    return parent_ != nullptr ? parent_->children_.indexOf(const_cast<PrinterItem*>(this)) : 0;
}

int PrinterItem::GetChildRow(const QString& printerID) const {
    return rowIndex_.value(printerID, -1);
}

// Takes ownership of the child. Its ID must not be in the map yet, since a second insert would
// redirect the ID to the new row; PrinterItemModel::AddItem checks this first.
void PrinterItem::AddChild(PrinterItem* child) {
    child->parent_ = this;
    children_.append(child);
    rowIndex_.insert(child->GetPrinterID(), children_.size() - 1);
}

bool PrinterItem::RemoveChild(const QString& printerID) {
    const auto found = rowIndex_.constFind(printerID);
    if (found == rowIndex_.constEnd()) {
        return false;
    }
    // The row is copied out because removing the entry invalidates the iterator.
    const int row = *found;
    rowIndex_.remove(printerID);
    PrinterItem* child = children_.takeAt(row);
    delete child;
    // Rows behind the removed one move up. With A, B and C at 0, 1 and 2, removing A leaves B at 0
    // and C at 1.
    for (auto it = rowIndex_.begin(); it != rowIndex_.end(); ++it) {
        if (*it > row) {
            --*it;
        }
    }
    return true;
}

} // namespace quillonUI1
