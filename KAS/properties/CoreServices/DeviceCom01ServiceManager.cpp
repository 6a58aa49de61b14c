/*
 * Answers requests that drive one printer: raw commands on a link kept between requests, and whole
 * operations that each open a connection of their own. HandleRequest filters the message,
 * RunFunction finds the function code and checks the parameter names, and a handler fills the
 * answer. Handlers for single commands and magnetic tracks run inside a bracket that changes the
 * printer's error management and puts it back afterwards. Initialize must have succeeded first,
 * because operations 2000 to 2006 work on the link it makes.
 */
#include "DeviceCom01ServiceManager.h"

#include "IAppConfigManager.h"
#include "properties/CoreServices/IDeviceCommunicationManager.h"
#include "IKyvMclInterface.h"
#include "IInfoRefreshManager.h"
#include "properties/Include/ITransversalServicesProvider.h"
#include "properties/CoreServices/KyvMclInterface.h"
#include "PrinterInformationQueries.h"
#include "ServiceParameters.h"

#include "serialization/BehaviorMessageText.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace coreservices {

namespace {

constexpr const char16_t kClassName[] = u"DeviceCom01ServiceManager";
constexpr const char16_t kExecuteRequest[] = u"ExecuteRequest";
constexpr const char16_t kRequestDetails[] = u"[DeviceCom01Behavior] [M_SETVALUE]";

constexpr const char kPrinterName[] = "printerName";
constexpr const char kCmd[] = "cmd";

// The printer exchange of the command operations and of the magnetic ones: command buffer and reply room.
constexpr int kCommandRoom = 1031;
constexpr int kCommandReplyRoom = 1029;

// Milliseconds, as are the time-outs below: two minutes for the commands Sie, St, Sc and Sa when
// the request brings no time-out of its own.
constexpr int kPromptCommandTimeout = 120000;
constexpr int kEjectTimeout = 3000;
constexpr int kPknTimeout = 30000;
// The Pkn command itself may take 30 s, but setting error management before and after it gets only
// 3 s.
constexpr int kPknBracketTimeout = 3000;
constexpr int kFirmwareTimeout = 60000;
constexpr int kMagneticRoom = 1076;
constexpr int kReadMagneticTimeout = 20000;
constexpr int kWriteMagneticTimeout = 30000;
// ESC "Dm;k;" data CR within the magnetic command buffer and its terminator.
constexpr int kMaxTrackBytes = kMagneticRoom - 8;
// Stands as the value of a track whose exchange failed, so that one failed track does not hide the
// results of the others.
constexpr const char kError[] = ";#ERROR#;";

// The pointer leads into the string's own data, so the string must outlive its use and stay
// unchanged. That is why callers keep the text in a named variable and do not pass a temporary.
const char16_t* Wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// The one answer value; an operation that only acts answers "".
void Answer(BehaviorBodyMsg& body, const QString& value = QString()) {
    // Clearing first leaves exactly one value however often this is called. Handlers rely on that:
    // they answer "" at the start, so each early return is already answered, and replace it once
    // they have a result.
    body.GetParametersList()->clear();
    body.AddParameter(value);
}

// A decimal number without sign; false for anything else (QString's reading takes a leading "+").
bool ReadUnsigned(const QString& text, uint32_t* value) {
    if (text.isEmpty() || !text[0].isDigit()) {
        return false;
    }
    // The conversion also fails for a number past 32 bits, such as 4294967296. The caller's value
    // is then left as it was.
    bool number = false;
    const uint32_t read = text.toUInt(&number, 10);
    if (number) {
        *value = read;
    }
    return number;
}

// For sizes where unreadable text counts as 0 and the request still goes on, unlike ReadUnsigned,
// whose false lets the caller refuse it.
uint32_t UnsignedOrZero(const QString& text) {
    uint32_t value = 0;
    return ReadUnsigned(text, &value) ? value : 0;
}

QString Pair(const char* name, const QString& value) {
    return QLatin1String(name) + QLatin1String(kNameValueSeparator) + value;
}

// A value that becomes part of a printer command: ESC, CR and NUL would end or break the frame.
bool HoldsFrameBytes(const QString& text) {
    return text.contains(QChar(0x1B)) || text.contains(QChar(0x0D)) || text.contains(QChar(0));
}

// The printer's reset, answered "OK": the printer restarts at once, dropping its links, and starts again with
// its own error management, so there is nothing to restore (and no link to restore it on).
bool IsAcceptedReset(const QString& command, const QString& reply) {
    return command == QLatin1String("Srs") && reply == QLatin1String("OK");
}

} // namespace

