/*
 * Runs the main dialog: it builds the frame, selectors, table of contents, pages and behaviours
 * from a description file and turns user actions into messages posted to the behaviours.
 * Initialize has to succeed before Show and Activate do anything. Changing the printer, applying
 * and resetting run in a worker thread behind a wait dialog, while a nested event loop keeps the
 * window alive. busy_ marks that time; clicks and notifications handled here are then put off and
 * run afterwards in order, but a printer change is dropped. The worker reports back through queued
 * signals, which load or reset the pages in the dialog's own thread.
 */
#include "MainUIManager.h"

#include "BehaviorLoader.h"
#include "../Host/ConfigFunctions.h"
#include "IAppConfigManager.h"
#include "IBehaviorItemManager.h"
#include "IBehaviorManager.h"
#include "ILanguageSelectorUIManager.h"
#include "../Include/ILogger.h"
#include "INotificationBehaviorManager.h"
#include "IPagesUIManager.h"
#include "IPagesUIManagerFactory.h"
#include "IPrinterItemHelperManager.h"
#include "IPrinterItemManager.h"
#include "IPrinterUserRightHelperManager.h"
#include "../Include/IResourceManager.h"
#include "ITableOfContentUIManager.h"
#include "ITableOfContentUIManagerFactory.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/IWaitDialogHelperManager.h"
#include "KyvMcl.h"
#include "LanguageSelectorUIManager.h"
#include "../Include/LogLevel.h"
#include "MainUIParametersDeserializer.h"
#include "MessageBoxes.h"
#include "NotificationBehaviorManager.h"
#include "ParamList.h"
#include "PrinterItemHelperManager.h"
#include "PrinterSelectorUIManager.h"
#include "../Host/PrinterUserRightHelperManager.h"
#include "../Host/TransversalServicesProvider.h"
#include "../Host/WaitDialogFactory.h"
#include "platform/MachineRoot.h"
#include "platform/PrinterApi.h"
#include "serialization/BehaviorBodyMsg.h"
#include "serialization/BehaviorMessageText.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPluginLoader>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <new>
#include <sstream>

using quillonUI1::kLevelDebug;
using quillonUI1::kLevelError;
using quillonUI1::kLevelInfo;

namespace {

// Operation codes written into the posted body. A printer change goes to all three behaviours,
// apply and reset only to the first.
constexpr int kChangePrinter = 13;
constexpr int kApply = 14;
constexpr int kReset = 15;

const char16_t* const kCreateUI = u"MainUIManager::CreateUI";

// Parameters are handed to the parts as lists of text, so a flag travels as a word.
QString Flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Loads the plug-in file (beside the program) and makes its manager through the factory of type Factory;
// the factory object is deleted, the library stays loaded.
template <typename Factory, typename Manager>
Manager* LoadManager(ITransversalServicesProvider* context, const QString& file, QStringList& names,
                     QStringList& values, const std::function<void()>& beforeCreate = {}) {
    const QString path = QString::fromStdString(platform::ProgramFile(file.toStdString()));
    QPluginLoader loader(path);
    // Null when the library cannot be loaded or has no usable root object; the loader's own error
    // text then goes into the log.
    QObject* root = loader.instance();
    if (root == nullptr) {
        if (quillonUI1::ILogger* logger = context->GetLogger()) {
            logger->Log(u"[%s] [MainUIManager] [LoadPlugin] [%s: %s] {%s}", kLevelError, path.toStdU16String(),
                        loader.errorString().toStdU16String(), kCreateUI);
        }
        return nullptr;
    }
    auto* factory = qobject_cast<Factory*>(root);
    if (factory == nullptr) {
        if (quillonUI1::ILogger* logger = context->GetLogger()) {
            logger->Log(u"[%s] [MainUIManager] [LoadPlugin] [%s: no factory] {%s}", kLevelError, path.toStdU16String(),
                        kCreateUI);
        }
        return nullptr;
    }
    // Runs between finding the factory and using it, so a change it makes to names and values
    // still reaches create, and a file without the right factory leaves the lists untouched.
    if (beforeCreate) {
        beforeCreate();
    }
    // The factory gets pointers to the caller's own lists, not copies. The result may be null,
    // which the callers check together with Initialize.
    Manager* manager = factory->create(context, &names, &values);
    delete factory;
    return manager;
}

} // namespace

// The caller owns the dialog; null means that there was no memory for it. The new dialog has no
// parts yet: Initialize builds them.
std::unique_ptr<MainUIManager> FactoryMainUIManager::Build(ITransversalServicesProvider* context,
                                                           const QString& uiSettingsFileName,
                                                           IMessageBoxes* messageBoxes) {
    return std::unique_ptr<MainUIManager>(new (std::nothrow) MainUIManager(context, uiSettingsFileName, messageBoxes));
}

// Only records what it is given and the screen size; no widget is made here. context is used
// without a null check here and in nearly all methods, so it must be given, and it must outlive
// the dialog, whose destructor still logs and unregisters helpers through it.
MainUIManager::MainUIManager(ITransversalServicesProvider* context, const QString& uiSettingsFileName,
                             IMessageBoxes* messageBoxes)
    : context_(context), uiSettingsFileName_(uiSettingsFileName), messageBoxes_(messageBoxes) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        screenGeometry_ = screen->geometry();
    }
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [MainUIManager] [Creating] {%s}", kLevelInfo, u"MainUIManager::MainUIManager");
    }
}

