#include "MainUIManager.h"

#include "ConfigFunctions.h"
#include "IMenuPopups.h"
#include "IMessageBoxes.h"
#include "IResourceLanguageManager.h"
#include "IAppConfigManager.h"
#include "../properties/Include/ILogger.h"
#include "IRibbonItemListManager.h"
#include "IRibbonItemManager.h"
#include "../properties/Include/ITransversalServicesProvider.h"
#include "../properties/Include/IResourceManager.h"
#include "../properties/Include/LogLevel.h"
#include "PrinterConnectionManager.h"
#include "PrinterItem.h"
#include "PrinterItemModel.h"
#include "SystemHelpers.h"
#include "WaitDialogFactory.h"
#include "centrepipes/PipeNames.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionMenuItem>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace quillonUI1 {

const QString MainUIManager::kPipePrefix = QString::fromUtf8(centrepipes::kNotificationPipePrefix);

namespace {
// How many of the sizes the window last gave itself it still knows as its own when the window system reports them.
constexpr int kGivenSizesKept = 8;
const QString kWaitDialogHelper = QStringLiteral("WaitDialogHelper");
const QString kShowFrame = QStringLiteral("ShowFrame");
const QString kReadError = QStringLiteral("<re>");
// The least width of the printer's name and of a caption in the details panel; a longer text widens them.
constexpr int kNameWidth = 136;
constexpr int kCaptionWidth = 110;
// Beyond this width a name or value of the details panel is cut with an ellipsis (its tooltip holds it whole).
constexpr int kTextMaxWidth = 320;
const char* const kCaptionIds[4] = {"126", "127", "146", "128"};

// Draws the picture entries (a picture and a text that ends in a tab: the name a screen reader reads, with no
// shortcut) at the picture's own size, to the right of the menu's icon column, without their text: the picture
// is the button. Every other entry is drawn as the style draws it.
class PictureMenuStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const QSize picture = item != nullptr && type == CT_MenuItem ? PictureSize(*item) : QSize();
        if (!picture.isValid()) {
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        }
        QStyleOptionMenuItem bare(*item);
        bare.text.clear();
        return QProxyStyle::sizeFromContents(type, &bare, QSize(0, size.height()), widget)
            .expandedTo(QSize(Indent(*item) + picture.width() + 2 * kMargin, picture.height() + 2 * kMargin));
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const QSize picture = item != nullptr && element == CE_MenuItem ? PictureSize(*item) : QSize();
        if (!picture.isValid()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The entry's frame and highlight, then the picture.
        QStyleOptionMenuItem frame(*item);
        frame.icon = QIcon();
        frame.text.clear();
        QProxyStyle::drawControl(element, &frame, painter, widget);
        const QRect place(item->rect.left() + Indent(*item),
                          item->rect.top() + (item->rect.height() - picture.height()) / 2, picture.width(),
                          picture.height());
        painter->drawPixmap(visualRect(item->direction, item->rect, place), item->icon.pixmap(picture));
    }

private:
    static constexpr int kMargin = 3;

    static QSize PictureSize(const QStyleOptionMenuItem& item) {
        if (item.menuItemType != QStyleOptionMenuItem::Normal || !item.text.endsWith(QLatin1Char('\t')) ||
            item.icon.isNull()) {
            return QSize();
        }
        const QList<QSize> sizes = item.icon.availableSizes();
        return sizes.isEmpty() ? QSize() : sizes.first();
    }

    static int Indent(const QStyleOptionMenuItem& item) { return std::max(item.maxIconWidth, 16) + 3 * kMargin; }
};

int ToInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Drops what a layout, the layouts inside it and those of its widgets know of their items' sizes.
void Invalidate(QLayout* layout) {
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QLayout* inner = item->layout()) {
            Invalidate(inner);
        } else if (QWidget* widget = item->widget(); widget != nullptr && widget->layout() != nullptr) {
            Invalidate(widget->layout());
            widget->updateGeometry();
        }
    }
}

// Where the language is right to left, a text in a right-to-left script keeps the left alignment (the
// layout mirrors it) and any other text is aligned right.
void Align(QLabel* label, bool rightToLeft) {
    label->setAlignment(rightToLeft && !label->text().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
}
} // namespace

std::unique_ptr<IMainUIManager> FactoryMainUIManager::Build(ITransversalServicesProvider* servicesProvider) {
    return std::unique_ptr<IMainUIManager>(new (std::nothrow) MainUIManager(servicesProvider));
}

MainUIManager::MainUIManager(ITransversalServicesProvider* servicesProvider)
    : servicesProvider_(servicesProvider), commands_(servicesProvider) {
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
    delete printerModel_;
    printerModel_ = nullptr;
    if (servicesProvider_ != nullptr) {
        servicesProvider_->UnregisterHelper(kWaitDialogHelper);
    }
    waitDialogHelper_.reset();
}

ILogger* MainUIManager::Logger() const {
    return servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr;
}

QString MainUIManager::Config(const QString& key) const {
    return servicesProvider_->GetAppConfigManager()->GetConfigValue(key);
}

int MainUIManager::ConfigInt(const QString& key) const {
    return ToInt(Config(key));
}

QString MainUIManager::Text(const QString& id) const {
    return servicesProvider_->GetResourceManager()->GetResource(IResourceManager::kText, id);
}

QString MainUIManager::PipeName() const {
    return kPipePrefix + Config(QStringLiteral("AppUniqueID"));
}

QLabel* MainUIManager::ValueLabel(int row) const {
    return row >= 1 && row <= 4 ? valueLabels_[row - 1] : nullptr;
}