// Made anew on each call from the provider's logger; without a provider the log is built on a null
// logger.
ComponentLog DeviceCom01ServiceManager::Log() const {
    return ComponentLog(provider_ != nullptr ? provider_->GetLogger() : nullptr, kClassName);
}

void DeviceCom01ServiceManager::LogOperation(const char16_t* name) const {
    std::u16string details = std::u16string(kRequestDetails) + u" [" + name + u"]";
    Log().Step(kLevelDebug, kExecuteRequest, nullptr, details.c_str());
}

// Reads its settings once from the parallel name and value lists and takes ownership of next. No
// printer is touched here; the link is made in Initialize.
DeviceCom01ServiceManager::DeviceCom01ServiceManager(ITransversalServicesProvider* provider,
                                                     const QStringList& paramNames, const QStringList& paramValues,
                                                     IServiceManager* next)
    : provider_(provider), next_(next),
      connectors_(ParameterValue(paramNames, paramValues, QStringLiteral("ConnectorsDescription"))),
      reader_(ParameterValue(paramNames, paramValues, QStringLiteral("SelectReaderDescription"))),
      writer_(ParameterValue(paramNames, paramValues, QStringLiteral("SelectWriterDescription"))),
      supervised_(ParameterFlag(paramNames, paramValues, QStringLiteral("isInSupervisedMode"))) {
    Log().Creating();
}

DeviceCom01ServiceManager::~DeviceCom01ServiceManager() {
    Log().Destructing();
    // The resets fix the order: the link goes first, then the next manager, whatever the order of
    // the members.
    link_.reset();
    next_.reset();
}

// Once it has succeeded, further calls return true without doing anything. A failed attempt leaves
// initialized_ unset, so it can be tried again.
bool DeviceCom01ServiceManager::Initialize() {
    Log().Step(kLevelInfo, u"Initialize");
    if (initialized_ == 1) {
        return true;
    }
    // The next manager is initialized last, and only when all three descriptions are present.
    bool valid =
        !connectors_.isEmpty() && !writer_.isEmpty() && !reader_.isEmpty() && (next_ == nullptr || next_->Initialize());
    if (valid) {
        // The kept link is of the "kyvsdk" kind in supervised mode too, unlike the connections
        // made in WithConnection. It is stored in link_ only after its own Initialize succeeded.
        std::unique_ptr<IDeviceCommunicationManager> link(
            CreateDeviceCommunicationManager(provider_ != nullptr ? provider_->GetLogger() : nullptr, u"kyvsdk"));
        valid = link != nullptr && link->Initialize();
        if (valid) {
            link_ = std::move(link);
        }
    }
    if (valid) {
        Log().Step(kLevelInfo, u"Initialize", kPass);
        initialized_ = 1;
        return true;
    }
    Log().Step(kLevelError, u"Initialize", kFail);
    return false;
}

bool DeviceCom01ServiceManager::HandleRequest(BehaviorBodyMsg& body, const QStringList& headerKeys,
                                              const QStringList& /*headerValues*/) {
    // Only a request without header keys is taken; anything else is answered "" and keeps its
    // message type.
    if (!headerKeys.isEmpty() || body.GetMsgType() != BehaviorBodyMsg::kRequest) {
        Answer(body);
        return false;
    }
    // Set before the remaining checks, so a request refused further on also carries this type.
    // What tells failure from success is the returned bool.
    body.SetMsgType(BehaviorBodyMsg::kAnswerSucceeded);
    if (body.GetMethodType() != M_SETVALUE) {
        Answer(body);
        return false;
    }
    Log().Step(kLevelDebug, kExecuteRequest, nullptr, kRequestDetails);
    // The single parameter is the text holding the function code and its named values.
    if (body.GetParametersList()->size() != 1) {
        Answer(body);
        return false;
    }
    return RunFunction(body);
}

void DeviceCom01ServiceManager::OnNotification(QString serviceType, int notificationType, QStringList valuesList) {
    Log().Step(kLevelDebug, u"OnNotification");
    emit SignalNotification(serviceType, notificationType, valuesList);
}