// The visible managers and the behaviours go first and the helpers last, so that a helper is still
// registered while a part that might look it up is being deleted. Each helper is unregistered
// before it is deleted, since a lookup by name would otherwise return a dangling pointer.
MainUIManager::~MainUIManager() {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [MainUIManager] [Destructing] {%s}", kLevelInfo, u"MainUIManager::~MainUIManager");
    }
    delete pagesManager_;
    delete contentsManager_;
    printerSelector_.reset();
    languageSelector_.reset();
    delete behavior1_;
    notificationBehavior1_.reset();
    delete behavior2_;
    notificationBehavior2_.reset();
    delete behavior3_;
    context_->UnregisterHelper(QStringLiteral("PrinterUserRightHelper"));
    delete userRightHelper_;
    userRightHelper_ = nullptr;
    context_->UnregisterHelper(QStringLiteral("PrinterItemHelper"));
    printerItemHelper_.reset();
    context_->UnregisterHelper(QStringLiteral("WaitDialogHelper"));
    waitHelper_.reset();
}

// One small side is enough: 640x480 and 800x480 count as minimum resolution, 800x600 does not.
bool MainUIManager::IsMinResGeometry(const QRect& geometry) {
    return geometry.width() <= 640 || geometry.height() <= 480;
}

QString MainUIManager::Text(const QString& identifier) const {
    return context_->GetResourceManager()->GetResource(IResourceManager::kText, identifier);
}

// Returns true at once when the dialog is already initialised. Otherwise it registers the printer
// item helper, builds the window and sets the texts. The helper has to come first, because
// CreateUI already runs the first printer change before it returns.
bool MainUIManager::Initialize(bool single, QString printerName) {
    const char16_t* method = u"MainUIManager::Initialize";
    quillonUI1::ILogger* logger = context_->GetLogger();
    if (logger != nullptr) {
        logger->Log(u"[%s] [MainUIManager] [Initialize] {%s}", kLevelInfo, method);
    }
    if (state_ == 1) {
        return true;
    }
    bool ok = false;
    if (printerItemHelper_ == nullptr) {
        // The helper receives the address of currentPrinter_, not its present value, so the member
        // must stay in place for as long as the helper exists.
        printerItemHelper_ = FactoryPrinterItemHelperManager::Build(logger, &currentPrinter_);
    }
    if (printerItemHelper_ != nullptr && printerItemHelper_->Initialize() &&
        context_->RegisterHelper(QStringLiteral("PrinterItemHelper"), printerItemHelper_.get())) {
        // Decided once, before CreateUI, which hands the flag on to the selectors and pages.
        minResMode_ = IsMinResGeometry(screenGeometry_);
        ok = CreateUI(single, printerName);
    }
    if (!ok) {
        if (logger != nullptr) {
            logger->Log(u"[%s] [MainUIManager] [Initialize] [fail] {%s}", kLevelError, method);
        }
        return false;
    }
    state_ = 1;
    // Needed even though a printer change translates too: a first change that failed sends neither
    // of the signals that lead there, and the buttons would stay without text.
    TranslateUI();
    if (logger != nullptr) {
        logger->Log(u"[%s] [MainUIManager] [Initialize] [pass] {%s}", kLevelInfo, method);
    }
    return true;
}

// Appends to both lists together so that name and value keep the same position. An entry already
// present wins, and repeated calls add the colour once: both selectors share one pair of lists and
// each calls this.
void MainUIManager::ApplyDefaultColour(MainUIParameters& record, QStringList& names, QStringList& values) {
    if (!record.GetDefaultTextColor().isEmpty() && !names.contains(QStringLiteral("DefaultTextColor"))) {
        names.append(QStringLiteral("DefaultTextColor"));
        values.append(record.GetDefaultTextColor());
    }
}

bool MainUIManager::LoadBehavior(IBehaviorItemManager* item, IBehaviorManager*& behavior) {
    return behaviorloader::Load(context_, item, behavior);
}

void MainUIManager::LogCreateFail(const char16_t* format) const {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(format, kLevelError, kCreateUI);
    }
}

// Directory and file name are joined without a separator, so one of them has to bring it. A file
// that cannot be opened leaves the stream empty and is judged by the deserializer; CreateUI treats
// a null result as a failure.
std::unique_ptr<MainUIParameters> MainUIManager::ReadDescription() const {
    std::stringstream stream;
    QFile file(context_->GetAppConfigManager()->GetAppDirPath() + uiSettingsFileName_);
    if (file.open(QIODevice::ReadOnly)) {
        stream << file.readAll().toStdString();
        file.close();
    }
    return serialization::MainUIParametersDeserializer().DeserializeFromStream("MainUIParameters", stream);
}

