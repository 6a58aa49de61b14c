/*
 * Presents the root's printers as a flat table and draws the ribbon gauge. Each index carries a
 * pointer to its PrinterItem, and texts and icons are worked out from the item's current state on
 * every request, so the model caches none of them. An item's signal ends in RefreshItem, whose
 * dataChanged makes the views ask again. Column 3 gets no text from the model: the delegate paints
 * its gauge straight from the item. Rows are added and removed between Qt's begin and end calls,
 * because views hold indexes with raw item pointers.
 */
#include "PrinterItemModel.h"

#include "IAppConfigManager.h"
#include "../properties/Include/ILogger.h"
#include "IPrinterViewHost.h"
#include "../properties/Include/IResourceManager.h"
#include "../properties/Include/ITransversalServicesProvider.h"
#include "../properties/Include/LogLevel.h"
#include "PrinterItem.h"
#include "SystemHelpers.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionProgressBar>

#include <algorithm>

namespace quillonUI1 {

namespace {
const QString kReadError = QStringLiteral("<re>");
constexpr int kNoMessage = 200;
constexpr int kBarWidth = 108;
constexpr int kBarHeight = 10;
// Room left around the bar in its cell.
constexpr int kBarMargin = 6;
} // namespace

PrinterItemModel::PrinterItemModel(ITransversalServicesProvider* servicesProvider, IPrinterViewHost* host,
                                   QObject* parent)
    : QAbstractItemModel(parent), servicesProvider_(servicesProvider), host_(host),
      root_(std::make_unique<PrinterItem>(servicesProvider, PrinterItem::kNoPipe, "0", "0", 0, "0", 0, "0", nullptr)) {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterItemModel] [Creating] {%s}", kLevelInfo,
                    u"quillonUI1::PrinterItemModel::PrinterItemModel");
    }
}

PrinterItemModel::~PrinterItemModel() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [PrinterItemModel] [Destructing] {%s}", kLevelInfo,
                    u"quillonUI1::PrinterItemModel::~PrinterItemModel");
    }
}

ILogger* PrinterItemModel::Logger() const {
    return servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr;
}

QString PrinterItemModel::Text(const QString& id) const {
    IResourceManager* resources = servicesProvider_->GetResourceManager();
    return resources != nullptr ? resources->GetResource(IResourceManager::kText, id) : QString();
}

// An invalid index stands for the root, following Qt's convention for the top level, so
// rowCount(QModelIndex()) counts the printers. A valid index must come from this model, since its
// pointer is cast unchecked.
PrinterItem* PrinterItemModel::GetItem(const QModelIndex& index) const {
    if (index.isValid() && index.internalPointer() != nullptr) {
        return static_cast<PrinterItem*>(index.internalPointer());
    }
    return root_.get();
}

PrinterItem* PrinterItemModel::FindItem(const QString& printerID) const {
    const int row = root_->GetChildRow(printerID);
    return row < 0 ? nullptr : root_->GetChild(row);
}

// Only column 0 can have children, as Qt expects of item models. GetChild returns null for a row
// out of range, which becomes an invalid index here.
QModelIndex PrinterItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) {
        return QModelIndex();
    }
    PrinterItem* child = GetItem(parent)->GetChild(row);
    return child != nullptr && column >= 0 && column < kColumnCount ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex PrinterItemModel::parent(const QModelIndex& index) const {
    if (!index.isValid()) {
        return QModelIndex();
    }
    PrinterItem* parentItem = GetItem(index)->GetParent();
    // Printers hang directly under the root, which has no index of its own, so their parent is the
    // invalid index.
    if (parentItem == nullptr || parentItem == root_.get()) {
        return QModelIndex();
    }
    return createIndex(parentItem->GetRow(), 0, parentItem);
}

int PrinterItemModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    return GetItem(parent)->GetChildCount();
}

int PrinterItemModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

// The message number doubles as the ID of its text: message 200 looks up text "200", which is then
// expanded with the printer's ID and name. Where no such text exists, the setting IDDefStaMes
// leads to the text shown instead.
QString PrinterItemModel::StatusText(const PrinterItem& item) const {
    int level = 0;
    int message = 0;
    item.GetStatus(&level, &message);
    const auto expand = [&](const QString& text) {
        return ExpandCommandTemplate(text, QString(), QString(), item.GetPrinterID(), item.GetPrinterName(), QString(),
                                     QString(), QString(), QString());
    };
    IResourceManager* resources = servicesProvider_->GetResourceManager();
    const QString text = resources->GetResource(IResourceManager::kText, QString::number(message));
    if (!text.isEmpty()) {
        return expand(text);
    }
    IAppConfigManager* config = servicesProvider_->GetAppConfigManager();
    return Text(expand(config->GetConfigValue(QStringLiteral("IDDefStaMes"))));
}