bool DeviceCom01ServiceManager::RunFunction(BehaviorBodyMsg& body) {
    const FunctionRequest request = ParseFunctionRequest(body.GetParametersList()->value(0));
    const FunctionCodeEntry* entry = FindFunctionCode(request.code);
    // A code that is known but belongs to another behavior is refused just like an unknown one.
    if (entry == nullptr || std::u16string(entry->branch) != u"DeviceCom01Behavior") {
        Answer(body);
        return false;
    }
    LogOperation(entry->name);
    // Every operation but the prompting command takes exactly its listed names.
    if (entry->count >= 0 && !request.HasExactly(entry->names)) {
        Answer(body);
        return false;
    }
    switch (request.code) {
    case 2000:
        return Open(body, request);
    case 2001: {
        const bool closed = link_->Close();
        Answer(body);
        return closed;
    }
    case 2002:
        return SendRawCommand(body, request);
    case 2003:
        return GetRawStatus(body, request);
    case 2004:
        // Answered as an unsigned number: a size of -1 would read 4294967295. The command time-out
        // of operation 2006 is answered the same way.
        Answer(body, QString::number(static_cast<uint32_t>(link_->GetRawStatusBufferSize())));
        return true;
    case 2005:
        link_->SetCommandTimeout(request.Value("timeout").toInt());
        Answer(body);
        return true;
    case 2006:
        Answer(body, QString::number(static_cast<uint32_t>(link_->GetCommandTimeout())));
        return true;
    case 2050:
        return SyncSettings(body, request, true);
    case 2051:
        return SyncSettings(body, request, false);
    case 2052:
        return SyncMagneticSettings(body, request);
    case 2104:
        return ReadMagnetic(body, request);
    case 2105:
        return WriteMagnetic(body, request);
    case 2100:
        return SendPromptingCommand(body, request);
    case 2101:
        return EjectClear(body, request);
    case 2102:
        return ChangePkn(body, request);
    case 2103:
        return UploadFirmware(body, request);
    case 2150:
        return GetOption(body, request);
    default:
        Answer(body);
        return false;
    }
}

bool DeviceCom01ServiceManager::Open(BehaviorBodyMsg& body, const FunctionRequest& request) {
    const QString printer = request.Value(kPrinterName);
    const QString stopEvent = request.Value("stopEventName");
    // An empty stop event name is passed as null, not as an empty string. The link stays open
    // after the request, for the raw commands that follow, until operation 2001 closes it.
    const bool opened = link_->Open(Wide(printer), stopEvent.isEmpty() ? nullptr : Wide(stopEvent), 1);
    Answer(body);
    return opened;
}

bool DeviceCom01ServiceManager::SendRawCommand(BehaviorBodyMsg& body, const FunctionRequest& request) {
    Answer(body);
    // The command comes as Base64 and bytesCmd must match its decoded size: "U3Jz" decodes to the
    // three bytes "Srs", so bytesCmd must be 3. A capacity that is not a number counts as 0.
    const QByteArray command = QByteArray::fromBase64(request.Value(kCmd).toLatin1());
    uint32_t commandLength = 0;
    const uint32_t capacity = UnsignedOrZero(request.Value("bytesAnswer"));
    // Only the decoded bytes exist, and a reply buffer is bounded.
    if (!ReadUnsigned(request.Value("bytesCmd"), &commandLength) ||
        commandLength != static_cast<uint32_t>(command.size()) || capacity > kMaxRawAnswer) {
        return false;
    }
    std::vector<char> reply(capacity, 0);
    int replyLength = 0;
    const bool sent = link_->SendCommand(command.constData(), static_cast<int>(commandLength), reply.data(),
                                         static_cast<int>(capacity), &replyLength);
    if (!sent) {
        return false;
    }
    // The copied bytes are held within the buffer, while bytesAnswerRead reports the length as the
    // link gave it. With a capacity of 20 and a length of 50, 20 bytes are returned beside the
    // number 50; a negative length returns no bytes.
    const int read = replyLength < 0 ? 0 : std::min(replyLength, static_cast<int>(capacity));
    const QByteArray bytes(reply.data(), read);
    Answer(body, Pair("answer", QString::fromLatin1(bytes.toBase64())) + QLatin1String(kPairSeparator) +
                     Pair("bytesAnswerRead", QString::number(replyLength)));
    return true;
}

bool DeviceCom01ServiceManager::GetRawStatus(BehaviorBodyMsg& body, const FunctionRequest& request) {
    Answer(body);
    const uint32_t size = UnsignedOrZero(request.Value("bufferSize"));
    if (size > kMaxRawStatus) {
        return false;
    }
    // Zero-filled, because the whole buffer is sent back: bytes the link did not write read as 0,
    // and the answer has the requested size in each case.
    std::vector<uint8_t> buffer(size, 0);
    const QString printer = request.Value(kPrinterName);
    if (!link_->GetRawStatus(Wide(printer), buffer.data(), static_cast<int>(size))) {
        return false;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(buffer.data()), static_cast<int>(size));
    Answer(body, Pair("buffer", QString::fromLatin1(bytes.toBase64())));
    return true;
}