void MainUIManager::BuildFrame(MainUIParameters& record) {
    fixedMinResManaged_ = record.GetIsFixedMinResManaged();

    // Size, parameters handed on, window flags and the description's identifiers.
    if (IsMinResFixedLayout()) {
        // The small layout fits this width: contents 190, gap 12 and pages 410 make 612, which
        // leaves 28 pixels for margins and spacing.
        setFixedSize(640, 450);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else if (record.GetBaseUIHasFixedSize() || record.GetIsFixedMinResManaged()) {
        // The described size is final here; in the last branch it is only the lower limit and the
        // window may grow.
        setFixedSize(record.GetBaseUIWidth(), record.GetBaseUIHeight());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setMinimumSize(record.GetBaseUIWidth(), record.GetBaseUIHeight());
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    // Added before the selectors and pages are built, because they are handed these lists when
    // they are created. The table of contents does not get the two flags.
    record.AddSelectorsUIParam(QStringLiteral("isFixedMinResManaged"), Flag(record.GetIsFixedMinResManaged()));
    record.AddSelectorsUIParam(QStringLiteral("isMinResMode"), Flag(minResMode_));
    record.AddPagesUIParam(QStringLiteral("isFixedMinResManaged"), Flag(record.GetIsFixedMinResManaged()));
    record.AddPagesUIParam(QStringLiteral("isMinResMode"), Flag(minResMode_));
    // setWindowFlags replaces the whole set and hides a window that is already visible, so this
    // belongs in the build, before Show.
    Qt::WindowFlags flags = Qt::WindowTitleHint;
    if (IsMinResFixedLayout()) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    setWindowFlags(flags);
    backgroundImageId_ = record.GetBaseUIBgImageID();
    rightToLeftBackgroundImageId_ = record.GetBaseUIBgImageIDRtL();
    // The description counts from 1 and textIds_ from 0. Index 0 is the wait dialog's text, 1 and
    // 2 go into the failure warning, 2 to 5 label OK, Close, Apply and Default, 6 stands in the
    // title when there is no printer, 7 ends the title and 8 is the settings button's tip.
    // Changing the order changes all of these.
    const QString texts[9] = {record.GetBaseUITextID1(), record.GetBaseUITextID2(), record.GetBaseUITextID3(),
                              record.GetBaseUITextID4(), record.GetBaseUITextID5(), record.GetBaseUITextID6(),
                              record.GetBaseUITextID7(), record.GetBaseUITextID8(), record.GetBaseUITextID9()};
    for (int i = 0; i < 9; ++i) {
        textIds_[i] = texts[i];
    }
}

// Auto-default is switched off because Qt turns it on for push buttons in a dialog, and Enter
// could then press one of them.
void MainUIManager::BuildButtons(const MainUIParameters& record) {
    QPushButton** buttons[] = {&okButton_, &closeButton_, &applyButton_, &defaultButton_};
    for (QPushButton** button : buttons) {
        *button = new QPushButton(this);
        (*button)->setMinimumSize(75, 23);
        (*button)->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        (*button)->setAutoDefault(false);
    }
    // Both start disabled. Apply waits for a change, Default for a printer on which the user has
    // the administer right. The enabled state of Apply is also the record of a pending change,
    // which OnOkClicked reads, so it matters even when the description hides the button.
    applyButton_->setEnabled(false);
    defaultButton_->setEnabled(false);
    applyButton_->setVisible(record.GetIsApplyBtnShown());
    defaultButton_->setVisible(record.GetIsDefaultBtnShown());
}

// Makes the strip that both selectors are placed in. CreateUI also takes a non-null selectorsHost_
// as the sign that it has already run.
void MainUIManager::BuildSelectorsHost(const MainUIParameters& record) {
    selectorsHost_ = new QWidget(this);
    selectorsHost_->setMinimumSize(record.GetSelectorsUIHostWidgetMinWidth(),
                                   record.GetSelectorsUIHostWidgetMinHeight());
    selectorsHost_->setMaximumSize(record.GetSelectorsUIHostWidgetMaxWidth(),
                                   record.GetSelectorsUIHostWidgetMaxHeight());
    selectorsHost_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    selectorsLayout_ = new QHBoxLayout(selectorsHost_);
    selectorsLayout_->setContentsMargins(0, 0, 0, 0);
    selectorsLayout_->setSpacing(0);
}

bool MainUIManager::BuildPrinterSelector(MainUIParameters& record) {
    ApplyDefaultColour(record, record.GetSelectorsUIParamNames(), record.GetSelectorsUIParamValues());
    printerSelector_ =
        BuildPrinterSelectorUIManager(context_, record.GetSelectorsUIParamNames(), record.GetSelectorsUIParamValues());
    // The cast relies on the builder making exactly this class; a null result stays null and is
    // caught by the next check. The concrete type is needed for LoadUI, which is called through it
    // later.
    auto* selector = static_cast<PrinterSelectorUIManager*>(printerSelector_.get());
    if (selector == nullptr || !selector->Initialize()) {
        return false;
    }
    selectorsLayout_->addWidget(selector->GetWidget());
    selectorsLayout_->addSpacing(5);
    return true;
}

// Builds the language selector and the small button that opens it. A description without
// "LngSelBtnImageID" fails this step, and with it the whole build, because the button would have
// no icon.
bool MainUIManager::BuildLanguageSelector(MainUIParameters& record) {
    ApplyDefaultColour(record, record.GetSelectorsUIParamNames(), record.GetSelectorsUIParamValues());
    languageSelector_ =
        BuildLanguageSelectorUIManager(context_, record.GetSelectorsUIParamNames(), record.GetSelectorsUIParamValues());
    if (languageSelector_ == nullptr ||
        !record.GetSelectorsUIParamNames().contains(QStringLiteral("LngSelBtnImageID")) ||
        !languageSelector_->Initialize()) {
        return false;
    }
    // Made without a parent: adding it to the layout of selectorsHost_ makes that widget its
    // parent, which then deletes it.
    settingsPushButton_ = new QPushButton();
    settingsPushButton_->setMinimumSize(24, 24);
    settingsPushButton_->setMaximumSize(24, 24);
    settingsPushButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    settingsPushButton_->setAutoDefault(false);
    settingsPushButton_->setDefault(false);
    const QString imageId = paramlist::Value(record.GetSelectorsUIParamNames(), record.GetSelectorsUIParamValues(),
                                             QStringLiteral("LngSelBtnImageID"));
    settingsPushButton_->setIcon(QIcon(
        QPixmap(ToForwardSlashes(context_->GetResourceManager()->GetResource(IResourceManager::kImage, imageId)))));
    connect(settingsPushButton_, &QPushButton::clicked, this, &MainUIManager::OnSettingsPushButtonClicked);
    selectorsLayout_->addWidget(settingsPushButton_);
    selectorsLayout_->addSpacing(3);
    return true;
}

// Builds the column beside the pages and fills it from a plug-in. Its width is limited while its
// height may grow. A manager whose Initialize fails stays in contentsManager_ and is deleted by
// the destructor.
bool MainUIManager::BuildContents(MainUIParameters& record) {
    ApplyDefaultColour(record, record.GetTableOfContentUIParamNames(), record.GetTableOfContentUIParamValues());
    contentsHost_ = new QWidget(this);
    if (IsMinResFixedLayout()) {
        contentsHost_->setMinimumSize(190, 390);
        contentsHost_->setMaximumWidth(190);
    } else {
        contentsHost_->setMinimumSize(record.GetTableOfContentUIHostWidgetMinWidth(),
                                      record.GetTableOfContentUIHostWidgetMinHeight());
        contentsHost_->setMaximumWidth(record.GetTableOfContentUIHostWidgetMaxWidth());
    }
    contentsHost_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    contentsLayout_ = new QVBoxLayout(contentsHost_);
    contentsLayout_->setContentsMargins(0, 0, 0, 0);
    contentsLayout_->setSpacing(0);
    contentsManager_ = LoadManager<ITableOfContentUIManagerFactory, ITableOfContentUIManager>(
        context_, record.GetTableOfContentUIPluginFile(), record.GetTableOfContentUIParamNames(),
        record.GetTableOfContentUIParamValues());
    if (contentsManager_ == nullptr || !contentsManager_->Initialize()) {
        return false;
    }
    contentsLayout_->addWidget(contentsManager_->GetWidget());
    return true;
}

bool MainUIManager::BuildPages(MainUIParameters& record) {
    pagesHost_ = new QWidget(this);
    if (IsMinResFixedLayout()) {
        pagesHost_->setMinimumSize(410, 390);
    } else {
        pagesHost_->setMinimumSize(record.GetPagesUIHostWidgetMinWidth(), record.GetPagesUIHostWidgetMinHeight());
    }
    // The pages take the spare width of the window, because the contents column beside them has a
    // fixed width policy.
    pagesHost_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    pagesLayout_ = new QVBoxLayout(pagesHost_);
    pagesLayout_->setContentsMargins(0, 0, 0, 0);
    pagesLayout_->setSpacing(0);
    // The pages get the default colour only once their plug-in's factory was found.
    pagesManager_ = LoadManager<IPagesUIManagerFactory, IPagesUIManager>(
        context_, record.GetPagesUIPluginFile(), record.GetPagesUIParamNames(), record.GetPagesUIParamValues(),
        [this, &record] { ApplyDefaultColour(record, record.GetPagesUIParamNames(), record.GetPagesUIParamValues()); });
    if (pagesManager_ == nullptr || !pagesManager_->Initialize()) {
        return false;
    }
    pagesLayout_->addWidget(pagesManager_->GetWidget());
    return true;
}

// Connect is tried only after Initialize succeeded. A manager that fails either one remains owned
// by the member passed in.
bool MainUIManager::BuildNotificationBehavior(IBehaviorItemManager* item,
                                              std::unique_ptr<INotificationBehaviorManager>& manager) {
    manager = FactoryNotificationBehaviorManager::Build(context_, item);
    return manager != nullptr && manager->Initialize() && manager->Connect();
}

bool MainUIManager::BuildWaitDialog(MainUIParameters& record) {
    ApplyDefaultColour(record, record.GetWaitDialogParamNames(), record.GetWaitDialogParamValues());
    waitHelper_ = FactoryWaitDialogHelperManager::Build(context_->GetLogger(), context_->GetResourceManager(),
                                                        record.GetWaitDialogParamNames(),
                                                        record.GetWaitDialogParamValues(), this);
    // RunBehindWaitDialog fetches the helper by this name and uses it without a null check, so the
    // registration must have succeeded before the first printer change.
    return waitHelper_ != nullptr && waitHelper_->Initialize() &&
           context_->RegisterHelper(QStringLiteral("WaitDialogHelper"), waitHelper_.get());
}

// Wires the parts together and must run once only: a second run would double each connection and
// its slot would run twice per signal. It needs all the parts, so CreateUI calls it after every
// build step has succeeded.
void MainUIManager::ConnectParts() {
    // These two signals are emitted by the worker thread in ChangePrinterTask. The default
    // connection queues them to the dialog's thread, the only one that may touch the widgets.
    connect(this, &MainUIManager::SignalResetUI, this, &MainUIManager::OnResetUI);
    connect(this, &MainUIManager::SignalLoadUIForModel, this, &MainUIManager::OnLoadUIForModel);
    connect(printerSelector_.get(), &IPrinterSelectorUIManager::SignalChangePrinter, this,
            &MainUIManager::OnChangePrinter);
    connect(contentsManager_, &ITableOfContentUIManager::SignalChangePage, this, &MainUIManager::OnChangePage);
    connect(this, &MainUIManager::SignalChangePage, pagesManager_, &IPagesUIManager::OnChangePage);
    connect(this, &MainUIManager::SignalRefreshPage, pagesManager_, &IPagesUIManager::OnRefreshPage);
    connect(this, &MainUIManager::SignalTranslateUI, printerSelector_.get(), &IPrinterSelectorUIManager::OnTranslateUI);
    connect(this, &MainUIManager::SignalTranslateUI, contentsManager_, &ITableOfContentUIManager::OnTranslateUI);
    connect(this, &MainUIManager::SignalTranslateUI, pagesManager_, &IPagesUIManager::OnTranslateUI);
    connect(this, &MainUIManager::SignalChangeMainUIState, pagesManager_, &IPagesUIManager::OnChangeMainUIState);
    connect(this, &MainUIManager::SignalChangeMainUIState, printerSelector_.get(),
            &IPrinterSelectorUIManager::OnChangeMainUIState);
    connect(okButton_, &QPushButton::clicked, this, &MainUIManager::OnOkClicked);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
    connect(applyButton_, &QPushButton::clicked, this, &MainUIManager::OnApplyClicked);
    connect(defaultButton_, &QPushButton::clicked, this, &MainUIManager::OnDefaultClicked);
    // Both sources end in the same slot, which tells them apart by the service type only.
    connect(notificationBehavior1_.get(), &INotificationBehaviorManager::SignalNotification, this,
            &MainUIManager::OnNotification);
    connect(notificationBehavior2_.get(), &INotificationBehaviorManager::SignalNotification, this,
            &MainUIManager::OnNotification);
}

// The upper row gets all the extra height (stretch 1 against 0), and the stretch in the lower row
// keeps the selectors at one end and the buttons at the other. Apply or Default, when hidden,
// takes no room. setLayout makes the dialog the parent of the widgets.
void MainUIManager::LayOutFrame() {
    mainLayout_ = new QVBoxLayout();
    upperRow_ = new QHBoxLayout();
    lowerRow_ = new QHBoxLayout();
    upperRow_->addWidget(contentsHost_);
    upperRow_->addSpacing(12);
    upperRow_->addWidget(pagesHost_);
    lowerRow_->addWidget(selectorsHost_);
    lowerRow_->addStretch();
    lowerRow_->addWidget(okButton_);
    lowerRow_->addWidget(closeButton_);
    lowerRow_->addWidget(applyButton_);
    lowerRow_->addWidget(defaultButton_);
    mainLayout_->addLayout(upperRow_, 1);
    mainLayout_->addLayout(lowerRow_, 0);
    setLayout(mainLayout_);
}

// Must follow ConnectParts, or the selector's announcement would reach nobody. With single the
// selector still loads and announces its printer; only afterwards are it and the settings button
// hidden.
void MainUIManager::LoadFirstPrinter(bool single, const QString& printerName) {
    auto* selector = static_cast<PrinterSelectorUIManager*>(printerSelector_.get());
    // The selector announces its choice at once; the first printer change runs to its end in here.
    selector->LoadUI(printerName);
    if (single) {
        selector->GetWidget()->hide();
        settingsPushButton_->hide();
    }
}

// Builds the window from the description, then connects it and loads the first printer. The record
// is gone when this returns, so what is needed later has to be copied out of it, as BuildFrame
// does with the text and image identifiers; pointers to its lists do not outlive this call.
bool MainUIManager::CreateUI(bool single, const QString& printerName) {
    if (selectorsHost_ != nullptr) {
        return true;
    }
    // Set before any widget is made, so that the parts are created in the direction of the current
    // language.
    QApplication::setLayoutDirection(context_->GetResourceManager()->IsRightToLeft() ? Qt::RightToLeft
                                                                                     : Qt::LeftToRight);
    std::unique_ptr<MainUIParameters> record = ReadDescription();
    if (record == nullptr) {
        LogCreateFail(u"[%s] [MainUIManager] [CreateUI] [fail 8] {%s}");
        return false;
    }
    BuildFrame(*record);
    BuildButtons(*record);
    BuildSelectorsHost(*record);

    // Each step runs only while every earlier one succeeded; a skipped step logs its own mark.
    auto step = [this](bool ok, const char16_t* skippedMark, const std::function<bool()>& run) {
        // A failing step does not log a mark here; the step after it does, and so do all the later
        // ones. The first mark in the log therefore points to the step before it: "fail 4" first
        // means that BuildContents failed, "fail 2" first that the printer selector did. "fail 6e"
        // first means the third behaviour or the wait dialog.
        if (!ok) {
            LogCreateFail(skippedMark);
            return false;
        }
        return run();
    };
    bool ok = BuildPrinterSelector(*record);
    ok = step(ok, u"[%s] [MainUIManager] [CreateUI] [fail 2] {%s}", [&] { return BuildLanguageSelector(*record); });
    ok = step(ok, u"[%s] [MainUIManager] [CreateUI] [fail 3] {%s}", [&] { return BuildContents(*record); });
    ok = step(ok, u"[%s] [MainUIManager] [CreateUI] [fail 4] {%s}", [&] { return BuildPages(*record); });
    ok = step(ok, u"[%s] [MainUIManager] [CreateUI] [fail 5] {%s}",
              [&] { return LoadBehavior(record->GetBaseUIBehaviorItem1(), behavior1_); });
    ok = step(ok, u"[%s] [MainUIManager] [CreateUI] [fail 6] {%s}",
              [&] { return BuildNotificationBehavior(record->GetBaseUINtfBehaviorItem1(), notificationBehavior1_); });
    ok = step(ok, u"[%s] [MainUIManager] [CreateUI] [fail 6a] {%s}",
              [&] { return LoadBehavior(record->GetBaseUIBehaviorItem2(), behavior2_); });
    ok = step(ok, u"[%s] [MainUIManager] [CreateUI] [fail 6b] {%s}",
              [&] { return BuildNotificationBehavior(record->GetBaseUINtfBehaviorItem2(), notificationBehavior2_); });
    ok = step(ok, u"[%s] [MainUIManager] [CreateUI] [fail 6c] {%s}",
              [&] { return LoadBehavior(record->GetBaseUIBehaviorItem3(), behavior3_); });
    // The wait dialog logs its mark when it fails, too.
    ok = ok && BuildWaitDialog(*record);
    if (!ok) {
        LogCreateFail(u"[%s] [MainUIManager] [CreateUI] [fail 6e] {%s}");
    }
    // Connecting, layout and the first printer come last, since they use every part without
    // checking it for null.
    ok = step(ok, u"[%s] [MainUIManager] [CreateUI] [fail 7] {%s}", [&] {
        ConnectParts();
        LayOutFrame();
        LoadFirstPrinter(single, printerName);
        return true;
    });
    return ok;
}

void MainUIManager::Show() {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [MainUIManager] [Show] {%s}", kLevelInfo, u"MainUIManager::Show");
    }
    // Until Initialize has succeeded the window may be only partly built, so the call is logged
    // and nothing is shown.
    if (state_ == 1) {
        show();
    }
}

void MainUIManager::Activate() {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [MainUIManager] [Activate] {%s}", kLevelInfo, u"MainUIManager::Activate");
    }
    if (state_ == 1) {
        // Clears only the minimised flag, so a maximised window comes back maximised. A minimised
        // window has to be restored before raising it has a visible effect.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    }
}

// Returns true when the action was kept for later; the caller must then return without doing
// anything itself. When idle it keeps nothing, and the caller goes on.
bool MainUIManager::DeferWhileBusy(std::function<void()> action) {
    if (!busy_) {
        return false;
    }
    deferred_.append(std::move(action));
    return true;
}

// Runs the kept actions in the order they came. An action is taken off the list before it runs,
// because most handlers call this method again at their end and would otherwise start the same
// action twice. busy_ is tested on every turn, so nothing starts while an operation is running.
void MainUIManager::RunDeferred() {
    while (!busy_ && !deferred_.isEmpty()) {
        std::function<void()> action = deferred_.takeFirst();
        action();
    }
}

// Runs task in a pool thread and returns its result once it has ended. Events are still handled
// meanwhile, so any slot of this dialog can be entered during the call; busy_ is what the handlers
// test to stay out. The task itself must not touch widgets, only emit signals. hideHosts hides
// contents and pages while a new printer's data replaces the old.
bool MainUIManager::RunBehindWaitDialog(bool (MainUIManager::*task)(), bool hideHosts) {
    auto* wait = static_cast<IWaitDialogHelperManager*>(context_->GetHelper(QStringLiteral("WaitDialogHelper")));
    busy_ = true;
    wait->ResetShowDelay();
    wait->SetTitle(windowTitle());
    wait->SetText(Text(textIds_[0]));
    QEventLoop loop;
    QFutureWatcher<bool> watcher;
    // Connected before the future is set, so that the end of a very short task is not missed.
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(this, task));
    if (hideHosts) {
        contentsHost_->hide();
        pagesHost_->hide();
    }
    wait->Show();
    // If the end was already reported while the wait dialog was being shown, quit reached a loop
    // that was not yet running, and exec would then wait for a signal that does not come again.
    if (!watcher.isFinished()) {
        loop.exec();
    }
    wait->Hide();
    if (hideHosts) {
        contentsHost_->show();
        pagesHost_->show();
    }
    watcher.waitForFinished();
    // The outcome signals of the task were queued before it ended; they belong to this operation.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Cleared only after the queued slots have run, so whatever they set off is still put off.
    // OnChangePrinter depends on this order: it reads modelLoaded_, which OnLoadUIForModel has set
    // by now.
    busy_ = false;
    return watcher.result();
}

