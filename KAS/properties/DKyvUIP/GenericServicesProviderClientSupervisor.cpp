/*
 * Runs one request of a connected client on a thread of its own. Supervise claims the object,
 * stores the listener and starts the thread; the derived class's thread body then calls Exchange,
 * which receives the message, has the sink execute it and reports the outcome before any answer.
 * The listener, host and sink are borrowed pointers, used from that thread, so they must stay
 * valid until it ends.
 */
#include "GenericServicesProviderClientSupervisor.h"

#include "../Include/ILogger.h"
#include "IServicesProviderClientSupervisorEvent.h"
#include "IServicesProviderListener.h"
#include "../Include/ITransversalServicesProvider.h"
#include "../Include/LogLevel.h"
#include "ServicesPipeMessages.h"

#include <QTextCodec>

using quillonUI1::kLevelDebug;
using quillonUI1::kLevelError;

namespace {

// The longest piece of a message put into its log line: the debug output keeps 1023 characters a line.
constexpr int kLoggedCharacters = 1024;

// The class name becomes part of the format itself, so it must hold no percent sign. For a class X
// and the tail [Y] the result is "[%s] [X] [Y]", whose first placeholder takes the log level.
std::u16string Format(const char16_t* className, const char16_t* tail) {
    return u"[%s] [" + std::u16string(className) + u"] " + tail;
}

std::u16string Method(const char16_t* className, const char16_t* method) {
    return std::u16string(className) + u"::" + method;
}

} // namespace

GenericServicesProviderClientSupervisor::GenericServicesProviderClientSupervisor(
    ITransversalServicesProvider* host, IServicesProviderClientSupervisorEvent* sink)
    : GenericThreadManager(host != nullptr ? host->GetLogger() : nullptr, true), host_(host),
      logger_(host != nullptr ? host->GetLogger() : nullptr), sink_(sink) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GenericServicesProviderClientSupervisor] [Creating] {%s}", kLevelDebug,
                     u"GenericServicesProviderClientSupervisor::GenericServicesProviderClientSupervisor");
    }
}

GenericServicesProviderClientSupervisor::~GenericServicesProviderClientSupervisor() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GenericServicesProviderClientSupervisor] [Destructing] [handle: %x id: %u] {%s}",
                     kLevelDebug, GetThreadHandle(), GetThreadId(),
                     u"GenericServicesProviderClientSupervisor::~GenericServicesProviderClientSupervisor");
    }
    listener_ = nullptr;
}

bool GenericServicesProviderClientSupervisor::Supervise(IServicesProviderListener* listener) {
    const char16_t* method = u"GenericServicesProviderClientSupervisor::Supervise";
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GenericServicesProviderClientSupervisor] [Supervise] {%s}", kLevelDebug, method);
    }
    int expected = 0;
    // The null test comes first so that a bad call does not use up the state. After a successful
    // start this class leaves the state at 1, so a second Supervise returns false.
    if (listener == nullptr || !state_.compare_exchange_strong(expected, 1)) {
        return false;
    }
    // Stored before the thread starts, because Exchange reads it there. On failure it is cleared
    // before the state returns to 0; the other way round, a concurrent Supervise could have its
    // new listener wiped.
    listener_ = listener;
    if (StartThread(-1) == 0) {
        listener_ = nullptr;
        state_ = 0;
        if (logger_ != nullptr) {
            logger_->Log(u"[%s] [GenericServicesProviderClientSupervisor] [Supervise] [fail] {%s}", kLevelError,
                         method);
        }
        return false;
    }
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GenericServicesProviderClientSupervisor] [Supervise] [pass] [handle: %x id: %u] {%s}",
                     kLevelDebug, GetThreadHandle(), GetThreadId(), method);
    }
    return true;
}

bool GenericServicesProviderClientSupervisor::Exchange(const char16_t* className) {
    IServicesProviderListener* listener = listener_.load();
    const std::u16string method = Method(className, u"ReceiveSendMsg");
    if (logger_ != nullptr) {
        logger_->Log(Format(className, u"[ReceiveSendMsg] [handle: %x id: %u] {%s}").c_str(), kLevelDebug,
                     GetThreadHandle(), GetThreadId(), method);
    }
    ServicesPipeFrame last;
    bool received = false;
    QByteArray message;
    const bool complete = servicespipe::ReceiveMessage(listener, last, received, message);
    // With no frame received there is none to echo, so the client gets no reply.
    if (!received) {
        return false;
    }
    bool outcome = false;
    QString answer;
    if (complete) {
        if (logger_ != nullptr && logger_->IsEnabled()) {
            QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
            // UTF-8 needs at most four bytes a character, so 4096 bytes are enough for the 1024
            // characters logged. A character cut at that limit is kept in the state as unfinished
            // and does not count as invalid.
            const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(
                message.constData(), std::min(message.size(), kLoggedCharacters * 4), &state);
            if (state.invalidChars == 0) {
                logger_->Log(Format(className, u"[ReceiveSendMsg] [\r%s\r] {%s}").c_str(), kLevelDebug,
                             text.left(kLoggedCharacters).toStdU16String(), method);
            } else {
                logger_->Log(Format(className, u"[ReceiveSendMsg] [\rFail\r] {%s}").c_str(), kLevelDebug, method);
            }
        }
        QString request = QString::fromUtf8(message.constData(), message.size());
        message.clear();
        outcome = sink_ != nullptr && sink_->OnServiceRequestDispatching(listener, request, answer);
    }
    // The last frame received goes back as the status report: 1 for success, 0 for an incomplete
    // message, a missing sink or a refused request. The outcome is tested after the write, so the
    // client hears of a failure too.
    last.SetFlag(outcome ? 1 : 0);
    size_t written = 0;
    if (!listener->Write(last.Bytes(), ServicesPipeFrame::kSize, &written) || written != ServicesPipeFrame::kSize ||
        !outcome) {
        return false;
    }
    return servicespipe::SendAnswer(listener, answer.toUtf8());
}
