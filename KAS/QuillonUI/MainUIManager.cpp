/*
 * Runs the centre's main window: it builds the widgets, fills the printer list from pipe records
 * and keeps texts, menus and status bar current. Initialize reads the driver table, creates the
 * model, starts the pipe client, builds the UI and then starts a one-second refresh; Show and
 * Activate do nothing until it has succeeded. Pipe records reach the GUI thread as queued calls
 * that change the model, whose signals in turn schedule a fit of columns and window. Language
 * changes, from the menu or from the stored setting, go through TranslateUI. The model is shared
 * by view, menus and details panel, so it must exist before them.
 */
#include "MainUIManager.h"

#include "CentreMenus.h"
#include "IAppConfigManager.h"
#include "../properties/Include/ILogger.h"
#include "../properties/Include/ITransversalServicesProvider.h"
#include "../properties/Include/IResourceManager.h"
#include "../properties/Include/LogLevel.h"
#include "PrinterConnectionManager.h"
#include "PrinterDetailsPanel.h"
#include "PrinterItem.h"
#include "PrinterItemModel.h"
#include "SystemHelpers.h"
#include "../properties/Host/WaitDialogFactory.h"
#include "centrepipes/PipeNames.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace quillonUI1 {

// PipeName appends the configured id to this prefix.
const QString MainUIManager::kPipePrefix = QString::fromUtf8(centrepipes::kNotificationPipePrefix);

namespace {
// How many of the sizes the window last gave itself it still knows as its own when the window system reports them.
constexpr int kGivenSizesKept = 8;
// Registering in CreateUI and unregistering in the destructor must use the same name, hence one
// constant.
const QString kWaitDialogHelper = QStringLiteral("WaitDialogHelper");
const QString kShowFrame = QStringLiteral("ShowFrame");

// Text that is no decimal integer, or one too large for int, counts as 0: "12" gives 12, while
// "12a" and an empty text give 0. An unreadable "NbDriver" therefore means an empty driver table.
int ToInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Drops what a layout, the layouts inside it and those of its widgets know of their items' sizes.
void Invalidate(QLayout* layout) {
    // Invalidating only the outer layout would leave the cached size hints of nested ones in
    // place, and the window's hint would be computed from old widths.
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // An item is a nested layout, a widget or a spacer; spacers match neither branch, and
        // widgets without a layout have nothing cached to drop here.
        if (QLayout* inner = item->layout()) {
            Invalidate(inner);
        } else if (QWidget* widget = item->widget(); widget != nullptr && widget->layout() != nullptr) {
            Invalidate(widget->layout());
            widget->updateGeometry();
        }
    }
}
} // namespace

std::unique_ptr<IMainUIManager> FactoryMainUIManager::Build(ITransversalServicesProvider* servicesProvider) {
    return std::unique_ptr<IMainUIManager>(new (std::nothrow) MainUIManager(servicesProvider));
}

MainUIManager::MainUIManager(ITransversalServicesProvider* servicesProvider) : servicesProvider_(servicesProvider) {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [Creating] {%s}", kLevelInfo, u"quillonUI1::MainUIManager::MainUIManager");
    }
}

MainUIManager::~MainUIManager() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [Destructing] {%s}", kLevelInfo,
                    u"quillonUI1::MainUIManager::~MainUIManager");
    }
    // The pipe client is stopped (its thread joined) before the model its records are meant for goes.
    connectionManager_.reset();
    // The view still exists at this point, as the window's child widgets go later with the base
    // class; Qt detaches a view from a model that is destroyed.
    delete printerModel_;
    printerModel_ = nullptr;
    // The provider was given a plain pointer to the helper, so the registration has to end before
    // the helper is destroyed below.
    if (servicesProvider_ != nullptr) {
        servicesProvider_->UnregisterHelper(kWaitDialogHelper);
    }
    waitDialogHelper_.reset();
}

// May be null, so each caller tests the result before logging.
ILogger* MainUIManager::Logger() const {
    return servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr;
}

