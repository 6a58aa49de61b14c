/*
 * Turns a model's folder into live pages: LoadUIForModel finds the two model files, reads the page
 * records, fills in the parameters the sheets need and hands each record to a PageUIManager.
 * pages_ owns the pages by ID, and stackIndexes_ says where each one stands in the stack.
 * Initialize must run before a load. Clear undoes a load and serves the destructor, ResetUI and
 * the start of the next load, so a failed load can leave its parts for it to collect. Calls from
 * the host reach the pages through signals.
 */
#include "PagesView1Manager.h"

#include "IAppConfigManager.h"
#include "../Include/ILogger.h"
#include "IPageUIItemManager.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/LogLevel.h"
#include "PageUIItemDeserializer.h"
#include "PageUIManager.h"
#include "RelativeLinkOpener.h"
#include "SettingsTranslationHelperManager.h"
#include "platform/Path.h"

#include <QFile>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <new>

namespace {

const QString kHelperName = QStringLiteral("SettingsTranslationHelper");
const QString kUIModelFileName = QStringLiteral("UIModelFileName");
const QString kSPID = QStringLiteral("SPID");
const QString kTransID = QStringLiteral("TransID");
const QString kPageUIItemList = QStringLiteral("PageUIItemList");
const QString kPageTextColor = QStringLiteral("defaultTextColor");
const QString kIsFixedMinResManaged = QStringLiteral("isFixedMinResManaged");
const QString kIsMinResMode = QStringLiteral("isMinResMode");
constexpr const char16_t* kLoad = u"PagesView1Manager::LoadUIForModel";

QString Flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The first entry with this name counts, and case matters; a missing name or a value list too
// short for the index gives an empty string.
QString Value(const QStringList& names, const QStringList& values, const QString& name) {
    const int index = names.indexOf(name);
    return index >= 0 && index < values.size() ? values.at(index) : QString();
}

} // namespace

PagesView1Manager::PagesView1Manager(ITransversalServicesProvider* context, const QStringList& paramNames,
                                     const QStringList& paramValues)
    : context_(context) {
    isMinResMode_ = Value(paramNames, paramValues, kIsMinResMode) == QLatin1String("true");
    isFixedMinResManaged_ = Value(paramNames, paramValues, kIsFixedMinResManaged) == QLatin1String("true");
    // The host's parameter starts with a capital D, the one passed on to pages and sheets with a
    // small d. Lookups are case-sensitive, so the two names are not interchangeable.
    defaultTextColor_ = Value(paramNames, paramValues, QStringLiteral("DefaultTextColor"));
    Log(quillonUI1::kLevelInfo, u"[%s] [PagesView1Manager] [Creating] {%s}", u"PagesView1Manager::PagesView1Manager");
}

PagesView1Manager::~PagesView1Manager() {
    Log(quillonUI1::kLevelInfo, u"[%s] [PagesView1Manager] [Destructing] {%s}",
        u"PagesView1Manager::~PagesView1Manager");
    // Must come before mainWidget_ is deleted: widgets still in the stack would be deleted with
    // it, and then again by their pages.
    Clear();
    delete mainWidget_;
}

void PagesView1Manager::Log(const char16_t* level, const char16_t* format, const char16_t* method) {
    quillonUI1::ILogger* logger = context_ != nullptr ? context_->GetLogger() : nullptr;
    if (logger != nullptr) {
        logger->Log(format, level, method);
    }
}

void PagesView1Manager::LogFileFault(const QString& path, const QString& fault) {
    quillonUI1::ILogger* logger = context_ != nullptr ? context_->GetLogger() : nullptr;
    if (logger != nullptr) {
        logger->Log(u"[%s] [PagesView1Manager] [LoadUIForModel] [%s: %s] {%s}", quillonUI1::kLevelError,
                    QString::fromStdString(platform::NormalizePath(path.toStdString())).toStdU16String(),
                    fault.toStdU16String(), kLoad);
    }
}

bool PagesView1Manager::Initialize() {
    const char16_t* method = u"PagesView1Manager::Initialize";
    Log(quillonUI1::kLevelInfo, u"[%s] [PagesView1Manager] [Initialize] {%s}", method);
    if (state_ == 1) {
        return true;
    }
    if (mainWidget_ == nullptr) {
        mainWidget_ = new (std::nothrow) QWidget();
        if (mainWidget_ == nullptr) {
            Log(quillonUI1::kLevelError, u"[%s] [PagesView1Manager] [Initialize] [fail] {%s}", method);
            return false;
        }
        mainWidget_->setStyleSheet(QString());
        mainLayout_ = new QVBoxLayout();
        mainLayout_->setContentsMargins(0, 0, 0, 0);
        mainLayout_->setSpacing(0);
        mainWidget_->setLayout(mainLayout_);
        stack_ = new QStackedWidget();
        stack_->setStyleSheet(QString());
        mainLayout_->addWidget(stack_);
    }
    linkOpener_ = std::make_unique<RelativeLinkOpener>(context_);
    // From here on QDesktopServices sends links without a scheme to the opener; destroying the
    // opener ends that.
    linkOpener_->Install();
    state_ = 1;
    Log(quillonUI1::kLevelInfo, u"[%s] [PagesView1Manager] [Initialize] [pass] {%s}", method);
    return true;
}

