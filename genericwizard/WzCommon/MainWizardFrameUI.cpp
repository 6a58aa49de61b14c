/*
 * Builds the wizard's dialog from a settings map and the command line and keeps it in step with
 * the page list. Initialize has to succeed before the window is used: it fills the shared context,
 * then creates the services, and after them the pages, which work on pointers to both. A button
 * click goes to the iterator; its nextDone or previousDone signal brings the new view to ShowView,
 * which moves the step mark and rereads the button flags. While an action runs the window refuses
 * to close, and a request to end the wizard waits in closePending_ until the work is over.
 */
#include "MainWizardFrameUI.h"

#include "ConcreteWizardActionPageIterator.h"
#include "Factories.h"
#include "GuiSeams.h"
#include "ILogger.h"
#include "IQLComGlobal.h"
#include "IResourceManager.h"
#include "ITransversalServicesProvider.h"
#include "IWaitDialogHelperManager.h"
#include "IWizardActionPage.h"
#include "IWizardActionPageUI.h"
#include "WAPIteratorBuilder.h"
#include "WizardActionPage.h"
#include "WizardRights.h"
#include "WizardTextIds.h"
#include "qtkit/AppConfig.h"

#include <platform/MachineRoot.h>
#include <platform/Spooler.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QFontMetrics>
#include <QStyle>
#include <QTreeWidget>

#include <cstdio>
#include <memory>
#include <vector>

namespace wizard {

namespace {

// "" when the spooler knows the printer named by "prnname=" (quotes around it allowed), or cannot be read;
// otherwise the name and the machine's printers, which the wizard says instead of starting on a printer it
// could never reach ("The printer cannot be reached." only once it tries).
QString UnknownPrinter(QString name) {
    // The length test keeps a lone quote character, which both starts and ends with a quote, from
    // being taken for a pair. A quoted Lab has 5 characters, so mid(1, 3) gives Lab.
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) {
        name = name.mid(1, name.size() - 2);
    }
    return QString::fromStdString(platform::spooler::UnknownPrinterText(name.toStdString()));
}

constexpr const char* kPrnNameKey = "PrnName";
constexpr const char* kNoSelectPrnKey = "NoSelectPrn";
// Serves as the key in the user's settings store and in language_. Language() in the header reads
// language_ with the same text written out, so the two spellings have to stay equal.
constexpr const char* kLanguageIdKey = "LanguageID";
constexpr const char* kLanguageFile = "QluiLng.xml";
constexpr const char* kFallbackLanguage = "en";
constexpr const char* kSettingsApplication = "KAS";
constexpr const char* kSettingsGroup = "User";

const char* kStepTreeStyle =
    "QTreeWidget {border:0;background-color: transparent;}"
    "QTreeView::item:selected {border: 0px solid #cbcbcb; font: bold;}"
    "QTreeView::item:selected:active {background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dedede, "
    "stop: 1 #cbcbcb); color: black}"
    "QTreeView::item:selected:!active {background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #dedede, "
    "stop: 1 #cbcbcb); color: black}"
    "QTreeView::branch:has-siblings:adjoins-item {border-image: none; image: none; }"
    "QTreeView::branch:!has-children:!has-siblings:adjoins-item {border-image: none; image: none; }";

} // namespace

MainWizardFrameUI::MainWizardFrameUI(ILogger* logger, const QStringList& arguments, const QString& appPath,
                                     SettingsMap* settings, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::WindowTitleHint), logger_(logger), arguments_(arguments), settings_(settings),
      appPath_(appPath) {}

// The iterator and the pages go first because they were built with pointers to the services and
// the context. The resource manager goes last, since the services and the wait manager were built
// with a pointer to it. The null checks cover a frame whose Initialize returned early.
MainWizardFrameUI::~MainWizardFrameUI() {
    iterator_.reset();
    // The pages are deleted one by one before the array that lists them. The array carries no
    // length, so pageCount_ must still be the count it was built with.
    if (pages_) {
        for (int i = 0; i < pageCount_; ++i) {
            if (logger_) {
                logger_->Log(u"[WIZARD MEM] FREE - \t PTR: %lx", static_cast<const void*>(pages_[i].page));
            }
            delete pages_[i].page;
        }
        if (logger_) {
            logger_->Log(u"[WIZARD MEM] FREE - \t PTR: %lx", static_cast<const void*>(pages_.get()));
        }
        pages_.reset();
    }
    if (services_) {
        // The provider was handed a plain pointer to the wait manager, so that entry is taken out
        // before waitManager_ is destroyed.
        services_->RemoveService(kWaitDialogServiceName);
        services_.reset();
    }
    waitManager_.reset();
    resources_.reset();
}