// Needs the provider and its managers, which Initialize checks before anything reads a setting.
// The same holds for Text and ShowFrame.
QString MainUIManager::Config(const QString& key) const {
    return servicesProvider_->GetAppConfigManager()->GetConfigValue(key);
}

int MainUIManager::ConfigInt(const QString& key) const {
    return ToInt(Config(key));
}

QString MainUIManager::Text(const QString& id) const {
    return servicesProvider_->GetResourceManager()->GetResource(IResourceManager::kText, id);
}

// The list client and each printer item get this same name, so all of them talk to the service of
// one "AppUniqueID".
QString MainUIManager::PipeName() const {
    return kPipePrefix + Config(QStringLiteral("AppUniqueID"));
}

bool MainUIManager::ShowFrame() const {
    return servicesProvider_->GetAppConfigManager()->GetParamValue(kShowFrame) == QLatin1String("1");
}

bool MainUIManager::Initialize(bool singleInstance) {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [Initialize] {%s}", kLevelInfo, u"quillonUI1::MainUIManager::Initialize");
    }
    // A repeated call after success changes nothing; otherwise a second model, client and timer
    // would be created.
    if (IsInitialized()) {
        return true;
    }
    if (servicesProvider_ == nullptr || servicesProvider_->GetAppConfigManager() == nullptr ||
        servicesProvider_->GetResourceManager() == nullptr) {
        return false;
    }
    // The table comes first because the menus and the details panel receive pointers to its maps,
    // and the model reaches the ribbon paths through this window.
    ReadDriverTable();
    printerModel_ = new PrinterItemModel(servicesProvider_, this, this);
    // The two connections run in opposite directions: a change in the model refills the details
    // panel, and a language change here makes the model refresh.
    connect(printerModel_, &PrinterItemModel::otherDataChanged, this, &MainUIManager::AutoUpdateRibbonInfo);
    connect(this, &MainUIManager::RefreshUI, printerModel_, &PrinterItemModel::RefreshModel);
    connectionManager_ = FactoryPrinterConnectionManager::Build(servicesProvider_, PipeName());
    // The signals belong to the concrete class, not to the interface. A null client gives a null
    // cast and skips the connections.
    if (auto* manager = dynamic_cast<PrinterConnectionManager*>(connectionManager_.get())) {
        // Queued, not blocking: the pipe thread never waits for this thread, which joins it on destruction.
        connect(manager, &PrinterConnectionManager::NotificationReceived, this, &MainUIManager::ReceivePCMNotification,
                Qt::QueuedConnection);
        connect(manager, &PrinterConnectionManager::NoCommunication, this, &MainUIManager::ReceivePCMNoCommunication,
                Qt::QueuedConnection);
    }
    if (connectionManager_ != nullptr) {
        // Started after the signals are connected, so that no early record is lost. The result is
        // not tested: a service that is not running must not keep the window from opening.
        connectionManager_->Initialize();
    }
    // Without a client the UI is not built at all.
    const bool result = connectionManager_ != nullptr && CreateUI(singleInstance);
    if (result) {
        // Has to be set before the next call, as CheckChangesForUI returns at once while the
        // window is not initialised.
        initState_ = 1;
        // This first pass picks the status text id, which is still empty, so TranslateUI below
        // finds a text to show.
        CheckChangesForUI();
        auto* refresh = new QTimer(this);
        connect(refresh, &QTimer::timeout, this, &MainUIManager::CheckChangesForUI);
        refresh->start(1000);
        TranslateUI();
        // Comes last because the widths depend on the translated texts.
        FitToContents(true);
        if (ILogger* logger = Logger()) {
            logger->Log(u"[%s] [MainUIManager] [Initialize] [pass] {%s}", kLevelInfo,
                        u"quillonUI1::MainUIManager::Initialize");
        }
    } else {
        if (ILogger* logger = Logger()) {
            logger->Log(u"[%s] [MainUIManager] [Initialize] [fail] {%s}", kLevelError,
                        u"quillonUI1::MainUIManager::Initialize");
        }
        // Same order as in the destructor: the client's thread ends before the model goes.
        connectionManager_.reset();
        delete printerModel_;
        printerModel_ = nullptr;
        driverImageIds_.clear();
        driverAppIds_.clear();
        ribbonFilePaths_.clear();
    }
    return result;
}

