#include "MainUIManager.h"

#include "ConfigFunctions.h"
#include "IAppConfigManager.h"
#include "ILogger.h"
#include "IRibbonItemListManager.h"
#include "IRibbonItemManager.h"
#include "ITransversalServicesProvider.h"
#include "IResourceManager.h"
#include "LogLevel.h"
#include "PrinterConnectionManager.h"
#include "PrinterItem.h"
#include "PrinterItemModel.h"
#include "SystemHelpers.h"
#include "WaitDialogHelperManager.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <new>

namespace quillonUI1 {

const QString MainUIManager::kPipePrefix = QStringLiteral("\\\\.\\pipe\\QUILLON_NOTIFICATION");

namespace {
const QString kWaitDialogHelper = QStringLiteral("WaitDialogHelper");
const QString kShowFrame = QStringLiteral("ShowFrame");
const QString kReadError = QStringLiteral("<re>");
constexpr int kNameWidth = 136;
const char* const kCaptionIds[4] = {"126", "127", "146", "128"};

int ToInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Where the language is right to left, a text in a right-to-left script keeps the left alignment (the
// layout mirrors it) and any other text is aligned right.
void Align(QLabel* label, bool rightToLeft) {
    label->setAlignment(rightToLeft && !label->text().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
}
} // namespace

IMainUIManager* FactoryMainUIManager::Build(ITransversalServicesProvider* servicesProvider) {
    return new (std::nothrow) MainUIManager(servicesProvider);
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

int MainUIManager::ConfigInt(const QString& key) const { return ToInt(Config(key)); }

QString MainUIManager::Text(const QString& id) const {
    return servicesProvider_->GetResourceManager()->GetResource(IResourceManager::kText, id);
}

QString MainUIManager::PipeName() const { return kPipePrefix + Config(QStringLiteral("AppUniqueID")); }

QLabel* MainUIManager::ValueLabel(int row) const { return row >= 1 && row <= 4 ? valueLabels_[row - 1] : nullptr; }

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
        ribbonFilePaths_[ToInt(type)] = (dir + Config(key("Driver_ModelPath_%1")) +
                                         Config(key("Driver_ModelFileName_%1")) + QLatin1Char('/') +
                                         Config(key("Driver_RibbonFileName_%1")))
                                            .toStdWString();
    }
    printerModel_ = new PrinterItemModel(servicesProvider_, this, this);
    connect(printerModel_, &PrinterItemModel::otherDataChanged, this, &MainUIManager::AutoUpdateRibbonInfo);
    connect(this, &MainUIManager::RefreshUI, printerModel_, &PrinterItemModel::RefreshModel);
    connectionManager_.reset(FactoryPrinterConnectionManager::Build(servicesProvider_, PipeName()));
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
        TranslateUI();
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
    const QStringList names{QStringLiteral("WaitDialogBgImageID"), QStringLiteral("WaitDialogBgImageIDRtL")};
    const QStringList values{Config(names.at(0)), Config(names.at(1))};
    waitDialogHelper_.reset(FactoryWaitDialogHelperManager::Build(Logger(), resources, names, values, this));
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
    setFixedSize(kWidth, kHeight);

    printerView_ = new QTreeView;
    printerView_->setObjectName(QStringLiteral("printerView"));
    printerView_->setItemDelegate(new PrinterViewDelegate(this, this));
    printerView_->setAlternatingRowColors(true);
    printerView_->setRootIsDecorated(false);
    printerView_->setModel(printerModel_);
    const int widths[4] = {146, 198, 131, 131};
    for (int column = 0; column < 4; ++column) {
        printerView_->setColumnWidth(column, widths[column]);
    }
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
    printerNameLabel_->setFixedSize(kNameWidth, 16);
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
        if (i == 2) {
            captionLabels_[i]->setMinimumSize(110, 16);
        } else {
            captionLabels_[i]->setFixedSize(110, 16);
        }
        captionLabels_[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        panelText(captionLabels_[i]);
        valueLabels_[i] = label(QStringLiteral("valueLabel%1").arg(i + 1).toLatin1().constData());
        valueLabels_[i]->setMinimumSize(105, 16);
        valueLabels_[i]->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        panelText(valueLabels_[i]);
    }
    ribbonCaptionLabel_ = label("ribbonCaptionLabel");
    ribbonCaptionLabel_->setFixedWidth(110);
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
    separatorLine_->setFixedSize(kWidth, 2);
    separatorLine_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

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
}

void MainUIManager::ApplyFrameState(bool shown) {
    printerView_->setColumnHidden(2, shown);
    printerView_->setColumnHidden(3, shown);
    detailsFrame_->setMinimumSize(shown ? 285 : 23, 198);
    printerView_->setMinimumSize(shown ? 346 : 608, 198);
    printerView_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QWidget* details[] = {printerImageLabel_, printerNameLabel_, detailsTitleLabel_, captionLabels_[0],
                          valueLabels_[0],    captionLabels_[1], valueLabels_[1],    captionLabels_[3],
                          valueLabels_[3],    captionLabels_[2], valueLabels_[2],    ribbonCaptionLabel_};
    for (QWidget* widget : details) {
        widget->setVisible(shown);
    }
    ribbonProgressBar_->setVisible(shown && !ribbonProgressHidden_);
    detailsLayout_->setColumnMinimumWidth(1, shown ? 5 : 0);
    headerLayout_->setColumnMinimumWidth(1, shown ? 5 : 0);
    infoLayout_->setColumnMinimumWidth(1, shown ? 3 : 0);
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
            printerNameLabel_->fontMetrics().elidedText(item->GetPrinterName(), Qt::ElideRight, kNameWidth));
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
            const IRibbonItemManager* ribbonItem =
                ribbon.type != -1 && item->GetRibbonItemList() != nullptr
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
                ribbonProgressBar_->setVisible(
                    servicesProvider_->GetAppConfigManager()->GetParamValue(kShowFrame) == QLatin1String("1"));
            }
        }
    }
    for (QLabel* value : valueLabels_) {
        Align(value, rightToLeft);
        value->setToolTip(value->text());
    }
}