bool DeviceCom01ServiceManager::GetOption(BehaviorBodyMsg& body, const FunctionRequest& request) {
    Answer(body);
    RibbonInfo ribbon;
    OptionInfo option;
    PrinterInfo printer;
    CleaningInfo cleaning;
    StandbyInfo standby;
    // The manager takes pointers to all five structures, though only the option structure is read
    // afterwards. They are declared before it and so outlive it on each path.
    std::unique_ptr<IInfoRefreshManager> refresh(
        CreateInfoRefreshManager(provider_ != nullptr ? provider_->GetLogger() : nullptr,
                                 supervised_ ? QStringLiteral("supervised") : QStringLiteral("local"),
                                 request.Value(kPrinterName), &ribbon, &option, &printer, &cleaning, &standby));
    const bool read = refresh != nullptr && refresh->Initialize() && refresh->RefreshPrinterOptionInfo();
    // Released before the structures are read, so nothing else holds pointers to them by then.
    refresh.reset();
    if (!read) {
        return false;
    }
    QStringList items;
    for (int n = 1; n <= 10; ++n) {
        const char16_t* value = option.UIOptionInfo[n - 1];
        int length = 0;
        // Looks at no more than five characters, as the text may lack a terminator, and the cut
        // below keeps four of them: "ABCDE" gives "ABCD", and "AB" followed by a zero gives "AB".
        while (length < 5 && value[length] != 0) {
            ++length;
        }
        items.append(QString::number(n) + QLatin1String(kNameValueSeparator) +
                     QString::fromUtf16(value, std::min(length, 4)));
    }
    // The ten numbered pairs are joined first and then encoded as one Base64 text, so the caller
    // must decode before splitting.
    Answer(body, QString::fromLatin1(items.join(QLatin1String(kPairSeparator)).toUtf8().toBase64()));
    return true;
}

// Runs work on a connection that lives for this one call. True means only that the connection
// opened and work ran; work hands its own outcome back through captured variables, which callers
// preset to failure. The connection must not be kept by work, since it is closed and destroyed
// right after.
bool DeviceCom01ServiceManager::WithConnection(const QString& printerName,
                                               const std::function<void(IDeviceCommunicationManager&)>& work) const {
    std::unique_ptr<IDeviceCommunicationManager> connection(CreateDeviceCommunicationManager(
        provider_ != nullptr ? provider_->GetLogger() : nullptr, supervised_ ? u"quillon" : u"kyvsdk"));
    if (connection == nullptr || !connection->Initialize() || !connection->Open(Wide(printerName), nullptr, 1)) {
        return false;
    }
    work(*connection);
    connection->Close();
    return true;
}

// Runs the commands with error management set to 2. False means that they did not run at all;
// whether they succeeded is left to the caller's own variables. In supervised mode they run
// without the bracket, and nothing has to be put back.
bool DeviceCom01ServiceManager::Bracketed(IDeviceCommunicationManager& connection, int timeoutMs,
                                          const std::function<bool()>& commands, const std::function<bool()>& restore,
                                          bool* restored, int* unsent) const {
    *restored = true;
    if (supervised_) {
        commands();
        return true;
    }
    int saved = 0;
    // The current value is read before it is overwritten. If either step fails the commands are
    // skipped, as there would be no known value to return to or the needed one would not be in
    // force.
    if (!GetErrorManagementValue(&connection, &saved) || !SetErrorManagementValue(&connection, 2, timeoutMs)) {
        return false;
    }
    const bool done = commands();
    // Asked only after the commands, because the decision can depend on the printer's reply, as
    // with an accepted reset.
    if (restore()) {
        bool sent = false;
        *restored = SetErrorManagementValue(&connection, saved, timeoutMs, &sent);
        // A command that failed and a write-back that could not go: the connection takes nothing more.
        if (!done && !sent) {
            *unsent = saved;
        }
    }
    return true;
}

// Joins a fresh connection with the bracket. The result is false when the connection did not open
// or the bracket could not be set up; restored tells separately whether the old value went back.
bool DeviceCom01ServiceManager::WithBracket(const QString& printerName, int timeoutMs,
                                            const std::function<bool(IDeviceCommunicationManager&)>& commands,
                                            const std::function<bool()>& restore, bool* restored) const {
    *restored = true;
    bool bracketed = false;
    // Stays -1 unless the bracket leaves a saved value that could not be sent.
    int unsent = -1;
    WithConnection(printerName, [&](IDeviceCommunicationManager& connection) {
        bracketed = Bracketed(
            connection, timeoutMs, [&] { return commands(connection); }, restore, restored, &unsent);
    });
    // Done after WithConnection has returned, so the first connection is closed before the second
    // opens. The outcome of this second try is not reported: restored stays false and the
    // operation still counts as failed.
    RestoreOnAFreshConnection(printerName, unsent);
    return bracketed;
}