// A missing key or a value that is no number reads as 0, so an absent NbDriver means no drivers
// and an absent NoSelectPrn leaves the selection page on.
int MainWizardFrameUI::SettingInt(const QString& key) const {
    return settings_->value(key).toInt();
}

QString MainWizardFrameUI::Text(const QString& id) const {
    return resources_ ? resources_->GetText(IResourceManager::kText, id) : QString();
}

// The paths end up in url(...) of style sheets, where a backslash starts an escape, so the
// separators are turned into slashes. Image IDs are separate from text IDs: "1" is a background
// here and the Next caption in Text.
QString MainWizardFrameUI::ImagePath(const QString& id) const {
    return resources_ ? BackslashesToSlashes(resources_->GetText(IResourceManager::kImagePath, id)) : QString();
}

// Starts from the selection page being on and lets a printer argument, then the settings, switch
// it off. Writes the printer name into the caller's settings map as well as into the context.
void MainWizardFrameUI::ReadParameters(const QStringList& arguments) {
    context_.selectPrinter = true;
    context_.printerName.clear();
    // The captured name keeps its quotes. The part between them is 1 to 120 characters, the limit
    // in kMaxPrinterNameLength; an argument with nothing after the equals sign, or with a longer
    // name, does not match and leaves the selection page on.
    static const QRegularExpression kPrinterArgument(QStringLiteral("^prnname=(\"?.{1,120}\"?$)"));
    // Starts at 1 because argument 0 is the program itself. If several arguments match, the last
    // one wins.
    for (int i = 1; i < arguments.size(); ++i) {
        const QRegularExpressionMatch match = kPrinterArgument.match(arguments[i]);
        if (match.hasMatch()) {
            settings_->insert(kPrnNameKey, match.captured(1));
            context_.printerName = match.captured(1);
            context_.selectPrinter = false;
        }
    }
    // Comes after the arguments and so overrides a printer named there. With the setting emptied
    // and the selection page off, Initialize goes on just for a wizard that serves no printer.
    if (SettingInt(kNoSelectPrnKey) != 0) {
        context_.selectPrinter = false;
        settings_->insert(kPrnNameKey, QString());
    }
    driverCount_ = SettingInt("NbDriver");
    driverTypes_.clear();
    cleaningTypes_.clear();
    forceEntries_.clear();
    forceEntryCmds_.clear();
    // The settings number the drivers from 1: NbDriver = 2 reads Driver_Type_1 and Driver_Type_2.
    // The three later maps are keyed by type, not by name, so when two drivers share a type the
    // values of the higher number remain.
    for (int n = 1; n <= driverCount_; ++n) {
        const int type = SettingInt(QString("Driver_Type_%1").arg(n));
        driverTypes_.insert(settings_->value(QString("Driver_Name_%1").arg(n)), type);
        cleaningTypes_.insert(type, SettingInt(QString("Driver_CleaningType_%1").arg(n)));
        forceEntries_.insert(type, SettingInt(QString("Driver_ForceEntry_%1").arg(n)));
        forceEntryCmds_.insert(type, settings_->value(QString("Driver_ForceEntryCmd_%1").arg(n)));
    }
}

QString MainWizardFrameUI::UserSettingsFile(const QString& organisation) {
    return qtkit::AppConfig::UserSettingsPath(organisation, kSettingsApplication);
}

// The user's stored choice comes first, then the language file in the program folder, then the
// fallback, which also applies when that file has no Language entry. The file name is appended
// directly, so appPath_ must end with a separator.
void MainWizardFrameUI::LoadLanguage() {
    QSettings store(UserSettingsFile(settings_->value("AppRegPath")), QSettings::IniFormat);
    store.beginGroup(kSettingsGroup);
    QString language;
    if (store.contains(kLanguageIdKey)) {
        language = store.value(kLanguageIdKey).toString();
    } else if (QFile::exists(appPath_ + kLanguageFile)) {
        SettingsMap file;
        LoadDataFile(appPath_ + kLanguageFile, file);
        language = file.value("Language", kFallbackLanguage);
    } else {
        language = kFallbackLanguage;
    }
    language_.insert(kLanguageIdKey, language);
}