bool MainUIManager::Initialize(bool singleInstance) {
    if (ILogger* logger = Logger()) {
        logger->Log(u"[%s] [MainUIManager] [Initialize] {%s}", kLevelInfo, u"quillonUI1::MainUIManager::Initialize");
    }
    if (IsInitialized()) {
        return true;
    }
    if (servicesProvider_ == nullptr || servicesProvider_->GetAppConfigManager() == nullptr ||
        servicesProvider_->GetResourceManager() == nullptr) {
        return false;
    }
    const int drivers = ConfigInt(QStringLiteral("NbDriver"));
    const QString dir = servicesProvider_->GetAppConfigManager()->GetAppDirPath();
    for (int i = 1; i <= drivers; ++i) {
        const auto key = [i](const char* pattern) { return QString::fromLatin1(pattern).arg(i); };
        const QString type = Config(key("Driver_Type_%1"));
        driverImageIds_[type] = ConfigInt(key("Driver_ImageID1_%1"));
        driverAppIds_[type] = ConfigInt(key("Driver_AppID_%1"));
        // The model folder and the list file are joined with this platform's separator.
        ribbonFilePaths_[ToInt(type)] =
            (dir + Config(key("Driver_ModelPath_%1")) + Config(key("Driver_ModelFileName_%1")) + QLatin1Char('/') +
             Config(key("Driver_RibbonFileName_%1")))
                .toStdWString();
    }
    printerModel_ = new PrinterItemModel(servicesProvider_, this, this);
    connect(printerModel_, &PrinterItemModel::otherDataChanged, this, &MainUIManager::AutoUpdateRibbonInfo);
    connect(this, &MainUIManager::RefreshUI, printerModel_, &PrinterItemModel::RefreshModel);
    connectionManager_ = FactoryPrinterConnectionManager::Build(servicesProvider_, PipeName());
    if (auto* manager = dynamic_cast<PrinterConnectionManager*>(connectionManager_.get())) {
        // Queued, not blocking: the pipe thread never waits for this thread, which joins it on destruction.
        connect(manager, &PrinterConnectionManager::NotificationReceived, this, &MainUIManager::ReceivePCMNotification,
                Qt::QueuedConnection);
        connect(manager, &PrinterConnectionManager::NoCommunication, this, &MainUIManager::ReceivePCMNoCommunication,
                Qt::QueuedConnection);
    }
    if (connectionManager_ != nullptr) {
        connectionManager_->Initialize();
    }
    const bool result = connectionManager_ != nullptr && CreateUI(singleInstance);
    if (result) {
        initState_ = 1;
        CheckChangesForUI();
        auto* refresh = new QTimer(this);
        connect(refresh, &QTimer::timeout, this, &MainUIManager::CheckChangesForUI);
        refresh->start(1000);
        TranslateUI();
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
        connectionManager_.reset();
        delete printerModel_;
        printerModel_ = nullptr;
        driverImageIds_.clear();
        driverAppIds_.clear();
        ribbonFilePaths_.clear();
    }
    return result;
}