QWidget* PagesView1Manager::GetWidget() {
    return mainWidget_;
}

// removeWidget only takes a page's widget out of the stack; the page itself deletes it. The pages
// go before the translation helper, and the helper is unregistered before it is deleted, so the
// context is not left with a dead pointer. With nothing loaded the loop does not run and deleting
// null has no effect.
void PagesView1Manager::Clear() {
    while (stack_ != nullptr && stack_->count() > 0) {
        stack_->removeWidget(stack_->widget(0));
    }
    stackIndexes_.clear();
    qDeleteAll(pages_);
    pages_.clear();
    if (context_ != nullptr) {
        context_->UnregisterHelper(kHelperName);
    }
    delete translationHelper_;
    translationHelper_ = nullptr;
}

// Leaves mainWidget_, the empty stack and the link opener in place, so another model can be loaded
// without a new Initialize.
void PagesView1Manager::ResetUI() {
    if (state_ != 1) {
        return;
    }
    Log(quillonUI1::kLevelInfo, u"[%s] [PagesView1Manager] [ResetUI] {%s}", u"PagesView1Manager::ResetUI");
    Clear();
}

bool PagesView1Manager::LoadUIForModel(QString modelFilesPath) {
    Log(quillonUI1::kLevelInfo, u"[%s] [PagesView1Manager] [LoadUIForModel] {%s}", kLoad);
    bool result = state_ == 1;
    if (result) {
        Clear();
        IAppConfigManager* config = context_->GetAppConfigManager();
        const QString modelFile = config != nullptr ? config->GetConfigValue(kUIModelFileName) : QString();
        // Both file names come from one configured value: for Model.xml the translation file is
        // TransIDModel.xml and the page description is Model.xml, in the same folder.
        const QString translationPath = modelFilesPath + QLatin1Char('\\') + kTransID + modelFile;
        if (!QFile::exists(QString::fromStdString(platform::NormalizePath(translationPath.toStdString())))) {
            LogFileFault(translationPath, QStringLiteral("the file does not exist"));
            result = false;
        } else {
            std::unique_ptr<SettingsTranslationHelperManager> helper =
                FactorySettingsTranslationHelperManager::Build(context_->GetLogger(), translationPath);
            translationHelper_ = helper.get();
            // The helper is registered only once it has initialised. On failure the unique_ptr
            // deletes it at the end of this block, so translationHelper_ goes back to null;
            // otherwise Clear would delete it a second time.
            if (helper == nullptr || !helper->Initialize() || !context_->RegisterHelper(kHelperName, helper.get())) {
                translationHelper_ = nullptr;
                result = false;
            } else {
                // Registered: the manager deletes it when it clears the pages.
                helper.release();
            }
        }
        if (result) {
            QList<IPageUIItemManager*> records;
            const QString descriptionPath = modelFilesPath + QLatin1Char('\\') + modelFile;
            QString fault;
            // Records handed out in spite of a failure are deleted by the loop below, which is why
            // it runs even when result is false.
            if (!ReadPageUIItemList(kPageUIItemList, records, descriptionPath, &fault)) {
                // A model whose description cannot be read has no dialog to show: the host tells the user.
                LogFileFault(descriptionPath, fault);
                result = false;
            }
            const QString spid = config != nullptr ? config->GetConfigValue(kSPID) : QString();
            // A configured SPID wins; an empty one is replaced by the process ID, and without a
            // config the ID stays empty.
            const QString pipeID = !spid.isEmpty() || config == nullptr ? spid : config->GetProcessId();
            for (IPageUIItemManager* record : records) {
                // The colour passes from host to page and from page to sheet, and a level that
                // names its own keeps it. With "white" from the host, a page naming "black" gives
                // "black" to its sheets that name none.
                if (!defaultTextColor_.isEmpty() && !record->GetParamNames().contains(kPageTextColor)) {
                    record->AddParam(kPageTextColor, defaultTextColor_);
                }
                // Nothing more is built after a failure, but the record is still owned here and
                // has to be freed.
                if (!result) {
                    delete record;
                    continue;
                }
                const int pageColor = record->GetParamNames().indexOf(kPageTextColor);
                for (ISheetUIItemManager* sheet : *record->GetSheetUIItemList()) {
                    if (pageColor >= 0 && !sheet->GetParamNames().contains(kPageTextColor)) {
                        sheet->AddParam(kPageTextColor, record->GetParamValues().value(pageColor));
                    }
                    sheet->AddParam(kIsFixedMinResManaged, Flag(isFixedMinResManaged_));
                    sheet->AddParam(kIsMinResMode, Flag(isMinResMode_));
                    sheet->AddParam(QStringLiteral("minWidth"), QString::number(record->GetDefaultSheetUIMinWidth()));
                    sheet->AddParam(QStringLiteral("hasFixedSize"), Flag(record->GetDefaultSheetUIHasFixedSize()));
                    // Done before the page is built, because the page creates its sheet frames
                    // from these records.
                    for (IBehaviorItemManager* behavior : *sheet->GetBehaviorItemList()) {
                        behavior->SetParamList(QStringLiteral("PipeRoot"), QStringLiteral("SP"));
                        behavior->SetParamList(QStringLiteral("PipeID"), pipeID);
                    }
                }
                const QStringList pageNames{kIsFixedMinResManaged, kIsMinResMode};
                const QStringList pageValues{Flag(isFixedMinResManaged_), Flag(isMinResMode_)};
                // Read before the record goes to the page, which owns it from construction on.
                const int pageID = record->GetPageID();
                auto* page = new (std::nothrow) PageUIManager(context_, pageNames, pageValues, record);
                // When the nothrow new fails, the constructor has not run, so the record is still
                // owned here.
                if (page == nullptr) {
                    result = false;
                    delete record;
                    continue;
                }
                if (page->Initialize()) {
                    connect(this, &PagesView1Manager::SignalTranslateUI, page, &IPageUIManager::OnTranslateUI);
                    connect(this, &PagesView1Manager::SignalRefreshPage, page, &IPageUIManager::OnRefreshPage);
                    connect(this, &PagesView1Manager::SignalChangeMainUIState, page,
                            &IPageUIManager::OnChangeMainUIState);
                } else {
                    // The failed page still goes into pages_ below, so that the next Clear deletes
                    // it. It is not connected to the signals, and with result false no page is
                    // stacked.
                    result = false;
                }
                // A page displaced by a later one of the same ID is unreachable: it goes at once.
                delete pages_.value(pageID, nullptr);
                // insert overwrites the pointer of an ID already present without deleting the
                // page, hence the delete before it.
                pages_.insert(pageID, page);
            }
        }
        if (result) {
            // QMap iterates by ascending key and Clear has emptied the stack, so the indexes start
            // at 0: pages 7 and 3 get indexes 1 and 0. The first widget added becomes the current
            // one, so page 3 shows until OnChangePage picks another.
            for (auto page = pages_.constBegin(); page != pages_.constEnd(); ++page) {
                const int index = stack_->addWidget(page.value()->GetWidget());
                stackIndexes_.insert(page.value()->GetPageID(), index);
            }
        }
    }
    if (result) {
        Log(quillonUI1::kLevelInfo, u"[%s] [PagesView1Manager] [LoadUIForModel] [pass] {%s}", kLoad);
    } else {
        Log(quillonUI1::kLevelError, u"[%s] [PagesView1Manager] [LoadUIForModel] [fail] {%s}", kLoad);
    }
    return result;
}