QString PrinterItemModel::StatusIconPath(const PrinterItem& item) const {
    int level = 0;
    int message = 0;
    item.GetStatus(&level, &message);
    QString path = host_->GetCriticityIcon(level);
    // A pending event turns "x.ico" or "x.ICO" into "x_ov.ico", except while the message is
    // kNoMessage. The status and the event are fetched under separate locks, so a record may
    // arrive between them; its own signal then brings a redraw.
    if (message != kNoMessage && item.GetEvent().present != 0) {
        path.replace(QRegularExpression(QStringLiteral("\\.ico"), QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("_ov.ico"));
    }
    return path;
}

// Empty at a critical level, text 134 without ribbon information, otherwise text 133. The code
// follows in brackets, as in " (R1)", unless it is a read error or a single blank.
QString PrinterItemModel::RibbonText(const PrinterItem& item) const {
    int level = 0;
    int message = 0;
    item.GetStatus(&level, &message);
    if (host_->IsCriticalLevel(level)) {
        return QString();
    }
    const RibbonInfo ribbon = item.GetRibbonInfo();
    if (ribbon.brand == 0) {
        return Text(QStringLiteral("134"));
    }
    if (ribbon.code == kReadError || ribbon.code == QLatin1String(" ")) {
        return Text(QStringLiteral("133"));
    }
    return Text(QStringLiteral("133")) + QStringLiteral(" (") + ribbon.code + QLatin1Char(')');
}

QVariant PrinterItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.internalPointer() == nullptr) {
        return QVariant();
    }
    const PrinterItem& item = *GetItem(index);
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case 0:
            return item.GetPrinterName();
        case 1:
            return StatusText(item);
        case 2:
            return RibbonText(item);
        // Column 3 ends here; PrinterViewDelegate::paint draws its content.
        default:
            return QVariant();
        }
    }
    if (role == Qt::DecorationRole && index.column() == 1) {
        return QIcon(StatusIconPath(item));
    }
    if (role == Qt::AccessibleDescriptionRole && index.column() == 1) {
        // What the icon shows, for those who read the list without seeing it: the icon's name, and whether
        // it carries the mark of a pending event.
        QString name = QFileInfo(StatusIconPath(item)).completeBaseName();
        // Undoes the suffix set by StatusIconPath: "x_ov.ico" has the base name "x_ov" and is
        // described as "x (event)". The two places must agree on the suffix.
        if (name.endsWith(QLatin1String("_ov"))) {
            name.chop(3);
            name += QStringLiteral(" (event)");
        }
        return name;
    }
    return QVariant();
}

QVariant PrinterItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumnCount) {
        // Header texts have consecutive IDs, from 121 for column 0 to 124 for column 3.
        return Text(QString::number(121 + section));
    }
    return QVariant();
}

// On true the root owns the item. On false, for an ID already listed, the item is untouched and
// stays with the caller.
bool PrinterItemModel::AddItem(PrinterItem* item) {
    if (root_->GetChildRow(item->GetPrinterID()) >= 0) {
        return false;
    }
    QMap<int, std::wstring>& files = host_->GetRibbonFilePaths();
    // operator[] adds an empty path to the host's map when the driver type is unknown.
    const std::wstring file = files[item->GetDriverType()];
    // Records may arrive as soon as this returns. One that comes before the connections below
    // sends its signal to nobody, but its state is already in the item and is read when the views
    // show the new row.
    item->Initialize(file);
    const int row = root_->GetChildCount();
    beginInsertRows(QModelIndex(), row, row);
    root_->AddChild(item);
    // Queued: the item's pipe thread never waits for the GUI thread.
    connect(item, &PrinterItem::notificationReceived2, this, &PrinterItemModel::RefreshItem, Qt::QueuedConnection);
    // This signal is raised by the timer on the GUI thread, so the default connection calls
    // RefreshItem directly.
    connect(item, &PrinterItem::ribbonInfoUpdated, this, &PrinterItemModel::RefreshItem);
    endInsertRows();
    return true;
}

