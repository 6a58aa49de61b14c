/*
 * Hosts one sheet widget and one behaviour, each made by a plug-in, and passes messages between
 * them. Initialize loads the behaviour first, because loading the widget can already send requests
 * through it. After that, widget signals become coded requests in Request, while page refreshes
 * must pass ConcernsSheet before RefreshFromServices reads the state afresh. Requests run inside a
 * BusyScope; the shared busyDepth_, refreshHeld_ and heldRefresh_ put off a refresh that arrives
 * meanwhile until the outermost scope ends.
 */
#include "SheetUIFrameManager.h"

#include "IAppConfigManager.h"
#include "IBehaviorManagerFactory.h"
#include "../Include/ILogger.h"
#include "IPrinterItemHelperManager.h"
#include "ISheetUIItemManager.h"
#include "ISheetUIManagerFactory.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/LogLevel.h"
#include "criticalsection/AutoCriticalSection.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "serialization/BehaviorMessageText.h"
#include "serialization/ListDeserializer.h"
#include "serialization/PairDeserializer.h"
#include "serialization/StringDeserializer.h"

#include <QCoreApplication>
#include <QPluginLoader>

#include <fstream>
#include <new>
#include <sstream>

namespace {

const QString kSingleSetting = QStringLiteral("SingleSetting");
const QString kInfo01 = QStringLiteral("Info01");
const QString kSettingKey = QStringLiteral("SettingKey");
const QString kDependantSettingKeysList = QStringLiteral("DependantSettingKeysList");
const QString kMappingFile = QStringLiteral("MappingFile");
const QString kMappingName = QStringLiteral("MappingName");
const QString kGroupInfoKeyID = QStringLiteral("groupInfoKeyID");
const QString kInfoKeyID = QStringLiteral("infoKeyID");
const QString kAllowedValues = QStringLiteral("AllowedValues");
const QString kDefaultValue = QStringLiteral("DefaultValue");
const QString kPrinterItemHelper = QStringLiteral("PrinterItemHelper");
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

// The position found is used for the parallel list of values too; -1 when the name is absent, the
// first position when it occurs twice.
int FirstIndex(const QStringList& names, const QString& name) {
    return names.indexOf(name);
}

// Copes with a values list shorter than its names: with three names and two values, index 2 gives
// an empty string, as does the -1 of FirstIndex.
QString ValueAt(const QStringList& values, int index) {
    return index >= 0 && index < values.size() ? values.at(index) : QString();
}

QString PluginPath(const QString& file) {
    return QString::fromStdString(platform::ProgramFile(file.toStdString()));
}

// "[<path>: <reason>]" for a log line's detail; the texts go into a format, so their "%" are doubled.
std::u16string LoadFailure(const QString& path, const QString& reason) {
    // For example, "a%20b" in a path is written as "a%%20b", so the logger's formatting does not
    // look for an argument that was not passed.
    QString detail = QLatin1Char('[') + path + QStringLiteral(": ") + reason + QLatin1Char(']');
    return detail.replace(QLatin1Char('%'), QStringLiteral("%%")).toStdU16String();
}

} // namespace