bool MainWizardFrameUI::Initialize() {
    ReadParameters(arguments_);
    LoadLanguage();
    // A wizard without printer needs the selection page off and no name in the settings. Other
    // wizards need either the selection page or a name. Both are checked before anything is built.
    if (options_.withoutPrinter) {
        if (context_.selectPrinter || !settings_->value(kPrnNameKey).isEmpty()) {
            return false;
        }
    } else if (!context_.selectPrinter && settings_->value(kPrnNameKey).isEmpty()) {
        return false;
    }
    // With the printer already fixed, its driver data goes into the context before the pages are
    // created. With the selection page on, this block is skipped and the printer is still open at
    // this point.
    if (!context_.selectPrinter && !options_.withoutPrinter) {
        const QString unknown = UnknownPrinter(context_.printerName);
        if (!unknown.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QApplication::applicationName()), qUtf8Printable(unknown));
            return false;
        }
        context_.driverType = GetPrinterDriverType(context_.printerName, driverTypes_);
        // A driver type without an entry in the maps gives 0 for the two numbers and an empty
        // command.
        context_.cleaningType = cleaningTypes_.value(context_.driverType, 0);
        context_.forceEntry = forceEntries_.value(context_.driverType, 0);
        context_.forceEntryCmd = forceEntryCmds_.value(context_.driverType);
        std::unique_ptr<IQLComGlobal> global(FactoryQLComGlobal::Build(logger_));
        // Without a communication object the layer type stays 0. The object serves this single
        // query and is released at the end of the block.
        context_.commLayerType = global ? global->IsServiceAvailable(context_.printerName) : 0;
    }
    // The resource manager is built first because the services and the wait manager take a pointer
    // to it. LoadLanguage must have run by now, as the chosen language is passed in here.
    resources_ = FactoryResourceManager::Build(
        logger_, appPath_, appPath_ + settings_->value("ImagePath"), appPath_ + settings_->value("HTMLPath"),
        appPath_ + settings_->value("HTMLFilePath"), appPath_ + settings_->value("MessagePath"), kFallbackLanguage,
        language_.value(kLanguageIdKey), settings_->value("RighToLeftIDLangList").split(";", Qt::KeepEmptyParts));
    resources_->Initialize();
    services_ = FactoryTransversalServicesProvider::Build(logger_, resources_.get());
    services_->Initialize();
    waitManager_ = FactoryWaitDialogHelperManager::Build(
        logger_, resources_.get(), {kWaitDialogBgImageParam, kWaitDialogBgImageRtlParam}, {"11", "11"}, this);
    waitManager_->Initialize();
    services_->AddService(kWaitDialogServiceName, waitManager_.get());
    // Set before CreateWidgets, which takes its margins from the same direction; retranslateUI
    // sets it again.
    QApplication::setLayoutDirection(resources_->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    pageCount_ = 0;
    pages_.reset();
    if (!CreateWidgets()) {
        return false;
    }
    refresh();
    if (stepTree_->topLevelItemCount() > 0) {
        stepTree_->topLevelItem(0)->setSelected(true);
    }
    retranslateUI();
    // Runs after the language and layout direction are settled. A refusal here leaves the built
    // objects in place for the destructor to release.
    if (options_.checkRights && !PassesRightsCheck(logger_, resources_.get())) {
        return false;
    }
    return true;
}