// Frames the track commands between Ss and Ste within one bracket. It succeeds only if Ss, the
// tracks and Ste all did and the error management was put back.
bool DeviceCom01ServiceManager::InMagneticSequence(
    const QString& printerName, int timeoutMs, const std::function<bool(IDeviceCommunicationManager&)>& tracks) const {
    bool result = false;
    bool restored = true;
    WithBracket(
        printerName, timeoutMs,
        [&](IDeviceCommunicationManager& connection) {
            QString reply;
            // If Ss is not answered "OK", no sequence was begun, so neither the tracks nor Ste are
            // sent.
            if (!Exchange(connection, QStringLiteral("Ss"), kMagneticRoom, kMagneticRoom, timeoutMs, &reply) ||
                reply != QLatin1String("OK")) {
                return false;
            }
            result = tracks(connection);
            QString closing;
            // Sent even when the tracks failed, so that a begun sequence is also ended. A failed
            // Ste turns good tracks into a failure.
            if (!Exchange(connection, QStringLiteral("Ste"), kMagneticRoom, kMagneticRoom, timeoutMs, &closing) ||
                closing != QLatin1String("OK")) {
                result = false;
            }
            return result;
        },
        [] { return true; }, &restored);
    return result && restored;
}

void DeviceCom01ServiceManager::RestoreOnAFreshConnection(const QString& printerName, int unsent) const {
    // Only a negative value means that nothing is owed; a saved 0 is a real setting and is written
    // back.
    if (unsent < 0) {
        return;
    }
    // A printer that answers at all answers this at once: a silent one does not hold the request for the
    // command's whole time-out a second time.
    constexpr int kFreshRestoreTimeoutMs = 3000;
    WithConnection(printerName, [&](IDeviceCommunicationManager& connection) {
        SetErrorManagementValue(&connection, unsent, kFreshRestoreTimeoutMs);
    });
}

// Sends one command framed as ESC, text, CR, and reads the reply as text. False means that it did
// not fit or the link failed, and reply is then untouched; a refusal by the printer is still true,
// so callers compare the reply themselves.
bool DeviceCom01ServiceManager::Exchange(IDeviceCommunicationManager& connection, const QString& text, int commandRoom,
                                         int replyRoom, int timeoutMs, QString* reply) {
    // The frame adds two bytes to the text. A magnetic track of 1068 bytes with "Dm;1;" before it
    // makes 1075, the most a room of 1076 lets through.
    const QByteArray command = QByteArray("\x1b") + text.toLocal8Bit() + QByteArray("\r");
    // The buffer keeps room for a terminator: a command that does not fit is not sent.
    if (command.size() > commandRoom - 1) {
        return false;
    }
    // Zero-filled because the text is taken up to the first zero byte, or the end of the buffer,
    // and not by the reported length.
    std::vector<char> answer(static_cast<size_t>(replyRoom), 0);
    int answerLength = 0;
    // Set before each command, since commands on the same connection may need different time-outs.
    connection.SetCommandTimeout(timeoutMs);
    if (!connection.SendCommand(command.constData(), command.size(), answer.data(), replyRoom, &answerLength)) {
        return false;
    }
    *reply = QString::fromLatin1(answer.data(), static_cast<int>(strnlen(answer.data(), answer.size())));
    return true;
}

// Checks its own parameter names, because it accepts two sets of them: with and without a
// time-out. Two of its commands, gettimeout and settimeout, are handled here and do not reach the
// printer.
bool DeviceCom01ServiceManager::SendPromptingCommand(BehaviorBodyMsg& body, const FunctionRequest& request) {
    const bool withTimeout = request.HasExactly({kPrinterName, kCmd, "timeout"});
    Answer(body);
    if (!withTimeout && !request.HasExactly({kPrinterName, kCmd})) {
        return false;
    }
    const QString command = request.Value(kCmd);
    const QString lower = command.toLower();
    if (lower == QLatin1String("gettimeout")) {
        Answer(body, QString::number(promptTimeout_));
        return true;
    }
    if (lower.startsWith(QLatin1String("settimeout"))) {
        QString rest = lower;
        rest.remove(QLatin1String("settimeout"));
        uint32_t value = 0;
        // "SetTimeout45000" stores 45000 for later commands and answers "45000". With text that is
        // no number the stored value stays, and the error goes out as a normal answer with a true
        // result.
        if (ReadUnsigned(rest, &value)) {
            promptTimeout_ = value;
            Answer(body, QString::number(value));
        } else {
            Answer(body, QStringLiteral("ERROR CDE"));
        }
        return true;
    }
    // The request's own time-out comes first, then two minutes for the four long commands, then
    // the stored value. These command names are compared exactly, unlike the two above.
    uint32_t timeout = promptTimeout_;
    if (withTimeout) {
        if (!ReadUnsigned(request.Value("timeout"), &timeout)) {
            return false;
        }
    } else if (command == QLatin1String("Sie") || command == QLatin1String("St") || command == QLatin1String("Sc") ||
               command == QLatin1String("Sa")) {
        timeout = kPromptCommandTimeout;
    }
    // The link takes a signed number, so a time-out such as 3000000000 is held at 2147483647 and
    // does not turn negative.
    const int timeoutMs = static_cast<int>(std::min<uint32_t>(timeout, INT32_MAX));
    // After a command containing Pem or Rem the saved value is not written back, so the error
    // management it leaves stays in force.
    const bool keepsErrorManagement = command.contains(QLatin1String("Pem")) || command.contains(QLatin1String("Rem"));
    bool result = false;
    QString reply;
    bool restored = true;
    const bool bracketed = WithBracket(
        request.Value(kPrinterName), timeoutMs,
        [&](IDeviceCommunicationManager& connection) {
            return result = Exchange(connection, command, kCommandRoom, kCommandReplyRoom, timeoutMs, &reply);
        },
        [&] { return !keepsErrorManagement && !(result && IsAcceptedReset(command, reply)); }, &restored);
    // The printer's reply is passed on only if the old error management was also put back where
    // that was due; otherwise the answer stays empty.
    result = result && bracketed && restored;
    if (result) {
        Answer(body, reply);
    }
    return result;
}

