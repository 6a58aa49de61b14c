/*
 * Answers requests that read, write and report the settings of a laminator attached to a printer.
 * HandleRequest decodes the function code and hands the request to one method; Refresh, Apply and
 * RefreshInfo run their commands as steps inside RunPrinterSession, while RefreshStatus just reads
 * the status bytes. A reply is a base64 text, mostly a numbered item list, and a failure is one
 * empty parameter. RefreshInfo and then UnitChange leave their texts in laminatorInfo_, from which
 * GetReport builds the report. Apply for a laminator that is not stand-alone also needs the model
 * set by an earlier M_CHANGEPRINTER.
 */
#include "Lamination01ServiceManager.h"

#include "BehaviorCodes.h"
#include "IAppConfigManager.h"
#include "properties/CoreServices/IDeviceCommunicationManager.h"
#include "IKyvMclInterface.h"
#include "properties/Include/IResourceManager.h"
#include "ISettingsTranslationHelperManager.h"
#include "properties/Include/ITransversalServicesProvider.h"
#include "properties/CoreServices/KyvMclInterface.h"
#include "KyvSetting.h"
#include "PrinterInformationQueries.h"
#include "PrinterRawStatus.h"
#include "ServiceParameters.h"

#include "serialization/BehaviorMessageText.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace coreservices {