// A body that cannot be written as text counts as a failure and is not posted. Otherwise the
// result is the behaviour's own answer.
bool MainUIManager::PostBody(IBehaviorManager* behavior, const BehaviorBodyMsg& body) {
    QString text = serialization::WriteBodyText(body);
    if (text.isEmpty()) {
        return false;
    }
    text = text.trimmed();
    return behavior->Post(text);
}

// Runs in the worker thread: replaces the user right helper, reads the device's error state and
// posts the new printer to the behaviours. The pages are not touched here; the signals at the end
// leave that to the dialog's thread. OnChangePrinter refuses another change until this one has
// ended.
bool MainUIManager::ChangePrinterTask() {
    IPrinterItemManager* printer = currentPrinter_;
    if (printer != nullptr) {
        // Kept raw: the helper it replaces is deleted by the host once no call uses it any more.
        IPrinterUserRightHelperManager* helper =
            FactoryPrinterUserRightHelperManager::Build(context_->GetLogger(), {QStringLiteral("printerName")},
                                                        {printer->GetPrinterName()})
                .release();
        if (helper != nullptr) {
            helper->Initialize();
        }
        IPrinterUserRightHelperManager* previous = userRightHelper_;
        userRightHelper_ = helper;
        if (TransversalServicesProvider* host = TransversalServicesProvider::Of(context_)) {
            // previous is captured by value, because userRightHelper_ already points to the new
            // helper when the host gets round to deleting the old one. The service requests hold
            // the helpers while they run, so the deletion may come later than this call.
            host->ReplaceHelper(QStringLiteral("PrinterUserRightHelper"), helper,
                                [previous](void*) { delete previous; });
        } else {
            // With any other kind of host the old helper is taken out of the lookup before it is
            // deleted. If no new one could be built, none is registered, and the Default button
            // stays disabled.
            context_->UnregisterHelper(QStringLiteral("PrinterUserRightHelper"));
            delete previous;
            if (helper != nullptr) {
                context_->RegisterHelper(QStringLiteral("PrinterUserRightHelper"), helper);
            }
        }

        const std::u16string name = printer->GetPrinterName().toStdU16String();
        KyvMclDeviceHandle device = KyvMcl_DeviceManager_OpenDevice(name.c_str());
        if (device != nullptr) {
            // An error code of 0 clears the printer's error mark, any other value sets it. A
            // device that cannot be opened leaves the mark as it was.
            printer->SetDeviceError(KyvMcl_DeviceManager_GetLastError(device) != 0);
        }
        KyvMcl_DeviceManager_CloseDevice(device);
    }
    // The first behaviour gets four values: name, model path, model file name, ribbon file name.
    // The second and third get the driver type before the ribbon, so the ribbon is at index 3 for
    // one and at index 4 for the others. Without a printer the list is empty.
    auto body = [printer](bool withTypeId) {
        auto* values = new QStringList();
        if (printer != nullptr) {
            *values << printer->GetPrinterName() << printer->GetModelPath() << printer->GetModelFileName();
            if (withTypeId) {
                *values << printer->GetDriverTypeID();
            }
            *values << printer->GetRibbonFileName();
        }
        return std::make_unique<BehaviorBodyMsg>(BehaviorBodyMsg::kRequest, kChangePrinter, values);
    };
    // Stops at the first behaviour that refuses, so the later ones are not told about the printer.
    const bool result =
        PostBody(behavior1_, *body(false)) && PostBody(behavior2_, *body(true)) && PostBody(behavior3_, *body(true));
    // Without a printer the pages are reset whatever the behaviours answered. With one they are
    // loaded only on success; a failure sends no signal and is handled in OnChangePrinter.
    if (printer == nullptr) {
        emit SignalResetUI();
    } else if (result) {
        emit SignalLoadUIForModel(printer->GetFullModelPath());
    }
    return result;
}