// Entries are numbered from 1 to "NbDriver", so a count of 2 reads "Driver_Type_1" and
// "Driver_Type_2" with their companions. If two entries name the same type, the later one replaces
// the earlier in all three maps.
void MainUIManager::ReadDriverTable() {
    const int drivers = ConfigInt(QStringLiteral("NbDriver"));
    const QString dir = servicesProvider_->GetAppConfigManager()->GetAppDirPath();
    for (int i = 1; i <= drivers; ++i) {
        const auto key = [i](const char* pattern) { return QString::fromLatin1(pattern).arg(i); };
        const QString type = Config(key("Driver_Type_%1"));
        driverImageIds_[type] = ConfigInt(key("Driver_ImageID1_%1"));
        // The image and application maps use the type as text, the ribbon map uses it as a number;
        // a type that is not numeric lands under 0 there.
        driverAppIds_[type] = ConfigInt(key("Driver_AppID_%1"));
        // The model folder and the list file are joined with this platform's separator.
        ribbonFilePaths_[ToInt(type)] =
            (dir + Config(key("Driver_ModelPath_%1")) + Config(key("Driver_ModelFileName_%1")) + QLatin1Char('/') +
             Config(key("Driver_RibbonFileName_%1")))
                .toStdWString();
    }
}

bool MainUIManager::CreateUI(bool) {
    IResourceManager* resources = servicesProvider_->GetResourceManager();
    QApplication::setLayoutDirection(resources->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    CreateWidgets();
    // Created after the widgets because it takes the view and the model as they are now.
    menus_ = new CentreMenus(servicesProvider_, this, printerView_, printerModel_, &driverAppIds_, this);
    menus_->Create();
    connect(menus_, &CentreMenus::LanguageChosen, this, &MainUIManager::TranslateUI);
    CreateStatusBar();
    const QStringList names{QStringLiteral("WaitDialogBgImageID"), QStringLiteral("WaitDialogBgImageIDRtL")};
    const QStringList values{Config(names.at(0)), Config(names.at(1))};
    waitDialogHelper_ = FactoryWaitDialogHelperManager::Build(Logger(), resources, names, values, this);
    // Each step runs only if the one before succeeded, so a helper that failed to initialise is
    // never registered. A failure here makes the whole Initialize fail.
    const bool ok = waitDialogHelper_ != nullptr && waitDialogHelper_->Initialize() &&
                    servicesProvider_->RegisterHelper(kWaitDialogHelper, waitDialogHelper_.get());
    if (!ok) {
        if (ILogger* logger = Logger()) {
            logger->Log(u"[%s] [MainUIManager] [CreateUI] [fail 1] {%s}", kLevelError,
                        u"quillonUI1::MainUIManager::CreateUI");
        }
    }
    return ok;
}

void MainUIManager::CreateWidgets() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);

    // Created without a parent, like the panel and the line below; setting the layout on the
    // central widget makes them its children, which then own their lifetime to the window.
    printerView_ = new QTreeView;
    printerView_->setObjectName(QStringLiteral("printerView"));
    printerView_->setItemDelegate(new PrinterViewDelegate(this, this));
    printerView_->setAlternatingRowColors(true);
    printerView_->setRootIsDecorated(false);
    printerView_->setModel(printerModel_);
    printerView_->setMinimumSize(kMinimumViewWidth, kMinimumViewHeight);
    printerView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const bool shown = ToInt(servicesProvider_->GetAppConfigManager()->GetParamValue(kShowFrame)) != 0;

    details_ = new PrinterDetailsPanel(servicesProvider_, &driverImageIds_);
    connect(details_->OpenCloseButton(), &QToolButton::clicked, this, &MainUIManager::OpenCloseFrame);
    connect(details_, &PrinterDetailsPanel::Changed, this, &MainUIManager::ScheduleFit);
    separatorLine_ = new QFrame;
    separatorLine_->setFrameShape(QFrame::HLine);
    separatorLine_->setFrameShadow(QFrame::Raised);
    separatorLine_->setFixedHeight(2);
    separatorLine_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* body = new QGridLayout;
    body->setSpacing(0);
    body->setContentsMargins(5, 0, 5, 0);
    body->addWidget(printerView_, 0, 0);
    body->addWidget(details_, 0, 1);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(0);
    column->addLayout(body);
    column->addStretch(0);
    column->addWidget(separatorLine_);
    details_->ApplyState(shown);
    central->setLayout(column);

    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would hang on the old one.
    connect(printerView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainUIManager::ManagePrinterItemSelection);
    connect(printerView_, &QTreeView::doubleClicked, this, &MainUIManager::ManagePrinterItemDoubleClick);
    // What the list shows may need wider columns: a printer comes, a state's text grows, the language changes.
    fitTimer_ = new QTimer(this);
    // Single shot with interval 0 fires once, when control is back in the event loop. A burst of
    // changes, such as ten printers arriving together, thus costs one fit instead of ten.
    fitTimer_->setSingleShot(true);
    fitTimer_->setInterval(0);
    connect(fitTimer_, &QTimer::timeout, this, [this] { FitToContents(); });
    connect(printerModel_, &QAbstractItemModel::rowsInserted, this, &MainUIManager::ScheduleFit);
    connect(printerModel_, &QAbstractItemModel::dataChanged, this, &MainUIManager::ScheduleFit);
}