// Marks the frame busy for the life of the scope; the outermost scope runs a refresh held meanwhile.
class SheetUIFrameManager::BusyScope {
public:
    // Scopes nest: OnSetValue opens one and Request a second, so the depth goes 1, 2, 1, 0, and
    // only the step to 0 can start a held refresh.
    explicit BusyScope(SheetUIFrameManager* frame) : frame_(frame) { ++frame_->busyDepth_; }
    ~BusyScope() { frame_->LeaveBusy(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    SheetUIFrameManager* frame_;
};

// The type is compared in lower case, so "SheetUI02" also selects SheetUI02Manager. A null item is
// turned away first because the frame uses its item unchecked. Null also comes back when memory
// runs out.
std::unique_ptr<ISheetUIManager> CreateSheetUIManager(ITransversalServicesProvider* context,
                                                      ISheetUIItemManager* sheetItem) {
    if (sheetItem == nullptr) {
        return nullptr;
    }
    const QString kind = sheetItem->GetFactoryType().toLower();
    if (kind == QLatin1String("sheetui01")) {
        return std::unique_ptr<ISheetUIManager>(new (std::nothrow) SheetUI01Manager(context, sheetItem));
    }
    if (kind == QLatin1String("sheetui02")) {
        return std::unique_ptr<ISheetUIManager>(new (std::nothrow) SheetUI02Manager(context, sheetItem));
    }
    if (kind == QLatin1String("sheetui03")) {
        return std::unique_ptr<ISheetUIManager>(new (std::nothrow) SheetUI03Manager(context, sheetItem));
    }
    if (kind == QLatin1String("sheetui04")) {
        return std::unique_ptr<ISheetUIManager>(new (std::nothrow) SheetUI04Manager(context, sheetItem));
    }
    return nullptr;
}

SheetUIFrameManager::SheetUIFrameManager(Kind kind, const char16_t* className, ITransversalServicesProvider* context,
                                         ISheetUIItemManager* sheetItem)
    : kind_(kind), className_(className), context_(context), sheetItem_(sheetItem) {
    Log(quillonUI1::kLevelInfo, u"Creating");
}

// The log line reads the sheet item's type and file, so the item must still be alive when the
// frame is destroyed.
SheetUIFrameManager::~SheetUIFrameManager() {
    Log(quillonUI1::kLevelInfo, u"Destructing");
    Release();
}

// The values follow the format in placeholder order: level, type, file, method. extra becomes part
// of the format itself, so a "%" in it must come doubled. The method name is derived from action:
// for SheetUI01Manager, "Creating" gives "SheetUI01Manager::SheetUI01Manager", "Destructing" puts
// "~" before the second name, and other actions are appended as they are.
void SheetUIFrameManager::Log(const char16_t* level, const char16_t* action, const char16_t* extra) {
    quillonUI1::ILogger* logger = context_ != nullptr ? context_->GetLogger() : nullptr;
    if (logger == nullptr) {
        return;
    }
    std::u16string format = u"[%s] [" + className_ + u"] [" + action + u"] [type: '%s' file: '%s'] ";
    if (extra != nullptr) {
        format += std::u16string(extra) + u" ";
    }
    format += u"{%s}";
    std::u16string method = className_ + u"::";
    const std::u16string step(action);
    if (step == u"Creating") {
        method += className_;
    } else if (step == u"Destructing") {
        method += u"~" + className_;
    } else {
        method += step;
    }
    logger->Log(format.c_str(), level, sheetItem_->GetType().toStdU16String(), sheetItem_->GetFile().toStdU16String(),
                method);
}

// state_ becomes 1 only after both loads have succeeded, so a repeated call does not load the
// plug-ins twice. When the widget fails after the behaviour was made, Release removes both.
bool SheetUIFrameManager::Initialize() {
    Log(quillonUI1::kLevelInfo, u"Initialize");
    if (state_ == 1) {
        return true;
    }
    if (!LoadBehavior() || !LoadWidget()) {
        Release();
        Log(quillonUI1::kLevelError, u"Initialize", u"[fail]");
        return false;
    }
    Log(quillonUI1::kLevelInfo, u"Initialize", u"[pass]");
    state_ = 1;
    return true;
}

bool SheetUIFrameManager::LoadBehavior() {
    // Exactly one behaviour item is accepted; none or two fail the load. ConcernsSheet relies on
    // this when it takes the first item.
    QList<IBehaviorItemManager*>* items = sheetItem_->GetBehaviorItemList();
    if (items == nullptr || items->size() != 1) {
        return false;
    }
    IBehaviorItemManager* item = items->first();
    const QString path = PluginPath(item->GetFile());
    QPluginLoader loader(path);
    QObject* root = loader.instance();
    auto* factory = qobject_cast<IBehaviorManagerFactory*>(root);
    if (factory == nullptr) {
        // With a null root the loader itself knows the reason. A root without the expected
        // interface was loaded without error, so the text has to be supplied here.
        const QString reason = root == nullptr ? loader.errorString() : QStringLiteral("no behaviour factory");
        Log(quillonUI1::kLevelError, u"Initialize", LoadFailure(path, reason).c_str());
        return false;
    }
    behavior_ = factory->create(context_, item->GetType(), item->GetParamNames(), item->GetParamValues());
    // The factory lives for one create call; the library stays loaded.
    delete root;
    // A behaviour that was made but fails to initialise stays in behavior_ until Initialize calls
    // Release.
    return behavior_ != nullptr && behavior_->Initialize();
}

bool SheetUIFrameManager::LoadWidget() {
    const QString path = PluginPath(sheetItem_->GetFile());
    QPluginLoader loader(path);
    QObject* root = loader.instance();
    auto* factory = qobject_cast<ISheetUIManagerFactory*>(root);
    if (factory == nullptr) {
        const QString reason = root == nullptr ? loader.errorString() : QStringLiteral("no sheet-widget factory");
        Log(quillonUI1::kLevelError, u"Initialize", LoadFailure(path, reason).c_str());
        return false;
    }
    // A refresh that arrives once widget_ is set is held until this scope ends, when a successful
    // load has made the connections below. Before that, OnRefreshSheet drops it for want of a
    // widget.
    BusyScope busy(this);
    // These values are fetched before Create, which receives the item's parameter lists. A failed
    // request only leaves its parameter out; the load goes on.
    if (EditsSetting()) {
        QString text;
        if (Request(kGetAllowedValues, nullptr, true, text)) {
            sheetItem_->AddParam(kAllowedValues, text);
        }
        if (Request(kGetDefValue, nullptr, true, text)) {
            sheetItem_->AddParam(kDefaultValue, text);
        }
    }
    widget_ =
        factory->Create(context_, sheetItem_->GetType(), &sheetItem_->GetParamNames(), &sheetItem_->GetParamValues());
    // Only the factory object goes. QPluginLoader does not unload the library when it is
    // destroyed, so the widget's code stays in memory.
    delete root;
    if (widget_ == nullptr || !widget_->Initialize()) {
        return false;
    }
    // Frame and widget share the ISheetUIManager signals, so one name runs both ways: the frame's
    // SignalSetValue brings a value to the widget, while the widget's own asks the frame to store
    // one. Connecting after the widget's Initialize means that signals emitted during that call do
    // not reach the frame.
    connect(this, &SheetUIFrameManager::SignalTranslateUI, widget_, &ISheetUIManager::OnTranslateUI);
    connect(this, &SheetUIFrameManager::SignalRefreshSheet, widget_, &ISheetUIManager::OnRefreshSheet);
    connect(this, &SheetUIFrameManager::SignalChangeUIState, widget_, &ISheetUIManager::OnChangeUIState);
    connect(this, &SheetUIFrameManager::SignalChangeMainUIState, widget_, &ISheetUIManager::OnChangeMainUIState);
    connect(this, &ISheetUIManager::SignalSetValue, widget_, &ISheetUIManager::OnSetValue);
    connect(this, &ISheetUIManager::SignalSetAllowedValues, widget_, &ISheetUIManager::OnSetAllowedValues);
    connect(this, &ISheetUIManager::SignalSetDefaultValue, widget_, &ISheetUIManager::OnSetDefaultValue);
    connect(this, &ISheetUIManager::SignalBindChange, widget_, &ISheetUIManager::OnSetBindState);
    connect(this, &SheetUIFrameManager::SignalSetItemValue, widget_, &ISheetUIManager::OnSetItemValue);
    connect(widget_, &ISheetUIManager::SignalSetValue, this, &SheetUIFrameManager::OnSetValue);
    connect(widget_, &ISheetUIManager::SignalBindChange, this, &SheetUIFrameManager::OnSetBindState);
    connect(widget_, &ISheetUIManager::SignalGetItemValue, this, &SheetUIFrameManager::OnGetItemValue);
    // The start differs by kind: Sheet01 and Sheet04 need a UI state or the load fails, Sheet03
    // gets its single full refresh, and Sheet02 gets nothing here.
    if (EditsSetting()) {
        QString text;
        if (!Request(kGetUIState, nullptr, true, text)) {
            return false;
        }
        emit SignalChangeUIState(text.toInt(nullptr, 10));
    } else if (kind_ == Kind::Sheet03) {
        emit SignalRefreshSheet(true, QString(), 0, QStringList());
    }
    return true;
}

// Disconnecting comes first so that signals emitted during the deletions no longer pass between
// frame and widget. behavior_ is null before the widget is deleted, so a request made at that
// point ends at Request's first check.
void SheetUIFrameManager::Release() {
    disconnect(this, nullptr, nullptr, nullptr);
    if (widget_ != nullptr) {
        disconnect(widget_, nullptr, this, nullptr);
    }
    delete behavior_;
    behavior_ = nullptr;
    delete widget_;
    widget_ = nullptr;
}

// Sends one coded message and reads its answer within a single busy scope. result is written only
// when a success answer of the same code carries a parameter; otherwise it keeps what the caller
// had in it.
bool SheetUIFrameManager::Request(int code, const QString* parameter, bool readAnswer, QString& result,
                                  bool needsResult) {
    if (behavior_ == nullptr) {
        return false;
    }
    BusyScope busy(this);
    BehaviorBodyMsg request;
    request.SetMsgType(BehaviorBodyMsg::kRequest);
    request.SetMethodType(code);
    if (parameter != nullptr) {
        request.AddParameter(*parameter);
    }
    {
        // The lock covers the post and the read separately and is free between them. It is the
        // busy depth that keeps a refresh from sending its own requests in that gap.
        criticalsection::AutoCriticalSection hold(&lock_);
        QString text = serialization::WriteBodyText(request).trimmed();
        if (text.isEmpty() || !behavior_->Post(text)) {
            return false;
        }
    }
    if (!readAnswer) {
        return true;
    }
    criticalsection::AutoCriticalSection hold(&lock_);
    QString answerText;
    if (behavior_ == nullptr || !behavior_->Get(answerText)) {
        return false;
    }
    std::unique_ptr<BehaviorBodyMsg> answer = serialization::ReadBody(answerText);
    // The code must match as well: after kGetValue (5), a success answer marked 8 is refused, so a
    // bind state cannot be taken for the value.
    if (answer == nullptr || answer->GetMsgType() != BehaviorBodyMsg::kAnswerSucceeded ||
        answer->GetMethodType() != code) {
        return false;
    }
    const QStringList* parameters = answer->GetParametersList();
    if (parameters == nullptr || parameters->isEmpty()) {
        // A success without parameters is enough for a caller that only wants confirmation, such
        // as OnSetBindState.
        return !needsResult;
    }
    result = parameters->first();
    return true;
}

void SheetUIFrameManager::LeaveBusy() {
    // A held refresh stays held while an outer scope is open or no widget exists.
    if (--busyDepth_ > 0 || !refreshHeld_ || widget_ == nullptr) {
        return;
    }
    // The flag is cleared and the data copied before the refresh runs, because the refresh opens
    // its own scope and a new notification may fill heldRefresh_ again. That one then runs when
    // the inner scope ends.
    refreshHeld_ = false;
    const HeldRefresh refresh = heldRefresh_;
    RefreshFromServices(refresh);
}

void SheetUIFrameManager::OnTranslateUI() {
    Log(quillonUI1::kLevelDebug, u"OnTranslateUI");
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    emit SignalTranslateUI();
}

void SheetUIFrameManager::OnRefreshSheet(bool isRefreshAll, QString serviceType, int notificationType,
                                         QStringList valuesList) {
    Log(quillonUI1::kLevelDebug, u"OnRefreshSheet");
    // Waiting events, except user input, are handled before the checks below, so these see the
    // state those events leave behind.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (widget_ == nullptr || !ConcernsSheet(isRefreshAll, serviceType, valuesList)) {
        return;
    }
    if (busyDepth_ > 0) {
        // A request of this frame is out: its answer must not be read by this refresh's requests.
        heldRefresh_.isRefreshAll = (refreshHeld_ && heldRefresh_.isRefreshAll) || isRefreshAll;
        // There is one slot, so the latest notification supplies these fields while a full refresh
        // stays full: a held full refresh followed by a "SingleSetting" one runs as full with type
        // "SingleSetting". The old flag counts only while refreshHeld_ is set, since heldRefresh_
        // keeps its contents after use.
        heldRefresh_.serviceType = serviceType;
        heldRefresh_.notificationType = notificationType;
        heldRefresh_.valuesList = valuesList;
        refreshHeld_ = true;
        return;
    }
    RefreshFromServices(HeldRefresh{isRefreshAll, serviceType, notificationType, valuesList});
}

// Decides whether a notification touches this sheet. Sheet03 refuses even a full refresh; the
// other kinds accept a full one without looking at the type or values.
bool SheetUIFrameManager::ConcernsSheet(bool isRefreshAll, const QString& serviceType, const QStringList& valuesList) {
    if (kind_ == Kind::Sheet03) {
        return false;
    }
    if (isRefreshAll) {
        return true;
    }
    if (behavior_ == nullptr) {
        return false;
    }
    if (kind_ == Kind::Sheet02) {
        const QStringList& names = sheetItem_->GetParamNames();
        const QStringList& values = sheetItem_->GetParamValues();
        const int group = FirstIndex(names, kGroupInfoKeyID);
        // Both parameters must be present, but only the group's value is compared with the
        // notification's list.
        return serviceType == kInfo01 && serviceType == behavior_->GetServiceType() && group >= 0 &&
               FirstIndex(names, kInfoKeyID) >= 0 && valuesList.contains(ValueAt(values, group));
    }
    if (serviceType != kSingleSetting || serviceType != behavior_->GetServiceType()) {
        return false;
    }
    // behavior_ is set only after LoadBehavior has found exactly one item, so first() has an
    // element here.
    IBehaviorItemManager* item = sheetItem_->GetBehaviorItemList()->first();
    const QStringList& names = item->GetParamNames();
    const QStringList& values = item->GetParamValues();
    const int key = FirstIndex(names, kSettingKey);
    if (key >= 0 && valuesList.contains(ValueAt(values, key))) {
        return true;
    }
    const int dependants = FirstIndex(names, kDependantSettingKeysList);
    // When this parameter exists it decides alone and the mapping file is not consulted. With
    // "A;B" in it, a notification listing "B" concerns the sheet and one listing only "C" does
    // not.
    if (dependants >= 0) {
        const QStringList keys = ValueAt(values, dependants).split(QLatin1Char(';'), Qt::KeepEmptyParts);
        for (const QString& value : valuesList) {
            if (keys.contains(value)) {
                return true;
            }
        }
        return false;
    }
    const int mappingFile = FirstIndex(names, kMappingFile);
    const int mappingName = FirstIndex(names, kMappingName);
    return mappingFile >= 0 && mappingName >= 0 &&
           MappingConcerns(ValueAt(values, mappingFile), ValueAt(values, mappingName), valuesList);
}

// Looks for a changed setting among the keys of the named mapping. The file is read anew at each
// call, so it is the last and most costly test in ConcernsSheet.
bool SheetUIFrameManager::MappingConcerns(const QString& mappingFile, const QString& mappingName,
                                          const QStringList& valuesList) {
    auto* printer = static_cast<IPrinterItemHelperManager*>(context_->GetHelper(kPrinterItemHelper));
    if (printer == nullptr) {
        return false;
    }
    const QString path = printer->GetFullModelPath() + QLatin1Char('\\') + mappingFile;
    std::ifstream file(platform::NormalizePath(path.toLocal8Bit().toStdString()), std::ios::binary);
    std::stringstream text;
    // If the file cannot be opened, the deserializer gets an empty stream; a null list from it
    // means no match.
    if (file) {
        text << file.rdbuf();
    }
    using PairList = serialization::ListDeserializer<serialization::PairDeserializer<
        std::string, serialization::StringDeserializer, std::string, serialization::StringDeserializer>>;
    std::unique_ptr<PairList::List> pairs = PairList().DeserializeFromStream(mappingName.toStdString(), text);
    if (pairs == nullptr) {
        return false;
    }
    for (const auto& pair : *pairs) {
        // Keys are read as Latin-1, one character per byte, so a key with other characters in the
        // file would not equal the notification's text.
        if (valuesList.contains(QString::fromLatin1(pair->key->data(), static_cast<int>(pair->key->size())))) {
            return true;
        }
    }
    return false;
}

// Reads the state piece by piece and hands each piece to the widget before the closing
// SignalRefreshSheet. Sheet02 gets only that last signal and asks for what it needs itself.
void SheetUIFrameManager::RefreshFromServices(const HeldRefresh& refresh) {
    BusyScope busy(this);
    if (kind_ != Kind::Sheet02) {
        QString text;
        Request(kGetUIState, nullptr, true, text);
        emit SignalChangeUIState(text.toInt(nullptr, 10));
        // Request leaves text alone on failure, so without clearing, the previous answer would be
        // shown as the next one. A failed request thus gives UI state 0, bind state false or an
        // empty value.
        text.clear();
        Request(kGetBindState, nullptr, true, text);
        emit SignalBindChange(text == kTrue);
        text.clear();
        Request(kGetValue, nullptr, true, text);
        emit SignalSetValue(text);
        if (kind_ == Kind::Sheet04) {
            text.clear();
            Request(kGetAllowedValues, nullptr, true, text);
            emit SignalSetAllowedValues(text);
            text.clear();
            Request(kGetDefValue, nullptr, true, text);
            emit SignalSetDefaultValue(text);
        }
    }
    emit SignalRefreshSheet(refresh.isRefreshAll, refresh.serviceType, refresh.notificationType, refresh.valuesList);
}

void SheetUIFrameManager::OnChangeUIState(int) {
    Log(quillonUI1::kLevelInfo, u"OnChangeUIState");
}

void SheetUIFrameManager::OnChangeMainUIState(bool state) {
    Log(quillonUI1::kLevelInfo, u"OnChangeMainUIState");
    emit SignalChangeMainUIState(state);
}

// Stores what the widget sends. Sheet02 and Sheet03 need an answer parameter, which goes back to
// the widget; Sheet01 and Sheet04 need only the success.
void SheetUIFrameManager::OnSetValue(QString value) {
    Log(quillonUI1::kLevelDebug, u"OnSetValue");
    BusyScope busy(this);
    QString answer;
    const bool stored = Request(kSetValue, &value, true, answer, AnswersRequests());
    if (AnswersRequests()) {
        if (stored) {
            emit SignalSetValue(answer);
        }
    } else if (!stored) {
        // A refused value must not stay on screen as if stored: show the service's state again.
        refreshHeld_ = true;
        heldRefresh_ = HeldRefresh{true, QString(), 0, QStringList()};
    }
}

void SheetUIFrameManager::OnSetAllowedValues(QString) {
    Log(quillonUI1::kLevelDebug, u"OnSetAllowedValues");
}

void SheetUIFrameManager::OnSetDefaultValue(QString) {
    Log(quillonUI1::kLevelDebug, u"OnSetDefaultValue");
}

void SheetUIFrameManager::OnSetItemValue(QString, QString) {
    Log(quillonUI1::kLevelDebug, u"OnSetItemValue");
}

// Sends the state as the text "true" or "false", the same form that RefreshFromServices compares
// on the way back. Sheet02 and Sheet03 ignore the call.
void SheetUIFrameManager::OnSetBindState(bool state) {
    Log(quillonUI1::kLevelDebug, u"OnSetBindState");
    if (!EditsSetting()) {
        return;
    }
    BusyScope busy(this);
    const QString text = state ? kTrue : kFalse;
    QString answer;
    if (!Request(kSetBindState, &text, true, answer, false)) {
        // As in OnSetValue, a failure brings the service's state back when the scope ends.
        refreshHeld_ = true;
        heldRefresh_ = HeldRefresh{true, QString(), 0, QStringList()};
    }
}

void SheetUIFrameManager::OnGetItemValue(QString itemKey) {
    Log(quillonUI1::kLevelDebug, u"OnGetItemValue");
    if (!EditsSetting()) {
        return;
    }
    BusyScope busy(this);
    QString value;
    QString allowedValues;
    // The second request goes out only if the first succeeded, and the widget hears nothing unless
    // both did, so it does not get a value without its allowed values.
    if (Request(kGetItemValue, &itemKey, true, value) &&
        Request(kGetItemAllowedValues, &itemKey, true, allowedValues)) {
        emit SignalSetItemValue(allowedValues, value);
    }
}

// Unlike GetWidget, this needs only a hosted widget, not a finished Initialize.
bool SheetUIFrameManager::AddChildWidget(QWidget* widget) {
    return widget_ != nullptr && widget_->AddChildWidget(widget);
}

QWidget* SheetUIFrameManager::GetWidget() {
    return state_ == 1 && widget_ != nullptr ? widget_->GetWidget() : nullptr;
}
