#pragma once
// The printers as a flat list of four columns: name, status text with its icon, ribbon text, and the ribbon
// capacity bar that PrinterViewDelegate draws. The model owns the root item and with it every printer item.
// GUI thread only; an item's change reaches RefreshItem through a queued connection.
#include <QAbstractItemModel>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include <memory>

class ITransversalServicesProvider;

namespace quillonUI1 {

class IPrinterViewHost;
class ILogger;
class PrinterItem;

class PrinterItemModel : public QAbstractItemModel {
    Q_OBJECT

public:
    static constexpr int kColumnCount = 4;

    // host answers the criticity and ribbon-file questions (the main window); neither is owned.
    PrinterItemModel(ITransversalServicesProvider* servicesProvider, IPrinterViewHost* host, QObject* parent);
    ~PrinterItemModel() override;

    // The index's item, or the root for an invalid index.
    PrinterItem* GetItem(const QModelIndex& index) const;
    // The listed printer of that ID, null when none is.
    PrinterItem* FindItem(const QString& printerID) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Initialises and appends the item (taking it); false, and the item not taken, for a listed printer ID.
    bool AddItem(PrinterItem* item);
    bool RemoveItem(const QString& printerID);
    void RemoveAllItems();

    // The texts of a row, as the cells show them.
    QString StatusText(const PrinterItem& item) const;
    QString StatusIconPath(const PrinterItem& item) const;
    QString RibbonText(const PrinterItem& item) const;

    IPrinterViewHost* Host() const { return host_; }

signals:
    void otherDataChanged();

public slots:
    void RefreshModel();
    void RefreshItem(QString printerID);

private:
    QString Text(const QString& id) const;
    ILogger* Logger() const;

    ITransversalServicesProvider* servicesProvider_;
    IPrinterViewHost* host_;
    std::unique_ptr<PrinterItem> root_;
};

// Draws the ribbon capacity bar (column 3): 108 × 10 pixels centred in the cell, 0 to 100 with the
// percentage right-aligned, unless the level is critical or there is no ribbon information.
class PrinterViewDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    PrinterViewDelegate(IPrinterViewHost* host, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The bar's column is at least as wide as the bar and its margins.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The bar's rectangle in a cell.
    static QRect BarRect(const QRect& cell);

private:
    IPrinterViewHost* host_;
};

// A sort-and-filter proxy for the printer list: every row passes, sorting is the base class's, and the
// headers are the source model's. The window shows the model itself; the proxy serves views that sort.
class PrinterItemSortFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    // The number is kept with the proxy; nothing reads it.
    PrinterItemSortFilterProxyModel(int parameter, QObject* parent);

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    int Parameter() const { return parameter_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int parameter_;
};

} // namespace quillonUI1