// The stack must exist before the pages, and the pages before the step tree, which makes one row
// for each view in the stack. On failure the buttons and the tree are still null, so Initialize
// returns without calling refresh.
bool MainWizardFrameUI::CreateWidgets() {
    // The fixed sizes below share this window: the step tree's 190 and the page stack's 425 make
    // 615 of the 640 px width. Changing one of them means checking the others.
    setFixedSize(640, 480);
    const QString bannerColor = settings_->value("BannerFontColor");
    banner_ = new QLabel(this);
    banner_->setMinimumSize(630, 50);
    banner_->setMaximumSize(630, 50);
    banner_->setStyleSheet("background-image: url(" + ImagePath("2") + ");color: white; font: bold");
    title_ = new QLabel(this);
    title_->setFixedSize(612, 13);
    title_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The labels are 13 px high: the font is sized to fit them.
    title_->setStyleSheet("color: " + bannerColor + "; font: bold; font-size: 11px");
    subtitle_ = new QLabel(this);
    subtitle_->setFixedSize(594, 13);
    subtitle_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    subtitle_->setStyleSheet("color: " + bannerColor + "; font-size: 11px;");
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(title_);
    subtitleRow_ = new QHBoxLayout();
    subtitleRow_->setSpacing(0);
    subtitleRow_->setContentsMargins(18, 0, 0, 0);
    subtitleRow_->addWidget(subtitle_);
    auto* bannerGrid = new QGridLayout();
    bannerGrid->setContentsMargins(0, 5, 0, 0);
    bannerGrid->setSpacing(0);
    // The banner spans the whole grid while title and subtitle lie in rows 1 and 3 over it; they
    // show because they were created after it. Rows 0 to 3 take 8 + 13 + 12 + 13 = 46 of its 50
    // px.
    bannerGrid->addWidget(banner_, 0, 0, 5, 3, Qt::AlignTop | Qt::AlignHCenter);
    bannerGrid->addLayout(titleRow, 1, 1, Qt::AlignTop);
    bannerGrid->addLayout(subtitleRow_, 3, 1, Qt::AlignTop);
    bannerGrid->setColumnMinimumWidth(0, 15);
    bannerGrid->setRowMinimumHeight(0, 8);
    bannerGrid->setRowMinimumHeight(2, 12);
    bannerGrid->setColumnStretch(2, 1);
    bannerGrid->setRowStretch(4, 1);

    pageStack_ = new QStackedWidget(this);
    pageStack_->setFixedSize(425, 380);
    QPalette white = pageStack_->palette();
    white.setColor(QPalette::Window, Qt::white);
    pageStack_->setPalette(white);
    pageStack_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pageStack_->setStyleSheet(QString());

    // This count is the bound for the loops over pages_ and for PageTitle, so it has to match the
    // list that Build creates.
    pageCount_ = context_.selectPrinter ? options_.pagesWithSelection : options_.pagesWithoutSelection;
    pages_ = WAPIteratorBuilder::Build(this, pageStack_, logger_, services_.get(), &context_, settings_, pageCount_);
    if (!pages_) {
        delete bannerGrid; // with its rows: no layout holds it yet
        subtitleRow_ = nullptr;
        return false;
    }
    iterator_ = FactoryWizardActionPageIterator::Build(this, pageStack_, logger_, services_.get(), &context_,
                                                       pages_.get(), pageCount_);
    connect(iterator_.get(), &IWizardActionPageIterator::exitWizard, this, [this] { EndWizard(kExitFailed); });
    connect(iterator_.get(), &IWizardActionPageIterator::nextDone, this, &MainWizardFrameUI::onNextDone);
    connect(iterator_.get(), &IWizardActionPageIterator::previousDone, this, &MainWizardFrameUI::onPreviousDone);
    connect(iterator_.get(), &IWizardActionPageIterator::abortDone, this, &MainWizardFrameUI::onAbortDone);
    // The page signals go to slots of the concrete class. The cast is unchecked, so the factory
    // has to return exactly this type or one derived from it.
    auto* concrete = static_cast<ConcreteWizardActionPageIterator*>(iterator_.get());
    for (int i = 0; i < pageCount_; ++i) {
        auto* page = qobject_cast<WizardActionPage*>(pages_[i].page);
        if (!page) {
            continue;
        }
        // Naming concrete as the context object makes Qt run the lambda in that object's thread
        // when the signal comes from another one, and drops the connection when concrete is
        // destroyed.
        connect(page, &WizardActionPage::errorState, concrete,
                [concrete](int e, int t, bool h, QString u, QString p) { concrete->onError(e, t, h, u, p); });
        // The emitting thread waits until onWarning has returned. The signal must therefore come
        // from a thread other than the iterator's; emitted from the same one, Qt would deadlock.
        connect(page, &WizardActionPage::warningState, concrete, &ConcreteWizardActionPageIterator::onWarning,
                Qt::BlockingQueuedConnection);
        connect(page, &WizardActionPage::infoState, concrete,
                [concrete](int e, int t, bool h, QString u, QString p) { concrete->onInfo(e, t, h, u, p); });
        connect(page, &WizardActionPage::actionComplete, concrete,
                &ConcreteWizardActionPageIterator::onActionCompleted);
        connect(page, &WizardActionPage::rollbackComplete, concrete,
                &ConcreteWizardActionPageIterator::onRollbackCompleted);
        connect(page, &WizardActionPage::abortComplete, concrete, &ConcreteWizardActionPageIterator::onAbortCompleted);
        connect(iterator_.get(), &IWizardActionPageIterator::resultWarning, page, &WizardActionPage::onResultWarning);
    }

    next_ = new QPushButton(this);
    previous_ = new QPushButton(this);
    abort_ = new QPushButton(this);
    help_ = new QPushButton(this);
    for (QPushButton* button : {next_, previous_, abort_, help_}) {
        button->setMinimumSize(75, 23);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // Push buttons in a QDialog are auto-default, so Enter would press one of them. Switching
        // this off keeps a stray Enter from moving the wizard on.
        button->setAutoDefault(false);
    }
    connect(next_, &QPushButton::clicked, this, &MainWizardFrameUI::onNextClicked);
    connect(previous_, &QPushButton::clicked, this, &MainWizardFrameUI::onPreviousClicked);
    connect(abort_, &QPushButton::clicked, this, &MainWizardFrameUI::onAbortClicked);
    connect(help_, &QPushButton::clicked, this, &MainWizardFrameUI::onHelpClicked);

    CreateStepTree();

    buttonBar_ = new QHBoxLayout();
    buttonBar_->addWidget(help_);
    // Stretch 50 against 1 and 1 puts nearly all spare width after Help: of 104 px, 100 go here
    // and 2 into each of the other gaps.
    buttonBar_->addStretch(50);
    buttonBar_->addWidget(previous_);
    buttonBar_->addStretch(1);
    buttonBar_->addWidget(next_);
    buttonBar_->addStretch(1);
    buttonBar_->addWidget(abort_);
    // Qt mirrors the order of the buttons for right-to-left languages but not the margins, so the
    // 25 px side is swapped by hand, here and in retranslateUI.
    if (resources_->IsRightToLeft()) {
        buttonBar_->setContentsMargins(5, 5, 25, 0);
    } else {
        buttonBar_->setContentsMargins(25, 5, 5, 0);
    }
    auto* middle = new QHBoxLayout();
    middle->addWidget(stepTree_);
    auto* stackRow = new QHBoxLayout();
    stackRow->addWidget(pageStack_);
    middle->addLayout(stackRow);
    auto* bannerHolder = new QHBoxLayout();
    bannerHolder->addLayout(bannerGrid);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addLayout(bannerHolder, 0, 0);
    grid->addLayout(middle, 2, 0);
    grid->addLayout(buttonBar_, 4, 0);
    // Rows 1 and 3 are empty 5 px gaps, and row 5 takes the height left over, which holds the
    // filled rows at the top.
    grid->setRowMinimumHeight(1, 5);
    grid->setRowMinimumHeight(3, 5);
    grid->setRowStretch(5, 1);
    return true;
}