bool DeviceCom01ServiceManager::EjectClear(BehaviorBodyMsg& body, const FunctionRequest& request) {
    Answer(body);
    bool result = false;
    bool restored = true;
    QString reply;
    const bool bracketed = WithBracket(
        request.Value(kPrinterName), kEjectTimeout,
        [&](IDeviceCommunicationManager& connection) {
            // Any reply to Sce counts as success; its text is not looked at.
            return result = Exchange(connection, QStringLiteral("Sce"), kCommandRoom, kCommandReplyRoom, kEjectTimeout,
                                     &reply);
        },
        [] { return true; }, &restored);
    result = result && bracketed && restored;
    return result;
}

bool DeviceCom01ServiceManager::ChangePkn(BehaviorBodyMsg& body, const FunctionRequest& request) {
    Answer(body);
    const QString key = request.Value("pkn");
    const QString command = QStringLiteral("Pkn;%1").arg(key);
    // The two bytes are ESC and CR. With "Pkn;" in front, a key of 1024 bytes makes 1030 and just
    // fits. Checking here refuses a longer one before a connection is opened.
    if (HoldsFrameBytes(key) || command.toLocal8Bit().size() + 2 > kCommandRoom - 1) {
        return false;
    }
    bool result = false;
    bool restored = true;
    QString reply;
    const bool bracketed = WithBracket(
        request.Value(kPrinterName), kPknBracketTimeout,
        [&](IDeviceCommunicationManager& connection) {
            // Here the reply must be "OK"; any other one makes the operation fail, though the
            // error management is still put back.
            return result = Exchange(connection, command, kCommandRoom, kCommandReplyRoom, kPknTimeout, &reply) &&
                            reply == QLatin1String("OK");
        },
        [] { return true; }, &restored);
    result = result && bracketed && restored;
    return result;
}

QByteArray DeviceCom01ServiceManager::FirmwareFrame(const QByteArray& image) {
    // The literal is split after the escape because D and f are hex digits and would otherwise be
    // read as part of it.
    const QByteArray header = "\x1b"
                              "Df;" +
                              QByteArray::number(static_cast<qulonglong>(image.size())) + ";";
    QByteArray frame;
    frame.reserve(header.size() + image.size() + 4);
    frame.append(header);
    frame.append(image);
    // The checksum is the exclusive or of the image bytes alone, without the header: for 01 02 04
    // it is 07, and for an empty image 0. The four bytes reserved above are the semicolon, this
    // byte, CR and the final dot.
    uint8_t checksum = 0;
    for (char c : image) {
        checksum ^= static_cast<uint8_t>(c);
    }
    frame.append(';');
    frame.append(static_cast<char>(checksum));
    frame.append('\r');
    frame.append('.');
    return frame;
}