bool MainUIManager::ApplyTask() {
    return PostBody(behavior1_, BehaviorBodyMsg(BehaviorBodyMsg::kRequest, kApply, nullptr));
}

bool MainUIManager::ResetTask() {
    return PostBody(behavior1_, BehaviorBodyMsg(BehaviorBodyMsg::kRequest, kReset, nullptr));
}

// The contents and the pages do not know each other: the chosen page number passes through the
// dialog unchanged, even while an operation is running.
void MainUIManager::OnChangePage(int pageID) {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [MainUIManager] [OnChangePage] {%s}", kLevelInfo, u"MainUIManager::OnChangePage");
    }
    emit SignalChangePage(pageID);
}

// Switches to the given printer, or to none when it is null, and returns when the change is
// complete. Success enables Default according to the user's right. Failure reloads the selector
// and then shows a warning.
void MainUIManager::OnChangePrinter(IPrinterItemManager* pPrinterItemManager) {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [MainUIManager] [OnChangePrinter] {%s}", kLevelInfo, u"MainUIManager::OnChangePrinter");
    }
    if (busy_) {
        // Not kept for later: the item it names may be gone once the running operation has ended (a failed
        // change reloads the selector).
        if (quillonUI1::ILogger* logger = context_->GetLogger()) {
            logger->Log(u"[%s] [MainUIManager] [OnChangePrinter] [busy] {%s}", quillonUI1::kLevelWarning,
                        u"MainUIManager::OnChangePrinter");
        }
        return;
    }
    // Set before the task starts, which reads the printer from this member, as do the window title
    // and the printer item helper that was given its address.
    currentPrinter_ = pPrinterItemManager;
    // Assumed true, because only OnLoadUIForModel changes it, and that slot does not run when the
    // task fails.
    modelLoaded_ = true;
    // A printer whose model files cannot be read cannot be shown: that is a failed change like any other.
    const bool result = RunBehindWaitDialog(&MainUIManager::ChangePrinterTask, true) && modelLoaded_;
    // Having no printer is not an error: there is nothing to reset, so the button goes off without
    // a warning.
    if (pPrinterItemManager == nullptr) {
        defaultButton_->setEnabled(false);
    } else if (result) {
        // Resetting to defaults asks for the administer right on the printer. The helper may be
        // null when it could not be built, and that counts as no right.
        defaultButton_->setEnabled(userRightHelper_ != nullptr &&
                                   userRightHelper_->HasUserRight(platform::PRINTER_ACCESS_ADMINISTER));
    } else {
        defaultButton_->setEnabled(false);
        // busy_ is false again here, so a printer the selector announces while reloading is
        // handled inside this call, before the warning appears. After it pPrinterItemManager must
        // not be used any more, as its item may be gone.
        static_cast<PrinterSelectorUIManager*>(printerSelector_.get())->LoadUI(QString());
        messageBoxes_->Warning(windowTitle(), Text(textIds_[1]), Text(textIds_[2]), IsMinResFixedLayout());
    }
    RunDeferred();
}