// Row i stands for view i of the stack. The rows get just their icon here; their texts come from
// retranslateUI.
void MainWizardFrameUI::CreateStepTree() {
    stepTree_ = new QTreeWidget(this);
    stepTree_->setStyleSheet(kStepTreeStyle);
    stepTree_->setFixedSize(190, 380);
    stepTree_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    stepTree_->setHeaderHidden(true);
    stepTree_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Keeps the user's clicks from moving the mark. The frame sets it itself through setSelected,
    // which works regardless of this mode.
    stepTree_->setSelectionMode(QAbstractItemView::NoSelection);
    stepTree_->setIconSize(QSize(28, 28));
    stepTree_->setIndentation(10);
    // A step's text wraps in the list's width rather than being cut, the current one in bold too.
    stepTree_->setWordWrap(true);
    stepTree_->setTextElideMode(Qt::ElideNone);
    stepTree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QIcon icon(ImagePath("3"));
    for (int i = 0; i < pageStack_->count(); ++i) {
        auto* item = new QTreeWidgetItem(stepTree_);
        item->setIcon(0, icon);
    }
    if (QTreeWidgetItem* first = stepTree_->topLevelItem(0)) {
        QFont font = first->font(0);
        // On the 0 to 99 weight scale 75 is bold and 50 is normal. ShowView uses the same two
        // values to move the bold from row to row.
        font.setWeight(75);
        first->setFont(0, font);
    }
}