namespace {

constexpr const char16_t kClassName[] = u"Lamination01ServiceManager";
constexpr const char16_t kExecuteRequest[] = u"ExecuteRequest";
constexpr const char16_t kInitialize[] = u"Initialize";

// The function codes carried inside the single parameter of an M_SETVALUE request. The sender uses
// the same numbers, so they must not be renumbered.
enum LaminatorFunction {
    M_REFRESH = 5000,
    M_APPLY_LAMINATOR = 5001,
    M_EXECUTEMATRIX = 5002,
    M_REFRESHSTATUS = 5003,
    M_REFRESHINFO = 5004,
    M_UNITCHANGE = 5005,
    M_GETREPORT = 5006,
};

// The commands below that begin with ESC are split into two adjacent literals because a hex escape
// swallows the hex digits after it: written in one piece, the C of Clamt would become part of the
// character code.
const QString kEsc = QStringLiteral("\x1b");
const QString kCr = QStringLiteral("\r");

// Printer and laminator commands (without prefix; ESC and CR where they belong to the command itself).
const QString kPassThrough = QStringLiteral("\x1b"
                                            "Clamt;%1;%2;");
// This is a field of the pass-through command itself. The connection's own time-out is a different
// value, set by Exchange.
const QString kPassThroughTimeout = QStringLiteral("5000");
const QString kStandAloneStart = QStringLiteral("\x1b"
                                                "Psa;1\r");
// Has no ESC of its own, so it is sent behind CommandPrefix. The notification mode commands below
// carry their ESC and go out without that prefix.
const QString kRibbonCheck = QStringLiteral("Rr\r");
const QString kLaminationModeRead = QStringLiteral("Rslam;1\r");
// A single arg call fills the lowest marker present, here %3: the value 2 gives Pslam;2;1 and CR.
const QString kLaminationModeWrite = QStringLiteral("Pslam;%3;1\r");
const QString kNotificationModeRead = QStringLiteral("\x1b"
                                                     "Rlpm\r");
const QString kNotificationModeWrite = QStringLiteral("\x1b"
                                                      "Plpm;%1\r");
const QString kAlternateModeRead = QStringLiteral("Ralt\r");
const QString kAlternateModeWrite = QStringLiteral("Palt;%3\r");
const QString kRibbonLabelRead = QStringLiteral("Rrt;label\r");
// The order is fixed by RefreshInfo, which stores the answers by index, adds a percent sign at
// index 3 and copies indexes 0 to 3 into its reply.
const char* const kRibbonReads[] = {"Rrt;ref\r", "Rrt;label\r", "Rrt;qty\r", "Rrt;progress\r",
                                    "Rrt;m3\r",  "Rrt;kyvsn\r", "Rrt;k7\r"};
const char* const kTemperatureReads[] = {"Rs;T1\r", "Rs;T2\r", "Rtr;T\r"};
// Runs parallel to kValueWrites and to the five value fields in RefreshInfo. Indexes 0 to 4 are
// items 7 to 11 of a Refresh reply and values 3 to 7 of an Apply request, so a new order has to be
// made in all these places.
const char* const kValueReads[] = {"Repss;ss1\r", "Repss;st1\r", "Repss;ss2\r", "Repss;st2\r", "Repss;slp\r"};
const char* const kValueWrites[] = {"Pepss;ss1;%3\r", "Pepss;st1;%3\r", "Pepss;ss2;%3\r", "Pepss;st2;%3\r",
                                    "Pepss;slp;%3\r"};

// Kept out of the refusal lists below, so ReadQuery returns it like a value and the callers can
// answer state 1 for it.
const char kRibbonError[] = "ERROR RIBBON";
// Used as the notification mode of a stand-alone laminator, for which the printer is not asked.
const QString kStandAloneMode = QStringLiteral("S");

const char kSelectionSetting[] = "LamSelReport";
const char kModeSetting[] = "LamModeReport";
const char kNotificationSetting[] = "LamModeNotifReport";
const char kAlternateSetting[] = "LamModeAltReport";
const char kTranslationHelper[] = "SettingsTranslationHelper";

// Answers that ReadQuery does not accept as a value. OK is among them because a read has to bring
// data, and a bare acknowledgement has none.
const std::initializer_list<const char*> kR4 = {"OK", "ERROR PARAMETRES", "ERROR CDE", "Time out"};
const std::initializer_list<const char*> kR6 = {"OK",       "ERROR PARAMETRES",   "ERROR CDE",
                                                "Time out", "OPT NOT AVAILABLE.", "ERR TIME OUT"};
const std::initializer_list<const char*> kR7 = {
    "OK", "ERROR PARAMETRES", "ERROR CDE", "Time out", "OPT NOT AVAILABLE.", "ERR TIME OUT", "ERR RIB DETECTION"};

// One byte is kept for the closing zero, so a command can have at most 1030 bytes.
constexpr int kCommandBuffer = 1031;
constexpr int kAnswerBuffer = 1029;
constexpr int kLongTimeout = 10000;
constexpr int kShortTimeout = 5000;

// The status bits of the laminator status table, in the order they are tested.
const struct {
    // Index into the status bytes. The highest one used in the table is 23, so a status needs at
    // least 24 bytes.
    int byte;
    uint8_t mask;
    // Criticity first, then text number: {10, 42} is criticity 10 with text 42.
    LaminatorStatusRow row;
} kStatusTable[] = {
    {5, 0x20, {10, 42}},  {14, 0x80, {30, 43}}, {21, 0x08, {10, 3}},  {21, 0x04, {10, 4}},  {23, 0x20, {30, 11}},
    {23, 0x10, {30, 8}},  {23, 0x40, {30, 9}},  {23, 0x08, {30, 16}}, {23, 0x80, {30, 14}}, {22, 0x10, {15, 15}},
    {22, 0x40, {15, 12}}, {22, 0x08, {15, 10}}, {22, 0x20, {15, 8}},  {22, 0x80, {15, 5}},  {21, 0x40, {15, 6}},
    {18, 0x80, {15, 13}}, {17, 0x02, {10, 2}},
};
constexpr LaminatorStatusRow kNoStatusBit = {10, 1};

// The clear matters for requests refused early, whose own parameter is still in the list and would
// otherwise go back as the first answer.
void AnswerFailure(BehaviorBodyMsg& body) {
    body.GetParametersList()->clear();
    body.AddParameter(QString());
}

// Base64 over the UTF-8 bytes carries line ends, separators and letters outside Latin-1 unchanged.
// Base64 itself is ASCII, so fromLatin1 loses nothing.
void AnswerText(BehaviorBodyMsg& body, const QString& text) {
    body.GetParametersList()->clear();
    body.AddParameter(QString::fromLatin1(text.toUtf8().toBase64()));
}

// Borrows the name check of FunctionRequest by filling in a temporary request with the names
// alone.
bool HasExactly(const QStringList& names, std::initializer_list<const char*> expected) {
    FunctionRequest request;
    request.names = names;
    return request.HasExactly(expected);
}

QString ValueOf(const QStringList& names, const QStringList& values, const char* name) {
    return ParameterValue(names, values, QLatin1String(name));
}

// A value that goes into a command must not end the command or start another one.
bool BreaksCommand(const QString& value) {
    // A semicolon separates command fields, CR ends a command and ESC starts one. The value 2;1,
    // for example, would put an extra field into the command.
    for (QChar c : value) {
        if (c == QLatin1Char(';') || c == QChar(0x1b) || c == QLatin1Char('\r') || c.unicode() == 0) {
            return true;
        }
    }
    return false;
}

// A printer's answer as an item of an answer list: the list's separators cannot be part of it.
QString ItemValue(QString text) {
    // Removing a separator can join the characters around it into a new one, so the removal
    // repeats until the length stays the same. With a separator ab, the text aabb first becomes ab
    // and then empty.
    for (;;) {
        const int before = text.size();
        text.remove(QLatin1String(kPairSeparator)).remove(QLatin1String(kNameValueSeparator));
        if (text.size() == before) {
            return text;
        }
    }
}

// The whole answer has to match, upper and lower case included. A text that merely contains a
// refusal still counts as a value.
bool IsRefused(const QString& answer, std::initializer_list<const char*> refusals) {
    for (const char* refusal : refusals) {
        if (answer == QLatin1String(refusal)) {
            return true;
        }
    }
    return false;
}

// One exchange: the command in the local 8-bit code page, the answer up to its first zero byte. False when
// the command does not fit the command buffer or the send fails.
bool Exchange(IDeviceCommunicationManager& connection, const QString& command, int timeoutMs, QString* answer) {
    const QByteArray bytes = command.toLocal8Bit();
    // Equality is refused as well, so at least one zero byte follows the command in the buffer.
    if (bytes.size() >= kCommandBuffer) {
        return false;
    }
    char commandBuffer[kCommandBuffer] = {};
    std::memcpy(commandBuffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    // The buffer starts as zeros and strnlen stops at its size, so the text stays within bounds
    // even if the answer fills it completely.
    char answerBuffer[kAnswerBuffer] = {};
    int answerLength = 0;
    // The time-out stays on the connection from command to command, and callers mix long and short
    // ones, so it is set anew here.
    connection.SetCommandTimeout(timeoutMs);
    if (!connection.SendCommand(commandBuffer, bytes.size(), answerBuffer, kAnswerBuffer, &answerLength)) {
        return false;
    }
    *answer = QString::fromLatin1(answerBuffer, static_cast<int>(strnlen(answerBuffer, kAnswerBuffer)));
    return true;
}

// An empty answer fails just like a refusal. The value is written on success alone, so a caller's
// item keeps its preset text when the read fails. Refusals are compared before ItemValue can
// change the answer.
bool ReadQuery(IDeviceCommunicationManager& connection, const QString& command, int timeoutMs,
               std::initializer_list<const char*> refusals, QString* value) {
    QString answer;
    if (!Exchange(connection, command, timeoutMs, &answer) || answer.isEmpty() || IsRefused(answer, refusals)) {
        return false;
    }
    *value = ItemValue(answer);
    return true;
}

// Succeeds on the exact answer OK; another text or an empty one counts as a failed write.
bool WriteQuery(IDeviceCommunicationManager& connection, const QString& command, int timeoutMs) {
    QString answer;
    return Exchange(connection, command, timeoutMs, &answer) && answer == QLatin1String("OK");
}

// A stand-alone laminator is addressed directly with ESC, another one through the printer. For
// laminator 1 the ribbon check becomes ESC, Clamt;1;5000;Rr and CR. The two-argument arg fills
// both markers in one pass, so a percent sign in the id is not taken for a marker.
QString CommandPrefix(bool standAlone, const QString& laminatorId) {
    return standAlone ? kEsc : kPassThrough.arg(laminatorId, kPassThroughTimeout);
}

// The pointer leads into the string's own buffer, so the string has to stay alive and unchanged
// while the pointer is in use.
const char16_t* Wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

// What the steps of one session share. The references point to locals of RunPrinterSession, so a
// Session must not be kept beyond the steps.
struct Lamination01ServiceManager::Session {
    Session(IDeviceCommunicationManager& link, const std::u16string& name, quillonUI1::ILogger* log)
        : connection(link), printerName(name), logger(log) {}

    IDeviceCommunicationManager& connection;
    const std::u16string& printerName;
    quillonUI1::ILogger* logger;
    // Tells the steps whether they may go on. RunPrinterSession clears it when the error
    // management value could not be set, and Present overwrites it with the outcome of the status
    // read.
    bool ok = true;
    // Null until Present has run, so Bytes must not be called before it.
    std::unique_ptr<PrinterRawStatus> status;

    // Reads the printer status (ok becomes whether it was read) and tells whether the laminator is there.
    bool Present(const QString& laminatorId) {
        status = std::make_unique<PrinterRawStatus>(logger);
        const int size = connection.GetRawStatusBufferSize();
        // A size of zero or less gives an empty buffer and counts as not read, without a call to
        // GetRawStatus.
        std::vector<uint8_t> buffer(static_cast<size_t>(size > 0 ? size : 0));
        ok = size > 0 && connection.GetRawStatus(printerName.c_str(), buffer.data(), size);
        if (ok) {
            status->Parse(buffer.data(), buffer.size());
        }
        const uint8_t* bytes = status->GetStatusBytes();
        // Laminators 1 and 2 each have their own presence bit. Another id gives false while ok
        // stays true, since the read itself worked. The bytes are examined only after a successful
        // read.
        return ok && ((laminatorId == QLatin1String("1") && (bytes[17] & 0x08) != 0) ||
                      (laminatorId == QLatin1String("2") && (bytes[21] & 0x80) != 0));
    }
    const uint8_t* Bytes() const { return status->GetStatusBytes(); }
};

ComponentLog Lamination01ServiceManager::Log() const {
    return ComponentLog(servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr, kClassName);
}

// With a null function the line names just the method type; the handlers then log a second line
// with their function name.
void Lamination01ServiceManager::LogFunction(const char16_t* function) const {
    std::u16string details = u"[Lamination01Behavior] [M_SETVALUE]";
    if (function != nullptr) {
        details += u" [" + std::u16string(function) + u"]";
    }
    Log().Step(kLevelDebug, kExecuteRequest, nullptr, details.c_str());
}

// Copies the parameters without judging them; Initialize decides whether they suffice. Text
// numbers count from 1 and the array from 0, so textID1 lands in textIds_[0]. A range limit that
// is missing or not a number becomes 0.
Lamination01ServiceManager::Lamination01ServiceManager(ITransversalServicesProvider* provider,
                                                       const QStringList& paramNames, const QStringList& paramValues,
                                                       IServiceManager* inner)
    : servicesProvider_(provider), innerManager_(inner) {
    isInSupervisedMode_ = ParameterFlag(paramNames, paramValues, QStringLiteral("isInSupervisedMode"));
    matrixFilename_ = ParameterValue(paramNames, paramValues, QStringLiteral("matrixFilename"));
    syncSelectWriterDescription_ =
        ParameterValue(paramNames, paramValues, QStringLiteral("SyncSelectWriterDescription"));
    selectReaderDescription_ = ParameterValue(paramNames, paramValues, QStringLiteral("SelectReaderDescription"));
    connectorsDescription_ = ParameterValue(paramNames, paramValues, QStringLiteral("ConnectorsDescription"));
    for (int number = 1; number <= kTextCount; ++number) {
        textIds_[number - 1] = ParameterValue(paramNames, paramValues, QStringLiteral("textID%1").arg(number));
    }
    for (int number = 1; number <= kRangeCount; ++number) {
        idRangeCriIco_[number - 1] =
            ParameterValue(paramNames, paramValues, QStringLiteral("idRangeCriIco%1").arg(number));
    }
    for (int number = 1; number <= kRangeCount; ++number) {
        rangeCri_[number - 1] =
            ParameterValue(paramNames, paramValues, QStringLiteral("rangeCri%1").arg(number)).toInt();
    }
    Log().Creating();
}

Lamination01ServiceManager::~Lamination01ServiceManager() {
    Log().Destructing();
    // Released here in the body, so the inner manager is gone before the remaining members are
    // destroyed, whatever order they are declared in.
    innerManager_.reset();
}

// Passes the notification on unchanged to those connected to the signal; nothing is kept from it.
void Lamination01ServiceManager::OnNotification(QString serviceType, int notificationType, QStringList valuesList) {
    Log().Step(kLevelDebug, u"OnNotification");
    emit SignalNotification(serviceType, notificationType, valuesList);
}

// A repeated call returns true at once, without new checks or a second load of the matrix. The
// inner manager is initialized after the own parameters have passed, and its failure fails this
// one too.
bool Lamination01ServiceManager::Initialize() {
    Log().Step(kLevelInfo, kInitialize);
    if (IsInitialized()) {
        return true;
    }
    if (!CheckParameters() || (innerManager_ != nullptr && !innerManager_->Initialize())) {
        Log().Step(kLevelError, kInitialize, kFail);
        return false;
    }
    // Has no result: a file that cannot be opened leaves the matrix empty, and ExecuteMatrix then
    // fails for the keys it is asked for.
    LoadMatrix();
    Log().Step(kLevelInfo, kInitialize, kPass);
    state_ = 1;
    return true;
}

bool Lamination01ServiceManager::HandleRequest(BehaviorBodyMsg& body, const QStringList& headerKeys,
                                               const QStringList& /*headerValues*/) {
    // A request with header keys or of another message type is refused before its message type is
    // touched.
    if (!headerKeys.isEmpty() || body.GetMsgType() != BehaviorBodyMsg::kRequest) {
        AnswerFailure(body);
        return false;
    }
    body.SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
    // This refers to the message's own list, which the answer helpers clear. What is still needed
    // has to be copied out before an answer is written.
    QStringList& parameters = *body.GetParametersList();
    if (body.GetMethodType() == M_CHANGEPRINTER) {
        Log().Step(kLevelDebug, kExecuteRequest, nullptr, u"[Lamination01Behavior] [M_CHANGEPRINTER]");
        // A count other than five forgets the printer by storing empty texts, and the request
        // still succeeds. The fifth parameter is not kept. The model path and name are what
        // SynchroniseSettings uses later; the function requests bring their own printer name.
        const bool five = parameters.size() == 5;
        printerName_ = five ? parameters[0] : QString();
        modelPath_ = five ? parameters[1] : QString();
        modelName_ = five ? parameters[2] : QString();
        printerValue4_ = five ? parameters[3] : QString();
        AnswerFailure(body);
        return true;
    }
    if (body.GetMethodType() != M_SETVALUE) {
        AnswerFailure(body);
        return false;
    }
    LogFunction(nullptr);
    if (parameters.size() != 1) {
        AnswerFailure(body);
        return false;
    }
    int code = 0;
    QStringList names;
    QStringList values;
    // Parsed into separate lists before the switch, because the handlers clear the parameter list
    // as their first step or when they answer.
    ParseFunctionRequest(parameters[0], code, names, values);
    switch (code) {
    case M_REFRESH:
        return Refresh(body, names, values);
    case M_APPLY_LAMINATOR:
        return Apply(body, names, values);
    case M_EXECUTEMATRIX:
        return ExecuteMatrix(body, names, values);
    case M_REFRESHSTATUS:
        return RefreshStatus(body, names, values);
    case M_REFRESHINFO:
        return RefreshInfo(body, names, values);
    case M_UNITCHANGE:
        return UnitChange(body, names, values);
    case M_GETREPORT:
        return GetReport(body, names);
    default:
        AnswerFailure(body);
        return false;
    }
}

// Returns false when no connection could be made or initialized. A printer that cannot be opened
// still gives true, with the steps not run, so the callers answer their preset state 0 instead of
// a failure.
bool Lamination01ServiceManager::RunPrinterSession(const QString& printerName,
                                                   const std::function<void(Session&)>& steps, bool* restored) {
    *restored = true;
    quillonUI1::ILogger* logger = servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr;
    std::unique_ptr<IDeviceCommunicationManager> connection(
        CreateDeviceCommunicationManager(logger, isInSupervisedMode_ ? u"quillon" : u"kyvsdk"));
    if (connection == nullptr || !connection->Initialize()) {
        return false;
    }
    const std::u16string wideName = printerName.toStdU16String();
    if (!connection->Open(wideName.c_str(), nullptr, 1)) {
        return true;
    }
    Session session(*connection, wideName, logger);
    bool bracketed = false;
    int kept = 0;
    // On the direct connection the printer's error management value is set to 2 for the length of
    // the session. The old value is read first; without it nothing could be put back, so the
    // session ends before a change is made. A supervised session leaves the value alone.
    if (!isInSupervisedMode_) {
        if (!GetErrorManagementValue(connection.get(), &kept)) {
            connection->Close();
            return true;
        }
        bracketed = SetErrorManagementValue(connection.get(), 2, kShortTimeout);
        session.ok = bracketed;
    }
    // Runs even when the value could not be set. The steps must therefore test session.ok first
    // and return without sending commands when it is false.
    steps(session);
    // The old value goes back over the same open connection, hence before Close. If it was never
    // changed there is nothing to put back, and restored stays true.
    if (bracketed && !SetErrorManagementValue(connection.get(), kept, kShortTimeout)) {
        *restored = false;
    }
    session.status.reset();
    connection->Close();
    return true;
}

// Reads the current settings for the page. The reply has twelve items: state, lamination mode,
// notification mode, ribbon flag, ribbon check answer, ribbon label, the five values and alternate
// mode. State 0 means absent or not fully read, 1 a ribbon error, 2 complete, and 3 that a status
// bit stopped the reading.
bool Lamination01ServiceManager::Refresh(BehaviorBodyMsg& body, const QStringList& names, const QStringList& values) {
    LogFunction(u"M_REFRESH");
    body.GetParametersList()->clear();
    const QString laminatorId = ValueOf(names, values, "laminatorID");
    if (!HasExactly(names, {"printerName", "laminatorID", "standAlone"}) || BreaksCommand(laminatorId)) {
        AnswerFailure(body);
        return false;
    }
    const bool standAlone = ValueOf(names, values, "standAlone") == QLatin1String("1");
    const QString prefix = CommandPrefix(standAlone, laminatorId);
    // The presets are the reply when the steps leave early: state 0, ribbon flag 0 and the rest
    // empty.
    QStringList items = {"0", "", "", "0", "", "", "", "", "", "", "", ""};
    bool restored = true;
    const bool made = RunPrinterSession(
        ValueOf(names, values, "printerName"),
        [&](Session& session) {
            IDeviceCommunicationManager& connection = session.connection;
            // The stand-alone start has to be accepted before the status is read; if it is
            // refused, the state stays 0.
            if (session.ok && standAlone) {
                session.ok = WriteQuery(connection, kStandAloneStart, kLongTimeout);
            }
            if (!session.ok || !session.Present(laminatorId)) {
                return;
            }
            // With this bit set the reading ends with state 3 before the ribbon check is sent.
            if ((session.Bytes()[22] & 0x40) != 0) {
                items[0] = QStringLiteral("3");
                return;
            }
            QString ribbon;
            if (!ReadQuery(connection, prefix + kRibbonCheck, kLongTimeout, kR6, &ribbon)) {
                return;
            }
            if (ribbon == QLatin1String(kRibbonError)) {
                items[0] = QStringLiteral("1");
                return;
            }
            items[4] = ribbon;
            bool ok = ReadQuery(connection, prefix + kLaminationModeRead, kLongTimeout, kR6, &items[1]);
            if (ok) {
                // The notification mode is read from the printer itself, without the laminator
                // prefix. A stand-alone laminator has no such printer to ask, so the fixed mode is
                // used.
                if (standAlone) {
                    items[2] = kStandAloneMode;
                } else {
                    ok = ReadQuery(connection, kNotificationModeRead, kShortTimeout, kR4, &items[2]);
                }
            }
            ok = ok && ReadQuery(connection, prefix + kAlternateModeRead, kShortTimeout, kR4, &items[11]);
            // While this bit is clear the ribbon label is read and the ribbon flag becomes 1. With
            // the bit set both items keep their presets and the reading goes on.
            if (ok && (session.Bytes()[21] & 0x40) == 0) {
                items[3] = QStringLiteral("1");
                ok = ReadQuery(connection, prefix + kRibbonLabelRead, kLongTimeout, kR7, &items[5]);
            }
            for (int index = 0; index < 5 && ok; ++index) {
                ok = ReadQuery(connection, prefix + QLatin1String(kValueReads[index]), kLongTimeout, kR6,
                               &items[6 + index]);
            }
            // The reads are chained through ok, so state 2 stands for a complete set. After a
            // failed read the state stays 0, but the items read up to then remain in the reply.
            if (ok) {
                items[0] = QStringLiteral("2");
            }
        },
        &restored);
    // If the printer's error management value could not be put back, the request fails and the
    // items already read are dropped.
    if (!made || !restored) {
        AnswerFailure(body);
        return false;
    }
    AnswerText(body, ItemListText(items));
    return true;
}

// Pulls the settings through the settings library and pushes them back out with the chosen writer.
// The result says whether the pull worked, while pushed tells about the push, because Apply
// answers the two failures differently.
bool Lamination01ServiceManager::SynchroniseSettings(const QString& printerName, bool* pushed) {
    *pushed = false;
    quillonUI1::ILogger* logger = servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr;
    std::unique_ptr<IKyvMclInterface> device(CreateKyvMclInterface(
        logger, isInSupervisedMode_ ? QStringLiteral("quillon") : QStringLiteral("kyvsdk"), printerName));
    if (device == nullptr) {
        return false;
    }
    IAppConfigManager* config = servicesProvider_ != nullptr ? servicesProvider_->GetAppConfigManager() : nullptr;
    // The two parts are joined as they are, so a path separator has to come from one of them.
    const QString modelsFolder = (config != nullptr ? config->GetAppDirPath() : QString()) + modelPath_;
    KyvSettingHandle handle = KyvSetting_Create(connectorsDescription_.toLocal8Bit().constData(), Wide(printerName),
                                                Wide(modelName_), Wide(modelsFolder), device.get());
    bool ok = handle != nullptr;
    if (ok) {
        KyvSetting_SelectWriter(handle, syncSelectWriterDescription_.toLocal8Bit().constData());
        KyvSetting_SelectReader(handle, selectReaderDescription_.toLocal8Bit().constData());
        ok = KyvSetting_Pull(handle) != 0;
    }
    if (ok) {
        *pushed = KyvSetting_Push(handle) != 0;
        // Follows the push whether it worked or not, and delays the return by a second; Apply
        // opens its own session on the same printer after that.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
    // The handle was given a pointer to device, so it is deleted while device still exists.
    KyvSetting_Delete(handle);
    return ok;
}

// Writes the settings to the laminator. Value 1 is the lamination mode, 2 the notification mode, 3
// to 7 the five values in the order of kValueWrites, and 8 the alternate mode. The reply is one
// item, 2 when all writes were accepted and 0 otherwise.
bool Lamination01ServiceManager::Apply(BehaviorBodyMsg& body, const QStringList& names, const QStringList& values) {
    LogFunction(u"M_APPLY");
    body.GetParametersList()->clear();
    bool valid =
        HasExactly(names, {"printerName", "laminatorID", "1", "2", "3", "4", "5", "6", "7", "8", "standAlone"});
    // These nine values are checked for characters that would break a command. The printer name is
    // left out because it is used to open the connection and never enters a command text.
    for (const char* name : {"laminatorID", "1", "2", "3", "4", "5", "6", "7", "8"}) {
        valid = valid && !BreaksCommand(ValueOf(names, values, name));
    }
    if (!valid) {
        AnswerFailure(body);
        return false;
    }
    const QString printerName = ValueOf(names, values, "printerName");
    const QString laminatorId = ValueOf(names, values, "laminatorID");
    const bool standAlone = ValueOf(names, values, "standAlone") == QLatin1String("1");
    const QString prefix = CommandPrefix(standAlone, laminatorId);
    QString applyState = QStringLiteral("0");
    bool result = false;
    bool ok = true;
    if (!standAlone) {
        // The settings of the printer the laminator writes go to it first.
        bool pushed = false;
        ok = SynchroniseSettings(printerName, &pushed);
        // A failed pull leaves result false, and the request fails. A failed push sets result to
        // true and ok to false: the laminator is skipped and the reply is state 0.
        if (ok) {
            result = true;
            ok = pushed;
        }
    }
    if (ok) {
        // From here the session alone decides the result, so the true left by the synchronisation
        // has to be taken back.
        result = false;
        bool restored = true;
        const bool made = RunPrinterSession(
            printerName,
            [&](Session& session) {
                if (!session.ok || !session.Present(laminatorId)) {
                    return;
                }
                IDeviceCommunicationManager& connection = session.connection;
                bool written = WriteQuery(connection, prefix + kLaminationModeWrite.arg(ValueOf(names, values, "1")),
                                          kLongTimeout);
                // This command goes to the printer without the laminator prefix, so for a
                // stand-alone laminator it is left out and value 2 is ignored.
                if (written && !standAlone) {
                    written =
                        WriteQuery(connection, kNotificationModeWrite.arg(ValueOf(names, values, "2")), kShortTimeout);
                }
                written =
                    written && WriteQuery(connection, prefix + kAlternateModeWrite.arg(ValueOf(names, values, "8")),
                                          kShortTimeout);
                const char* const positions[] = {"3", "4", "5", "6", "7"};
                // The writes stop at the first one that is not answered with OK. Settings written
                // before it stay in the laminator, although the reply says 0.
                for (int index = 0; index < 5 && written; ++index) {
                    written = WriteQuery(
                        connection,
                        prefix + QLatin1String(kValueWrites[index]).arg(ValueOf(names, values, positions[index])),
                        kLongTimeout);
                }
                if (written) {
                    applyState = QStringLiteral("2");
                }
            },
            &restored);
        result = made && restored;
    }
    if (!result) {
        AnswerFailure(body);
        return false;
    }
    AnswerText(body, ItemListText({applyState}));
    return true;
}

// Looks up four values in the matrix without printer traffic. The key has to be the three key
// fields of a matrix line run together: for the line a,b,c,10,20,30,40 the key abc answers the
// items 10, 20, 30 and 40.
bool Lamination01ServiceManager::ExecuteMatrix(BehaviorBodyMsg& body, const QStringList& names,
                                               const QStringList& values) {
    LogFunction(u"M_EXECUTEMATRIX");
    body.GetParametersList()->clear();
    const QString key = ValueOf(names, values, "1");
    // The key is looked for first, so an unknown one fails instead of answering four empty values.
    if (!HasExactly(names, {"1"}) || !matrix_.contains(key)) {
        AnswerFailure(body);
        return false;
    }
    const LaminationMatrixEntry& entry = matrix_[key];
    AnswerText(body, ItemListText({entry.value1, entry.value2, entry.value3, entry.value4}));
    return true;
}

// Reads the raw status without opening a session, so no commands are sent and the error management
// value is not touched. The reply is state, icon and text; an unread status or an absent laminator
// gives state 0 with both others empty.
bool Lamination01ServiceManager::RefreshStatus(BehaviorBodyMsg& body, const QStringList& names,
                                               const QStringList& values) {
    LogFunction(u"M_REFRESHSTATUS");
    body.GetParametersList()->clear();
    if (!HasExactly(names, {"printerName"})) {
        AnswerFailure(body);
        return false;
    }
    quillonUI1::ILogger* logger = servicesProvider_ != nullptr ? servicesProvider_->GetLogger() : nullptr;
    std::unique_ptr<IDeviceCommunicationManager> connection(
        CreateDeviceCommunicationManager(logger, isInSupervisedMode_ ? u"quillon" : u"kyvsdk"));
    if (connection == nullptr || !connection->Initialize()) {
        AnswerFailure(body);
        return false;
    }
    QStringList items = {"0", "", ""};
    const std::u16string wideName = ValueOf(names, values, "printerName").toStdU16String();
    PrinterRawStatus status(logger);
    const int size = connection->GetRawStatusBufferSize();
    std::vector<uint8_t> buffer(static_cast<size_t>(size > 0 ? size : 0));
    const bool read = size > 0 && connection->GetRawStatus(wideName.c_str(), buffer.data(), size);
    if (read) {
        status.Parse(buffer.data(), buffer.size());
    }
    // This is the presence bit of laminator 1, as in Session::Present; the request names no
    // laminator.
    if (read && (status.GetStatusBytes()[17] & 0x08) != 0) {
        const LaminatorStatusRow row = LaminatorStatus(status.GetStatusBytes());
        // The text goes out as TextMember gives it, without the resource lookup. For byte 23 with
        // bit 0x20, and no earlier table bit set, criticity is 30 and the text number 11.
        items = QStringList{QStringLiteral("2"), GetRangeCriIcon(row.criticity), TextMember(row.textNumber)};
    }
    AnswerText(body, ItemListText(items));
    return true;
}

// Reads ribbon, temperature and setting information, partly for the reply and partly for the
// report. The reply has eight items: state, ribbon reference, label, quantity, progress and three
// temperatures. The translated modes, the five values and the last three ribbon answers go into
// laminatorInfo_ alone.
bool Lamination01ServiceManager::RefreshInfo(BehaviorBodyMsg& body, const QStringList& names,
                                             const QStringList& values) {
    LogFunction(u"M_REFRESHINFO");
    body.GetParametersList()->clear();
    const QString laminatorId = ValueOf(names, values, "laminatorID");
    if (!HasExactly(names, {"printerName", "laminatorID", "standAlone"}) || BreaksCommand(laminatorId)) {
        AnswerFailure(body);
        return false;
    }
    const bool standAlone = ValueOf(names, values, "standAlone") == QLatin1String("1");
    const QString prefix = CommandPrefix(standAlone, laminatorId);
    QStringList items = {"0", "", "", "", "", "", "", ""};
    // Drops the texts of the previous refresh before reading, so the report does not mix two
    // readings. This empties the unit texts too, so UnitChange has to follow if the report is to
    // show them.
    ClearLaminatorInfo();
    LaminatorInfo& info = laminatorInfo_;
    bool restored = true;
    const bool made = RunPrinterSession(
        ValueOf(names, values, "printerName"),
        [&](Session& session) {
            if (!session.ok || !session.Present(laminatorId)) {
                return;
            }
            if ((session.Bytes()[22] & 0x40) != 0) {
                items[0] = QStringLiteral("3");
                return;
            }
            IDeviceCommunicationManager& connection = session.connection;
            QString ribbon;
            if (!ReadQuery(connection, prefix + kRibbonCheck, kLongTimeout, kR6, &ribbon)) {
                return;
            }
            if (ribbon == QLatin1String(kRibbonError)) {
                items[0] = QStringLiteral("1");
                return;
            }
            void* helper = servicesProvider_ != nullptr
                               ? servicesProvider_->GetHelper(QLatin1String(kTranslationHelper))
                               : nullptr;
            // Without the translation helper the mode answers cannot be turned into texts, so the
            // reading ends here with state 0.
            if (helper == nullptr) {
                return;
            }
            info.laminatorSelectionText = Translated(helper, QLatin1String(kSelectionSetting), laminatorId);
            bool ok = true;
            // The ribbon fields are read while this bit is clear; otherwise they stay empty in
            // both the reply and the report.
            if ((session.Bytes()[21] & 0x40) == 0) {
                QString* const fields[] = {&info.rtRef, &info.rtLabel, &info.rtQty, &info.rtProgress,
                                           &info.rtM3,  &info.rtKyvsn, &info.rtK7};
                for (int index = 0; index < 7 && ok; ++index) {
                    QString value;
                    ok = ReadQuery(connection, prefix + QLatin1String(kRibbonReads[index]), kLongTimeout, kR7, &value);
                    if (ok) {
                        *fields[index] = index == 3 ? value + QStringLiteral(" %") : value;
                        // The first four ribbon answers become items 2 to 5, the progress already
                        // with its percent sign: an answer of 40 is shown as 40 %.
                        if (index < 4) {
                            items[1 + index] = *fields[index];
                        }
                    }
                }
            }
            for (int index = 0; index < 3 && ok; ++index) {
                ok = ReadQuery(connection, prefix + QLatin1String(kTemperatureReads[index]), kLongTimeout, kR7,
                               &items[5 + index]);
            }
            QString answer;
            ok = ReadQuery(connection, prefix + kLaminationModeRead, kLongTimeout, kR6, &answer);
            if (ok) {
                info.lamModeText = Translated(helper, QLatin1String(kModeSetting), answer);
                // The fixed stand-alone mode goes through the same translation as a mode read from
                // the printer, so the report shows a text for it too.
                if (standAlone) {
                    info.lamModeNotifText = Translated(helper, QLatin1String(kNotificationSetting), kStandAloneMode);
                } else {
                    ok = ReadQuery(connection, kNotificationModeRead, kLongTimeout, kR4, &answer);
                    if (ok) {
                        info.lamModeNotifText = Translated(helper, QLatin1String(kNotificationSetting), answer);
                    }
                }
            }
            if (ok) {
                ok = ReadQuery(connection, prefix + kAlternateModeRead, kLongTimeout, kR4, &answer);
                if (ok) {
                    info.lamModeAltText = Translated(helper, QLatin1String(kAlternateSetting), answer);
                }
            }
            QString* const values5[] = {&info.epssSs1, &info.epssSt1, &info.epssSs2, &info.epssSt2, &info.epssSlp};
            for (int index = 0; index < 5 && ok; ++index) {
                ok = ReadQuery(connection, prefix + QLatin1String(kValueReads[index]), kLongTimeout, kR6,
                               values5[index]);
            }
            if (ok) {
                items[0] = QStringLiteral("2");
            }
        },
        &restored);
    if (!made || !restored) {
        AnswerFailure(body);
        return false;
    }
    AnswerText(body, ItemListText(items));
    return true;
}

// Formats two lengths and a temperature in the chosen units, keeps the texts for the report and
// answers them as items 1 to 3. It works on the numbers in the request, without printer traffic.
bool Lamination01ServiceManager::UnitChange(BehaviorBodyMsg& body, const QStringList& names,
                                            const QStringList& values) {
    LogFunction(u"M_UNITCHANGE");
    body.GetParametersList()->clear();
    if (!HasExactly(names, {"unit", "1", "2", "3"})) {
        AnswerFailure(body);
        return false;
    }
    // Units "1" metric, "2" imperial, "3" inches and degrees Celsius, "4" millimetres and degrees Fahrenheit.
    const QString unit = ValueOf(names, values, "unit");
    bool inches = false;
    bool fahrenheit = false;
    if (unit == QLatin1String("2")) {
        inches = fahrenheit = true;
    } else if (unit == QLatin1String("3")) {
        inches = true;
    } else if (unit == QLatin1String("4")) {
        fahrenheit = true;
    } else if (unit != QLatin1String("1")) {
        // An unknown unit also removes the stored texts, so a later report does not show values in
        // the unit used before.
        laminatorInfo_.unitValue1.clear();
        laminatorInfo_.unitValue2.clear();
        laminatorInfo_.unitValue3.clear();
        AnswerFailure(body);
        return false;
    }
    auto convert = [&](const char* name, bool length) {
        const double v = static_cast<double>(ValueOf(names, values, name).toFloat());
        // The numbers arrive in hundredths. A length of 2500 is 25.0 in millimetres and 25 *
        // 0.03937 = 0.984 in inches; a temperature of 2500 is 25 in Celsius and 25 * 1.8 + 32 = 77
        // in Fahrenheit. A text that is not a number counts as 0.
        double result = v * 0.01;
        int decimals = 0;
        int text = 17;
        if (length) {
            decimals = inches ? 3 : 1;
            text = inches ? 19 : 20;
            result = inches ? result * 0.03937 : result;
        } else {
            text = fahrenheit ? 18 : 17;
            result = fahrenheit ? result * 1.8 + 32 : result;
        }
        // Narrowed to float before formatting, so the rounding to the shown decimals starts from
        // the float value.
        const float stored = static_cast<float>(result);
        return QString::number(static_cast<double>(stored), 'f', decimals) + QLatin1Char(' ') +
               ResourceText(TextMember(text));
    };
    laminatorInfo_.unitValue1 = convert("1", true);
    laminatorInfo_.unitValue2 = convert("2", true);
    laminatorInfo_.unitValue3 = convert("3", false);
    AnswerText(body, ItemListText({laminatorInfo_.unitValue1, laminatorInfo_.unitValue2, laminatorInfo_.unitValue3}));
    return true;
}

// Builds the report from the stored texts without asking the printer. Fields that have not been
// filled yet appear as rows with an empty value. The request must come without names.
bool Lamination01ServiceManager::GetReport(BehaviorBodyMsg& body, const QStringList& names) {
    LogFunction(u"M_GETREPORT");
    if (!names.isEmpty()) {
        AnswerFailure(body);
        return false;
    }
    const LaminatorInfo& info = laminatorInfo_;
    QString report;
    auto title = [&](int text) { report += ResourceText(TextMember(text)) + QLatin1Char('\n'); };
    auto row = [&](int text, const QString& value) {
        // Label and colon are set flush right in 38 characters, so the values line up in one
        // column: a label of 10 characters gets 27 spaces in front. A longer label is not cut and
        // pushes its value to the right.
        report += (ResourceText(TextMember(text)) + QLatin1Char(':')).rightJustified(38, QLatin1Char(' ')) +
                  QLatin1Char(' ') + value + QLatin1Char('\n');
    };
    auto empty = [&] { report += QLatin1Char('\n'); };
    title(21);
    empty();
    row(22, info.laminatorSelectionText);
    row(23, info.lamModeText);
    row(24, info.lamModeNotifText);
    row(41, info.lamModeAltText);
    row(25, info.epssSs1);
    row(26, info.epssSt1);
    row(27, info.epssSs2);
    row(28, info.epssSt2);
    row(29, info.epssSlp);
    empty();
    empty();
    title(30);
    empty();
    // The laminator selection is repeated because each of the two parts of the report starts with
    // it.
    row(22, info.laminatorSelectionText);
    row(31, info.rtRef);
    row(32, info.rtLabel);
    row(33, info.rtQty);
    row(34, info.rtProgress);
    row(35, info.unitValue1);
    row(36, info.unitValue2);
    row(37, info.unitValue3);
    row(38, info.rtM3);
    row(39, info.rtKyvsn);
    row(40, info.rtK7);
    AnswerText(body, report);
    return true;
}

void Lamination01ServiceManager::ParseFunctionRequest(QString text, int& code, QStringList& names,
                                                      QStringList& values) {
    // The namespace is needed: without it the name would find this member function instead of the
    // free one.
    FunctionRequest request = coreservices::ParseFunctionRequest(text);
    code = request.code;
    names = request.names;
    values = request.values;
}

// Requires the matrix file on disk, the three descriptions, and every text and icon identifier.
// Directory and file name are joined as they are, just as LoadMatrix does, so both look at the
// same path.
bool Lamination01ServiceManager::CheckParameters() const {
    if (matrixFilename_.isEmpty()) {
        return false;
    }
    IAppConfigManager* config = servicesProvider_ != nullptr ? servicesProvider_->GetAppConfigManager() : nullptr;
    const QString path = (config != nullptr ? config->GetAppDirPath() : QString()) + matrixFilename_;
    if (!QFileInfo::exists(path)) {
        return false;
    }
    if (syncSelectWriterDescription_.isEmpty() || connectorsDescription_.isEmpty() ||
        selectReaderDescription_.isEmpty()) {
        return false;
    }
    for (const QString& text : textIds_) {
        if (text.isEmpty()) {
            return false;
        }
    }
    for (const QString& icon : idRangeCriIco_) {
        if (icon.isEmpty()) {
            return false;
        }
    }
    return true;
}

// Replaces the matrix with the content of the file. The first three fields of a line form the key,
// joined without a separator, and the other four are the values.
void Lamination01ServiceManager::LoadMatrix() {
    matrix_.clear();
    IAppConfigManager* config = servicesProvider_ != nullptr ? servicesProvider_->GetAppConfigManager() : nullptr;
    QFile file((config != nullptr ? config->GetAppDirPath() : QString()) + matrixFilename_);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        // Empty fields are kept, so the remaining ones hold their position: a,,c,1,2,3,4 still has
        // seven fields and gets the key ac. A line with another count, such as one with a trailing
        // comma, is skipped.
        const QStringList fields = in.readLine().split(QLatin1Char(','), Qt::KeepEmptyParts);
        if (fields.size() == 7) {
            matrix_.insert(fields[0] + fields[1] + fields[2],
                           LaminationMatrixEntry{fields[3], fields[4], fields[5], fields[6]});
        }
    }
}

// The selection text survives, so after a refresh that ends early the report still names the
// laminator selected last.
void Lamination01ServiceManager::ClearLaminatorInfo() {
    const QString selection = laminatorInfo_.laminatorSelectionText;
    laminatorInfo_ = LaminatorInfo();
    laminatorInfo_.laminatorSelectionText = selection;
}

// Each range runs from just above the previous limit up to and including its own; the first starts
// at 1. With limits beginning 10, 20, 30 the value 10 gives the first icon, 15 the second and 30
// the third. The limits have to ascend, as a range whose limit is not above the previous one
// matches nothing. A value outside the ranges gives 0.
QString Lamination01ServiceManager::GetRangeCriIcon(int value) const {
    for (int index = 0; index < kRangeCount; ++index) {
        const bool inRange = index == 0 ? (value >= 1 && value <= rangeCri_[0])
                                        : (value > rangeCri_[index - 1] && value <= rangeCri_[index]);
        if (inRange) {
            return idRangeCriIco_[index];
        }
    }
    return QStringLiteral("0");
}

// The first set bit in table order wins, so the order of the rows is their priority: with byte 5
// bit 0x20 and byte 21 bit 0x08 both set, the answer is criticity 10 with text 42, not text 3.
LaminatorStatusRow Lamination01ServiceManager::LaminatorStatus(const uint8_t* statusBytes) {
    for (const auto& test : kStatusTable) {
        if ((statusBytes[test.byte] & test.mask) != 0) {
            return test.row;
        }
    }
    return kNoStatusBit;
}

// Items are numbered from 1, so index 0, the state in most replies, goes out under the name 1. The
// values are inserted as they are; ReadQuery has already taken the separators out of printer
// answers.
QString Lamination01ServiceManager::ItemListText(const QStringList& items) {
    QStringList pairs;
    for (int index = 0; index < items.size(); ++index) {
        pairs.append(QString::number(index + 1) + QLatin1String(kNameValueSeparator) + items[index]);
    }
    return pairs.join(QLatin1String(kPairSeparator));
}

// Without a provider or a resource manager the text is empty, so a caller gets a blank label and
// no error.
QString Lamination01ServiceManager::ResourceText(const QString& identifier) const {
    IResourceManager* resources = servicesProvider_ != nullptr ? servicesProvider_->GetResourceManager() : nullptr;
    return resources != nullptr ? resources->GetResource(IResourceManager::kText, identifier) : QString();
}

QString Lamination01ServiceManager::Translated(void* helper, const QString& setting, const QString& value) const {
    // The helper comes as an untyped pointer and the cast checks nothing, so callers may pass only
    // what GetHelper returned for kTranslationHelper. The translation gives a text identifier,
    // which still has to go through the resources.
    auto* translation = static_cast<ISettingsTranslationHelperManager*>(helper);
    return ResourceText(translation->GetTranslation(setting, value, 0));
}

} // namespace coreservices