// Reached through the queued signal when no printer is chosen. TranslateUI comes last because the
// window title names the printer and has to follow the change.
void MainUIManager::OnResetUI() {
    pagesManager_->ResetUI();
    contentsManager_->ResetUI();
    RefreshPages(false, true, QString(), 0, QStringList());
    TranslateUI();
}

void MainUIManager::OnLoadUIForModel(QString modelFilesPath) {
    // The result is only remembered here; OnChangePrinter turns a false into a failed change after
    // the operation has ended. The contents are loaded and the pages refreshed either way. The
    // refresh does not mark anything as modified, since a freshly loaded model has no pending
    // change.
    modelLoaded_ = pagesManager_->LoadUIForModel(modelFilesPath);
    contentsManager_->LoadUIForModel(modelFilesPath);
    RefreshPages(false, true, QString(), 0, QStringList());
    TranslateUI();
}

void MainUIManager::OnOkClicked() {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [MainUIManager] [OnOkClicked] {%s}", kLevelInfo, u"MainUIManager::OnOkClicked");
    }
    // The whole click is repeated later, so whether a change is pending is decided from the state
    // of Apply at that time, not now.
    if (DeferWhileBusy([this] { OnOkClicked(); })) {
        return;
    }
    // With nothing pending the dialog simply closes and nothing is posted.
    if (applyButton_->isEnabled()) {
        // True announces that the pending change is being applied, false that there is a change
        // still to apply. A failure therefore has to send false again.
        emit SignalChangeMainUIState(true);
        if (!RunBehindWaitDialog(&MainUIManager::ApplyTask, false)) {
            // Not applied: the change stays pending and the dialog open.
            emit SignalChangeMainUIState(false);
            RunDeferred();
            return;
        }
        applyButton_->setEnabled(false);
    }
    close();
    RunDeferred();
}