void MainWizardFrameUI::refresh() {
    if (!iterator_) {
        return;
    }
    // The last view has its own caption: with four views, index 3 shows text "5" and indexes 0 to
    // 2 show text "1".
    next_->setText(Text(currentIndex_ == pageStack_->count() - 1 ? "5" : "1"));
    next_->setEnabled(iterator_->isNextEnabled());
    previous_->setEnabled(iterator_->isPreviousEnabled());
    abort_->setEnabled(iterator_->isAbortEnabled());
    previous_->setHidden(iterator_->isPreviousHidden());
    next_->setHidden(iterator_->isNextHidden());
    abort_->setHidden(iterator_->isAbortHidden());
    help_->setHidden(iterator_->isHelpHidden());
    // A close that EndWizard had to put off is made up for here if the action has ended by now.
    CloseIfPending();
}

// No iterator counts as no work, so a window whose Initialize failed early can still be closed.
bool MainWizardFrameUI::ActionRunning() const {
    return iterator_ && iterator_->isActionRunning();
}

void MainWizardFrameUI::EndWizard(int exitCode) {
    // A failure code sticks: EndWizard(kExitFailed) followed by EndWizard(kExitDone) still leaves
    // 2.
    if (exitCode != kExitDone) {
        exitCode_ = exitCode;
    }
    if (ActionRunning()) {
        // Closed behind the page's work (an error dialog shown from it, a stopped run): the window goes once the
        // work has ended, so the dialog stays readable and no work is left without a window.
        closePending_ = true;
        return;
    }
    close();
}

void MainWizardFrameUI::CloseIfPending() {
    if (closePending_ && !ActionRunning()) {
        // Cleared before close() so that a refresh during closing does not close a second time.
        closePending_ = false;
        close();
    }
}

// Escape comes here without passing through closeEvent, so both need the check for running work.
void MainWizardFrameUI::reject() {
    if (ActionRunning()) {
        return;
    }
    QDialog::reject();
}

void MainWizardFrameUI::closeEvent(QCloseEvent* event) {
    if (ActionRunning()) {
        // Refusing the event also makes close() from code leave the window open, which is why
        // EndWizard records a pending close instead of calling it during work.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Returns an empty string before the pages exist, for an index outside 0 to pageCount_ - 1 and for
// an entry without a page.
QString MainWizardFrameUI::PageTitle(int i) const {
    if (!pages_ || i < 0 || i >= pageCount_ || !pages_[i].page) {
        return QString();
    }
    QString id = pages_[i].page->getTitleID();
    // Without the printer-selection page the first step takes the selection page's title ID; it shows the title
    // that step has beside the selection page, so the list names no step that is not there.
    if (!context_.selectPrinter && !options_.withoutPrinter && id == text::kSelectionTitle) {
        id = text::kFirstStepTitle;
    }
    return Text(id);
}

void MainWizardFrameUI::onSpecialRefreshUI() {
    retranslateUI();
}

// A click that arrives while a page's action runs (before the wait dialog covers the window) is refused.
void MainWizardFrameUI::onNextClicked() {
    if (!iterator_ || iterator_->isActionRunning()) {
        return;
    }
    // On the last view Next closes the window without starting that page's action, and the exit
    // code stays as it is.
    if (currentIndex_ == pageStack_->count() - 1) {
        close();
        return;
    }
    iterator_->startAction();
    // Catches an EndWizard that arrived during startAction when the work is already over on
    // return.
    CloseIfPending();
}

void MainWizardFrameUI::onPreviousClicked() {
    if (iterator_ && !iterator_->isActionRunning() && currentIndex_ > 0) {
        // currentIndex_ is not touched here; it changes in ShowView once previousDone arrives, so
        // a rollback that does not complete leaves the step mark in place.
        iterator_->rollbackAction();
    }
}

void MainWizardFrameUI::onAbortClicked() {
    if (iterator_ && !iterator_->isActionRunning()) {
        iterator_->abortAction();
    }
}

void MainWizardFrameUI::FitStepRows() {
    // Each row is as tall as its text wrapped in the width beside its icon, measured in bold, the font of the
    // current step, so that no row changes height as the steps go by.
    const int margin = stepTree_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, stepTree_) + 1;
    // With a style margin of 2, margin is 3 and the text gets 190 - 10 - 28 - 12 = 140 px.
    const int width = stepTree_->width() - stepTree_->indentation() - stepTree_->iconSize().width() - 4 * margin;
    for (int i = 0; i < stepTree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = stepTree_->topLevelItem(i);
        QFont bold = item->font(0);
        bold.setWeight(75);
        const QRect text = QFontMetrics(bold).boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, item->text(0));
        // The icon sets the least height, 28 + 2 = 30. With margin 3, a 16 px line needs 22 and
        // gets 30, while two lines of 32 px in total get 38.
        item->setSizeHint(0, QSize(width, std::max(stepTree_->iconSize().height() + 2, text.height() + 2 * margin)));
    }
}