bool PrinterItemModel::RemoveItem(const QString& printerID) {
    const int row = root_->GetChildRow(printerID);
    if (row < 0) {
        return false;
    }
    // The views must hear of the removal before RemoveChild deletes the item their indexes point
    // to. That deletion waits for the item's pipe thread.
    beginRemoveRows(QModelIndex(), row, row);
    root_->RemoveChild(printerID);
    endRemoveRows();
    return true;
}

void PrinterItemModel::RemoveAllItems() {
    while (root_->GetChildCount() > 0) {
        // GetPrinterID returns a copy, so the ID that RemoveItem works with outlives the deleted
        // item.
        RemoveItem(root_->GetChild(0)->GetPrinterID());
    }
}

void PrinterItemModel::RefreshModel() {
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    // An empty list has no last row, and index(-1, ...) would give dataChanged an invalid corner.
    if (root_->GetChildCount() > 0) {
        emit dataChanged(index(0, 0), index(root_->GetChildCount() - 1, kColumnCount - 1));
    }
}

void PrinterItemModel::RefreshItem(QString printerID) {
    const int row = root_->GetChildRow(printerID);
    // A queued notification can be delivered after its printer was removed. The lookup by ID then
    // finds no row, whereas a pointer would dangle.
    if (row < 0) {
        return;
    }
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
    emit otherDataChanged();
}

PrinterViewDelegate::PrinterViewDelegate(IPrinterViewHost* host, QObject* parent)
    : QStyledItemDelegate(parent), host_(host) {}

// Centres the bar in the cell. QRect includes both corner points, so the result is 109 by 11
// pixels: in a cell 200 wide and 30 high at the origin, the bar runs from x 45 to 153 and from y 9
// to 19.
QRect PrinterViewDelegate::BarRect(const QRect& cell) {
    const int left = cell.left() + (cell.right() - cell.left() - kBarWidth) / 2;
    const int top = cell.top() + (cell.bottom() - cell.top() - kBarHeight) / 2;
    return QRect(QPoint(left, top), QPoint(left + kBarWidth, top + kBarHeight));
}

QSize PrinterViewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The gauge column asks for at least 120 by 22 pixels, the bar plus 6 on each side; a larger
    // size from the base class is kept.
    if (index.column() == 3) {
        size.setWidth(std::max(size.width(), kBarWidth + 2 * kBarMargin));
        size.setHeight(std::max(size.height(), kBarHeight + 2 * kBarMargin));
    }
    return size;
}

void PrinterViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The base class paints first, so the cell's background and selection lie under the bar.
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != 3 || host_->GetPrinterModel() == nullptr) {
        return;
    }
    const PrinterItem* item = host_->GetPrinterModel()->GetItem(index);
    int level = 0;
    int message = 0;
    item->GetStatus(&level, &message);
    const RibbonInfo ribbon = item->GetRibbonInfo();
    // These cases leave the cell without a bar. A capacity of 0 is a real reading and still draws
    // an empty bar with "0%".
    if (host_->IsCriticalLevel(level) || ribbon.brand == 0 || ribbon.capacity == -1) {
        return;
    }
    // No widget is passed to drawControl, so the state, direction and font metrics are filled in
    // by hand.
    QStyleOptionProgressBar bar;
    bar.state = QStyle::State_Enabled;
    bar.direction = QApplication::layoutDirection();
    bar.fontMetrics = painter->fontMetrics();
    bar.rect = BarRect(option.rect);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = ribbon.capacity;
    bar.text = QString::asprintf("%d%%", ribbon.capacity);
    bar.textAlignment = Qt::AlignRight;
    bar.textVisible = true;
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
}

PrinterItemSortFilterProxyModel::PrinterItemSortFilterProxyModel(int parameter, QObject* parent)
    : QSortFilterProxyModel(parent), parameter_(parameter) {}

// The section goes to the source model unmapped, so a header stays the same however the rows are
// sorted.
QVariant PrinterItemSortFilterProxyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return sourceModel() != nullptr ? sourceModel()->headerData(section, orientation, role) : QVariant();
}

// Every row passes, so a filter pattern set on the base class has no effect; the proxy only sorts.
bool PrinterItemSortFilterProxyModel::filterAcceptsRow(int, const QModelIndex&) const {
    return true;
}

} // namespace quillonUI1