void PagesView1Manager::OnChangePage(int pageID) {
    Log(quillonUI1::kLevelInfo, u"[%s] [PagesView1Manager] [OnChangePage] {%s}", u"PagesView1Manager::OnChangePage");
    // An unknown ID leaves the current page showing.
    if (stackIndexes_.contains(pageID)) {
        stack_->setCurrentIndex(stackIndexes_.value(pageID));
    }
}

void PagesView1Manager::OnTranslateUI() {
    Log(quillonUI1::kLevelDebug, u"[%s] [PagesView1Manager] [OnTranslateUI] {%s}", u"PagesView1Manager::OnTranslateUI");
    emit SignalTranslateUI();
}

void PagesView1Manager::OnRefreshPage(bool isRefreshAll, QString serviceType, int notificationType,
                                      QStringList valuesList) {
    Log(quillonUI1::kLevelDebug, u"[%s] [PagesView1Manager] [OnRefreshPage] {%s}", u"PagesView1Manager::OnRefreshPage");
    // Goes to all connected pages, not just the one showing.
    emit SignalRefreshPage(isRefreshAll, serviceType, notificationType, valuesList);
}

void PagesView1Manager::OnChangeMainUIState(bool state) {
    Log(quillonUI1::kLevelDebug, u"[%s] [PagesView1Manager] [OnChangeMainUIState] {%s}",
        u"PagesView1Manager::OnChangeMainUIState");
    emit SignalChangeMainUIState(state);
}