// Sets each column to the wider of its cells and its header and returns the sum. Unless afresh, a
// column never shrinks: with cells needing 80, a header needing 60 and a present width of 100 it
// stays at 100, while afresh sets it to 80.
int MainUIManager::FitColumns(bool afresh) {
    const QHeaderView* header = printerView_->header();
    // (The tree view answers the size of a column's cells through its public base.)
    const QAbstractItemView* cells = printerView_;
    int total = 0;
    for (int column = 0; column < PrinterItemModel::kColumnCount; ++column) {
        int width = std::max(cells->sizeHintForColumn(column), header->sectionSizeHint(column));
        // The last column stretches to the list's edge: its own width is what it needs.
        if (!afresh && column != PrinterItemModel::kColumnCount - 1) {
            // Counting the last column's stretched width would feed the window's own width back
            // into the total, and the list would never ask for less than it has.
            width = std::max(width, printerView_->columnWidth(column));
        }
        total += width;
        printerView_->setColumnWidth(column, width);
    }
    return total;
}

bool MainUIManager::FitPending() const {
    return fitTimer_ != nullptr && fitTimer_->isActive();
}

void MainUIManager::ScheduleFit() {
    // A fit already waiting covers this change too. The timer is null until the widgets exist.
    if (fitTimer_ != nullptr && !fitTimer_->isActive()) {
        fitTimer_->start();
    }
}

