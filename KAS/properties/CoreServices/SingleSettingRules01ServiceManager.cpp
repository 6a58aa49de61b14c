/*
 * Puts a layer of dependency rules in front of an owned inner service. ExecuteRequest sorts each
 * request by its headers and method, and whatever it or its helpers decline goes to the inner
 * service unchanged. Requests that can change settings pass through RunRuleCycle, which lets the
 * inner service act first, collects a RuleContext from the resulting values, runs the rule passes
 * on it and announces the changed keys. The forwarding_ flag silences the inner service's
 * notifications during a cycle. Initialize has to succeed before any request is served, and the
 * UI-state tables stay empty until a printer change fills them.
 */
#include "SingleSettingRules01ServiceManager.h"

#include "IAppConfigManager.h"
#include "IDuplexPresetItemManager.h"
#include "IInfoRefreshManager.h"
#include "IPrinterUserRightHelperManager.h"
#include "IRibbonItemManager.h"
#include "properties/Include/ITransversalServicesProvider.h"
#include "RibbonItemListManager.h"
#include "ServiceParameters.h"
#include "SingleSettingServiceManager.h"
#include "SystemQueries.h"

#include "platform/Registry.h"
#include "platform/Text.h"

#include "serialization/BehaviorMessageText.h"

#include <initializer_list>
#include <new>
#include <utility>

