/*
 * Reads and changes a printer's standby and sleep-mode delays on behalf of behaviour requests.
 * HandleRequest checks the message, decodes its single parameter into a function code with named
 * values, and hands these to Refresh or Apply. Refresh collects the printer's state in a
 * StandbyInfo, fills gaps from the request and packs five fields into one parameter. Apply opens a
 * device connection and sends escape commands, each of which must be answered with "OK". The
 * supervised flag, fixed in the constructor, decides which refresh manager and which connection
 * are used.
 */
#include "Standby01ServiceManager.h"

#include "BehaviorCodes.h"
#include "properties/CoreServices/IDeviceCommunicationManager.h"
#include "IInfoRefreshManager.h"
#include "properties/Include/ITransversalServicesProvider.h"
#include "PrinterInformationQueries.h"
#include "ServiceParameters.h"

#include "serialization/BehaviorMessageText.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace coreservices {

namespace {

constexpr const char16_t kClassName[] = u"Standby01ServiceManager";
constexpr const char16_t kExecuteRequest[] = u"ExecuteRequest";
constexpr const char16_t kInitialize[] = u"Initialize";

enum StandbyFunction {
    M_REFRESH = 4000,
    M_APPLY_STANDBY = 4001,
    M_REFRESHSTDBY = 4002,
    M_APPLYSTDBY = 4004,
};

// The %1 is filled by QString::arg: a delay of 15 gives ESC, "Pst;15" and a carriage return. The
// literals are split after \x1b because a hex escape takes in every hex digit that follows it.
const QString kSetStandbyDelay = QStringLiteral("\x1b"
                                                "Pst;%1\r");
const QString kSleepModeOn = QStringLiteral("\x1b"
                                            "Psdc;e;%1\r");
const QString kSleepModeOff = QStringLiteral("\x1b"
                                             "Psdc;d\r");

constexpr int kCommandBuffer = 1031;
constexpr int kAnswerBuffer = 1029;
constexpr int kCommandTimeout = 3000;
// Characters in one StandbyInfo field, including the terminating zero.
constexpr size_t kFieldRoom = 33;

void AnswerEmpty(BehaviorBodyMsg& body) {
    body.GetParametersList()->clear();
    body.AddParameter(QString());
}

// Fields are numbered from 1 as in the answer text, while the array starts at 0. The number is not
// range checked, so callers must pass an existing field.
QString Field(const StandbyInfo& info, int number) {
    return QString::fromUtf16(info.UIStandbyInfo[number - 1]);
}

// Keeps at most 32 characters. Clearing all 33 places first ensures that a terminator follows the
// copied text, which Field depends on, and that nothing of a longer old value remains.
void SetField(StandbyInfo& info, int number, const QString& text) {
    char16_t* field = info.UIStandbyInfo[number - 1];
    const std::u16string wide = text.left(static_cast<int>(kFieldRoom) - 1).toStdU16String();
    std::memset(field, 0, sizeof(char16_t) * kFieldRoom);
    std::memcpy(field, wide.data(), sizeof(char16_t) * wide.size());
}

// A delay sent in a command must not end the command or start another one.
bool BreaksCommand(const QString& value) {
    // A semicolon would add an argument, a carriage return would end the command early, and ESC
    // would begin a new one. For example, "15;d" is refused, while "15" passes.
    for (QChar c : value) {
        if (c == QLatin1Char(';') || c == QChar(0x1b) || c == QLatin1Char('\r') || c.unicode() == 0) {
            return true;
        }
    }
    return false;
}

// One standby command: true when the printer answered exactly "OK".
bool StandbyCommand(IDeviceCommunicationManager& connection, const QString& command) {
    const QByteArray bytes = command.toLocal8Bit();
    // The limit applies to the encoded bytes, not the characters. At most 1030 bytes pass, so the
    // zero-filled buffer keeps at least one terminating zero.
    if (bytes.size() >= kCommandBuffer) {
        return false;
    }
    char commandBuffer[kCommandBuffer] = {};
    std::memcpy(commandBuffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    char answer[kAnswerBuffer] = {};
    int answerLength = 0;
    connection.SetCommandTimeout(kCommandTimeout);
    if (!connection.SendCommand(commandBuffer, bytes.size(), answer, kAnswerBuffer, &answerLength)) {
        return false;
    }
    // The shorter of the text length and the reported length counts, and a negative reported
    // length is ignored. With "OK" in the buffer and a reported length of 1, only "O" is compared
    // and the command fails.
    int length = static_cast<int>(strnlen(answer, kAnswerBuffer));
    if (answerLength >= 0 && answerLength < length) {
        length = answerLength;
    }
    return QByteArray(answer, length) == "OK";
}

} // namespace

ComponentLog Standby01ServiceManager::Log() const {
    return ComponentLog(servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr, kClassName);
}

// With null, the line names only the behaviour and method. Refresh and Apply pass their function
// name to log a second, more specific line.
void Standby01ServiceManager::LogFunction(const char16_t* function) const {
    std::u16string details = u"[Standby01Behavior] [M_SETVALUE]";
    if (function != nullptr) {
        details += u" [" + std::u16string(function) + u"]";
    }
    Log().Step(kLevelDebug, kExecuteRequest, nullptr, details.c_str());
}

Standby01ServiceManager::Standby01ServiceManager(ITransversalServicesProvider* provider, const QStringList& paramNames,
                                                 const QStringList& paramValues, IServiceManager* inner)
    : servicesProvider_(provider), innerManager_(inner),
      isInSupervisedMode_(ParameterFlag(paramNames, paramValues, QStringLiteral("isInSupervisedMode"))) {
    Log().Creating();
}

Standby01ServiceManager::~Standby01ServiceManager() {
    Log().Destructing();
    // The owned inner manager is destroyed here, after the log line and while the other members
    // still exist.
    innerManager_.reset();
}

void Standby01ServiceManager::OnNotification(QString serviceType, int notificationType, QStringList valuesList) {
    Log().Step(kLevelDebug, u"OnNotification");
    emit SignalNotification(serviceType, notificationType, valuesList);
}

bool Standby01ServiceManager::Initialize() {
    Log().Step(kLevelInfo, kInitialize);
    // A repeated call succeeds without initializing the inner manager again.
    if (IsInitialized()) {
        return true;
    }
    if (innerManager_ != nullptr && !innerManager_->Initialize()) {
        Log().Step(kLevelError, kInitialize, kFail);
        return false;
    }
    // Set only after the inner manager has succeeded, so a failed call leaves the object
    // uninitialized and Initialize can be tried again.
    state_ = 1;
    Log().Step(kLevelInfo, kInitialize, kPass);
    return true;
}

bool Standby01ServiceManager::HandleRequest(BehaviorBodyMsg& body, const QStringList& headerKeys,
                                            const QStringList& /*headerValues*/) {
    QStringList& parameters = *body.GetParametersList();
    // A request with any header is refused, so subscriptions, which are marked by a header, are
    // not handled here.
    if (!headerKeys.isEmpty() || body.GetMsgType() != BehaviorBodyMsg::kRequest) {
        AnswerEmpty(body);
        return false;
    }
    body.SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
    if (body.GetMethodType() != M_SETVALUE) {
        AnswerEmpty(body);
        return false;
    }
    LogFunction(nullptr);
    if (parameters.size() != 1) {
        AnswerEmpty(body);
        return false;
    }
    // The parameter must be parsed before the list is cleared, because parameters refers to the
    // list inside the body.
    const FunctionRequest function = ParseFunctionRequest(parameters[0]);
    parameters.clear();
    switch (function.code) {
    case M_REFRESH:
    case M_REFRESHSTDBY:
        return Refresh(body, function.code, function.names, function.values);
    case M_APPLY_STANDBY:
    case M_APPLYSTDBY:
        return Apply(body, function.code, function.names, function.values);
    default:
        AnswerEmpty(body);
        return false;
    }
}

// Returns the five standby fields as one Base64 parameter. A failed printer read is an error
// unless isAtStart is "1"; in that case the answer is built from the request's defaults.
bool Standby01ServiceManager::Refresh(BehaviorBodyMsg& body, int code, const QStringList& names,
                                      const QStringList& values) {
    LogFunction(code == M_REFRESH ? u"M_REFRESH" : u"M_REFRESHSTDBY");
    FunctionRequest request;
    request.names = names;
    request.values = values;
    if (!request.HasExactly({"printerName", "isAtStart", "sleepModeDefaultState", "sleepModeDefaultValue",
                             "standbyDefaultState", "standbyDefaultValue"})) {
        AnswerEmpty(body);
        return false;
    }
    const QString isAtStart = request.Value("isAtStart");
    // Converting to a number and back normalizes the default: "030" becomes "30", and text that is
    // not a number becomes "0".
    const QString sleepDefault = QString::number(request.Value("sleepModeDefaultValue").toInt(nullptr, 10));
    const QString standbyDefault = QString::number(request.Value("standbyDefaultValue").toInt(nullptr, 10));
    // These structures are declared before the refresh manager because it receives their
    // addresses, so they must outlive it.
    StandbyInfo standby;
    RibbonInfo ribbon;
    OptionInfo option;
    PrinterInfo printer;
    CleaningInfo cleaning;
    QString key = QStringLiteral("local");
    if (isInSupervisedMode_) {
        // In supervised mode only an isAtStart of exactly "0" selects the key "supervised"; other
        // values select the variant without refresh. Outside supervised mode isAtStart has no
        // influence on the key.
        key =
            isAtStart == QLatin1String("0") ? QStringLiteral("supervised") : QStringLiteral("supervisedwithoutrefresh");
    }
    std::unique_ptr<IInfoRefreshManager> refresh(
        CreateInfoRefreshManager(servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr, key,
                                 request.Value("printerName"), &ribbon, &option, &printer, &cleaning, &standby));
    // The checks stop at the first failure, so the printer information is requested only from a
    // manager that exists and has initialized.
    const bool refreshed =
        refresh != nullptr && refresh->Initialize() && refresh->RefreshPrinterStandbyInfo(code == M_REFRESHSTDBY);
    bool result = true;
    if (!refreshed) {
        if (isAtStart == QLatin1String("1")) {
            // With defaults of 30 for sleep mode and 15 for standby, field 2 becomes "30" and
            // field 4 becomes "15". Fields 1, 3 and 5 keep what the structure already holds.
            SetField(standby, 2, sleepDefault);
            SetField(standby, 4, standbyDefault);
        } else {
            result = false;
        }
    } else {
        // A switched-off standby shows the default delay instead of the value read. The same is
        // done for sleep mode below, but only outside supervised mode.
        if (Field(standby, 3) == QLatin1String("0")) {
            SetField(standby, 4, standbyDefault);
        }
        if (!isInSupervisedMode_ && Field(standby, 1) == QLatin1String("0")) {
            SetField(standby, 2, sleepDefault);
        }
    }
    refresh.reset();
    if (!result) {
        AnswerEmpty(body);
        return false;
    }
    // Field 1 is written before the loop so that pair separators stand only between pairs, with
    // none at the start or end.
    QString text = QStringLiteral("1") + QLatin1String(kNameValueSeparator) + Field(standby, 1);
    for (int number = 2; number <= 5; ++number) {
        text += QLatin1String(kPairSeparator) + QString::number(number) + QLatin1String(kNameValueSeparator) +
                Field(standby, number);
    }
    body.GetParametersList()->clear();
    // Base64 output is pure ASCII, so the Latin-1 conversion loses nothing.
    body.AddParameter(QString::fromLatin1(text.toUtf8().toBase64()));
    return true;
}

// Sends the requested delays to the printer and returns true only when each command sent was
// acknowledged and, outside supervised mode, the error management value was restored. The answer
// carries one empty parameter either way, so the return value alone tells the outcome.
bool Standby01ServiceManager::Apply(BehaviorBodyMsg& body, int code, const QStringList& names,
                                    const QStringList& values) {
    const bool both = code == M_APPLY_STANDBY;
    LogFunction(both ? u"M_APPLY" : u"M_APPLYSTDBY");
    FunctionRequest request;
    request.names = names;
    request.values = values;
    const bool valid = both ? request.HasExactly({"printerName", "1", "2", "3", "4", "5"})
                            : request.HasExactly({"printerName", "1", "2"});
    // The delays go into the commands as they were received.
    if (!valid || BreaksCommand(request.Value("2")) || (both && BreaksCommand(request.Value("4")))) {
        AnswerEmpty(body);
        return false;
    }
    quillonUI1::ILogger* logger = servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr;
    bool result = false;
    std::unique_ptr<IDeviceCommunicationManager> connection(
        CreateDeviceCommunicationManager(logger, isInSupervisedMode_ ? u"quillon" : u"kyvsdk"));
    const std::u16string printerName = request.Value("printerName").toStdU16String();
    if (connection != nullptr && connection->Initialize() && connection->Open(printerName.c_str(), nullptr, 1)) {
        int kept = 0;
        // Outside supervised mode the printer's error management value is saved and set to 2 while
        // the commands run. If either step fails, no command is sent. Supervised mode skips both
        // steps.
        const bool bracketed = isInSupervisedMode_ || (GetErrorManagementValue(connection.get(), &kept) &&
                                                       SetErrorManagementValue(connection.get(), 2, kCommandTimeout));
        if (bracketed) {
            const QString one = QStringLiteral("1");
            // An item 1 other than "1" means off, which is sent as a delay of 0.
            const QString standbyDelay = request.Value("1") == one ? request.Value("2") : QStringLiteral("0");
            // Item 5 overrides items 1 to 4: the standby delay is set to 0 and sleep mode is
            // switched off.
            if (both && request.Value("5") == one) {
                result = StandbyCommand(*connection, kSetStandbyDelay.arg(QStringLiteral("0"))) &&
                         StandbyCommand(*connection, kSleepModeOff);
            } else {
                // For code 4001 with items 1 to 5 as 1, 15, 1, 30 and 0, this sends "Pst;15" and
                // then "Psdc;e;30". Code 4004 stops after the first. The second command goes out
                // only after the first got its "OK", so a false result can still leave a new
                // standby delay in the printer.
                result = StandbyCommand(*connection, kSetStandbyDelay.arg(standbyDelay));
                if (result && both) {
                    result = StandbyCommand(
                        *connection, request.Value("3") == one ? kSleepModeOn.arg(request.Value("4")) : kSleepModeOff);
                }
            }
            // The saved value is written back even when a command failed. A failed restore turns
            // the whole request into a failure.
            if (!isInSupervisedMode_ && !SetErrorManagementValue(connection.get(), kept, kCommandTimeout)) {
                result = false;
            }
        }
        // Closed before the supervised read below, so this connection is not held open while
        // another manager works with the printer.
        connection->Close();
        if (result && isInSupervisedMode_) {
            // The centre service reads the printer again and publishes the new values.
            StandbyInfo standby;
            RibbonInfo ribbon;
            OptionInfo option;
            PrinterInfo printer;
            CleaningInfo cleaning;
            std::unique_ptr<IInfoRefreshManager> refresh(
                CreateInfoRefreshManager(logger, QStringLiteral("supervised"), request.Value("printerName"), &ribbon,
                                         &option, &printer, &cleaning, &standby));
            if (refresh != nullptr && refresh->Initialize()) {
                // The argument is true for code 4004, matching what Refresh passes for the
                // standby-only sheet. The outcome is not checked, so a failed read does not change
                // the result of the apply.
                refresh->RefreshPrinterStandbyInfo(!both);
            }
        }
    }
    connection.reset();
    AnswerEmpty(body);
    return result;
}

} // namespace coreservices