bool DeviceCom01ServiceManager::UploadFirmware(BehaviorBodyMsg& body, const FunctionRequest& request) {
    Answer(body);
    uint32_t size = 0;
    if (!ReadUnsigned(request.Value("bufferSize"), &size) || size > kMaxFirmware) {
        return false;
    }
    // The image must be whole: a frame never carries bytes that were not given.
    QByteArray frame;
    {
        // The decoded image lives only in this block, so its memory is freed before the frame is
        // sent.
        const QByteArray image = QByteArray::fromBase64(request.Value("buffer").toLatin1());
        if (static_cast<uint32_t>(image.size()) != size) {
            return false;
        }
        frame = FirmwareFrame(image);
    }
    bool result = false;
    // Sent without the bracket, so error management is left as it is. Success is what the link
    // reports; the reply is not examined. If no connection opens, result keeps its false.
    WithConnection(request.Value(kPrinterName), [&](IDeviceCommunicationManager& connection) {
        std::vector<char> reply(kCommandReplyRoom, 0);
        int replyLength = 0;
        connection.SetCommandTimeout(kFirmwareTimeout);
        result = connection.SendCommand(frame.constData(), frame.size(), reply.data(), kCommandReplyRoom, &replyLength);
    });
    return result;
}

// Pulls the printer's settings and then runs work on them. False covers a missing link, a missing
// handle, a failed pull and a failed work alike. The handle is valid only during work.
bool DeviceCom01ServiceManager::WithSettings(const FunctionRequest& request,
                                             const std::function<bool(KyvSettingHandle)>& work) const {
    const QString printer = request.Value(kPrinterName);
    std::unique_ptr<IKyvMclInterface> link(
        CreateKyvMclInterface(provider_ != nullptr ? provider_->GetLogger() : nullptr,
                              supervised_ ? QStringLiteral("quillon") : QStringLiteral("kyvsdk"), printer));
    if (link == nullptr) {
        return false;
    }
    IAppConfigManager* config = provider_ != nullptr ? provider_->GetAppConfigManager() : nullptr;
    // The two parts are joined as they are, so any separator between them must come from one of
    // the parts.
    const QString folder = (config != nullptr ? config->GetAppDirPath() : QString()) + request.Value("modelPath");
    const QString model = request.Value("modelName");
    KyvSettingHandle handle =
        KyvSetting_Create(connectors_.toLocal8Bit().constData(), Wide(printer), Wide(model), Wide(folder), link.get());
    bool done = false;
    if (handle != nullptr) {
        // Crosswise: the reader-selection description names the writers, and the other way round.
        KyvSetting_SelectWriter(handle, reader_.toLocal8Bit().constData());
        KyvSetting_SelectReader(handle, writer_.toLocal8Bit().constData());
        // Work runs only after a successful pull, so it deals with values read from the printer.
        done = KyvSetting_Pull(handle) != 0 && work(handle);
    }
    // The handle was given the bare pointer of link, so it is deleted while link still exists.
    KyvSetting_Delete(handle);
    return done;
}

// Pushes only the magnetic settings that are in use: one with no value, or with its off value, is
// skipped. With GMagT1Encoding at "NONE" and GMagCoercivity at something other than "OFF", only
// the second is sent. The first failed push ends it, and settings pushed before that stay pushed.
bool DeviceCom01ServiceManager::PushMagneticSettings(KyvSettingHandle handle) {
    const struct {
        const char* key;
        const char* off;
    } settings[] = {
        {"GMagT1Encoding", "NONE"}, {"GMagT2Encoding", "NONE"}, {"GMagT3Encoding", "NONE"}, {"GMagCoercivity", "OFF"}};
    for (const auto& setting : settings) {
        const char* value = KyvSetting_GetValue(handle, setting.key);
        if (value != nullptr && QString::fromUtf8(value) != QLatin1String(setting.off) &&
            KyvSetting_PushValue(handle, setting.key) == 0) {
            return false;
        }
    }
    return true;
}

// With one set, only the setting named by settingKey is pushed; otherwise all of them are, and the
// key is not used.
bool DeviceCom01ServiceManager::SyncSettings(BehaviorBodyMsg& body, const FunctionRequest& request, bool one) {
    Answer(body);
    // A printer that could not be read is not written either: that is a failure, not a success.
    const QByteArray key = request.Value("settingKey").toLocal8Bit();
    return WithSettings(request, [&](KyvSettingHandle handle) {
        return one ? KyvSetting_PushValue(handle, key.constData()) != 0 : KyvSetting_Push(handle) != 0;
    });
}

bool DeviceCom01ServiceManager::SyncMagneticSettings(BehaviorBodyMsg& body, const FunctionRequest& request) {
    Answer(body);
    return WithSettings(request, &PushMagneticSettings);
}