// The old row is unmarked while currentIndex_ still points to it; then the index is read back from
// the stack. The subtitle and refresh depend on the new index, so they come last.
void MainWizardFrameUI::ShowView(QWidget* view) {
    pageStack_->setCurrentWidget(view);
    if (QTreeWidgetItem* old = stepTree_->topLevelItem(currentIndex_)) {
        old->setSelected(false);
        QFont font = old->font(0);
        font.setWeight(50);
        old->setFont(0, font);
    }
    currentIndex_ = pageStack_->currentIndex();
    if (QTreeWidgetItem* item = stepTree_->topLevelItem(currentIndex_)) {
        item->setSelected(true);
        QFont font = item->font(0);
        font.setWeight(75);
        item->setFont(0, font);
    }
    subtitle_->setText(PageTitle(currentIndex_));
    refresh();
}

void MainWizardFrameUI::onNextDone(QWidget* view) {
    ShowView(view);
}

void MainWizardFrameUI::onPreviousDone(QWidget* view) {
    ShowView(view);
}

void MainWizardFrameUI::onAbortDone() {
    // Calls close() and not EndWizard, so an abort leaves exitCode_ at kExitDone unless an error
    // was recorded before.
    close();
}

// A page's exitWizard(): its run stopped before the wizard's work was done.
void MainWizardFrameUI::quit() {
    EndWizard(kExitFailed);
}

void MainWizardFrameUI::onHelpClicked() {
    // The driver name is looked up by the context's type at each click, so it follows a printer
    // chosen later. iterator_ needs no check because the Help button is created after it.
    const QString name = GetDataFileValueById(context_.driverType, appPath_ + settings_->value("DrvTypePath"), "");
    QString command = ReplaceDriverTypeTag(Text(iterator_->getUrlHelpID()), name);
    if (!command.isEmpty()) {
        // "start" is a command of the Windows shell and not a program, so the text has to be run
        // through the shell.
        command = "start " + command;
    }
    RunShellCommand(command, QString(), false, false);
}

void MainWizardFrameUI::retranslateUI() {
    setWindowTitle(Text("7"));
    title_->setText(Text("6"));
    subtitle_->setText(PageTitle(currentIndex_));
    next_->setText(Text("1"));
    previous_->setText(Text("2"));
    abort_->setText(Text("3"));
    help_->setText(Text("4"));
    // Page i, view i and row i belong together. The loop stops at the shorter of stack and page
    // list; page 0 is shown as "1. " and its title.
    for (int i = 0; i < pageStack_->count() && i < pageCount_; ++i) {
        QTreeWidgetItem* item = stepTree_->topLevelItem(i);
        const QString title = PageTitle(i);
        item->setText(0, QString::number(i + 1) + ". " + title);
        item->setToolTip(0, title);
    }
    // Has to follow the loop above, because the row heights are measured from the new texts.
    FitStepRows();
    if (resources_->IsRightToLeft()) {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        buttonBar_->setContentsMargins(5, 5, 25, 0);
        subtitleRow_->setContentsMargins(0, 0, 18, 0);
        // QLabel swaps left and right when its own text runs right to left. AlignLeft for such
        // text and AlignRight for Latin text therefore both end at the right edge.
        title_->setAlignment(title_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
        subtitle_->setAlignment(subtitle_->text().isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight);
        setStyleSheet("QDialog{background-image: url(" + ImagePath("9") +
                      ");background-position: bottom right; background-origin: content; background-repeat: none;}");
    } else {
        QApplication::setLayoutDirection(Qt::LeftToRight);
        buttonBar_->setContentsMargins(25, 5, 5, 0);
        subtitleRow_->setContentsMargins(18, 0, 0, 0);
        title_->setAlignment(Qt::AlignLeft);
        subtitle_->setAlignment(Qt::AlignLeft);
        setStyleSheet("QDialog{background-image: url(" + ImagePath("1") +
                      ");background-position: top left; background-origin: content; background-repeat: none;}");
    }
    // Sent last, so that receivers find the new texts, margins and layout direction in place.
    emit refreshUI();
}

} // namespace wizard