void MainUIManager::OnApplyClicked() {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [MainUIManager] [OnApplyClicked] {%s}", kLevelInfo, u"MainUIManager::OnApplyClicked");
    }
    if (DeferWhileBusy([this] { OnApplyClicked(); })) {
        return;
    }
    emit SignalChangeMainUIState(true);
    // Disabled before the work starts, so the button no longer reports a pending change while it
    // is being applied.
    applyButton_->setEnabled(false);
    if (RunBehindWaitDialog(&MainUIManager::ApplyTask, false)) {
        RefreshPages(false, true, QString(), 0, QStringList());
    } else {
        // Not applied: the change stays pending.
        applyButton_->setEnabled(true);
        emit SignalChangeMainUIState(false);
    }
    // Comes after the button has its final state: a "SingleSetting" notification that arrived
    // during the apply is handled here and enables Apply again, and it must not be overwritten.
    RunDeferred();
}

void MainUIManager::OnDefaultClicked() {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [MainUIManager] [OnDefaultClicked] {%s}", kLevelInfo, u"MainUIManager::OnDefaultClicked");
    }
    if (DeferWhileBusy([this] { OnDefaultClicked(); })) {
        return;
    }
    RunBehindWaitDialog(&MainUIManager::ResetTask, false);
    // The reset values count as a change not yet applied: the first true enables Apply, so that OK
    // and Apply have something to post, and the second refreshes all pages.
    RefreshPages(true, true, QString(), 0, QStringList());
    RunDeferred();
}

