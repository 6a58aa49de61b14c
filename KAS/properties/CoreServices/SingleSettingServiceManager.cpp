/*
 * Answers setting requests for one printer by translating message bodies into calls on a single
 * settings handle and writing the result back into the same parameter list. HandleRequest sorts
 * requests by their header key into the setting, subscription and manager branches, and function
 * requests go one level deeper from the manager branch to RunFunction. ChangePrinter builds the
 * shared state in order: ribbon list, printer link, then the handle that uses the link.
 * ReleasePrinterLink takes the link and handle down in reverse. Set, bind, load and re-read
 * requests that succeed announce the touched keys through NotifyKeys.
 */
#include "SingleSettingServiceManager.h"

#include "IAppConfigManager.h"
#include "IInfoRefreshManager.h"
#include "properties/Include/IResourceManager.h"
#include "IKyvMclInterface.h"
#include "properties/Include/ITransversalServicesProvider.h"
#include "properties/CoreServices/KyvMclInterface.h"
#include "IRibbonItemManager.h"
#include "RibbonItemListManager.h"
#include "ServiceParameters.h"

#include "platform/Path.h"
#include "serialization/BehaviorMessageText.h"
#include "serialization/XmlReadContext.h"

#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>

namespace coreservices {

namespace {

constexpr const char16_t kClassName[] = u"SingleSettingServiceManager";
constexpr const char16_t kExecuteRequest[] = u"ExecuteRequest";
constexpr const char16_t kSettingFamily[] = u"SingleSettingBehavior";
constexpr const char16_t kNotificationFamily[] = u"SingleSettingNtfBehavior";
constexpr const char16_t kManagerFamily[] = u"SingleSettingMgrBehavior";
constexpr const char16_t kSubscriptionName[] = u"StdServiceType1Ntf1";

constexpr const char kServiceType[] = "SingleSetting";
constexpr int kSettingsChanged = 1;
constexpr int kAcceptedSubscription = 1;
// ChangePrinter reads the four by position: 0 goes to the printer link and the handle, 1 and 2 are
// parts of the folder path, and 3 is the ribbon file.
constexpr int kPrinterParameters = 4;

constexpr const char kSettingKeyHeader[] = "SettingKey";
constexpr const char kNotificationTypeHeader[] = "NotificationType";
constexpr const char kInBuffer[] = "inbuffer";
constexpr const char kPrinterName[] = "printerName";
constexpr const char kIsAtStart[] = "isAtStart";
constexpr const char kForceRibbonMode[] = "forceUIRibbonMode";
constexpr const char kRibbonModeValue[] = "uiRibbonModeValue";
constexpr const char kRibbonModeKey[] = "UIRibbonMode";

// The settings library takes and gives UTF-8 texts.
QByteArray LibraryText(const QString& text) {
    return text.toUtf8();
}
QString FromLibrary(const char* text) {
    return QString::fromUtf8(text);
}
// The result points into the QString's own buffer, so the string must outlive the use and stay
// unchanged meanwhile. Pass a named string, or a temporary only within the same full expression.
const char16_t* Wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// A request that only acts answers one empty value.
void AnswerEmpty(BehaviorBodyMsg& body) {
    // Clearing first leaves exactly one element whatever the request carried. The save and ribbon
    // report branches rely on this when they later write their answer to element 0.
    body.GetParametersList()->clear();
    body.AddParameter(QString());
}

// "[family] [method]" and, for a function, "[function]".
std::u16string RequestDetails(const char16_t* family, const char16_t* method, const char16_t* function) {
    std::u16string details = u"[" + std::u16string(family) + u"] [" + method + u"]";
    if (function != nullptr) {
        details += u" [" + std::u16string(function) + u"]";
    }
    return details;
}

// A text that begins with the function-request marker is a request that reached the wrong branch (a sheet
// bound to a single-setting behaviour), never a setting's value: stored, it would be written to the driver's
// and the printer's settings on the next apply.
bool IsRequestText(const QString& value) {
    // Only the start of the text counts, and case matters: a value with the marker further inside
    // is accepted as an ordinary value.
    return value.startsWith(QLatin1String(kFunctionMarker), Qt::CaseSensitive);
}
bool IsRequestText(const char* value, size_t size) {
    // sizeof counts the terminating zero, so one is taken off: the seven characters of ";#FCT#;"
    // give 8 - 1 = 7. This works only while kFunctionMarker is an array; with a pointer, sizeof
    // would give the pointer's size.
    constexpr size_t kMarkerSize = sizeof(kFunctionMarker) - 1;
    // The length is compared first so that memcmp never reads past a short value. The value comes
    // with its size and is not assumed to end with a zero.
    return size >= kMarkerSize && std::memcmp(value, kFunctionMarker, kMarkerSize) == 0;
}

// The loop walks the siblings and the recursion walks the children, so stack use grows with the
// nesting depth, not with the number of nodes. A null node, such as the first child of an empty
// element, gives false.
bool HoldsRequestText(const serialization::XmlNode* node) {
    for (; node != nullptr; node = node->next_sibling()) {
        // Only data and CDATA nodes are tested for their own text. An element's text is reached
        // through its data children, and its attributes are tested in the inner loop.
        const bool text = node->type() == rapidxml::node_data || node->type() == rapidxml::node_cdata;
        if (text && IsRequestText(node->value(), node->value_size())) {
            return true;
        }
        for (const serialization::XmlAttribute* attribute = node->first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute()) {
            if (IsRequestText(attribute->value(), attribute->value_size())) {
                return true;
            }
        }
        if (HoldsRequestText(node->first_node())) {
            return true;
        }
    }
    return false;
}

// True when a text of the profile, read with the settings library's own parser (references translated,
// text as it stands), begins with the function-request marker. Every text counts, not only the values, so
// that the check does not depend on the profile's layout. A profile that does not parse holds none: the
// library refuses it.
bool ProfileHoldsRequestText(const QByteArray& profile) {
    std::istringstream in(profile.toStdString());
    auto document = std::make_unique<serialization::XmlReadContext>();
    // The order matters: the tree is only walked after a successful parse. A failed parse gives
    // false, which sends the profile on to the library's own load.
    return document->Load(in) && HoldsRequestText(document->GetDocument().first_node());
}

} // namespace

ComponentLog SingleSettingServiceManager::Log() const {
    return ComponentLog(provider_ != nullptr ? provider_->GetLogger() : nullptr, kClassName);
}

void SingleSettingServiceManager::LogRequest(const char16_t* family, const char16_t* method,
                                             const char16_t* function) const {
    Log().Step(kLevelDebug, kExecuteRequest, nullptr, RequestDetails(family, method, function).c_str());
}

void SingleSettingServiceManager::LogRefusedRequestText(const char16_t* family, const char16_t* method,
                                                        const char16_t* function) const {
    const std::u16string details =
        RequestDetails(family, method, function) + u" [a value is a function request, nothing stored]";
    Log().Step(kLevelError, kExecuteRequest, nullptr, details.c_str());
}

// Only stores the parameters and takes ownership of next. Missing descriptions are not reported
// here but by Initialize, and no settings handle exists until a printer is chosen.
SingleSettingServiceManager::SingleSettingServiceManager(ITransversalServicesProvider* provider,
                                                         const QStringList& paramNames, const QStringList& paramValues,
                                                         IServiceManager* next)
    : provider_(provider), next_(next),
      connectors_(ParameterValue(paramNames, paramValues, QStringLiteral("ConnectorsDescription"))),
      writer_(ParameterValue(paramNames, paramValues, QStringLiteral("SelectWriterDescription"))),
      reader_(ParameterValue(paramNames, paramValues, QStringLiteral("SelectReaderDescription"))),
      syncWriter_(ParameterValue(paramNames, paramValues, QStringLiteral("SyncSelectWriterDescription"))),
      supervised_(ParameterFlag(paramNames, paramValues, QStringLiteral("isInSupervisedMode"))),
      textId1_(ParameterValue(paramNames, paramValues, QStringLiteral("textID1"))),
      textId2_(ParameterValue(paramNames, paramValues, QStringLiteral("textID2"))) {
    Log().Creating();
}

SingleSettingServiceManager::~SingleSettingServiceManager() {
    Log().Destructing();
    // The handle is a raw library handle that no member destructor frees, so it has to be released
    // explicitly here.
    ReleasePrinterLink();
    ribbonList_.reset();
    next_.reset();
}

// Can be called repeatedly: after a success it returns at once without initialising the next
// manager again. After a failure initialized_ stays 0, so a later call runs the whole check once
// more.
bool SingleSettingServiceManager::Initialize() {
    Log().Step(kLevelInfo, u"Initialize");
    if (initialized_ == 1) {
        return true;
    }
    // The two text identifiers count only in supervised mode, where the ribbon report uses them.
    // Unsupervised, they may be empty.
    bool valid = !connectors_.isEmpty() && !writer_.isEmpty() && !reader_.isEmpty() && !syncWriter_.isEmpty() &&
                 (!supervised_ || (!textId1_.isEmpty() && !textId2_.isEmpty()));
    // The next manager is initialised only when this one's parameters are valid, and its failure
    // makes the whole call fail.
    if (valid && (next_ == nullptr || next_->Initialize())) {
        Log().Step(kLevelInfo, u"Initialize", kPass);
        initialized_ = 1;
        return true;
    }
    Log().Step(kLevelError, u"Initialize", kFail);
    return false;
}

// Matches on the exact number of header keys, so a request with two keys fits no branch even if
// one of them is known. Each matching branch marks the message as answered before running it;
// whether the work succeeded is told by the return value alone.
bool SingleSettingServiceManager::HandleRequest(BehaviorBodyMsg& body, const QStringList& headerKeys,
                                                const QStringList& headerValues) {
    const bool request = body.GetMsgType() == BehaviorBodyMsg::kRequest;
    if (request && headerKeys.size() == 1 && headerKeys[0] == QLatin1String(kSettingKeyHeader)) {
        body.SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
        // value(0) gives an empty string when the value list is empty, so a key without a value
        // reaches the handler as an empty setting key instead of failing on the index.
        return RunSettingRequest(body, headerValues.value(0));
    }
    if (request && headerKeys.size() == 1 && headerKeys[0] == QLatin1String(kNotificationTypeHeader) &&
        body.GetMethodType() == M_CONNECTNTF) {
        body.SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
        return RunSubscription(body, headerValues.value(0));
    }
    if (request && headerKeys.isEmpty()) {
        body.SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
        return RunManagerRequest(body);
    }
    // Reached when no branch matched. The message type stays as it came, unlike in the branches
    // above.
    AnswerEmpty(body);
    return false;
}

// Passes a notification on unchanged through this manager's own signal, so listeners connected
// here also receive what arrives from elsewhere.
void SingleSettingServiceManager::OnNotification(QString serviceType, int notificationType, QStringList valuesList) {
    Log().Step(kLevelDebug, u"OnNotification");
    emit SignalNotification(serviceType, notificationType, valuesList);
}

// Getters set text and break to the common ending after the switch; the cases that act or report a
// state answer and return by themselves. A known method that fails leaves an empty list, while an
// unknown method answers one empty value.
bool SingleSettingServiceManager::RunSettingRequest(BehaviorBodyMsg& body, const QString& key) {
    // This is the message's own list, used for input and output alike. Arguments must be read
    // before it is cleared.
    QStringList& parameters = *body.GetParametersList();
    const QByteArray libraryKey = LibraryText(key);
    const int method = body.GetMethodType();
    const char* text = nullptr;
    bool result = false;
    switch (method) {
    // These two take the setting's name from the single parameter, not from the header key: with
    // header key "A" and parameter "B", it is "B" that is read.
    case M_GETITEMVALUE:
    case M_GETITEMALLOWEDVALUES: {
        LogRequest(kSettingFamily, MethodName(method));
        if (parameters.size() != 1) {
            parameters.clear();
            return false;
        }
        const QByteArray named = LibraryText(parameters[0]);
        text = method == M_GETITEMVALUE ? KyvSetting_GetValue(handle_, named.constData())
                                        : KyvSetting_GetAllowedValues(handle_, named.constData());
        break;
    }
    case M_GETVALUE:
        LogRequest(kSettingFamily, MethodName(method));
        text = KyvSetting_GetValue(handle_, libraryKey.constData());
        break;
    case M_GETDEFVALUE:
        LogRequest(kSettingFamily, MethodName(method));
        text = KyvSetting_GetDefaultValue(handle_, libraryKey.constData());
        break;
    case M_GETALLOWEDVALUES:
        LogRequest(kSettingFamily, MethodName(method));
        text = KyvSetting_GetAllowedValues(handle_, libraryKey.constData());
        break;
    case M_GETCMPDESCRIPTION:
        LogRequest(kSettingFamily, MethodName(method));
        text = KyvSetting_GetCompatibilityDescription(handle_, libraryKey.constData());
        break;
    case M_SETVALUE:
        LogRequest(kSettingFamily, MethodName(method));
        // A refused text and a wrong parameter count both leave result false, so nothing is stored
        // and no change is announced. Only the refusal is logged as an error.
        if (parameters.size() == 1 && IsRequestText(parameters[0])) {
            LogRefusedRequestText(kSettingFamily, MethodName(method));
        } else if (parameters.size() == 1) {
            result = KyvSetting_SetValue(handle_, libraryKey.constData(), LibraryText(parameters[0]).constData()) != 0;
        }
        if (result) {
            NotifyKeys(QStringList{key});
        }
        parameters.clear();
        return result;
    case M_PUSHVALUE:
        LogRequest(kSettingFamily, MethodName(method));
        result = KyvSetting_PushValue(handle_, libraryKey.constData()) != 0;
        parameters.clear();
        return result;
    case M_SETBINDSTATE: {
        LogRequest(kSettingFamily, MethodName(method));
        // The key is checked first, so an unknown setting fails here for binding and unbinding
        // alike. Without it, the unbind path would report success for any key.
        if (parameters.size() != 1 || KyvSetting_ContainsKey(handle_, libraryKey.constData()) == 0) {
            parameters.clear();
            return false;
        }
        // Binding means storing the default value. Only the exact text "true" binds; anything
        // else, including "True" or an empty text, unbinds.
        if (parameters[0] == QLatin1String("true")) {
            const char* fallback = KyvSetting_GetDefaultValue(handle_, libraryKey.constData());
            // The default belongs to the handle; copied before the value it may stand for changes.
            const QByteArray defaultValue = fallback != nullptr ? QByteArray(fallback) : QByteArray();
            // The pointer is tested again because a missing default and an empty one both give an
            // empty byte array. A missing default fails; an empty one is stored as a value.
            result = fallback != nullptr &&
                     KyvSetting_SetValue(handle_, libraryKey.constData(), defaultValue.constData()) != 0;
        } else {
            KyvSetting_Unbind(handle_, libraryKey.constData());
            result = true;
        }
        if (result) {
            NotifyKeys(QStringList{key});
        }
        parameters.clear();
        return result;
    }
    case M_GETBINDSTATE:
    case M_GETUISTATE:
        LogRequest(kSettingFamily, MethodName(method));
        // Cleared before the key check, so an unknown key answers an empty list. Neither state
        // depends on the incoming parameters.
        parameters.clear();
        if (KyvSetting_ContainsKey(handle_, libraryKey.constData()) == 0) {
            return false;
        }
        if (method == M_GETBINDSTATE) {
            parameters.append(KyvSetting_IsBound(handle_, libraryKey.constData()) != 0 ? QStringLiteral("true")
                                                                                       : QStringLiteral("false"));
        } else {
            // The enable state is answered as "2" or "0", not as the "true" or "false" used for
            // the bind state.
            parameters.append(KyvSetting_IsEnable(handle_, libraryKey.constData()) != 0 ? QStringLiteral("2")
                                                                                        : QStringLiteral("0"));
        }
        return true;
    default:
        AnswerEmpty(body);
        return false;
    }
    // Common ending of the getters. A null text fails with an empty list, whereas an empty text is
    // a valid answer and succeeds with one empty value.
    parameters.clear();
    if (text == nullptr) {
        return false;
    }
    parameters.append(FromLibrary(text));
    return true;
}

bool SingleSettingServiceManager::RunSubscription(BehaviorBodyMsg& body, const QString& notificationType) {
    bool number = false;
    // The text must be a whole decimal number equal to 1: "1" is accepted, "2" fails on the value
    // and "abc" fails on the conversion. Nothing is recorded about the subscriber; accepting only
    // answers the request, with an empty list.
    int type = notificationType.toInt(&number, 10);
    if (!number || type != kAcceptedSubscription) {
        AnswerEmpty(body);
        return false;
    }
    Log().Step(kLevelDebug, kExecuteRequest, nullptr,
               (u"[" + std::u16string(kNotificationFamily) + u"] [" + kSubscriptionName + u"]").c_str());
    body.GetParametersList()->clear();
    return true;
}

bool SingleSettingServiceManager::RunManagerRequest(BehaviorBodyMsg& body) {
    QStringList& parameters = *body.GetParametersList();
    const int method = body.GetMethodType();
    bool result = false;
    switch (method) {
    // Without a header key, M_SETVALUE carries no setting value: its single parameter is the text
    // of a function request.
    case M_SETVALUE:
        LogRequest(kManagerFamily, MethodName(method));
        if (parameters.size() != 1) {
            AnswerEmpty(body);
            return false;
        }
        return RunFunction(body);
    case M_GETKEYCOLLECTION:
        LogRequest(kManagerFamily, MethodName(method));
        parameters = CollectionKeys();
        return true;
    case M_CHANGEPRINTER:
        LogRequest(kManagerFamily, MethodName(method));
        return ChangePrinter(body);
    case M_APPLY:
        LogRequest(kManagerFamily, MethodName(method));
        // Any parameter makes the request fail before something is pushed, because the push is
        // only evaluated for an empty list.
        result = parameters.isEmpty() && KyvSetting_Push(handle_) != 0;
        AnswerEmpty(body);
        return result;
    case M_RESET:
        LogRequest(kManagerFamily, MethodName(method));
        // A reset without a printer did not happen: it fails rather than being reported done.
        result = parameters.isEmpty() && handle_ != nullptr;
        // The reset call's outcome is not read, so result rests on the check made before it. No
        // key notification is sent from here.
        if (result) {
            KyvSetting_ResetToFactorySetting(handle_);
        }
        AnswerEmpty(body);
        return result;
    default:
        AnswerEmpty(body);
        return false;
    }
}

// Parses the single parameter into a code and named values, then checks that the names are exactly
// those the function expects before acting. Every function is logged as M_SETVALUE with its own
// name added, since that is the method it travels under.
bool SingleSettingServiceManager::RunFunction(BehaviorBodyMsg& body) {
    const FunctionRequest request = ParseFunctionRequest(body.GetParametersList()->value(0));
    bool result = false;
    switch (request.code) {
    case FC_LOAD:
        LogRequest(kManagerFamily, MethodName(M_SETVALUE), u"M_LOAD");
        if (request.HasExactly({kInBuffer})) {
            const QByteArray profile = LibraryText(request.Value(kInBuffer));
            // The whole profile is examined before the library sees it, so a refused profile
            // changes no setting, not even those listed before the offending text.
            if (ProfileHoldsRequestText(profile)) {
                LogRefusedRequestText(kManagerFamily, MethodName(M_SETVALUE), u"M_LOAD");
            } else {
                result = KyvSetting_LoadProfile(handle_, profile.constData()) != 0;
            }
        }
        if (result) {
            // The keys are collected after the load, so the announcement reflects the collection
            // as it stands then.
            NotifyKeys(CollectionKeys());
        }
        AnswerEmpty(body);
        return result;
    case FC_SAVE: {
        LogRequest(kManagerFamily, MethodName(M_SETVALUE), u"M_SAVE");
        // A save takes no arguments; any named value leaves profile null and the request fails.
        const char* profile = request.names.isEmpty() ? KyvSetting_SaveProfile(handle_) : nullptr;
        AnswerEmpty(body);
        if (profile == nullptr) {
            return false;
        }
        (*body.GetParametersList())[0] = FromLibrary(profile);
        return true;
    }
    case FC_SYNC:
        LogRequest(kManagerFamily, MethodName(M_SETVALUE), u"M_SYNC");
        if (request.names.isEmpty()) {
            // The writer is exchanged only for this push. The normal writer is selected again
            // whether the push succeeded or not; otherwise later applies would keep going through
            // the synchronising one. result holds the push's outcome.
            KyvSetting_SelectWriter(handle_, LibraryText(syncWriter_).constData());
            result = KyvSetting_Push(handle_) != 0;
            KyvSetting_SelectWriter(handle_, LibraryText(writer_).constData());
        }
        AnswerEmpty(body);
        return result;
    case FC_REFRESHSUPRIBBON:
        LogRequest(kManagerFamily, MethodName(M_SETVALUE), u"M_REFRESHSUPRIBBON");
        return RefreshSupervisedRibbon(body, request);
    case FC_REFRESH:
        LogRequest(kManagerFamily, MethodName(M_SETVALUE), u"M_REFRESH");
        // Both names are required even when no mode is forced. Only the exact text "1" forces;
        // with any other text the mode value is ignored.
        if (request.HasExactly({kForceRibbonMode, kRibbonModeValue})) {
            const bool force = request.Value(kForceRibbonMode) == QLatin1String("1");
            if (force && IsRequestText(request.Value(kRibbonModeValue))) {
                // Refused before the re-read, which would drop the settings not applied yet for nothing.
                LogRefusedRequestText(kManagerFamily, MethodName(M_SETVALUE), u"M_REFRESH");
                AnswerEmpty(body);
                return false;
            }
            // The re-read comes before the forced mode because it drops values not applied yet:
            // set earlier, the mode would be lost. The keys are announced only when every step
            // asked for succeeded.
            result = KyvSetting_Pull(handle_) != 0;
            if (result && force) {
                result = KyvSetting_SetValue(handle_, kRibbonModeKey,
                                             LibraryText(request.Value(kRibbonModeValue)).constData()) != 0;
            }
            if (result) {
                NotifyKeys(CollectionKeys());
            }
        }
        AnswerEmpty(body);
        return result;
    default:
        AnswerEmpty(body);
        return false;
    }
}

QString SingleSettingServiceManager::ResourceText(const QString& identifier) const {
    IResourceManager* resources = provider_ != nullptr ? provider_->GetResourceManager() : nullptr;
    return resources != nullptr ? resources->GetResource(0, identifier) : QString();
}

void SingleSettingServiceManager::BuildSupervisedRibbonAnswer(const RibbonInfo& ribbon, const QString& ribbonMode,
                                                              QString& text) const {
    const QString pair = QLatin1String(kPairSeparator);
    const QString separator = QLatin1String(kNameValueSeparator);
    // A text from the printer cannot add or replace items of the report.
    auto printerText = [&](const char16_t* value) {
        // Reads up to the terminating zero, so the record's texts must be zero-terminated.
        QString read = QString::fromUtf16(value);
        read.remove(pair);
        read.remove(separator);
        return read;
    };
    bool first = true;
    // Puts the pair separator before every item but the first one of this call. Text already in
    // the output is kept and gets no separator after it.
    auto item = [&](int number, const QString& value) {
        if (!first) {
            text += pair;
        }
        first = false;
        text += QString::number(number) + separator + value;
    };
    const QString text1 = ResourceText(textId1_);
    const QString text2 = ResourceText(textId2_);
    // A brand of 0 stands for no ribbon. Items 2 and 4 to 8 are then left out: with a second text
    // "T2" and mode "0", the report is "1;#SEP2#;0;#SEP1#;3;#SEP2#;T2;#SEP1#;9;#SEP2#;0".
    const bool present = ribbon.UIRibbonBrand != 0;
    const QString code = printerText(ribbon.UIRibbonCode);

    item(1, QString::number(ribbon.UIRibbonBrand));
    if (present) {
        item(2, QString::number(ribbon.UIRibbonType));
    }
    // With texts "T1" and "T2", item 3 reads "T2" without a ribbon, "T1 (T2)" for the code "<re>",
    // "T1" for a single space and "T1 (R5)" for a code "R5".
    if (!present) {
        item(3, text2);
    } else if (code == QLatin1String("<re>")) {
        item(3, text1 + QStringLiteral(" (") + text2 + QStringLiteral(")"));
    } else if (code == QLatin1String(" ")) {
        item(3, text1);
    } else {
        item(3, text1 + QStringLiteral(" (") + code + QStringLiteral(")"));
    }
    if (present) {
        // A type the list lacks (or no list) has no texts of its own: it reads as a type not read.
        IRibbonItemManager* entry = ribbon.UIRibbonType != -1 && ribbonList_ != nullptr
                                        ? ribbonList_->GetRibbonItem(ribbon.UIRibbonType)
                                        : nullptr;
        item(4, entry != nullptr ? ResourceText(QString::fromStdString(entry->GetTranslationRange1RibbonID())) : text2);
        item(5, entry != nullptr ? ResourceText(QString::fromStdString(entry->GetTranslationRibbonID())) : text2);
        const QString label = printerText(ribbon.UIRibbonLabel);
        item(6, label != QLatin1String("<re>") ? label : text2);
        // A capacity of -1 means not known: item 7 is "0" and item 8 is missing. A capacity of 40
        // gives item 7 "1" and item 8 "40", so a reader must look at item 7 first.
        item(7, ribbon.UIRibbonCap != -1 ? QStringLiteral("1") : QStringLiteral("0"));
        if (ribbon.UIRibbonCap != -1) {
            item(8, QString::number(ribbon.UIRibbonCap));
        }
    }
    item(9, ribbonMode);
}

// The request was parsed before this call, so clearing the message first loses nothing and gives
// every failure below the same single empty value.
bool SingleSettingServiceManager::RefreshSupervisedRibbon(BehaviorBodyMsg& body, const FunctionRequest& request) {
    AnswerEmpty(body);
    // The isAtStart value has to be present, but its content is not read here.
    if (!supervised_ || !request.HasExactly({kPrinterName, kIsAtStart})) {
        return false;
    }
    // The refresh manager receives pointers to these five records, so they are declared before it
    // and thus destroyed after it. Only the ribbon record goes into the report.
    RibbonInfo ribbon;
    OptionInfo option;
    PrinterInfo printer;
    CleaningInfo cleaning;
    StandbyInfo standby;
    // The centre service keeps the printer data up to date; the report reads them without asking it.
    std::unique_ptr<IInfoRefreshManager> refresh(CreateInfoRefreshManager(
        provider_ != nullptr ? provider_->GetLogger() : nullptr, QStringLiteral("supervisedwithoutrefresh"),
        request.Value(kPrinterName), &ribbon, &option, &printer, &cleaning, &standby));
    if (refresh == nullptr || !refresh->Initialize()) {
        return false;
    }
    refresh->RefreshRibbonInfo();
    // The mode comes from the settings collection, not from the refreshed record; a setting
    // without a value is reported as "0".
    const char* mode = KyvSetting_GetValue(handle_, kRibbonModeKey);
    QString report;
    BuildSupervisedRibbonAnswer(ribbon, mode != nullptr ? FromLibrary(mode) : QStringLiteral("0"), report);
    (*body.GetParametersList())[0] = QString::fromLatin1(report.toUtf8().toBase64());
    // The answer in element 0 is the Base64 form of the UTF-8 report, so it is plain ASCII
    // whatever the language of the texts. The receiver must decode it before splitting it.
    return true;
}

void SingleSettingServiceManager::ReleasePrinterLink() {
    // The handle goes before the device because it was created with a raw pointer to it. Setting
    // it to null keeps a second release from deleting the same handle twice.
    KyvSetting_Delete(handle_);
    handle_ = nullptr;
    device_.reset();
}

bool SingleSettingServiceManager::ChangePrinter(BehaviorBodyMsg& body) {
    // A copy, not a reference: the next step clears the message's list, and the values are needed
    // until the end.
    const QStringList parameters = *body.GetParametersList();
    AnswerEmpty(body);
    ReleasePrinterLink();
    // Any count other than four means that no printer is selected. The old link is already
    // released by then, so this is a success and not an error.
    if (parameters.size() != kPrinterParameters) {
        ribbonList_.reset();
        return true;
    }
    ribbonList_.reset();
    IAppConfigManager* config = provider_ != nullptr ? provider_->GetAppConfigManager() : nullptr;
    const QString programFolder = config != nullptr ? config->GetAppDirPath() : QString();
    // The only separator added is the one before the file name. A program folder "C:\App\" with
    // "Models\", "X1" and "r.xml" gives "C:\App\Models\X1\r.xml", so the first two parts must
    // bring their own trailing backslash.
    const QString ribbonPath = programFolder + parameters[1] + parameters[2] + QLatin1Char('\\') + parameters[3];
    // The new list is held locally until it has been read, so ribbonList_ never holds a list that
    // failed to initialise.
    std::unique_ptr<RibbonItemListManager> ribbons(new (std::nothrow) RibbonItemListManager(ribbonPath.toStdWString()));
    if (ribbons == nullptr || !ribbons->Initialize()) {
        // The printer's settings cannot be offered without its ribbons: say which file let the change down.
        const std::u16string path =
            QString::fromStdString(platform::NormalizePath(ribbonPath.toStdString())).toStdU16String();
        Log().Step(kLevelError, u"ChangePrinter", kFail, u"[%s: the ribbon list does not read]", path);
        return false;
    }
    ribbonList_ = std::move(ribbons);

    device_ = CreateKyvMclInterface(provider_ != nullptr ? provider_->GetLogger() : nullptr,
                                    supervised_ ? QStringLiteral("quillon") : QStringLiteral("kyvsdk"), parameters[0]);
    if (device_ == nullptr) {
        return false;
    }
    // Kept in a named variable because Wide returns a pointer into the string, which must stay
    // valid during the creation call.
    const QString modelsFolder = programFolder + parameters[1];
    handle_ = KyvSetting_Create(LibraryText(connectors_).constData(), Wide(parameters[0]), Wide(parameters[2]),
                                Wide(modelsFolder), device_.get());
    if (handle_ != nullptr) {
        // Writer and reader are both chosen before the first pull below. This is also the writer
        // that the synchronise function puts back after its own push.
        KyvSetting_SelectWriter(handle_, LibraryText(writer_).constData());
        KyvSetting_SelectReader(handle_, LibraryText(reader_).constData());
    }
    // A printer counts as selected only after its settings have been read once. If creation or the
    // read fails, handle and device are both released, so no half-open link stays behind.
    if (handle_ != nullptr && KyvSetting_Pull(handle_) != 0) {
        return true;
    }
    ReleasePrinterLink();
    return false;
}

// Null keys are skipped, so the list can be shorter than the collection size and a position in it
// need not match the library's index. An empty collection gives an empty list.
QStringList SingleSettingServiceManager::CollectionKeys() const {
    QStringList keys;
    const int size = KyvSetting_GetCollectionSize(handle_);
    for (int index = 0; index < size; ++index) {
        const char* key = KyvSetting_GetSettingKey(handle_, index);
        if (key != nullptr) {
            keys.append(FromLibrary(key));
        }
    }
    return keys;
}

// Listeners get the names of the keys, not their values, and have to ask for the values
// themselves.
void SingleSettingServiceManager::NotifyKeys(const QStringList& keys) {
    emit SignalNotification(QString::fromLatin1(kServiceType), kSettingsChanged, keys);
}

} // namespace coreservices