bool MainUIManager::CreateUI(bool) {
    IResourceManager* resources = servicesProvider_->GetResourceManager();
    QApplication::setLayoutDirection(resources->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    CreateWidgets();
    CreateActions();
    CreateMenus();
    CreateContextMenu();
    CreateStatusBar();
    const QStringList names{QStringLiteral("WaitDialogBgImageID"), QStringLiteral("WaitDialogBgImageIDRtL")};
    const QStringList values{Config(names.at(0)), Config(names.at(1))};
    waitDialogHelper_ = FactoryWaitDialogHelperManager::Build(Logger(), resources, names, values, this);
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

    printerView_ = new QTreeView;
    printerView_->setObjectName(QStringLiteral("printerView"));
    printerView_->setItemDelegate(new PrinterViewDelegate(this, this));
    printerView_->setAlternatingRowColors(true);
    printerView_->setRootIsDecorated(false);
    printerView_->setModel(printerModel_);
    printerView_->setMinimumSize(kMinimumViewWidth, kMinimumViewHeight);
    printerView_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const bool shown = ToInt(servicesProvider_->GetAppConfigManager()->GetParamValue(kShowFrame)) != 0;

    detailsFrame_ = new QFrame;
    detailsFrame_->setObjectName(QStringLiteral("detailsFrame"));
    detailsFrame_->setFrameShape(QFrame::StyledPanel);
    detailsFrame_->setFrameShadow(QFrame::Plain);
    detailsFrame_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    openCloseButton_ = new QToolButton;
    openCloseButton_->setObjectName(QStringLiteral("openCloseButton"));
    openCloseButton_->setMaximumSize(21, 21);
    openCloseButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    openCloseButton_->setAutoRaise(true);
    openCloseButton_->setPopupMode(QToolButton::InstantPopup);
    connect(openCloseButton_, &QToolButton::clicked, this, &MainUIManager::OpenCloseFrame);

    QFont bold;
    bold.setBold(true);
    const auto label = [](const char* name) {
        auto* made = new QLabel;
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    const auto panelText = [](QLabel* made) {
        made->setAttribute(Qt::WA_NoSystemBackground);
        made->setAutoFillBackground(true);
    };
    printerImageLabel_ = label("printerImageLabel");
    printerImageLabel_->setFixedSize(100, 60);
    printerImageLabel_->setAlignment(Qt::AlignHCenter);
    printerNameLabel_ = label("printerNameLabel");
    printerNameLabel_->setMinimumSize(kNameWidth, 16);
    printerNameLabel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    printerNameLabel_->setAlignment(Qt::AlignHCenter);
    printerNameLabel_->setFont(bold);
    panelText(printerNameLabel_);
    detailsTitleLabel_ = label("detailsTitleLabel");
    detailsTitleLabel_->setMinimumSize(171, 16);
    detailsTitleLabel_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    detailsTitleLabel_->setFont(bold);
    panelText(detailsTitleLabel_);
    for (int i = 0; i < 4; ++i) {
        captionLabels_[i] = label(QStringLiteral("captionLabel%1").arg(i + 1).toLatin1().constData());
        captionLabels_[i]->setMinimumSize(kCaptionWidth, 16);
        captionLabels_[i]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        panelText(captionLabels_[i]);
        valueLabels_[i] = label(QStringLiteral("valueLabel%1").arg(i + 1).toLatin1().constData());
        valueLabels_[i]->setMinimumSize(105, 16);
        valueLabels_[i]->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        panelText(valueLabels_[i]);
    }
    ribbonCaptionLabel_ = label("ribbonCaptionLabel");
    ribbonCaptionLabel_->setFixedWidth(kCaptionWidth);
    ribbonCaptionLabel_->setMinimumHeight(16);
    ribbonCaptionLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    ribbonCaptionLabel_->setWordWrap(true);
    panelText(ribbonCaptionLabel_);
    ribbonProgressBar_ = new QProgressBar;
    ribbonProgressBar_->setObjectName(QStringLiteral("ribbonProgressBar"));
    ribbonProgressBar_->setFixedHeight(10);
    ribbonProgressBar_->setMinimumWidth(108);
    ribbonProgressBar_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    ribbonProgressBar_->setRange(0, 100);
    ribbonProgressBar_->setTextVisible(true);
    ribbonProgressBar_->setValue(100);
    ribbonProgressBar_->hide();
    separatorLine_ = new QFrame;
    separatorLine_->setFrameShape(QFrame::HLine);
    separatorLine_->setFrameShadow(QFrame::Raised);
    separatorLine_->setFixedHeight(2);
    separatorLine_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const auto grid = [] {
        auto* made = new QGridLayout;
        made->setContentsMargins(0, 0, 0, 0);
        made->setSpacing(0);
        return made;
    };
    headerLayout_ = grid();
    headerLayout_->addWidget(printerImageLabel_, 0, 0, Qt::AlignCenter);
    headerLayout_->addWidget(printerNameLabel_, 0, 2, Qt::AlignCenter);
    infoLayout_ = grid();
    infoLayout_->addWidget(detailsTitleLabel_, 0, 0, 1, 3);
    for (int i = 0; i < 4; ++i) {
        infoLayout_->addWidget(captionLabels_[i], 2 + 2 * i, 0);
        infoLayout_->addWidget(valueLabels_[i], 2 + 2 * i, 2);
    }
    infoLayout_->addWidget(ribbonCaptionLabel_, 10, 0);
    infoLayout_->addWidget(ribbonProgressBar_, 10, 2);
    infoLayout_->setRowMinimumHeight(1, 4);
    for (int row : {3, 5, 7, 9}) {
        infoLayout_->setRowMinimumHeight(row, 2);
    }
    infoLayout_->setRowMinimumHeight(11, 1);
    auto* textGrid = grid();
    textGrid->addLayout(headerLayout_, 1, 0, Qt::AlignTop | Qt::AlignHCenter);
    textGrid->setRowStretch(2, 1);
    textGrid->addLayout(infoLayout_, 3, 0, Qt::AlignCenter);
    textGrid->setRowMinimumHeight(0, 6);
    textGrid->setRowMinimumHeight(4, 6);
    detailsLayout_ = grid();
    detailsLayout_->addWidget(openCloseButton_, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    detailsLayout_->addLayout(textGrid, 0, 2, Qt::AlignCenter);
    detailsLayout_->setRowMinimumHeight(0, 196);
    detailsLayout_->setColumnStretch(1, 1);
    detailsLayout_->setColumnStretch(3, 1);
    detailsFrame_->setLayout(detailsLayout_);
    auto* body = grid();
    body->setContentsMargins(5, 0, 5, 0);
    body->addWidget(printerView_, 0, 0);
    body->addWidget(detailsFrame_, 0, 1);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(0);
    column->addLayout(body);
    column->addStretch(0);
    column->addWidget(separatorLine_);
    ApplyFrameState(shown);
    central->setLayout(column);

    connect(printerView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainUIManager::ManagePrinterItemSelection);
    connect(printerView_, &QTreeView::doubleClicked, this, &MainUIManager::ManagePrinterItemDoubleClick);
    // What the list shows may need wider columns: a printer comes, a state's text grows, the language changes.
    fitTimer_ = new QTimer(this);
    fitTimer_->setSingleShot(true);
    fitTimer_->setInterval(0);
    connect(fitTimer_, &QTimer::timeout, this, [this] { FitToContents(); });
    connect(printerModel_, &QAbstractItemModel::rowsInserted, this, &MainUIManager::ScheduleFit);
    connect(printerModel_, &QAbstractItemModel::dataChanged, this, &MainUIManager::ScheduleFit);
}

void MainUIManager::ApplyFrameState(bool shown) {
    // The list keeps its four columns beside the open panel: the window widens instead.
    detailsFrame_->setMinimumSize(shown ? 285 : 23, kMinimumViewHeight);
    QWidget* details[] = {printerImageLabel_, printerNameLabel_, detailsTitleLabel_, captionLabels_[0],
                          valueLabels_[0],    captionLabels_[1], valueLabels_[1],    captionLabels_[3],
                          valueLabels_[3],    captionLabels_[2], valueLabels_[2],    ribbonCaptionLabel_};
    for (QWidget* widget : details) {
        widget->setVisible(shown);
    }
    ribbonProgressBar_->setVisible(shown && !ribbonProgressHidden_);
    detailsLayout_->setColumnMinimumWidth(1, shown ? 5 : 0);
    detailsLayout_->setColumnMinimumWidth(3, shown ? 8 : 0);
    headerLayout_->setColumnMinimumWidth(1, shown ? 5 : 0);
    infoLayout_->setColumnMinimumWidth(1, shown ? 3 : 0);
}

int MainUIManager::FitColumns(bool afresh) {
    const QHeaderView* header = printerView_->header();
    // (The tree view answers the size of a column's cells through its public base.)
    const QAbstractItemView* cells = printerView_;
    int total = 0;
    for (int column = 0; column < PrinterItemModel::kColumnCount; ++column) {
        int width = std::max(cells->sizeHintForColumn(column), header->sectionSizeHint(column));
        // The last column stretches to the list's edge: its own width is what it needs.
        if (!afresh && column != PrinterItemModel::kColumnCount - 1) {
            width = std::max(width, printerView_->columnWidth(column));
        }
        total += width;
        printerView_->setColumnWidth(column, width);
    }
    return total;
}

void MainUIManager::ScheduleFit() {
    if (fitTimer_ != nullptr && !fitTimer_->isActive()) {
        fitTimer_->start();
    }
}

void MainUIManager::FitToContents(bool afresh) {
    if (printerView_ == nullptr) {
        return;
    }
    int listWidth = FitColumns(afresh) + 2 * printerView_->frameWidth();
    if (printerView_->verticalScrollBar()->isVisibleTo(printerView_)) {
        listWidth += printerView_->verticalScrollBar()->sizeHint().width();
    }
    if (sizedByUser_) {
        return;
    }
    // The window's fitted size is what its layout asks for with the list as wide as its columns.
    const int least = printerView_->minimumWidth();
    printerView_->setMinimumWidth(std::max(least, listWidth));
    Invalidate(centralWidget()->layout());
    centralWidget()->updateGeometry();
    layout()->invalidate();
    QSize wanted = sizeHint();
    printerView_->setMinimumWidth(least);
    if (!afresh) {
        wanted = wanted.expandedTo(size());
    }
    // The window system may report each size given on its way to the last one: all of them are the window's own.
    givenSizes_.append(wanted);
    while (givenSizes_.size() > kGivenSizesKept) {
        givenSizes_.removeFirst();
    }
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
    const auto given = std::find_if(givenSizes_.begin(), givenSizes_.end(), [&](const QSize& each) {
        return size == each || size == each.expandedTo(minimumSize());
    });
    if (given == givenSizes_.end()) {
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
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    }
}

bool MainUIManager::IsCriticalLevel(int level) {
    if (level == -1) {
        return true;
    }
    if (level <= 0) {
        return false;
    }
    return level <= ConfigInt(QStringLiteral("RangeCri1"));
}

QString MainUIManager::GetCriticityIcon(int level) {
    const int bounds[4] = {ConfigInt(QStringLiteral("RangeCri1")), ConfigInt(QStringLiteral("RangeCri2")),
                           ConfigInt(QStringLiteral("RangeCri3")), ConfigInt(QStringLiteral("RangeCri4"))};
    QString icon = Config(QStringLiteral("IDDefStaIco"));
    int lower = 1;
    for (int range = 0; range < 4; ++range) {
        if (level >= lower && level <= bounds[range]) {
            icon = Config(QStringLiteral("IDRangeCriIco%1").arg(range + 1));
            break;
        }
        lower = bounds[range] + 1;
    }
    return servicesProvider_->GetResourceManager()->GetResource(2, icon);
}

void MainUIManager::UpdatePrinterDetails(const QModelIndex& index) {
    IResourceManager* resources = servicesProvider_->GetResourceManager();
    const bool rightToLeft = resources->IsRightToLeft();
    const PrinterItem* item = printerModel_->GetItem(index);
    const auto hideBar = [this] {
        ribbonProgressHidden_ = true;
        ribbonProgressBar_->hide();
    };
    const auto clearValues = [this] {
        for (QLabel* value : valueLabels_) {
            value->setText(QString());
        }
    };
    if (item->GetPrinterID() == QLatin1String("0")) {
        printerImageLabel_->setPixmap(QPixmap());
        printerNameLabel_->setText(QString());
        printerNameLabel_->setToolTip(QString());
        clearValues();
        hideBar();
    } else {
        int level = 0;
        int message = 0;
        item->GetStatus(&level, &message);
        const RibbonInfo ribbon = item->GetRibbonInfo();
        const QString type = QString::number(item->GetDriverType());
        const QString imageId = driverImageIds_.contains(type) ? QString::number(driverImageIds_.value(type))
                                                               : Config(QStringLiteral("Driver_DefaultImageID1"));
        printerImageLabel_->setPixmap(QPixmap(resources->GetResource(IResourceManager::kImage, imageId)));
        printerNameLabel_->setText(
            printerNameLabel_->fontMetrics().elidedText(item->GetPrinterName(), Qt::ElideRight, kTextMaxWidth));
        printerNameLabel_->setToolTip(item->GetPrinterName());
        if (IsCriticalLevel(level)) {
            clearValues();
            hideBar();
        } else if (ribbon.brand == 0) {
            clearValues();
            valueLabels_[0]->setText(Text(QStringLiteral("134")));
            hideBar();
        } else {
            valueLabels_[0]->setText(ribbon.code == kReadError || ribbon.code == QLatin1String(" ")
                                         ? Text(QStringLiteral("133"))
                                         : Text(QStringLiteral("133")) + QStringLiteral(" (") + ribbon.code +
                                               QLatin1Char(')'));
            valueLabels_[2]->setText(ribbon.label == kReadError ? Text(QStringLiteral("134")) : ribbon.label);
            const IRibbonItemManager* ribbonItem = ribbon.type != -1 && item->GetRibbonItemList() != nullptr
                                                       ? item->GetRibbonItemList()->GetRibbonItem(ribbon.type)
                                                       : nullptr;
            // Without a listed ribbon both names read as unknown.
            valueLabels_[1]->setText(ribbonItem != nullptr
                                         ? Text(QString::fromStdString(ribbonItem->GetTranslationRange1RibbonID()))
                                         : Text(QStringLiteral("134")));
            valueLabels_[3]->setText(ribbonItem != nullptr
                                         ? Text(QString::fromStdString(ribbonItem->GetTranslationRibbonID()))
                                         : Text(QStringLiteral("134")));
            if (ribbon.capacity == -1) {
                hideBar();
            } else {
                ribbonProgressBar_->setValue(ribbon.capacity);
                ribbonProgressHidden_ = false;
                ribbonProgressBar_->setVisible(servicesProvider_->GetAppConfigManager()->GetParamValue(kShowFrame) ==
                                               QLatin1String("1"));
            }
        }
    }
    for (QLabel* value : valueLabels_) {
        Align(value, rightToLeft);
        // The panel widens to its values; only an unusually long one is cut, and its tooltip shows it whole.
        const QString whole = value->text();
        value->setToolTip(whole);
        value->setText(value->fontMetrics().elidedText(whole, Qt::ElideRight, kTextMaxWidth));
    }
    ScheduleFit();
}

void MainUIManager::TranslateUI() {
    IResourceManager* resources = servicesProvider_->GetResourceManager();
    const bool shown = servicesProvider_->GetAppConfigManager()->GetParamValue(kShowFrame) == QLatin1String("1");
    TranslateMenus();
    setWindowTitle(Text(QStringLiteral("100")));
    ShowStatusText();
    openCloseButton_->setToolTip(Text(shown ? QStringLiteral("131") : QStringLiteral("130")));
    detailsTitleLabel_->setText(Text(QStringLiteral("125")));
    for (int i = 0; i < 4; ++i) {
        captionLabels_[i]->setText(Text(QString::fromLatin1(kCaptionIds[i])) + QStringLiteral(" :"));
    }
    ribbonCaptionLabel_->setText(Text(QStringLiteral("129")) + QStringLiteral(" :"));
    AutoUpdateRibbonInfo();
    const bool rightToLeft = resources->IsRightToLeft();
    QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    const QString image = ToForwardSlashes(
        resources->GetResource(IResourceManager::kImage,
                               Config(rightToLeft ? QStringLiteral("UIBgImageIDRtL") : QStringLiteral("UIBgImageID"))));
    detailsFrame_->setStyleSheet(
        QStringLiteral("QFrame{background-image: url(%1);background-position: top %2; background-origin: content; "
                       "background-repeat: none;}")
            .arg(image, rightToLeft ? QStringLiteral("right") : QStringLiteral("left")));
    openCloseButton_->setArrowType(rightToLeft == shown ? Qt::LeftArrow : Qt::RightArrow);
    QLabel* captions[] = {detailsTitleLabel_, captionLabels_[0], captionLabels_[1],
                          captionLabels_[2],  captionLabels_[3], ribbonCaptionLabel_};
    for (QLabel* caption : captions) {
        Align(caption, rightToLeft);
    }
    emit RefreshUI();
}

void MainUIManager::OpenCloseFrame() {
    IAppConfigManager* config = servicesProvider_->GetAppConfigManager();
    const bool shown = config->GetParamValue(kShowFrame) != QLatin1String("1");
    config->SetParamValue(kShowFrame, shown ? QStringLiteral("1") : QStringLiteral("0"));
    config->SaveLanguage();
    ApplyFrameState(shown);
    TranslateUI();
    // The columns and the window take their widths again for the panel's new state.
    FitToContents(true);
}

void MainUIManager::ManagePrinterItemSelection(const QModelIndex& current, const QModelIndex&) {
    UpdatePrinterDetails(current);
}

void MainUIManager::AutoUpdateRibbonInfo() {
    if (printerView_ != nullptr && printerModel_ != nullptr) {
        UpdatePrinterDetails(printerView_->currentIndex());
    }
}

void MainUIManager::SelectFirstRow() {
    if (printerModel_->rowCount() > 0) {
        printerView_->setCurrentIndex(printerModel_->index(0, 1));
    }
}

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
        logger->Log(u"[%s] [MainUIManager] [ReceivePCMNotification] [printerName       = %s] {%s}", kLevelDebug,
                    printerName.toStdU16String().c_str(), kMethod);
        logger->Log(u"[%s] [MainUIManager] [ReceivePCMNotification] [printerID         = %s] {%s}", kLevelDebug,
                    printerID.toStdU16String().c_str(), kMethod);
    }
    if (printerModel_ == nullptr) {
        return;
    }
    if (action == 1) {
        const QString dir = servicesProvider_->GetAppConfigManager()->GetAppDirPath();
        const QString typeName = LookupDriverTypeText(printerDrvType, dir + Config(QStringLiteral("DrvTypePath")),
                                                      Config(QStringLiteral("IDDefDrvType")));
        auto* item = new PrinterItem(servicesProvider_, PipeName(), printerName, printerID, printerDrvType, typeName,
                                     printerPortType, GetPrinterPortName(printerName), nullptr);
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
        printerModel_->RemoveAllItems();
    }
}

void MainUIManager::ReceiveInstanceNotification(QString) {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

} // namespace quillonUI1

namespace quillonUI1 {

namespace {
const QString kChkSwUpd = QStringLiteral("ChkSwUpd");
// The update-check switch retries the centre's pipe for about 9 s before it gives up.
constexpr uint32_t kUpdateSwitchWaitMs = 30000;
// The service program waits for the service to reach its state; it is given a minute.
constexpr uint32_t kServiceCommandWaitMs = 60000;

QAction* Action(QWidget* parent, bool shield) {
    auto* action = new QAction(parent);
    if (shield) {
        action->setIcon(parent->style()->standardIcon(QStyle::SP_VistaShield));
    }
    return action;
}
} // namespace

void MainUIManager::CreateActions() {
    pictureMenuStyle_ = std::make_unique<PictureMenuStyle>();
    startServiceAction_ = Action(this, true);
    stopServiceAction_ = Action(this, true);
    enableUpdateCheckAction_ = Action(this, true);
    disableUpdateCheckAction_ = Action(this, true);
    quitAction_ = Action(this, false);
    aboutAction_ = Action(this, false);
    propertiesAction_ = Action(this, false);
    superviseOnAction_ = Action(this, true);
    superviseOffAction_ = Action(this, true);
    for (QAction*& button : eventButtonActions_) {
        button = Action(this, false);
    }
    connect(startServiceAction_, &QAction::triggered, this, &MainUIManager::StartQLService);
    connect(stopServiceAction_, &QAction::triggered, this, &MainUIManager::StopQLService);
    connect(enableUpdateCheckAction_, &QAction::triggered, this, &MainUIManager::EnableChkSwUpd);
    connect(disableUpdateCheckAction_, &QAction::triggered, this, &MainUIManager::DisableChkSwUpd);
    connect(quitAction_, &QAction::triggered, this, &QWidget::close);
    connect(aboutAction_, &QAction::triggered, this, &MainUIManager::About);
}

void MainUIManager::CreateMenus() {
    menu1_ = new QMenu(this);
    menuBar()->addMenu(menu1_);
    menu2_ = new QMenu(this);
    menu1_->addMenu(menu2_);
    CreateLanguageMenu();
    menu1_->addSeparator();
    menu3_ = new QMenu(this);
    menu1_->addMenu(menu3_);
    menu3_->addAction(startServiceAction_);
    menu3_->addAction(stopServiceAction_);
    if (ConfigInt(QStringLiteral("CheckForSWUpdateSvc")) != 0) {
        menu3_->addAction(enableUpdateCheckAction_);
        menu3_->addAction(disableUpdateCheckAction_);
    }
    menu1_->addSeparator();
    menu1_->addAction(quitAction_);
    entriesMenu_ = nullptr;
    CreateMenu1Entries();
    menuBar()->addAction(aboutAction_);
}

void MainUIManager::CreateLanguageMenu() {
    languageGroup_ = new QActionGroup(this);
    connect(languageGroup_, &QActionGroup::triggered, this, &MainUIManager::SwitchLanguage);
    const QString current = servicesProvider_->GetAppConfigManager()->GetParamValue(QStringLiteral("LanguageID"));
    const int count = ConfigInt(QStringLiteral("NbLang"));
    for (int i = 1; i <= count; ++i) {
        auto* action = new QAction(this);
        action->setCheckable(true);
        const QString code = Config(QStringLiteral("Lang%1").arg(i));
        action->setData(code + QLatin1Char(':') + Config(QStringLiteral("IDLang%1").arg(i)));
        menu2_->addAction(action);
        languageGroup_->addAction(action);
        action->setChecked(code == current);
    }
}

void MainUIManager::CreateMenu1Entries() {
    const int count = ConfigInt(QStringLiteral("NbMenu1Entries"));
    if (count <= 0) {
        return;
    }
    entriesMenu_ = new QMenu(this);
    menuBar()->addMenu(entriesMenu_);
    entriesGroup_ = new QActionGroup(this);
    // Entries are commands, not choices: none stays checked.
    entriesGroup_->setExclusive(false);
    connect(entriesGroup_, &QActionGroup::triggered, this, &MainUIManager::Menu1Action);
    for (int i = 1; i <= count; ++i) {
        const QString message = Config(QStringLiteral("Menu1Entry_IDMes_%1").arg(i));
        if (message == QLatin1String("0")) {
            entriesMenu_->addSeparator();
            continue;
        }
        const QString admin = Config(QStringLiteral("Menu1Entry_IDAdm_%1").arg(i));
        QAction* action = Action(this, ToInt(admin) != 0);
        action->setData(QStringList{Config(QStringLiteral("Menu1Entry_IDApp_%1").arg(i)), message, admin});
        entriesMenu_->addAction(action);
        entriesGroup_->addAction(action);
    }
}

void MainUIManager::CreateContextMenu() {
    printerView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(printerView_, &QWidget::customContextMenuRequested, this, &MainUIManager::ShowTreeContextMenu);
}

void MainUIManager::CreateStatusBar() {
    statusBar()->setSizeGripEnabled(false);
    statusLabel_ = new QLabel;
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->addWidget(statusLabel_, 1);
}

void MainUIManager::ShowStatusText() {
    statusLabel_->setText(Text(statusTextId_));
    Align(statusLabel_, servicesProvider_->GetResourceManager()->IsRightToLeft());
}

void MainUIManager::TranslateMenus() {
    menu1_->setTitle(Text(QStringLiteral("101")));
    menu2_->setTitle(Text(QStringLiteral("103")));
    menu3_->setTitle(Text(QStringLiteral("116")));
    if (entriesMenu_ != nullptr) {
        entriesMenu_->setTitle(Text(QStringLiteral("144")));
        for (QAction* action : entriesMenu_->actions()) {
            if (!action->isSeparator()) {
                action->setText(Text(action->data().toStringList().value(1)));
            }
        }
    }
    const std::pair<QAction*, const char*> texts[] = {
        {startServiceAction_, "117"},       {stopServiceAction_, "118"}, {enableUpdateCheckAction_, "167"},
        {disableUpdateCheckAction_, "168"}, {quitAction_, "115"},        {aboutAction_, "102"},
        {propertiesAction_, "132"},         {superviseOnAction_, "147"}, {superviseOffAction_, "148"}};
    for (const auto& each : texts) {
        each.first->setText(Text(QString::fromLatin1(each.second)));
    }
    for (QAction* action : menu2_->actions()) {
        const QString data = action->data().toString();
        action->setText(Text(data.mid(data.indexOf(QLatin1Char(':')) + 1)));
    }
}

QString MainUIManager::EscapeQuoted(const QString& text) {
    return CommandRunner::EscapeQuoted(text);
}

MainUIManager::CommandLine MainUIManager::ExpandApplication(const QString& applicationId, const QString& printerId,
                                                            const QString& printerName, const QString& eventId,
                                                            const QString& button1, const QString& button2,
                                                            const QString& button3, const QString* ownParameters) {
    return commands_.ExpandApplication(applicationId, printerId, printerName, eventId, button1, button2, button3,
                                       ownParameters);
}

bool MainUIManager::StartQLService() {
    return RunServiceCommand(QStringLiteral("10"), QStringLiteral("170"));
}

bool MainUIManager::StopQLService() {
    return RunServiceCommand(QStringLiteral("11"), QStringLiteral("171"));
}

bool MainUIManager::RunServiceCommand(const QString& applicationId, const QString& failureTextId) {
    // The service program tells by its exit code whether the service started or stopped: a person who asked
    // for it learns when it did not happen.
    const bool done = commands_.RunAndWaitForExit(ExpandApplication(applicationId), kServiceCommandWaitMs);
    if (!done) {
        MessageBoxes().Show(this, QMessageBox::Critical, Text(QStringLiteral("100")), Text(failureTextId),
                            QMessageBox::Ok, QMessageBox::Ok);
    }
    return done;
}

bool MainUIManager::EnableChkSwUpd() {
    return SwitchUpdateCheck(true);
}

bool MainUIManager::DisableChkSwUpd() {
    return SwitchUpdateCheck(false);
}

bool MainUIManager::SwitchUpdateCheck(bool enable) {
    const QString parameters =
        QStringLiteral("%1 \"%2\"").arg(enable ? 1 : 0).arg(EscapeQuoted(Config(QStringLiteral("AppUniqueID"))));
    const CommandLine command = ExpandApplication(QStringLiteral("32"), {}, {}, {}, {}, {}, {}, &parameters);
    // The switch program tells by its exit code whether the centre took the switch: a person who asked for it
    // learns when it did not happen.
    const bool done = commands_.RunAndWaitForExit(command, kUpdateSwitchWaitMs);
    if (!done) {
        MessageBoxes().Show(this, QMessageBox::Critical, Text(QStringLiteral("100")), Text(QStringLiteral("169")),
                            QMessageBox::Ok, QMessageBox::Ok);
    }
    return done;
}

void MainUIManager::ExecuteSupervision(QString printerName, bool enable) {
    // The name is a copy: the row it came from may go while the command runs.
    const QString parameters = QStringLiteral("%1 \"%2\"").arg(enable ? 1 : 0).arg(EscapeQuoted(printerName));
    commands_.RunWithWaitDialog(ExpandApplication(QStringLiteral("9"), {}, {}, {}, {}, {}, {}, &parameters), false);
}

bool MainUIManager::RightsNeeded() const {
    return IsBeforeVista() || IsUacEnabled() == 0;
}

void MainUIManager::CheckChangesForUI() {
    if (!IsInitialized()) {
        return;
    }
    const bool rightsNeeded = RightsNeeded();
    const auto allowed = [&] { return !rightsNeeded || IsUserAdministrator(); };
    // The state the service control gives: a centre run in its console is no service, and the service
    // commands are offered only for the installed service, which they act on.
    const QString serviceName = Config(QStringLiteral("SvcName"));
    const bool installed = IsServiceInstalled(serviceName);
    const bool running = installed && IsServiceRunning(serviceName);
    if (!((running && statusTextId_ == QLatin1String("119")) || (!running && statusTextId_ == QLatin1String("120"))) ||
        installed != serviceInstalled_) {
        serviceInstalled_ = installed;
        statusTextId_ = running ? QStringLiteral("119") : QStringLiteral("120");
        startServiceAction_->setVisible(installed && !running);
        stopServiceAction_->setVisible(installed && running);
        const bool enabled = allowed();
        startServiceAction_->setEnabled(enabled);
        stopServiceAction_->setEnabled(enabled);
        ShowStatusText();
    }
    if (ConfigInt(QStringLiteral("CheckForSWUpdateSvc")) != 0) {
        uint32_t status = 0;
        const bool on = QueryRegistryDword(platform::registry::Root::LocalMachine,
                                           Config(QStringLiteral("AppRegPathQLS")) + QLatin1Char('\\') + kChkSwUpd,
                                           QStringLiteral("runStatus"), &status) &&
                        status == 1;
        enableUpdateCheckAction_->setVisible(!on);
        disableUpdateCheckAction_->setVisible(on);
        const bool enabled = running && allowed();
        enableUpdateCheckAction_->setEnabled(enabled);
        disableUpdateCheckAction_->setEnabled(enabled);
    }
    if (entriesMenu_ != nullptr) {
        for (QAction* action : entriesMenu_->actions()) {
            const bool wanted = !rightsNeeded || action->isSeparator() ||
                                action->data().toStringList().value(2) == QLatin1String("0") || IsUserAdministrator();
            if (action->isEnabled() != wanted) {
                action->setEnabled(wanted);
            }
        }
    }
    const bool supervise = allowed();
    for (QAction* action : {superviseOnAction_, superviseOffAction_}) {
        if (action->isEnabled() != supervise) {
            action->setEnabled(supervise);
        }
    }
    IAppConfigManager* config = servicesProvider_->GetAppConfigManager();
    const QString kept = config->GetParamValue(QStringLiteral("LanguageID"));
    config->ReadLanguage();
    const QString language = config->GetParamValue(QStringLiteral("LanguageID"));
    if (language != kept) {
        servicesProvider_->GetResourceManager()->SetLanguage(language);
        TranslateUI();
        for (QAction* action : languageGroup_->actions()) {
            if (action->data().toString().startsWith(language + QLatin1Char(':'))) {
                action->setChecked(true);
                break;
            }
        }
    }
}

void MainUIManager::BuildPrinterMenu(const QModelIndex& index, QMenu* menu, QMenu* eventMenu) {
    PrinterItem* item = printerModel_->GetItem(index);
    if (item == nullptr || item->GetPrinterID() == QLatin1String("0")) {
        return;
    }
    int level = 0;
    int message = 0;
    item->GetStatus(&level, &message);
    if (message == 200) {
        menu->addAction(superviseOnAction_);
        return;
    }
    if (message == 284) {
        menu->addAction(superviseOffAction_);
        return;
    }
    menu->addAction(propertiesAction_);
    menu->addSeparator();
    menu->addAction(superviseOffAction_);
    const PrinterEventInfo event = item->GetEvent();
    if (event.present == 0) {
        return;
    }
    menu->addSeparator();
    // The texts of the event are templates: the program folder, the language, the printer and the event's own
    // numbers fill them in (a missing button gives an empty tag).
    IAppConfigManager* config = servicesProvider_->GetAppConfigManager();
    auto* resources = static_cast<IResourceLanguageManager*>(servicesProvider_->GetResourceManager());
    QString dir = config->GetAppDirPath();
    dir.chop(1);
    const QString language = config->GetParamValue(QStringLiteral("LanguageID"));
    const QString printerId = item->GetPrinterID();
    const QString printerName = item->GetPrinterName();
    const auto number = [](int value) { return QString::number(value); };
    const auto expand = [&](const QString& text) {
        return ExpandCommandTemplate(text, dir, language, printerId, printerName, number(event.eventID),
                                     number(event.buttonID1), number(event.buttonID2), number(event.buttonID3));
    };
    // The text of an ID, else that of the default event message (whose ID is itself a template).
    const auto eventText = [&](int id) {
        const QString text = Text(number(id));
        return text.isEmpty() ? Text(expand(Config(QStringLiteral("IDDefEveMes")))) : expand(text);
    };
    const auto picture = [&](int id) {
        return QIcon(QPixmap(ToForwardSlashes(
            resources->GetLanguageResource(IResourceLanguageManager::kEventImage, number(id), language))));
    };
    eventMenu->setTitle(eventText(event.eventID));
    eventMenu->setIcon(QIcon(GetCriticityIcon(level)));
    // The first entry explains the event beside its picture; choosing it does nothing.
    eventMenu->addAction(picture(event.eventID), eventText(event.eventID + 1));
    eventMenu->addSeparator();
    const int buttons[3] = {event.buttonID1, event.buttonID2, event.buttonID3};
    for (int i = 0; i < 3; ++i) {
        if (buttons[i] == -1) {
            continue;
        }
        // The picture is the button; its text shows as the tooltip and is the entry's name for a screen reader
        // (the tab marks a picture entry to the menu's style).
        QAction* action = eventButtonActions_[i];
        action->setText(Text(number(buttons[i])) + QLatin1Char('\t'));
        action->setIcon(picture(buttons[i]));
        action->setToolTip(Text(number(buttons[i])));
        const int application = i == 0 ? event.applicationID1 : i == 1 ? event.applicationID2 : event.applicationID3;
        action->setData(QStringList{number(application), printerId, printerName, number(event.eventID),
                                    number(event.buttonID1), number(event.buttonID2), number(event.buttonID3)});
        eventMenu->addAction(action);
    }
    eventMenu->setToolTipsVisible(true);
    eventMenu->setStyle(pictureMenuStyle_.get());
    menu->addMenu(eventMenu);
}

void MainUIManager::ShowTreeContextMenu(const QPoint& pos) {
    const QModelIndex index = printerView_->indexAt(pos);
    if (!index.isValid()) {
        return;
    }
    QMenu menu;
    QMenu eventMenu;
    BuildPrinterMenu(index, &menu, &eventMenu);
    const QString printerId = printerModel_->GetItem(index)->GetPrinterID();
    QAction* chosen = MenuPopups().Exec(&menu, printerView_->viewport()->mapToGlobal(pos));
    if (chosen == nullptr) {
        return;
    }
    // The menu's loop lets notifications in: the list may have changed, or emptied when the centre restarted,
    // while the menu was open. The choice applies to the printer only while it is still listed.
    PrinterItem* item = printerModel_->FindItem(printerId);
    if (item == nullptr) {
        return;
    }
    const QString printerName = item->GetPrinterName();
    if (chosen == superviseOnAction_ || chosen == superviseOffAction_) {
        ExecuteSupervision(printerName, chosen == superviseOnAction_);
    } else if (chosen == propertiesAction_) {
        ExecuteProperties(printerId, item->GetDriverType(), printerName);
    } else {
        const QStringList data = chosen->data().toStringList();
        if (data.size() == 7) {
            ExecutePopupAction(ToInt(data.at(0)), data.at(1), data.at(2), item->GetDriverTypeName(), data.at(3),
                               data.at(4), data.at(5), data.at(6));
        }
    }
}

void MainUIManager::ExecuteProperties(const QString& printerId, int printerType, const QString& printerName) {
    const QString application = QString::number(driverAppIds_.value(QString::number(printerType)));
    CommandRunner::Run(ExpandApplication(application, printerId, printerName), false);
}

void MainUIManager::ManagePrinterItemDoubleClick(const QModelIndex& index) {
    PrinterItem* item = printerModel_->GetItem(index);
    int level = 0;
    int message = 0;
    item->GetStatus(&level, &message);
    if (item->GetPrinterID() != QLatin1String("0") && message != 200) {
        ExecuteProperties(item->GetPrinterID(), item->GetDriverType(), item->GetPrinterName());
    }
}

void MainUIManager::ExecutePopupAction(int idApp, const QString& printerID, const QString& printerName,
                                       const QString& printerDrvTypeName, const QString& idEvent,
                                       const QString& idButton1, const QString& idButton2, const QString& idButton3) {
    CommandLine command =
        ExpandApplication(QString::number(idApp), printerID, printerName, idEvent, idButton1, idButton2, idButton3);
    command.program.replace(QStringLiteral("%ID_DRVTYPE%"), printerDrvTypeName);
    command.parameters.replace(QStringLiteral("%ID_DRVTYPE%"), EscapeQuoted(printerDrvTypeName));
    CommandRunner::Run(command, false);
}

QString MainUIManager::AboutText() const {
    const QString version = ReadDisplayVersion(Config(QStringLiteral("SetupRegPath")));
    return QStringLiteral("<h2>") + Text(QStringLiteral("140")) + QStringLiteral("</h2>") +
           QStringLiteral("<p><center>") + version + QStringLiteral("</center>") + QStringLiteral("<p><center>") +
           Text(QStringLiteral("139")) + QStringLiteral("</center>") +
           QStringLiteral("<p align=\"center\" style=\"margin-top:5px; margin-bottom:0px; margin-left:0px; "
                          "margin-right:0px; -qt-block-indent:0; text-indent:0px;\"><a href=\"") +
           Text(QStringLiteral("141")) +
           QStringLiteral("\"><span style=\" font-size:8pt; text-decoration: underline; color:#0000ff;\">") +
           Text(QStringLiteral("138")) + QStringLiteral("</span></a></p>");
}

void MainUIManager::About() {
    MessageBoxes().Show(this, QMessageBox::Information, Text(QStringLiteral("102")), AboutText(), QMessageBox::Ok,
                        QMessageBox::Ok);
}

void MainUIManager::SwitchLanguage(QAction* action) {
    const QString data = action->data().toString();
    const int colon = data.indexOf(QLatin1Char(':'));
    const QString code = colon < 0 ? data : data.left(colon);
    servicesProvider_->GetResourceManager()->SetLanguage(code);
    IAppConfigManager* config = servicesProvider_->GetAppConfigManager();
    config->SetParamValue(QStringLiteral("LanguageID"), code);
    config->SaveLanguage();
    TranslateUI();
}

void MainUIManager::Menu1Action(QAction* action) {
    const QString application = QString::number(ToInt(action->data().toStringList().value(0)));
    CommandRunner::Run(ExpandApplication(application), false);
}

} // namespace quillonUI1