void MainUIManager::OnNotification(QString serviceType, int notificationType, QStringList valuesList) {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [MainUIManager] [OnNotification] {%s}", kLevelDebug, u"MainUIManager::OnNotification");
    }
    // The values are captured by copy, because the slot's arguments are gone when the action runs.
    // It calls HandleNotification and not this slot, so a put-off notification is logged only
    // once.
    if (DeferWhileBusy([this, serviceType, notificationType, valuesList] {
            HandleNotification(serviceType, notificationType, valuesList);
        })) {
        return;
    }
    HandleNotification(serviceType, notificationType, valuesList);
}

// Refreshes the pages for type 1 of "SingleSetting" and "Info01" and ignores everything else.
// "SingleSetting" also counts as a change by the user's side and enables Apply; "Info01" leaves
// the button as it is.
void MainUIManager::HandleNotification(const QString& serviceType, int notificationType,
                                       const QStringList& valuesList) {
    if (notificationType != 1 ||
        (serviceType != QStringLiteral("SingleSetting") && serviceType != QStringLiteral("Info01"))) {
        return;
    }
    auto* wait = static_cast<IWaitDialogHelperManager*>(context_->GetHelper(QStringLiteral("WaitDialogHelper")));
    const bool singleSetting = serviceType == QStringLiteral("SingleSetting");
    // The delay stays on the shared helper after use, so whoever shows the wait dialog has to set
    // or reset it first, as RunBehindWaitDialog does too.
    if (singleSetting) {
        wait->SetShowDelay(500);
    } else {
        wait->ResetShowDelay();
    }
    wait->SetTitle(windowTitle());
    wait->SetText(Text(textIds_[0]));
    wait->Show();
    // Not a full refresh: the service type, number and values are passed on so that the pages can
    // tell what has changed.
    RefreshPages(singleSetting, false, serviceType, notificationType, valuesList);
    wait->Hide();
}

void MainUIManager::OnSettingsPushButtonClicked() {
    if (quillonUI1::ILogger* logger = context_->GetLogger()) {
        logger->Log(u"[%s] [MainUIManager] [OnSettingsPushButtonClicked] {%s}", kLevelInfo,
                    u"MainUIManager::OnSettingsPushButtonClicked");
    }
    if (DeferWhileBusy([this] { OnSettingsPushButtonClicked(); })) {
        return;
    }
    IResourceManager* resources = context_->GetResourceManager();
    // Read before the selector opens, to compare with afterwards. Leaving it with another result
    // than 1, or choosing the same language again, skips the translation of the whole window.
    const QString before = resources->GetLanguage();
    if (languageSelector_->Show() == 1 && resources->GetLanguage() != before) {
        TranslateUI();
    }
}

// Sets direction, background, button texts and title from the current language and then tells the
// selector, contents and pages to do the same. It runs after a language change and also after each
// printer load or reset, because the title contains the printer's name.
void MainUIManager::TranslateUI() {
    IResourceManager* resources = context_->GetResourceManager();
    const bool rightToLeft = resources->IsRightToLeft();
    QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // A backslash is an escape character in a style sheet, so the path is turned to forward
    // slashes before it goes into url().
    const QString path = ToForwardSlashes(resources->GetResource(
        IResourceManager::kImage, rightToLeft ? rightToLeftBackgroundImageId_ : backgroundImageId_));
    // The picture sits at the side where reading starts: bottom left, or bottom right for
    // right-to-left languages. The QDialog selector keeps it off the buttons and host widgets,
    // which are not dialogs.
    setStyleSheet(QStringLiteral("QDialog{background-image: url(") + path + QStringLiteral(");background-position: ") +
                  (rightToLeft ? QStringLiteral("bottom right") : QStringLiteral("bottom left")) +
                  QStringLiteral("; background-origin: content; background-repeat: none;}"));
    okButton_->setText(Text(textIds_[2]));
    closeButton_->setText(Text(textIds_[3]));
    applyButton_->setText(Text(textIds_[4]));
    defaultButton_->setText(Text(textIds_[5]));
    if (settingsPushButton_ != nullptr) {
        // An icon alone: its tip is also what a screen reader says.
        settingsPushButton_->setToolTip(Text(textIds_[8]));
        settingsPushButton_->setAccessibleName(settingsPushButton_->toolTip());
    }
    // A printer "Front" and the text "Settings" give "Front - Settings". Without a printer a text
    // from the description takes the first place.
    const QString first = currentPrinter_ != nullptr ? currentPrinter_->GetPrinterName() : Text(textIds_[6]);
    setWindowTitle(first + QStringLiteral(" - ") + Text(textIds_[7]));
    emit SignalTranslateUI();
}

// Tells the pages to refresh, either completely (with empty notification values) or for one
// notification. markModified only ever switches Apply on; passing false leaves a pending change
// pending.
void MainUIManager::RefreshPages(bool markModified, bool isRefreshAll, const QString& serviceType, int notificationType,
                                 const QStringList& valuesList) {
    if (markModified) {
        applyButton_->setEnabled(true);
        // False here means that there are changes not yet applied. It is sent before the refresh,
        // so the pages already know the state when they update.
        emit SignalChangeMainUIState(false);
    }
    emit SignalRefreshPage(isRefreshAll, serviceType, notificationType, valuesList);
}