void MainUIManager::FitToContents(bool afresh) {
    if (printerView_ == nullptr) {
        return;
    }
    // The frame is drawn on both sides: columns totalling 410 with a frame of 1 need 412, plus the
    // scroll bar if there is one.
    int listWidth = FitColumns(afresh) + 2 * printerView_->frameWidth();
    // Asks whether the bar would show once the view does, so the answer also holds before the
    // window is first shown.
    if (printerView_->verticalScrollBar()->isVisibleTo(printerView_)) {
        listWidth += printerView_->verticalScrollBar()->sizeHint().width();
    }
    // The columns are already widened at this point; only the window's size is left to the person
    // who chose it.
    if (sizedByUser_) {
        return;
    }
    // The window's fitted size is what its layout asks for with the list as wide as its columns.
    const int least = printerView_->minimumWidth();
    // Raised only for the measurement: with a least width of 200 and a list needing 412, the
    // layout is asked with 412. The caches are then dropped so that sizeHint computes with the new
    // value.
    printerView_->setMinimumWidth(std::max(least, listWidth));
    Invalidate(centralWidget()->layout());
    centralWidget()->updateGeometry();
    layout()->invalidate();
    QSize wanted = sizeHint();
    // Put back at once, or a person could no longer make the window narrower than its columns.
    printerView_->setMinimumWidth(least);
    // An automatic fit only enlarges: a window of 600 x 400 whose contents want 550 x 420 becomes
    // 600 x 420.
    if (!afresh) {
        wanted = wanted.expandedTo(size());
    }
    // The window system may report each size given on its way to the last one: all of them are the window's own.
    givenSizes_.append(wanted);
    while (givenSizes_.size() > kGivenSizesKept) {
        givenSizes_.removeFirst();
    }
    // For a visible window resize calls resizeEvent before it returns; the flag marks that event
    // as the window's own. Reports that come later are recognised by the kept sizes instead.
    fitting_ = true;
    resize(wanted);
    fitting_ = false;
}

void MainUIManager::resizeEvent(QResizeEvent* event) {
    IMainUIManager::resizeEvent(event);
    // A size the window did not give itself (nor took as the least its contents need) is a person's.
    if (fitting_ || !isVisible() || givenSizes_.isEmpty()) {
        return;
    }
    const QSize size = event->size();
    // The window system may raise a given size to the minimum: 500 x 300 with a minimum of 520 x
    // 200 arrives as 520 x 300 and still counts as given.
    const auto given = std::find_if(givenSizes_.begin(), givenSizes_.end(), [&](const QSize& each) {
        return size == each || size == each.expandedTo(minimumSize());
    });
    if (given == givenSizes_.end()) {
        // Stays set for the life of the window, so later fits touch the columns alone.
        sizedByUser_ = true;
    }
}

void MainUIManager::Show() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [Show] {%s}", kLevelInfo, u"quillonUI1::MainUIManager::Show");
    }
    if (IsInitialized()) {
        show();
    }
}

void MainUIManager::Activate() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [Activate] {%s}", kLevelInfo, u"quillonUI1::MainUIManager::Activate");
    }
    if (IsInitialized()) {
        // Clears just the minimised bit, so a maximised window comes back maximised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    }
}

bool MainUIManager::IsCriticalLevel(int level) {
    return PrinterDetailsPanel::IsCriticalLevel(servicesProvider_, level);
}

QString MainUIManager::GetCriticityIcon(int level) {
    return PrinterDetailsPanel::GetCriticityIcon(servicesProvider_, level);
}

void MainUIManager::UpdatePrinterDetails(const QModelIndex& index) {
    // Relies on GetItem returning an item for an invalid index as well, which is what the view's
    // current index is while nothing is selected.
    details_->ShowPrinter(*printerModel_->GetItem(index));
}

// Needs the menus, the panel and the status label, so it runs only after CreateUI has built them.
// The direction is applied between the panel's texts and its look, and the model is told to
// refresh at the end.
void MainUIManager::TranslateUI() {
    const bool shown = ShowFrame();
    menus_->Translate();
    setWindowTitle(Text(QStringLiteral("100")));
    ShowStatusText();
    details_->TranslateTexts(shown);
    // Fills the panel again for the selected printer, whose details also contain translated texts.
    AutoUpdateRibbonInfo();
    const bool rightToLeft = servicesProvider_->GetResourceManager()->IsRightToLeft();
    QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    details_->TranslateLook(rightToLeft, shown);
    emit RefreshUI();
}

