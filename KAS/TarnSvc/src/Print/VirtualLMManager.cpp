/*
 * Passes a print document to a printer port while asking a central service, over a named pipe,
 * whether the job may go on. Calls run Initialize, StartDoc, WriteDoc as often as needed, then
 * EndDoc; state_ refuses a call that comes out of order. In a monitored document WriteDoc lets the
 * scanner cut the buffer into pieces, writes them to the port and, after certain tags, waits for
 * the answer to a checkpoint. context_ keeps the parsing state, a pending retry and the stop flag
 * between calls. If the service cannot be reached at StartDoc, connected_ is false and buffers go
 * to the port unparsed.
 */
#include "VirtualLMManager.h"

#include "CentrePipeConnector.h"
#include "Centre/DeviceCommunicationQuillonManager.h"
#include "centrepipes/FlowNumbers.h"
#include "centrepipes/LittleEndian.h"
#include "ParserManager.h"
#include "../../Include/PrintLog.h"
#include "QuillonPrinterJobPort.h"

#include "platform/Text.h"
#include "platform/WinError.h"

#include <cstring>
#include <new>

namespace Tarn {

namespace {

constexpr uint32_t kMessageWriteTimeoutMs = 5000;
// The centre may hold a checkpoint until the printer is ready; without a printing time-out its answer is
// awaited this long.
constexpr uint32_t kDefaultAnswerTimeoutMs = 90000;
// Added to the printing time-out, or to the default, so that the pipe read outlasts the wait it
// covers: a time-out of 60000 gives 65000 ms, and none gives 95000 ms.
constexpr uint32_t kAnswerMarginMs = 5000;

// Serves the log text only; the message to the centre carries the number itself.
const char16_t* CheckpointName(int32_t type) {
    switch (type) {
    case centrepipes::kLmCheckpointSs:
        return u"Ss";
    case centrepipes::kLmCheckpointSe:
        return u"Se";
    case centrepipes::kLmCheckpointConnectivity:
        return u"Connectivity";
    case centrepipes::kLmCheckpointStartMag:
        return u"StartMAG";
    case centrepipes::kLmCheckpointEndDoc:
        return u"EndDoc";
    case centrepipes::kLmCheckpointDocDuplex:
        return u"DocDuplex";
    case centrepipes::kLmCheckpointEnd:
        return u"End";
    case centrepipes::kLmCheckpointOptionDpi:
        return u"OptionDpi";
    default:
        return u"Unknown";
    }
}

std::u16string CommandText(const ParserContext& context) {
    // Indexed by the command value, so the order must follow the command constants, with
    // kCommandOptionEnd as the last index. A new command needs its name at the matching place.
    static const char16_t* const kNames[] = {u"Unknown", u"HEADER", u"/HEADER", u"DOC",    u"/DOC", u"DUVO",
                                             u"/DUVO",   u"BINARY", u"/BINARY", u"MAG",    u"/MAG", u"FACE",
                                             u"/FACE",   u"END",    u"OPTION",  u"/OPTION"};
    // A value outside the table falls back to index 0 and is logged as Unknown instead of reading
    // past the array.
    const int32_t command = context.command >= 0 && context.command <= kCommandOptionEnd ? context.command : 0;
    std::u16string text = kNames[command];
    if (command == kCommandDoc) {
        text += u" Duplex=" + platform::Utf8ToUtf16(std::to_string(context.duplex));
    } else if (command == kCommandBinary || command == kCommandMag) {
        text += u" Size=" + platform::Utf8ToUtf16(std::to_string(context.payloadSize));
    } else if (command == kCommandOption) {
        text += u" " + platform::Utf8ToUtf16(context.attributeName) + u"=" + platform::Utf8ToUtf16(context.token);
    }
    return text;
}

} // namespace

// Gives a null pointer when the allocation fails, so the caller must test the result. The object
// accepts no document until Initialize has succeeded.
std::unique_ptr<IVirtualLMManager> VirtualLMManager::Create(const ConfigList& names, const ConfigList& values,
                                                            PrinterJobPortFactory portFactory) {
    return std::unique_ptr<IVirtualLMManager>(new (std::nothrow) VirtualLMManager(names, values, portFactory));
}

VirtualLMManager::VirtualLMManager(const ConfigList& names, const ConfigList& values, PrinterJobPortFactory portFactory)
    : portFactory_(portFactory != nullptr ? portFactory : &QuillonPrinterJobPort::Create) {
    // Zero stands for no printing time-out: Initialize then leaves the port's own setting alone
    // and CommunicateWithQL waits for the default time.
    printingTimeout_ = ConfigUInt32(names, values, kKeyLMPrintingTimeout, 0);
}

// A document left open is closed here, which asks the centre to close the session and can
// therefore block until it answers or the wait runs out.
VirtualLMManager::~VirtualLMManager() {
    if (state_ == kStateDocument) {
        EndDoc();
    }
}

void VirtualLMManager::Log(const char16_t* operation, const std::u16string& event) const {
    PrintLog(kLogDebug, u"[ThreadID: %d] [VirtualLMManager] [%s] %s [Printer instance: %s]", CurrentThreadId(),
             operation, event, printerInstance_);
}

// Works once per object, since a success moves state_ on for good. A failure drops the scanner and
// the port and leaves state_ as it was, so the call can be repeated with another name.
bool VirtualLMManager::Initialize(const std::string& printerName) {
    if (state_ != kStateCreated) {
        return false;
    }
    scanner_ = ParserManager::Create();
    port_ = portFactory_();
    const std::u16string name = platform::Utf8ToUtf16(printerName);
    // A name that does not fit the printer instance field is refused rather than cut to another printer's.
    if (scanner_ && port_ && !name.empty() && name.size() <= kPrinterInstanceUnits) {
        printerInstance_ = name;
        if (printingTimeout_ != 0) {
            port_->SetCommandTimeout(printingTimeout_);
        }
        state_ = kStateInitialized;
        return true;
    }
    printerInstance_.clear();
    scanner_.reset();
    port_.reset();
    return false;
}

// Does one request and answer on a pipe of its own, which closes on return; what ties requests
// together is the session number inside the message. The message is both input and output: the
// answer overwrites it on success. On false no answer has been read into it, so callers must check
// the return value before they look at result.
bool VirtualLMManager::CommunicateWithQL(centrepipes::LMComMessage* message) {
    Log(u"CommunicateWithQL", u"");
    std::u16string printerId;
    if (!DeviceCommunicationQuillonManager::ReadPrinterID(printerInstance_, &printerId)) {
        Log(u"CommunicateWithQL", u"[Unable to get the printer ID]");
        return false;
    }
    const std::string pipeName = platform::Utf16ToUtf8(DeviceCommunicationQuillonManager::BrokerPipeName(printerId));
    const std::u16string pipeText = platform::Utf8ToUtf16(pipeName);
    CentrePipeOpen outcome = CentrePipeOpen::NotOpened;
    CentrePipeFailure failure;
    std::unique_ptr<platform::PipeClient> pipe =
        OpenCentrePipe(pipeName, u"[VirtualLMManager] [CommunicateWithQL]", &outcome, {}, &failure);
    if (!pipe) {
        if (outcome == CentrePipeOpen::ModeFailed) {
            Log(u"CommunicateWithQL",
                platform::WinFormatW(u"[SetNamedPipeHandleState failed on named pipe %s (0x%08lx)]", pipeText,
                                     platform::GetLastError()));
        } else if (failure.code != 0) {
            Log(u"CommunicateWithQL", platform::WinFormatW(u"[Unable to open named pipe code %d %s (0x%08lx)]",
                                                           failure.code, pipeText, failure.error));
        } else {
            Log(u"CommunicateWithQL",
                platform::WinFormatW(u"[Unable to open named pipe %s (0x%08lx)]", pipeText, platform::GetLastError()));
        }
        return false;
    }
    uint8_t flow[4];
    // The flow number goes out first, as four little-endian bytes in a write of its own, ahead of
    // the message proper.
    centrepipes::WriteLe32(flow, 0, static_cast<uint32_t>(centrepipes::kFlowLanguageMonitor));
    size_t moved = 0;
    if (!pipe->Write(flow, sizeof(flow), &moved, kMessageWriteTimeoutMs) || moved != sizeof(flow)) {
        Log(u"CommunicateWithQL",
            platform::WinFormatW(u"[Unable to send connection message by named pipe %s (0x%08lx)]", pipeText,
                                 platform::GetLastError()));
        return false;
    }
    uint8_t bytes[centrepipes::kLmMessageSize];
    message->Encode(bytes);
    if (!pipe->Write(bytes, sizeof(bytes), &moved, kMessageWriteTimeoutMs) || moved != sizeof(bytes)) {
        Log(u"CommunicateWithQL", platform::WinFormatW(u"[Unable to send message by named pipe %s (0x%08lx)]", pipeText,
                                                       platform::GetLastError()));
        return false;
    }
    Log(u"CommunicateWithQL", platform::WinFormatW(u"[Send %ld bytes by named pipe %s (0x%08lx)]",
                                                   static_cast<long>(moved), pipeText, platform::GetLastError()));
    // The wait blocks the calling thread, so a WriteDoc that reaches a checkpoint can take this
    // long for each one.
    const uint32_t answerTimeout =
        printingTimeout_ != 0 ? printingTimeout_ + kAnswerMarginMs : kDefaultAnswerTimeoutMs + kAnswerMarginMs;
    // A shorter answer is taken for the fields it holds.
    bool read = pipe->Read(bytes, sizeof(bytes), &moved, answerTimeout);
    // An answer longer than the buffer makes the read fail with this code although the buffer is
    // filled. The part that fits is used. The error must be fetched before another call can
    // replace it.
    if (!read && platform::GetLastError() == platform::kErrorMoreData) {
        read = true;
    }
    if (!read || moved == 0) {
        Log(u"CommunicateWithQL", platform::WinFormatW(u"[Unable to read message from named pipe %s (0x%08lx)]",
                                                       pipeText, platform::GetLastError()));
        return false;
    }
    Log(u"CommunicateWithQL", platform::WinFormatW(u"[Read %ld bytes from named pipe %s (0x%08lx)]",
                                                   static_cast<long>(moved), pipeText, platform::GetLastError()));
    message->ReadFrom(bytes, moved);
    return true;
}

// Has three outcomes. With no contact to the centre the document starts unmonitored and the call
// succeeds. With a refusal, result 0, state_ stays initialized and no document is open. With
// consent the session number is kept for later requests and the port is opened.
bool VirtualLMManager::StartDoc() {
    if (state_ != kStateInitialized) {
        return false;
    }
    sessionId_ = -1;
    centrepipes::LMComMessage message;
    message.command = centrepipes::kLmCommandOpenSession;
    message.session = -1;
    message.jobId = jobId_;
    const std::u16string request = u"[Request the opening of a session to the QL]";
    Log(u"StartDoc", request);
    if (!CommunicateWithQL(&message)) {
        Log(u"StartDoc", request + u" [Bypass, impossible to communicate]");
        Log(u"StartDoc", u"[No connectivity with the QL]");
        connected_ = false;
        state_ = kStateDocument;
        return true;
    }
    if (message.result == 0) {
        Log(u"StartDoc", request + u" [Fail]");
        connected_ = false;
        return false;
    }
    sessionId_ = message.session;
    Log(u"StartDoc", request + platform::WinFormatW(u" [Pass] [Session ID %d]", sessionId_));
    connected_ = true;
    // Parsing starts afresh for each monitored document. The unmonitored path skips this because
    // its writes do not use the scanner.
    scanner_->Reset(context_);
    // Set before the port is opened, because EndDoc does nothing in any other state and the
    // session would then stay open at the centre.
    state_ = kStateDocument;
    if (port_->Open(printerInstance_) != 0) {
        // The document is refused; the centre's session stays known so that EndDoc closes it.
        Log(u"StartDoc", u"[Printer port not opened]");
        return false;
    }
    return true;
}

// Closing goes ahead whatever the centre replies: a refusal or a broken pipe is only logged, the
// port is closed and the object is ready for another StartDoc.
bool VirtualLMManager::EndDoc() {
    if (state_ != kStateDocument) {
        return false;
    }
    if (connected_) {
        centrepipes::LMComMessage message;
        message.command = centrepipes::kLmCommandCloseSession;
        message.session = sessionId_;
        message.jobId = jobId_;
        const std::u16string request = u"[Request the closing of a session to the QL]";
        Log(u"EndDoc", request + platform::WinFormatW(u" [Session ID %d]", sessionId_));
        if (!CommunicateWithQL(&message)) {
            Log(u"EndDoc", request + u" [Bypass, impossible to communicate]");
        } else if (message.result != 0) {
            sessionId_ = message.session;
            Log(u"EndDoc", request + u" [Pass]");
        } else {
            Log(u"EndDoc", request + u" [Fail]");
        }
    } else {
        Log(u"EndDoc", u"[No connectivity with the QL]");
    }
    if (port_->IsOpen()) {
        port_->Close();
    }
    state_ = kStateInitialized;
    return true;
}

// Returns false only when the centre answers with result 0, which cancels the document. If the
// centre cannot be reached the answer counts as consent, so a lost pipe does not stop printing.
bool VirtualLMManager::Checkpoint(int32_t type) {
    centrepipes::LMComMessage message;
    message.command = centrepipes::kLmCommandCheckpoint;
    message.checkpoint = type;
    message.session = sessionId_;
    message.jobId = jobId_;
    const std::u16string request =
        platform::WinFormatW(u"[Request the processing of a checkpoint of type '%s']", CheckpointName(type));
    Log(u"WriteDoc", request);
    if (!CommunicateWithQL(&message)) {
        Log(u"WriteDoc", request + u" [Bypass, impossible to communicate]");
        Log(u"WriteDoc", platform::WinFormatW(u"[Parsing: Bypass (Checkpoint '%s')]", CheckpointName(type)));
        return true;
    }
    if (message.result == 0) {
        Log(u"WriteDoc", request + u" [Cancel]");
        // Outlasts this call: later WriteDoc calls see the flag and send nothing more to the port.
        context_.stopWriting = 1;
        return false;
    }
    Log(u"WriteDoc", request + u" [Pass]");
    return true;
}

// Returns 0 for a tag that needs no checkpoint. DOC counts only with a duplex value of 1, and
// OPTION only when Dpi is 600x300 or 1200x300; Dpi=300x300, for instance, gives 0.
int32_t VirtualLMManager::CheckpointOfTag(const ParserContext& context) const {
    switch (context.command) {
    case kCommandDuvo:
        return centrepipes::kLmCheckpointSs;
    case kCommandDuvoEnd:
        return centrepipes::kLmCheckpointSe;
    case kCommandMag:
        return centrepipes::kLmCheckpointStartMag;
    case kCommandDocEnd:
        return centrepipes::kLmCheckpointEndDoc;
    case kCommandEnd:
        return centrepipes::kLmCheckpointEnd;
    case kCommandDoc:
        return context.duplex == 1 ? centrepipes::kLmCheckpointDocDuplex : 0;
    case kCommandOption:
        return std::strcmp(context.attributeName, "Dpi") == 0 &&
                       (std::strcmp(context.token, "600x300") == 0 || std::strcmp(context.token, "1200x300") == 0)
                   ? centrepipes::kLmCheckpointOptionDpi
                   : 0;
    default:
        return 0;
    }
}

// Writes the piece the scanner has just marked off, from pieceStart over consumedLength bytes.
// True means go on parsing; false means WriteDoc must return at once with the values set in result
// and written.
bool VirtualLMManager::ForwardPiece(const char16_t* what, bool* result, uint32_t* written) {
    const uint32_t start = context_.pieceStart;
    const uint32_t length = context_.consumedLength;
    context_.sentOffset = start;
    // Nothing was consumed, so there is nothing to write and pieceStart stays where it is.
    if (length == 0) {
        return true;
    }
    const std::u16string send = platform::WinFormatW(u"%s [Send data to WritePort (%ld:%ld)]", what,
                                                     static_cast<long>(start), static_cast<long>(length));
    if (port_->Write(context_.data + start, length) == 0) {
        Log(u"WriteDoc", send + platform::WinFormatW(u" [Pass (bytes sent %ld)]", static_cast<long>(length)));
        // The next piece begins where this one ended: a piece at 200 of 300 bytes moves the start
        // to 500.
        context_.pieceStart = start + length;
        context_.lastPieceLength = length;
        return true;
    }
    Log(u"WriteDoc", send + u" [Fail (bytes sent 0)]");
    // The port has failed, so the centre is asked whether to keep trying. A cancel is reported as
    // success with 0 bytes written, and the stop flag set by Checkpoint holds from then on.
    if (!Checkpoint(centrepipes::kLmCheckpointConnectivity)) {
        *written = 0;
        *result = true;
        return false;
    }
    // The piece is taken up again by the next call, whose buffer starts with it.
    context_.retryPending = 1;
    // Say pieces up to 200 went out and the next 300 bytes failed. The caller gets false with 200
    // written, and 300 is kept here for RetryPending to send from the start of the next buffer.
    context_.retryRemaining = length;
    *written = start;
    *result = false;
    return false;
}

// Sends the failed piece again without parsing it, as the scanner has already consumed it. Its own
// return value is always false, and WriteDoc uses only result and written.
bool VirtualLMManager::RetryPending(const uint8_t* data, uint32_t size, bool* result, uint32_t* written) {
    // Limited to the buffer at hand, so that a short buffer is not read past its end.
    const uint32_t length = context_.retryRemaining < size ? context_.retryRemaining : size;
    const std::u16string send =
        platform::WinFormatW(u"[Retry Send data to WritePort (0:%ld)]", static_cast<long>(length));
    if (port_->Write(data, length) == 0) {
        Log(u"WriteDoc", send + platform::WinFormatW(u" [Pass (bytes sent %ld)]", static_cast<long>(length)));
        // The retry is over, yet the call still reports false with the bytes sent: for a piece of
        // 300 in a buffer of 800, written is 300 and the other 500 bytes have not been looked at.
        // The next call parses again.
        context_.retryPending = 0;
        context_.retryRemaining = 0;
        *written = length;
        *result = false;
        return false;
    }
    Log(u"WriteDoc", send + u" [Fail (bytes sent 0)]");
    if (!Checkpoint(centrepipes::kLmCheckpointConnectivity)) {
        *written = 0;
        *result = true;
        return false;
    }
    *written = 0;
    *result = false;
    // The flags stay set, so the next call tries the same piece once more; 0 written tells the
    // caller that nothing was taken.
    return false;
}

// The return value and written must be read together. True with the full size means all was
// handled, and true with 0 for a non-empty buffer means the centre has cancelled. False with fewer
// bytes than offered means the port failed or a retry has just been made, while false with the
// full size means a parsing error. Null data is accepted only with size 0.
bool VirtualLMManager::WriteDoc(const uint8_t* data, uint32_t size, uint32_t* written) {
    if (state_ != kStateDocument || written == nullptr || (data == nullptr && size != 0)) {
        Log(u"WriteDoc", u"[No writing]");
        if (written != nullptr) {
            *written = 0;
        }
        return false;
    }
    Log(u"WriteDoc", u"[Enter]");
    if (!connected_) {
        // Unmonitored: the whole buffer in one write.
        const std::u16string send = platform::WinFormatW(
            u"[No connectivity with the QL] [Send data to WritePort (0:%ld)]", static_cast<long>(size));
        const bool sent = port_->Write(data, size) == 0;
        Log(u"WriteDoc", send + platform::WinFormatW(sent ? u" [Pass (bytes sent %ld)]" : u" [Fail (bytes sent %ld)]",
                                                     static_cast<long>(sent ? size : 0)));
        *written = sent ? size : 0;
        return sent;
    }
    scanner_->SetBuffer(context_, data, size);
    bool result = true;
    // Tested before any parsing or retry, so a cancelled document reaches the port no further.
    // Success is reported so that the caller does not take the cancel for a port error.
    if (context_.stopWriting) {
        Log(u"WriteDoc", u"[StopWritePort]");
        *written = 0;
        return true;
    }
    if (context_.retryPending && context_.retryRemaining != 0) {
        RetryPending(data, size, &result, written);
        return result;
    }
    context_.retryPending = 0;
    for (;;) {
        // Each turn yields one piece: a tag, the end of a payload, or whatever is left when the
        // buffer runs out.
        const int parsed = scanner_->Parse(context_);
        if (parsed < 0) {
            Log(u"WriteDoc", u"[ParseXmlCommand] [Parsing error]");
            // The next buffer is searched for a new tag, and reporting the whole size drops the
            // rest of this one.
            context_.state = kSeekTagStart;
            *written = size;
            return false;
        }
        const char16_t* what = u"[ParseXmlCommand] [Complete command parsed]";
        if (parsed == kParseNeedData) {
            what = context_.state == kSeekTagStart ? u"[ParseXmlCommand] [End of packet]"
                                                   : u"[ParseXmlCommand] [Incomplete command parsed]";
        } else if (parsed == kParsePayloadEnd) {
            what = u"[ParseXmlCommand] [End processing size]";
        } else {
            Log(u"WriteDoc", platform::WinFormatW(u"[ParseXmlCommand] [Complete command parsed] [Command '%s']",
                                                  CommandText(context_)));
        }
        // The piece goes to the port before its checkpoint is requested, so the printer already
        // has the tag while the centre decides. Incomplete tags are forwarded too, not held back
        // for the next buffer.
        if (!ForwardPiece(what, &result, written)) {
            return result;
        }
        // Only a completed tag may raise a checkpoint. The other results do not mark a new tag, so
        // the command in context_ is not examined for them.
        if (parsed == kParseTag || parsed == kParsePayloadTag) {
            const int32_t checkpoint = CheckpointOfTag(context_);
            if (checkpoint != 0 && !Checkpoint(checkpoint)) {
                *written = 0;
                return true;
            }
        }
        // The second test ends the loop when a tag or payload finishes exactly at the end of the
        // buffer, without another parse of no data.
        if (parsed == kParseNeedData || context_.position >= size) {
            Log(u"WriteDoc", u"[Exit]");
            *written = size;
            return true;
        }
    }
}

} // namespace Tarn