bool DeviceCom01ServiceManager::ReadMagnetic(BehaviorBodyMsg& body, const FunctionRequest& request) {
    Answer(body);
    const bool requested[3] = {request.Value("isReadT1") == QLatin1String("true"),
                               request.Value("isReadT2") == QLatin1String("true"),
                               request.Value("isReadT3") == QLatin1String("true")};
    const int t = kReadMagneticTimeout;
    QString answer;
    const bool result =
        InMagneticSequence(request.Value(kPrinterName), t, [&](IDeviceCommunicationManager& connection) {
            QString reply;
            // Sent once for all tracks. A failed exchange fails the operation, while a reply other
            // than "OK" is reported in the answer.
            if (!Exchange(connection, QStringLiteral("Smr"), kMagneticRoom, kMagneticRoom, t, &reply)) {
                return false;
            }
            QStringList items;
            for (int k = 1; k <= 3; ++k) {
                QString value;
                if (reply != QLatin1String("OK")) {
                    // A refusal belongs to no single track, so the same reply is listed under T1E,
                    // T2E and T3E, whichever tracks were requested.
                    items.append(Pair(QStringLiteral("T%1E").arg(k).toLatin1().constData(), reply));
                    continue;
                }
                // A track that was not requested keeps an empty value, and its pair is still
                // listed, so the answer has three pairs in each case.
                if (requested[k - 1] &&
                    !Exchange(connection, QStringLiteral("Rmb;%1").arg(k), kMagneticRoom, kMagneticRoom, t, &value)) {
                    value = QLatin1String(kError);
                }
                items.append(Pair(QStringLiteral("T%1").arg(k).toLatin1().constData(), value));
            }
            answer = items.join(QLatin1String(kPairSeparator));
            return true;
        });
    if (result) {
        Answer(body, answer);
    }
    return result;
}

bool DeviceCom01ServiceManager::WriteMagnetic(BehaviorBodyMsg& body, const FunctionRequest& request) {
    Answer(body);
    bool requested[3];
    QString tracks[3];
    for (int k = 1; k <= 3; ++k) {
        requested[k - 1] =
            request.Value(QStringLiteral("isWriteT%1").arg(k).toLatin1().constData()) == QLatin1String("true");
        tracks[k - 1] = request.Value(QStringLiteral("T%1").arg(k).toLatin1().constData());
        // A track that would break its frame or pass the command buffer is refused before anything is sent.
        if (requested[k - 1] &&
            (HoldsFrameBytes(tracks[k - 1]) || tracks[k - 1].toLocal8Bit().size() > kMaxTrackBytes)) {
            return false;
        }
    }
    // Done before the sequence starts, on a link of its own that is gone again by then. If the
    // settings cannot be pushed, no track is sent.
    if (!WithSettings(request, &PushMagneticSettings)) {
        return false;
    }
    const int t = kWriteMagneticTimeout;
    QString answer;
    const bool result =
        InMagneticSequence(request.Value(kPrinterName), t, [&](IDeviceCommunicationManager& connection) {
            QString reply;
            // Set as soon as one track fails or is refused. The loop still goes on, so that the
            // answer covers all three.
            bool marked = false;
            QStringList items;
            for (int k = 1; k <= 3; ++k) {
                const QByteArray key = QStringLiteral("T%1").arg(k).toLatin1();
                if (!requested[k - 1]) {
                    items.append(Pair(key.constData(), QString()));
                } else if (!Exchange(connection, QStringLiteral("Dm;%1;%2").arg(k).arg(tracks[k - 1]), kMagneticRoom,
                                     kMagneticRoom, t, &reply)) {
                    marked = true;
                    items.append(Pair(key.constData(), QLatin1String(kError)));
                } else if (reply != QLatin1String("OK")) {
                    marked = true;
                    // For a refused second track the key becomes T2E1, with the printer's reply as
                    // its value.
                    items.append(Pair((key + "E1").constData(), reply));
                } else {
                    items.append(Pair(key.constData(), QString()));
                }
            }
            answer = items.join(QLatin1String(kPairSeparator));
            // With a marked track Smw is not sent. True is returned all the same, because a false
            // would drop the answer that names the failed tracks.
            if (marked) {
                return true;
            }
            if (!Exchange(connection, QStringLiteral("Smw"), kMagneticRoom, kMagneticRoom, t, &reply)) {
                return false;
            }
            // The one reply to Smw is listed for all three tracks, requested or not, and replaces
            // the list built above: "OK" goes under T1, T2 and T3, anything else under T1E, T2E
            // and T3E.
            const char* suffix = reply == QLatin1String("OK") ? "" : "E";
            QStringList written;
            for (int k = 1; k <= 3; ++k) {
                written.append(
                    Pair(QStringLiteral("T%1%2").arg(k).arg(QLatin1String(suffix)).toLatin1().constData(), reply));
            }
            answer = written.join(QLatin1String(kPairSeparator));
            return true;
        });
    // Even a complete track list is dropped if Ste failed or the error management was not put
    // back; the answer is then "".
    if (result) {
        Answer(body, answer);
    }
    return result;
}

} // namespace coreservices