namespace coreservices {

namespace {

constexpr const char16_t kClassName[] = u"SingleSettingRules01ServiceManager";
constexpr const char16_t kExecuteRequest[] = u"ExecuteRequest";

constexpr const char kServiceType[] = "SingleSetting";
constexpr int kSettingsChanged = 1;
constexpr int kPrinterParameters = 4;
// The two rights are separate bits, passed as a mask to HasUserRight.
constexpr uint32_t kRightAdminister = 4;
constexpr uint32_t kRightUse = 8;

// A request with exactly this one header concerns a single setting, whose key is the header's
// value; a request without headers concerns the service as a whole.
constexpr const char kSettingKeyHeader[] = "SettingKey";
constexpr const char kInBuffer[] = "inbuffer";
constexpr const char kPrinterName[] = "printerName";
constexpr const char kIsAtStart[] = "isAtStart";
constexpr const char kForceRibbonMode[] = "forceUIRibbonMode";
constexpr const char kRibbonModeValue[] = "uiRibbonModeValue";
constexpr const char kTrue[] = "true";
constexpr const char kDriverProperty[] = "DRVP";
constexpr const char kDevice[] = "DEV";
constexpr const char kUserRightHelper[] = "PrinterUserRightHelper";
constexpr const char kInstalledRibbonFallback[] = "1004";

constexpr const char kRibbonTypeKey[] = "GRibbonType";
constexpr const char kDuplexKey[] = "Duplex";
constexpr const char kDuplexTypeKey[] = "GDuplexType";
constexpr const char kDuplexPresetKey[] = "IGDuplexPreset";
constexpr const char kRibbonModeKey[] = "UIRibbonMode";
constexpr const char kMagTrackModeKey[] = "UIMagTrackSettingMode";
constexpr const char kNoDuplex[] = "NONE";

// A function request: ";#FCT#;" and the code, then ";#SEP1#;" name ";#SEP2#;" value for each pair.
QString FunctionText(int code, std::initializer_list<std::pair<const char*, QString>> pairs) {
    // Two pairs printerName=P and isAtStart=1 give the marker and code followed by
    // ";#SEP1#;printerName;#SEP2#;P;#SEP1#;isAtStart;#SEP2#;1". Values are inserted as they are,
    // so they must not contain a separator.
    QString text = QLatin1String(kFunctionMarker) + QString::number(code);
    for (const auto& pair : pairs) {
        text += QLatin1String(kPairSeparator) + QLatin1String(pair.first) + QLatin1String(kNameValueSeparator) +
                pair.second;
    }
    return text;
}

// Keeps the first occurrence of each key and the order of the rest: Duplex, IGDuplexPreset, Duplex
// becomes Duplex, IGDuplexPreset. A cycle may append the same key several times, for example once
// for the request and again for a rule's write.
QStringList WithoutDuplicates(const QStringList& keys) {
    QStringList unique;
    for (const QString& key : keys) {
        if (!unique.contains(key)) {
            unique.append(key);
        }
    }
    return unique;
}

} // namespace

// Built anew at each call from the provider's current logger, so no logger pointer is kept here;
// without a provider the log gets a null logger.
ComponentLog SingleSettingRules01ServiceManager::Log() const {
    return ComponentLog(provider_ != nullptr ? provider_->GetLogger() : nullptr, kClassName);
}

void SingleSettingRules01ServiceManager::LogRequest(const char16_t* details) const {
    Log().Step(kLevelDebug, kExecuteRequest, nullptr, details);
}

// Takes ownership of inner through inner_, so the caller must not delete it. The supervised flag
// is read once from the parameters and stays fixed for the object's life in the code here.
SingleSettingRules01ServiceManager::SingleSettingRules01ServiceManager(ITransversalServicesProvider* provider,
                                                                       const QStringList& paramNames,
                                                                       const QStringList& paramValues,
                                                                       SingleSettingServiceManager* inner)
    : provider_(provider), inner_(inner),
      isInSupervisedMode_(ParameterFlag(paramNames, paramValues, QStringLiteral("isInSupervisedMode"))) {
    Log().Creating();
}

// The inner service is released last and while this object is still whole, so a notification it
// might send on its way out would still reach a live slot.
SingleSettingRules01ServiceManager::~SingleSettingRules01ServiceManager() {
    Log().Destructing();
    modelFolderName_.reset();
    ribbonList_.reset();
    inner_.reset();
}

bool SingleSettingRules01ServiceManager::Initialize() {
    Log().Step(kLevelInfo, u"Initialize");
    // Returning early keeps the connection below from being made twice, which would deliver each
    // inner notification twice. After a failure initialized_ stays 0, so a later call tries again
    // from the start.
    if (initialized_ == 1) {
        return true;
    }
    // Without an inner service initialisation still succeeds, but ExecuteRequest then answers
    // false to every request.
    if (inner_ != nullptr) {
        if (!inner_->Initialize()) {
            Log().Step(kLevelError, u"Initialize", kFail);
            return false;
        }
        // Direct: a request runs on the thread of the client it serves, and the filter below must see the
        // inner service's notifications while the rule cycle that caused them is still running.
        connect(inner_.get(), &IServiceManager::SignalNotification, this,
                &SingleSettingRules01ServiceManager::OnNotification, Qt::DirectConnection);
    }
    Log().Step(kLevelInfo, u"Initialize", kPass);
    initialized_ = 1;
    return true;
}

// Passes the inner service's notifications on to this service's own listeners, except while
// RunRuleCycle holds forwarding_ at false. Requests that ExecuteRequest forwards directly leave
// the flag set, so their notifications get through.
void SingleSettingRules01ServiceManager::OnNotification(QString serviceType, int notificationType,
                                                        QStringList valuesList) {
    if (!forwarding_) {
        // The rule cycle announces the changed keys itself.
        if (quillonUI1::ILogger* logger = Log().GetLogger()) {
            logger->Log(u"[%s] [SingleSettingRules01ServiceManager] [OnNotification] [Filtered]{%s}", kLevelDebug,
                        u"SingleSettingRules01ServiceManager::OnNotification");
        }
        return;
    }
    Log().Step(kLevelDebug, u"OnNotification");
    emit SignalNotification(serviceType, notificationType, valuesList);
}

std::unique_ptr<BehaviorBodyMsg> SingleSettingRules01ServiceManager::ReadBodyMessage(const QString& text) {
    return serialization::ReadBody(text);
}

// Leaves text untouched when the body cannot be written; an empty result counts as failure.
bool SingleSettingRules01ServiceManager::WriteBodyMessage(const BehaviorBodyMsg& body, QString& text) {
    QString written = serialization::WriteBodyText(body);
    if (written.isEmpty()) {
        return false;
    }
    text = written;
    return true;
}

void SingleSettingRules01ServiceManager::ParseFunctionRequest(const QString& text, int& code, QStringList& names,
                                                              QStringList& values) {
    // The namespace must be spelled out: inside the class the plain name finds this three-output
    // member, which hides the free function.
    FunctionRequest request = coreservices::ParseFunctionRequest(text);
    code = request.code;
    names = request.names;
    values = request.values;
}

void SingleSettingRules01ServiceManager::SplitKeyValueList(const QString& text, QStringList& keys,
                                                           QStringList& values) {
    keys.clear();
    values.clear();
    // Empty parts are kept so that a pair with an empty value still splits in two:
    // "a;#SEP2#;1;#SEP1#;x;#SEP1#;b;#SEP2#;" gives keys a, b and values "1", "". The part x has no
    // value separator and is dropped, and both lists stay aligned by index.
    for (const QString& part : text.split(QLatin1String(kPairSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive)) {
        const QStringList pair = part.split(QLatin1String(kNameValueSeparator), Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (pair.size() == 2) {
            keys.append(pair[0]);
            values.append(pair[1]);
        }
    }
}

// Two flags steer the method: handled tells whether a branch took the request, result how it
// ended. A branch that finds an unexpected number of parameters leaves handled false, and the
// request then goes to the inner service as it came.
bool SingleSettingRules01ServiceManager::ExecuteRequest(const QString& bodyText, const QStringList& headerKeys,
                                                        const QStringList& headerValues, QString& answerText) {
    Log().Step(kLevelDebug, kExecuteRequest);
    bool result = false;
    if (initialized_ == 1 && inner_ != nullptr) {
        bool handled = false;
        std::unique_ptr<BehaviorBodyMsg> body = ReadBodyMessage(bodyText);
        if (body != nullptr && body->GetMsgType() == BehaviorBodyMsg::kRequest) {
            QStringList& parameters = *body->GetParametersList();
            const int method = body->GetMethodType();
            if (headerKeys.size() == 1 && headerKeys[0] == QLatin1String(kSettingKeyHeader)) {
                // The request body is reused as the answer, so its type is changed in place.
                // Forwarding and the rule cycle send the original bodyText, so the inner service
                // does not see this change.
                body->SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
                const QString key = headerValues.value(0);
                if (method == M_SETVALUE) {
                    LogRequest(u"[SingleSettingBehavior] [M_SETVALUE]");
                    if (parameters.size() == 1) {
                        handled = true;
                        result = RunRuleCycle(CycleKind::kSetting, bodyText, headerKeys, headerValues, answerText, key,
                                              parameters[0]);
                    }
                } else if (method == M_GETUISTATE) {
                    LogRequest(u"[SingleSettingBehavior] [M_GETUISTATE]");
                    handled = true;
                    parameters.clear();
                    if (uiStates_.contains(key)) {
                        parameters.append(QString::number(uiStates_.value(key), 10));
                    } else {
                        // An unknown key, or any key before the tables are loaded, gives an answer
                        // of the failed type. The call itself still returns true once that answer
                        // is written, so a caller has to look at the message type too.
                        body->SetMsgType(BehaviorBodyMsg::kAnswerFailed);
                    }
                    QString written;
                    result = WriteBodyMessage(*body, written);
                    if (result) {
                        answerText = written.trimmed();
                    }
                }
            } else if (headerKeys.isEmpty()) {
                body->SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
                if (method == M_SETVALUE) {
                    handled = RunFunctionRequest(*body, bodyText, headerKeys, headerValues, answerText, result);
                } else if (method == M_CHANGEPRINTER) {
                    handled = ChangePrinter(*body, bodyText, headerKeys, headerValues, answerText, result);
                } else if (method == M_RESET) {
                    LogRequest(u"[SingleSettingMgrBehavior] [M_RESET]");
                    if (parameters.isEmpty()) {
                        handled = true;
                        result = RunRuleCycle(CycleKind::kReset, bodyText, headerKeys, headerValues, answerText);
                    }
                }
            }
        }
        body.reset();
        // Covers unreadable bodies, other methods, other header combinations and declined function
        // requests alike, so the inner service decides what to answer to them.
        if (!handled) {
            result = inner_->ExecuteRequest(bodyText, headerKeys, headerValues, answerText);
        }
    }
    Log().Step(result ? kLevelDebug : kLevelError, kExecuteRequest, ComponentLog::Outcome(result));
    return result;
}

// Returns whether the request was taken, while result receives its outcome. An unknown code or a
// set of names that does not match exactly returns false without touching result, and
// ExecuteRequest then forwards the request.
bool SingleSettingRules01ServiceManager::RunFunctionRequest(BehaviorBodyMsg& body, const QString& bodyText,
                                                            const QStringList& headerKeys,
                                                            const QStringList& headerValues, QString& answerText,
                                                            bool& result) {
    LogRequest(u"[SingleSettingMgrBehavior] [M_SETVALUE]");
    if (body.GetParametersList()->size() != 1) {
        return false;
    }
    const FunctionRequest request = coreservices::ParseFunctionRequest(body.GetParametersList()->value(0));
    switch (request.code) {
    case FC_LOAD:
        LogRequest(u"[SingleSettingMgrBehavior] [M_SETVALUE] [M_LOAD]");
        if (!request.HasExactly({kInBuffer})) {
            return false;
        }
        result = RunRuleCycle(CycleKind::kLoad, bodyText, headerKeys, headerValues, answerText);
        return true;
    case FC_REFRESHSUPRIBBON:
        LogRequest(u"[SingleSettingMgrBehavior] [M_SETVALUE] [M_REFRESHSUPRIBBON]");
        if (!isInSupervisedMode_ || !request.HasExactly({kPrinterName, kIsAtStart})) {
            return false;
        }
        // The start report goes to the inner service without a rule cycle, so no rules run for it
        // and its notifications are passed on. ReadInstalledRibbonID sends this same form of
        // request, directly to the inner service.
        if (request.Value(kIsAtStart) == QLatin1String("1")) {
            result = inner_->ExecuteRequest(bodyText, headerKeys, headerValues, answerText);
        } else {
            result = RunRuleCycle(CycleKind::kSupervisedRibbon, bodyText, headerKeys, headerValues, answerText);
        }
        return true;
    case FC_REFRESH:
        LogRequest(u"[SingleSettingMgrBehavior] [M_SETVALUE] [M_REFRESH]");
        if (!request.HasExactly({kForceRibbonMode, kRibbonModeValue})) {
            return false;
        }
        result = RunRuleCycle(CycleKind::kRefresh, bodyText, headerKeys, headerValues, answerText);
        return true;
    default:
        return false;
    }
}

// No state of the previous printer answers once it is released or could not be taken.
void SingleSettingRules01ServiceManager::ForgetPrinter() {
    // The printer name, model folder and ribbon list are not cleared here; ChangePrinter sets or
    // releases them itself around the call.
    baseUIStates_.clear();
    uiStates_.clear();
    editableKeys_.clear();
    optionFlipOver_ = false;
    optionMagnetic_ = false;
    optionMagneticJis2_ = false;
}

// Expects the printer name, a folder part, the model folder and a file name, in that order. As in
// RunFunctionRequest, the return value says whether the request was taken and result how it ended.
// Returning false passes the printer change on to the inner service without running rules.
bool SingleSettingRules01ServiceManager::ChangePrinter(BehaviorBodyMsg& body, const QString& bodyText,
                                                       const QStringList& headerKeys, const QStringList& headerValues,
                                                       QString& answerText, bool& result) {
    LogRequest(u"[SingleSettingMgrBehavior] [M_CHANGEPRINTER]");
    const QStringList parameters = *body.GetParametersList();
    if (parameters.size() != kPrinterParameters) {
        // Any other number of parameters counts as leaving the current printer: its name, tables,
        // options and ribbon list are dropped before the inner service gets the request.
        printerName_.clear();
        modelFolderName_ = std::make_unique<std::u16string>();
        ForgetPrinter();
        ribbonList_.reset();
        return false;
    }
    printerName_ = parameters[0];
    // Must be set before the rule cycle, because LoadUIStates uses this folder name to look up the
    // driver's registry flag.
    modelFolderName_ = std::make_unique<std::u16string>(parameters[2].toStdU16String());
    auto* rights = provider_ != nullptr
                       ? static_cast<IPrinterUserRightHelperManager*>(provider_->GetHelper(kUserRightHelper))
                       : nullptr;
    ribbonList_.reset();
    IAppConfigManager* config = provider_ != nullptr ? provider_->GetAppConfigManager() : nullptr;
    // Only the last separator is added here, so parameters[1] has to bring its own: "\a\", "b" and
    // "c" give the application folder followed by "\a\b\c".
    const QString path = (config != nullptr ? config->GetAppDirPath() : QString()) + parameters[1] + parameters[2] +
                         QLatin1Char('\\') + parameters[3];
    auto* list = new (std::nothrow) RibbonItemListManager(path.toStdWString());
    // Handing the list over before it is initialised means it is owned on every path, including
    // the early return below.
    ribbonList_.reset(list);
    if (list == nullptr || !list->Initialize() || rights == nullptr) {
        // Whatever the inner service makes of it, nothing of the previous printer stays in the tables.
        ForgetPrinter();
        return false;
    }
    // The last argument becomes the context's push flag, so values are pushed on a printer change
    // only for a user with the administer right.
    result = RunRuleCycle(CycleKind::kPrinterChange, bodyText, headerKeys, headerValues, answerText, QString(),
                          QString(), rights->HasUserRight(kRightAdminister));
    return true;
}

// Calls inner_ directly instead of this class's ExecuteRequest, so a rule that reads or writes a
// setting does not start another rule cycle. It needs inner_ to be set, which ExecuteRequest
// checks before a cycle begins. If the body cannot be written, answerText stays as it was.
bool SingleSettingRules01ServiceManager::SendInner(const QStringList& headerKeys, const QStringList& headerValues,
                                                   int method, const QStringList& parameters, QString& answerText) {
    BehaviorBodyMsg body(BehaviorBodyMsg::kRequest, method, new QStringList(parameters));
    QString text;
    if (!WriteBodyMessage(body, text)) {
        return false;
    }
    return inner_->ExecuteRequest(text.trimmed(), headerKeys, headerValues, answerText);
}

// Accepts only a succeeded answer that names the same method as the request; anything else puts
// the raw answer text in error and leaves value unchanged.
bool SingleSettingRules01ServiceManager::ReadInner(const QString& key, int method, QString& value, QString& error) {
    QString answer;
    bool sent = SendInner({QString::fromLatin1(kSettingKeyHeader)}, {key}, method, {}, answer);
    std::unique_ptr<BehaviorBodyMsg> body = sent ? ReadBodyMessage(answer) : nullptr;
    if (body == nullptr || body->GetMsgType() != BehaviorBodyMsg::kAnswerSucceeded || body->GetMethodType() != method) {
        error = answer;
        return false;
    }
    // An answer without parameters yields an empty string and still counts as a success.
    value = body->GetParametersList()->value(0);
    return true;
}

bool SingleSettingRules01ServiceManager::GetSettingValue(const QString& key, QString& value, QString& error) {
    return ReadInner(key, M_GETVALUE, value, error);
}

bool SingleSettingRules01ServiceManager::GetSettingDefaultValue(const QString& key, QString& value, QString& error) {
    return ReadInner(key, M_GETDEFVALUE, value, error);
}

bool SingleSettingRules01ServiceManager::GetSettingCompatibilityDescription(const QString& key, QString& value,
                                                                            QString& error) {
    return ReadInner(key, M_GETCMPDESCRIPTION, value, error);
}

// Success is the inner service's return value; the answer is not parsed, unlike in the readers
// above. PushSettingValue and BindSetting work the same way.
bool SingleSettingRules01ServiceManager::SetSettingValue(const QString& key, const QString& value, QString& error) {
    QString answer;
    bool result = SendInner({QString::fromLatin1(kSettingKeyHeader)}, {key}, M_SETVALUE, {value}, answer);
    if (!result) {
        error = answer;
    }
    return result;
}

bool SingleSettingRules01ServiceManager::PushSettingValue(const QString& key, QString& error) {
    QString answer;
    bool result = SendInner({QString::fromLatin1(kSettingKeyHeader)}, {key}, M_PUSHVALUE, {}, answer);
    if (!result) {
        error = answer;
    }
    return result;
}

bool SingleSettingRules01ServiceManager::BindSetting(const QString& key, QString& error) {
    QString answer;
    bool result = SendInner({QString::fromLatin1(kSettingKeyHeader)}, {key}, M_SETBINDSTATE,
                            {QString::fromLatin1(kTrue)}, answer);
    if (!result) {
        error = answer;
    }
    return result;
}

// Asks the inner service for the ribbon report, which comes back as Base64 text holding name-value
// pairs. Returning false means no usable report; a report that names no valid ribbon returns true
// with the fallback.
bool SingleSettingRules01ServiceManager::ReadInstalledRibbonID(QString& ribbonID, const QString& fallback,
                                                               QString& error) {
    const QString request =
        FunctionText(FC_REFRESHSUPRIBBON, {{kPrinterName, printerName_}, {kIsAtStart, QStringLiteral("1")}});
    QString answer;
    bool sent = SendInner({}, {}, M_SETVALUE, {request}, answer);
    std::unique_ptr<BehaviorBodyMsg> body = sent ? ReadBodyMessage(answer) : nullptr;
    const QString report = body != nullptr ? body->GetParametersList()->value(0) : QString();
    // A report equal to the request is only the question echoed back, so it is refused like an
    // empty one before any decoding.
    if (body == nullptr || body->GetMsgType() != BehaviorBodyMsg::kAnswerSucceeded ||
        body->GetMethodType() != M_SETVALUE || report.isEmpty() || report == request) {
        error = answer;
        return false;
    }
    QStringList names;
    QStringList values;
    SplitKeyValueList(QString::fromUtf8(QByteArray::fromBase64(report.toLatin1())), names, values);
    // The entry named "1" is mandatory and its absence is an error, while a missing entry "2" only
    // leads to the fallback.
    const int brand = names.indexOf(QStringLiteral("1"));
    if (brand < 0) {
        error = answer;
        return false;
    }
    const int type = names.indexOf(QStringLiteral("2"));
    // A report without a type names no ribbon: the fallback stands for it.
    const bool valid = values[brand] == QLatin1String("1") && type >= 0 && values[type] != QLatin1String("-1");
    // Entries 1=1 and 2=1010 give "1010"; 1=1 with 2=-1, or 1=0 with any type, give the fallback.
    ribbonID = valid ? values[type] : fallback;
    return true;
}

// Fills keys only on success; otherwise keys is left alone and answerText receives the inner
// answer.
bool SingleSettingRules01ServiceManager::ReadKeyCollection(QStringList& keys, QString& answerText) {
    QString answer;
    bool sent = SendInner({}, {}, M_GETKEYCOLLECTION, {}, answer);
    std::unique_ptr<BehaviorBodyMsg> body = sent ? ReadBodyMessage(answer) : nullptr;
    if (body == nullptr || body->GetMsgType() != BehaviorBodyMsg::kAnswerSucceeded ||
        body->GetMethodType() != M_GETKEYCOLLECTION) {
        answerText = answer;
        return false;
    }
    keys = *body->GetParametersList();
    return true;
}

// Rebuilds all three tables key by key, with two inner requests per key: one for the enable state,
// one for the compatibility description. The first failed request ends the load with its answer in
// error. It relies on modelFolderName_ already belonging to the new printer.
bool SingleSettingRules01ServiceManager::LoadUIStates(QString& error) {
    baseUIStates_.clear();
    uiStates_.clear();
    editableKeys_.clear();
    QStringList keys;
    if (!ReadKeyCollection(keys, error)) {
        return false;
    }
    auto* rights = provider_ != nullptr
                       ? static_cast<IPrinterUserRightHelperManager*>(provider_->GetHelper(kUserRightHelper))
                       : nullptr;
    // Without the helper the user's rights are unknown: every setting is shown read-only.
    auto hasRight = [rights](uint32_t mask) { return rights != nullptr && rights->HasUserRight(mask); };
    for (const QString& key : keys) {
        QString answer;
        bool sent = SendInner({QString::fromLatin1(kSettingKeyHeader)}, {key}, M_GETUISTATE, {}, answer);
        std::unique_ptr<BehaviorBodyMsg> body = sent ? ReadBodyMessage(answer) : nullptr;
        if (body == nullptr || body->GetMsgType() != BehaviorBodyMsg::kAnswerSucceeded ||
            body->GetMethodType() != M_GETUISTATE) {
            error = answer;
            return false;
        }
        QString compatibility;
        if (!GetSettingCompatibilityDescription(key, compatibility, error)) {
            return false;
        }
        // The inner service's state "2" means enabled; any other answer, including an empty one,
        // makes the setting hidden here.
        const bool enabled = body->GetParametersList()->value(0) == QLatin1String("2");
        const bool driverProperty = compatibility.contains(QLatin1String(kDriverProperty), Qt::CaseSensitive);
        const bool device = compatibility.contains(QLatin1String(kDevice), Qt::CaseSensitive);
        bool mayChange = false;
        if (enabled) {
            // A device setting needs the use right, and a setting that is neither device nor
            // driver property needs the administer right.
            mayChange = (!driverProperty && !device && hasRight(kRightAdminister)) || (device && hasRight(kRightUse));
            // A driver property still without permission depends on the registry flag. For a user
            // with only the use right, a DRVP setting becomes editable (2) when the flag is on and
            // read-only (1) when it is off, since the administer right is then required.
            if (!mayChange && driverProperty) {
                const bool switchOn =
                    ReadDriverRegistryFlag(modelFolderName_ != nullptr ? modelFolderName_->c_str() : u"");
                mayChange = hasRight(switchOn ? kRightUse : kRightAdminister);
            }
        }
        const int state = !enabled ? 0 : (mayChange ? 2 : 1);
        // Both tables start out equal. CollectRuleContext reads baseUIStates_ for the state that
        // follows from the user's rights, while M_GETUISTATE answers from uiStates_.
        baseUIStates_[key] = state;
        uiStates_[key] = state;
        editableKeys_[key] = mayChange;
    }
    return true;
}

// Fails only when the refresh manager cannot be created or initialised, which ends the printer
// change with an error. A refresh that runs but brings no data falls back to the same flags as
// outside supervised mode.
bool SingleSettingRules01ServiceManager::RefreshPrinterOptions() {
    if (!isInSupervisedMode_) {
        optionFlipOver_ = true;
        optionMagnetic_ = true;
        optionMagneticJis2_ = false;
        return true;
    }
    // The refresh manager is given the addresses of these structures, so they are declared before
    // it and therefore destroyed after it.
    RibbonInfo ribbon;
    OptionInfo option;
    PrinterInfo printer;
    CleaningInfo cleaning;
    StandbyInfo standby;
    std::unique_ptr<IInfoRefreshManager> refresh(CreateInfoRefreshManager(
        provider_ != nullptr ? provider_->GetLogger() : nullptr, QStringLiteral("supervisedwithoutrefresh"),
        printerName_, &ribbon, &option, &printer, &cleaning, &standby));
    if (refresh == nullptr || !refresh->Initialize()) {
        return false;
    }
    if (refresh->RefreshPrinterOptionInfo()) {
        // Option numbers count from 1 and the array from 0, so present(4) reads UIOptionInfo[3].
        // Wrapping the entry in a string compares its text and not its address.
        auto present = [&option](int item) { return std::u16string(option.UIOptionInfo[item - 1]) == u"1"; };
        optionFlipOver_ = present(4);
        optionMagnetic_ = present(1);
        optionMagneticJis2_ = present(2);
    } else {
        optionFlipOver_ = true;
        optionMagnetic_ = true;
        optionMagneticJis2_ = false;
    }
    return true;
}

// Runs every step under one ok flag instead of returning early, so that forwarding_ is restored at
// the single exit. On success answerText keeps the inner service's answer to the original request;
// a later failure replaces it with the text of the step that failed.
bool SingleSettingRules01ServiceManager::RunRuleCycle(CycleKind kind, const QString& bodyText,
                                                      const QStringList& headerKeys, const QStringList& headerValues,
                                                      QString& answerText, const QString& key, const QString& value,
                                                      bool push) {
    forwarding_ = false;
    RuleContext context;
    context.push = kind == CycleKind::kPrinterChange && push;
    // The inner service acts first so that the rules read the values as they stand after the
    // request. If it fails, no rule runs and nothing is announced.
    bool ok = inner_->ExecuteRequest(bodyText, headerKeys, headerValues, answerText);
    if (ok && kind == CycleKind::kSetting) {
        context.changedKeys.append(key);
    }
    if (ok && kind == CycleKind::kPrinterChange) {
        // Options and UI states are reloaded before the context is collected, because
        // CollectRuleContext consults baseUIStates_ and would otherwise judge by the previous
        // printer.
        ok = RefreshPrinterOptions();
        if (ok) {
            QString error;
            ok = LoadUIStates(error);
            if (!ok) {
                answerText = error;
            }
        }
    }
    if (ok) {
        ok = CollectRuleContext(key, value, kind == CycleKind::kSetting, context, answerText);
    }
    // A supervised ribbon report matters to the rules only in automatic ribbon mode; otherwise
    // they are skipped, though the notification below is still sent.
    if (ok && (kind != CycleKind::kSupervisedRibbon || context.autoRibbon)) {
        ok = ApplyValueRules(context);
        if (!ok) {
            // The passes report failure through context.error, so it is copied to the answer here.
            answerText = context.error;
        }
        if (ok) {
            ok = ApplyUIStateRules(context);
            if (!ok) {
                answerText = context.error;
            }
        }
    }
    QStringList notified = context.changedKeys;
    if (ok && (kind == CycleKind::kLoad || kind == CycleKind::kRefresh)) {
        // A load or refresh may have altered any setting, so the full key list replaces the keys
        // the rules collected.
        notified.clear();
        ok = ReadKeyCollection(notified, answerText);
    }
    // Resets and printer changes end without a notification from here. The signal is emitted
    // directly and does not pass through OnNotification, so the cleared forwarding_ does not hold
    // it back.
    if (ok && kind != CycleKind::kReset && kind != CycleKind::kPrinterChange) {
        emit SignalNotification(QString::fromLatin1(kServiceType), kSettingsChanged, WithoutDuplicates(notified));
    }
    forwarding_ = true;
    return ok;
}

// Gathers the ribbon, duplex and mode values the rules work on, taking the requested value for the
// key being set and reading the others from the inner service. On the way it also writes settings
// that must follow the request, and records them in changedKeys.
bool SingleSettingRules01ServiceManager::CollectRuleContext(const QString& requestKey, const QString& requestValue,
                                                            bool settingKind, RuleContext& context,
                                                            QString& answerText) {
    // For every other kind of cycle the key is empty, so none of the comparisons below match and
    // each value is read.
    const QString key = settingKind ? requestKey : QString();
    bool ok = true;
    // After the first failure read and write do nothing more and return false. The steps below can
    // therefore follow each other without checks, and answerText keeps the first error.
    auto read = [&](const char* name, QString& into) {
        QString error;
        if (ok && !GetSettingValue(QString::fromLatin1(name), into, error)) {
            ok = false;
            answerText = error;
        }
        return ok;
    };
    auto write = [&](const char* name, const QString& into) {
        QString error;
        if (!ok) {
            return false;
        }
        if (!SetSettingValue(QString::fromLatin1(name), into, error)) {
            ok = false;
            answerText = error;
            return false;
        }
        context.changedKeys.append(QString::fromLatin1(name));
        return true;
    };
    // Without a ribbon list the identifier is 0, which the preset lookup below treats as no
    // ribbon.
    auto ribbonIdOf = [this](const QString& code) {
        return ribbonList_ != nullptr ? ribbonList_->GetRibbonIDByGpdCode(code.toUtf8().constData()) : 0;
    };

    QString ribbonCode;
    if (key == QLatin1String(kRibbonTypeKey)) {
        ribbonCode = requestValue;
        context.ribbonChanged = true;
        // A new ribbon type invalidates the chosen preset. The preset is read back further down as
        // "0", which sets presetUnset.
        write(kDuplexPresetKey, QStringLiteral("0"));
    } else {
        read(kRibbonTypeKey, ribbonCode);
    }

    QString duplex;
    if (key == QLatin1String(kDuplexKey)) {
        context.duplexOn = requestValue != QLatin1String(kNoDuplex);
    } else if (read(kDuplexKey, duplex)) {
        context.duplexOn = duplex != QLatin1String(kNoDuplex);
    }

    if (key == QLatin1String(kDuplexTypeKey)) {
        // Choosing a duplex type by hand likewise drops the preset, since the type no longer has
        // to match it.
        write(kDuplexPresetKey, QStringLiteral("0"));
    }

    if (key == QLatin1String(kDuplexPresetKey)) {
        context.presetUnset = false;
        context.duplexPreset = requestValue;
        const int ribbon = ribbonIdOf(ribbonCode);
        IRibbonItemManager* item = ribbon != 0 && ribbonList_ != nullptr ? ribbonList_->GetRibbonItem(ribbon) : nullptr;
        // Presets are numbered from 1 in the setting and from 0 in the ribbon item, "0" being no
        // preset: the value "3" asks for index 2.
        IDuplexPresetItemManager* preset = item != nullptr ? item->GetDuplexPreset(requestValue.toInt() - 1) : nullptr;
        // Without the preset in the list the duplex type is left as it is.
        if (preset != nullptr && preset->GetGpdDuplexModeCode() != nullptr) {
            // This write goes straight to the inner service, so it does not come back as a request
            // for the duplex type, which would reset the preset just chosen.
            write(kDuplexTypeKey, QString::fromUtf8(preset->GetGpdDuplexModeCode()));
        }
    } else if (read(kDuplexPresetKey, context.duplexPreset)) {
        context.presetUnset = context.duplexPreset == QLatin1String("0");
    }

    if (isInSupervisedMode_) {
        // A mode being set in this request counts by its new value alone. Otherwise it is on only
        // if its value is "1" and the user may edit it.
        auto mode = [&](const char* name) {
            if (key == QLatin1String(name)) {
                return requestValue == QLatin1String("1");
            }
            QString current;
            // The state is tested first, so a mode that is not editable, or is missing from the
            // table, costs no request and cannot make the cycle fail.
            return baseUIStates_.value(QString::fromLatin1(name)) == 2 && read(name, current) &&
                   current == QLatin1String("1");
        };
        context.autoRibbon = mode(kRibbonModeKey);
        context.magTrackAuto = mode(kMagTrackModeKey);
        // In automatic mode the installed ribbon takes the place of the stored one: its identifier
        // leads to a list item, that item to its substitute, and the substitute to the ribbon code
        // used below.
        if (ok && context.autoRibbon) {
            QString installed;
            QString error;
            ok = ReadInstalledRibbonID(installed, QString::fromLatin1(kInstalledRibbonFallback), error);
            if (!ok) {
                answerText = error;
            } else {
                IRibbonItemManager* item =
                    ribbonList_ != nullptr ? ribbonList_->GetRibbonItem(installed.toInt()) : nullptr;
                IRibbonItemManager* substitute =
                    item != nullptr ? ribbonList_->GetRibbonItem(item->GetSubstituableRibbonID()) : nullptr;
                // A ribbon the list cannot resolve leaves the ribbon code as it is.
                if (substitute != nullptr && substitute->GetGpdRibbonCode() != nullptr) {
                    const QString installedCode = QString::fromUtf8(substitute->GetGpdRibbonCode());
                    // Replaces any earlier value of ribbonChanged: what counts now is whether the
                    // installed ribbon differs from the requested or stored code. Only the context
                    // takes over the new code here; the ribbon type setting is not written at this
                    // point.
                    context.ribbonChanged = installedCode != ribbonCode;
                    if (context.ribbonChanged) {
                        ribbonCode = installedCode;
                    }
                }
            }
        }
    }
    // Computed last because the automatic mode may have replaced ribbonCode. The result is the
    // identifier as decimal text, "0" when there is no list.
    context.ribbonID = QString::number(ribbonIdOf(ribbonCode), 10);
    return ok;
}

} // namespace coreservices