void MainUIManager::OpenCloseFrame() {
    IAppConfigManager* config = servicesProvider_->GetAppConfigManager();
    const bool shown = config->GetParamValue(kShowFrame) != QLatin1String("1");
    // Stored before TranslateUI, which reads the parameter again to decide how the panel looks.
    // Any value other than "1" counts as closed, so the first click then opens it.
    config->SetParamValue(kShowFrame, shown ? QStringLiteral("1") : QStringLiteral("0"));
    config->SaveLanguage();
    details_->ApplyState(shown);
    TranslateUI();
    // The columns and the window take their widths again for the panel's new state.
    FitToContents(true);
}

void MainUIManager::ManagePrinterItemSelection(const QModelIndex& current, const QModelIndex&) {
    UpdatePrinterDetails(current);
}

void MainUIManager::AutoUpdateRibbonInfo() {
    // The model's signal can arrive before the view exists, hence the test.
    if (printerView_ != nullptr && printerModel_ != nullptr) {
        UpdatePrinterDetails(printerView_->currentIndex());
    }
}

void MainUIManager::SelectFirstRow() {
    // An empty list has no row to make current.
    if (printerModel_->rowCount() > 0) {
        printerView_->setCurrentIndex(printerModel_->index(0, 1));
    }
}

// Action 1 adds a printer and 2 removes one by its id; other values are logged and otherwise
// ignored.
void MainUIManager::ReceivePCMNotification(int action, int printerDrvType, int printerPortType, QString printerName,
                                           QString printerID) {
    constexpr char16_t kMethod[] = u"quillonUI1::MainUIManager::ReceivePCMNotification";
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [ReceivePCMNotification] {%s}", kLevelInfo, kMethod);
        logger->Log(u"[%s] [MainUIManager] [ReceivePCMNotification] {%s}", kLevelDebug, kMethod);
        logger->Log(u"[%s] [MainUIManager] [ReceivePCMNotification] [actionId          = %d] {%s}", kLevelDebug, action,
                    kMethod);
        logger->Log(u"[%s] [MainUIManager] [ReceivePCMNotification] [printerDrvTypeID  = %d] {%s}", kLevelDebug,
                    printerDrvType, kMethod);
        logger->Log(u"[%s] [MainUIManager] [ReceivePCMNotification] [printerPortTypeID = %d] {%s}", kLevelDebug,
                    printerPortType, kMethod);
        // The temporary string lives until the end of the full statement, so the pointer stays
        // valid for the whole Log call.
        logger->Log(u"[%s] [MainUIManager] [ReceivePCMNotification] [printerName       = %s] {%s}", kLevelDebug,
                    printerName.toStdU16String().c_str(), kMethod);
        logger->Log(u"[%s] [MainUIManager] [ReceivePCMNotification] [printerID         = %s] {%s}", kLevelDebug,
                    printerID.toStdU16String().c_str(), kMethod);
    }
    // A record queued earlier can still be delivered after a failed Initialize has deleted the
    // model.
    if (printerModel_ == nullptr) {
        return;
    }
    if (action == 1) {
        const QString dir = servicesProvider_->GetAppConfigManager()->GetAppDirPath();
        const QString typeName = LookupDriverTypeText(printerDrvType, dir + Config(QStringLiteral("DrvTypePath")),
                                                      Config(QStringLiteral("IDDefDrvType")));
        auto* item = new PrinterItem(servicesProvider_, PipeName(), printerName, printerID, printerDrvType, typeName,
                                     printerPortType, GetPrinterPortName(printerName), nullptr);
        // On success the model takes the item over; on refusal it is still ours and has to be
        // deleted here.
        if (printerModel_->AddItem(item)) {
            printerView_->setCurrentIndex(printerModel_->index(0, 1));
        } else {
            delete item;
        }
    } else if (action == 2) {
        printerModel_->RemoveItem(printerID);
        SelectFirstRow();
    }
}