void MainUIManager::TranslateUI() {
    IResourceManager* resources = servicesProvider_->GetResourceManager();
    const bool shown = servicesProvider_->GetAppConfigManager()->GetParamValue(kShowFrame) == QLatin1String("1");
    setWindowTitle(Text(QStringLiteral("100")));
    openCloseButton_->setToolTip(Text(shown ? QStringLiteral("131") : QStringLiteral("130")));
    detailsTitleLabel_->setText(Text(QStringLiteral("125")));
    for (int i = 0; i < 4; ++i) {
        captionLabels_[i]->setText(Text(QString::fromLatin1(kCaptionIds[i])) + QStringLiteral(" :"));
    }
    ribbonCaptionLabel_->setText(Text(QStringLiteral("129")) + QStringLiteral(" :"));
    AutoUpdateRibbonInfo();
    const bool rightToLeft = resources->IsRightToLeft();
    QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    const QString image = ToForwardSlashes(resources->GetResource(
        IResourceManager::kImage, Config(rightToLeft ? QStringLiteral("UIBgImageIDRtL") : QStringLiteral("UIBgImageID"))));
    detailsFrame_->setStyleSheet(
        QStringLiteral("QFrame{background-image: url(%1);background-position: top %2; background-origin: content; "
                       "background-repeat: none;}")
            .arg(image, rightToLeft ? QStringLiteral("right") : QStringLiteral("left")));
    openCloseButton_->setArrowType(rightToLeft == shown ? Qt::LeftArrow : Qt::RightArrow);
    QLabel* captions[] = {detailsTitleLabel_, captionLabels_[0], captionLabels_[1], captionLabels_[2],
                          captionLabels_[3], ribbonCaptionLabel_};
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
        logger->Log(u"[%s] [MainUIManager] [ReceivePCMNotification] [actionId          = %d] {%s}", kLevelDebug,
                    action, kMethod);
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