void MainUIManager::ReceivePCMNoCommunication() {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [ReceivePCMNoCommunication] {%s}", kLevelDebug,
                    u"quillonUI1::MainUIManager::ReceivePCMNoCommunication");
    }
    if (printerModel_ != nullptr) {
        // Without the service the list cannot be kept up to date, so it is emptied; printers
        // return through later records with action 1.
        printerModel_->RemoveAllItems();
    }
}

// The message's content is not used: its arrival alone brings the window to the front.
void MainUIManager::ReceiveInstanceNotification(QString) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void MainUIManager::ManagePrinterItemDoubleClick(const QModelIndex& index) {
    PrinterItem* item = printerModel_->GetItem(index);
    int level = 0;
    int message = 0;
    item->GetStatus(&level, &message);
    // Both conditions must hold: a printer with id "7" opens its properties unless its status
    // message is 200, and one with id "0" never does.
    if (item->GetPrinterID() != QLatin1String("0") && message != 200) {
        menus_->ExecuteProperties(item->GetPrinterID(), item->GetDriverType(), item->GetPrinterName());
    }
}

void MainUIManager::CreateStatusBar() {
    statusBar()->setSizeGripEnabled(false);
    statusLabel_ = new QLabel;
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    // The stretch factor of 1 gives the label the bar's free width, which its alignment for either
    // direction needs.
    statusBar()->addWidget(statusLabel_, 1);
}

// Called both when the service's state changes and when the language does, since text and
// alignment depend on both.
void MainUIManager::ShowStatusText() {
    statusLabel_->setText(Text(statusTextId_));
    PrinterDetailsPanel::AlignText(statusLabel_, servicesProvider_->GetResourceManager()->IsRightToLeft());
}

bool MainUIManager::RightsNeeded() const {
    // Only a result of exactly 0 counts as switched off; with any other value the rights are not
    // needed up front.
    return IsBeforeVista() || IsUacEnabled() == 0;
}

void MainUIManager::CheckChangesForUI() {
    if (!IsInitialized()) {
        return;
    }
    const bool rightsNeeded = RightsNeeded();
    // Administrator membership is asked only where it matters: if no rights are needed, the
    // commands are allowed for everyone.
    const bool allowed = !rightsNeeded || IsUserAdministrator();
    // The state the service control gives: a centre run in its console is no service, and the service
    // commands are offered only for the installed service, which they act on.
    const QString serviceName = Config(QStringLiteral("SvcName"));
    const bool installed = IsServiceInstalled(serviceName);
    // A service that is not installed is never queried and counts as not running.
    const bool running = installed && IsServiceRunning(serviceName);
    // True when the shown text does not fit the state, or when the installation changed. The
    // second test catches a stopped service being removed: the text stays "120", but its commands
    // must change. The empty id at the start matches neither text, so the first pass always
    // refreshes.
    if (!((running && statusTextId_ == QLatin1String("119")) || (!running && statusTextId_ == QLatin1String("120"))) ||
        installed != serviceInstalled_) {
        serviceInstalled_ = installed;
        statusTextId_ = running ? QStringLiteral("119") : QStringLiteral("120");
        menus_->ShowServiceCommands(installed, running, allowed);
        ShowStatusText();
    }
    // Unlike the service commands, these two are updated on every pass, because the rights can
    // matter even when the service's state is unchanged.
    menus_->UpdateUpdateCheck(running, allowed);
    menus_->UpdateRights(rightsNeeded, allowed);
    IAppConfigManager* config = servicesProvider_->GetAppConfigManager();
    // Remembered before ReadLanguage, which may overwrite the parameter; the comparison shows
    // whether the stored language was changed elsewhere.
    const QString kept = config->GetParamValue(QStringLiteral("LanguageID"));
    config->ReadLanguage();
    const QString language = config->GetParamValue(QStringLiteral("LanguageID"));
    if (language != kept) {
        // The resources must switch first, as TranslateUI takes its texts and direction from them.
        servicesProvider_->GetResourceManager()->SetLanguage(language);
        TranslateUI();
        menus_->CheckLanguage(language);
    }
}

} // namespace quillonUI1
