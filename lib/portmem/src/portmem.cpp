// The C operations of the printer I/O library. Nothing throws out of them: every failure is a 0 result, the
// platform error code of the calling thread (GetTombleLastError) and one debug line.
#include "portmem.h"

#include "LinkTable.h"
#include "PrinterLookup.h"
#include "TcpTransport.h"

#include "printerstatus/RawStatus.h"

#include "platform/DebugOutput.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>

using portmem::Answer;
using portmem::Link;
using portmem::LinkTable;

namespace {

// Written into the caller's buffer when a read times out, so the buffer itself shows what
// happened.
constexpr const char* kTimeOutText = PORTMEM_TIME_OUT_TEXT;

// What a failure code means for a printer link (the codes this library gives), else the platform's text.
std::string Reason(uint32_t error) {
    switch (error) {
    case platform::kErrorTimeout:
        return "the printer did not answer in time";
    case platform::kErrorOperationAborted:
        return "stopped by a stop event or by CloseTomble";
    case platform::kErrorNetnameDeleted:
        return "the printer closed the link";
    case platform::kErrorBadNetName:
        return "the host name does not resolve";
    case platform::kErrorConnectionRefused:
        return "the printer refused the connection";
    case platform::kErrorInvalidData:
        return "the printer's answer cannot be delimited (link out of step)";
    case platform::kErrorInvalidHandle:
        return "no link has that handle";
    case platform::kErrorInvalidParameter:
        return "invalid argument";
    case platform::kErrorFileNotFound:
        return "no such device node";
    // Codes without a meaning of their own for a printer link get the platform's wording.
    default:
        return platform::ErrorText(error);
    }
}

// Names the call's target in log lines. Without a link, as for an unknown handle, only the number
// is given.
std::string Describe(uint32_t handle, const Link* link) {
    std::string text = "handle " + std::to_string(handle);
    if (link != nullptr) {
        text += ", " + link->Address() + " \"" + link->Name() + "\"";
    }
    return text;
}

// Sets the thread's error, logs the failure (once while it repeats on a link) and gives the 0 result.
int Fail(const char* operation, uint32_t handle, Link* link, uint32_t error, const std::string& detail = "") {
    // The error is set before the log filter, so a repeated failure that is no longer logged still
    // reaches the caller.
    platform::SetLastError(error);
    // Without a link there is nothing to remember repeats on, so such failures are logged each
    // time.
    if (link == nullptr || link->ShouldLogFailure(operation, error)) {
        std::string line = std::string("portmem: ") + operation + "(" + Describe(handle, link) + "): ";
        line += detail.empty() ? Reason(error) : detail;
        line += " (" + std::to_string(error) + ")";
        platform::OutputDebugLine(line);
    }
    return 0;
}

// Clears the thread's error as well, so a code from an earlier failed call does not linger. link
// is null when the call has no link to report to, as in CloseTomble.
int Succeed(Link* link) {
    platform::SetLastError(platform::kErrorSuccess);
    if (link != nullptr) {
        link->NoteSuccess();
    }
    return 1;
}

// Checks the caller's stop events and collects their pointers; no events at all (count 0, null
// array) is valid. Only pointers are kept, so the events must stay alive until the call returns.
// The negative test comes first because the cast to size_t would turn -1 into a huge count.
bool ToStops(const TombleEvent* events, int32_t count, std::vector<platform::Waitable*>* stops) {
    if (count < 0 || (count > 0 && events == nullptr) ||
        static_cast<size_t>(count) >= platform::kMaximumWaitObjects) { // one slot is the link's own abort event
        return false;
    }
    stops->reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        if (events[i] == nullptr) {
            return false;
        }
        stops->push_back(events[i]);
    }
    return true;
}

// Text into a caller's buffer: cut to size - 1 bytes, NUL-terminated, the rest of the buffer cleared.
uint32_t PutText(void* buffer, uint32_t size, const std::string& text) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    // With size 8, a text of 10 bytes is cut to 7 and "OK" stays at 2. At least one byte is
    // therefore left for the memset below, which writes the NUL. The length returned does not
    // count that NUL.
    const size_t length = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    std::memset(static_cast<char*>(buffer) + length, 0, size - length);
    return static_cast<uint32_t>(length);
}

// The status buffer: the answer's text (cut so that the rest fits), its NUL, the trailer; the rest cleared.
bool PutStatus(void* buffer, uint32_t size, const Answer& answer, uint32_t* length) {
    // The trailer and the NUL before it are reserved first, and only the text is cut. With size 16
    // and a trailer of 4, needed is 5, so a text of 20 is cut to 11 and all 16 bytes are used; a
    // text of 3 uses 8 and the other 8 are cleared. When even the trailer does not fit, buffer and
    // *length stay untouched.
    const size_t needed = answer.trailer.size() + 1;
    if (buffer == nullptr || size < needed) {
        return false;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    const size_t text = std::min(answer.text.size(), size - needed);
    std::memcpy(out, answer.text.data(), text);
    out[text] = 0;
    if (!answer.trailer.empty()) {
        std::memcpy(out + text + 1, answer.trailer.data(), answer.trailer.size());
    }
    const size_t used = text + needed;
    std::memset(out + used, 0, size - used);
    *length = static_cast<uint32_t>(used);
    return true;
}

// Status lengths count the NUL after the text, as PutStatus does, and reply lengths do not;
// withNul selects which rule *length follows.
void PutTimeOut(void* buffer, uint32_t size, uint32_t* length, bool withNul) {
    const uint32_t written = PutText(buffer, size, kTimeOutText);
    if (length != nullptr) {
        *length = withNul && size > written ? written + 1 : written;
    }
}

// Lets callers pass null for a length they do not want.
void SetOut(uint32_t* out, uint32_t value) {
    if (out != nullptr) {
        *out = value;
    }
}

// Last step of both open calls. The link gets a handle only after it has opened, so a failed link
// is never in the table and is freed on return.
TombleHandle OpenResolved(const char* operation, const std::string& name, const portmem::PortAddress& address) {
    auto link = std::make_shared<Link>(portmem::MakeTransport(address), name);
    uint32_t error = platform::kErrorGenFailure;
    if (!link->Open(portmem::kConnectTimeoutMs, &error)) {
        platform::SetLastError(error);
        platform::OutputDebugLine(std::string("portmem: ") + operation + "(\"" + name + "\"): cannot open " +
                                  address.ToString() + ": " + Reason(error) + " (" + std::to_string(error) + ")");
        return 0;
    }
    const uint32_t handle = LinkTable::Instance().Add(std::move(link));
    platform::SetLastError(platform::kErrorSuccess);
    return handle;
}

// Reports an open that failed before there was a link. name may be null here, and adding a null
// pointer to a std::string is undefined, hence the substitute text.
TombleHandle OpenFailed(const char* operation, const char* name, uint32_t error, const std::string& reason) {
    platform::SetLastError(error);
    platform::OutputDebugLine(std::string("portmem: ") + operation + "(\"" + (name ? name : "(null)") +
                              "\"): " + reason + " (" + std::to_string(error) + ")");
    return 0;
}

// Keeps C++ exceptions from crossing the C interface: each becomes an error code and the result 0,
// which means failure for handles and int results alike. bad_alloc must be caught first, because
// it is a std::exception too and would otherwise be reported as a general failure.
template <typename Body> auto Guarded(const char* operation, uint32_t handle, Body body) -> decltype(body()) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        Fail(operation, handle, nullptr, platform::kErrorNotEnoughMemory);
    } catch (const std::exception& e) {
        Fail(operation, handle, nullptr, platform::kErrorGenFailure, e.what());
    } catch (...) {
        Fail(operation, handle, nullptr, platform::kErrorGenFailure);
    }
    return 0;
}

using Stops = std::vector<platform::Waitable*>;

// Runs one call on an open link, guarded: kErrorInvalidHandle when no link has the handle,
// kErrorInvalidParameter when the arguments or the stop events are not valid; otherwise work(link, stops)
// under the link's call lock, its result being the call's.
template <typename Work>
int OnLink(const char* operation, TombleHandle handle, bool argumentsValid, const TombleEvent* stopEvents,
           int32_t stopEventCount, Work work) {
    return Guarded(operation, handle, [&]() -> int {
        // This reference keeps the link alive for the whole call, even when CloseTomble takes it
        // out of the table meanwhile.
        std::shared_ptr<Link> link = LinkTable::Instance().Find(handle);
        if (!link) {
            return Fail(operation, handle, nullptr, platform::kErrorInvalidHandle);
        }
        Stops stops;
        // Arguments are checked before the lock is taken, so a call with bad ones fails at once
        // instead of waiting for another call to end.
        if (!argumentsValid || !ToStops(stopEvents, stopEventCount, &stops)) {
            return Fail(operation, handle, link.get(), platform::kErrorInvalidParameter);
        }
        // One call at a time uses a link, so a reply is not split between two threads. The guard
        // is declared after link and so destroyed before it; the mutex belongs to the link and
        // must be unlocked while the link still exists.
        std::lock_guard<std::mutex> call(link->CallMutex());
        return work(*link, stops);
    });
}

// What a caller's buffer holds after a read that failed: the time-out text when it timed out, else nothing.
void PutReadFailure(bool timedOut, void* buffer, uint32_t size, uint32_t* length, bool withNul) {
    if (timedOut) {
        PutTimeOut(buffer, size, length, withNul);
    } else {
        // An empty text clears the whole buffer, so no old reply can be mistaken for a new one.
        // *length keeps the 0 the call stored at its start.
        PutText(buffer, size, "");
    }
}

// Puts the answer into the status buffer and gives the call's result: kErrorInsufficientBuffer when the buffer
// cannot hold the trailer.
int FinishStatus(const char* operation, TombleHandle handle, Link& link, void* status, uint32_t size,
                 const Answer& answer, uint32_t* length) {
    uint32_t used = 0;
    // On failure *length stays 0. The answer has already been taken from the link by then, so
    // repeating the read with a larger buffer waits for another answer.
    if (!PutStatus(status, size, answer, &used)) {
        return Fail(operation, handle, &link, platform::kErrorInsufficientBuffer,
                    "the status buffer cannot hold the status trailer");
    }
    SetOut(length, used);
    return Succeed(&link);
}

} // namespace

extern "C" {

TombleHandle OpenTomble(const char* printerName) {
    return Guarded("OpenTomble", 0, [&]() -> TombleHandle {
        // Tested before the name is turned into a std::string, which must not be built from a null
        // pointer.
        if (printerName == nullptr || *printerName == '\0') {
            return OpenFailed("OpenTomble", printerName, platform::kErrorInvalidParameter, "no printer name");
        }
        portmem::PortAddress address;
        std::string reason;
        uint32_t error = 0;
        if (!portmem::LookUpSpoolerPrinter(printerName, &address, &reason, &error)) {
            return OpenFailed("OpenTomble", printerName, error, reason);
        }
        return OpenResolved("OpenTomble", printerName, address);
    });
}

// Takes addresses as well as printer names, in the order ResolveOpenAddress sets. The text as
// given becomes the link's name.
TombleHandle OpenTombleEx1(const char* address) {
    return Guarded("OpenTombleEx1", 0, [&]() -> TombleHandle {
        if (address == nullptr || *address == '\0') {
            return OpenFailed("OpenTombleEx1", address, platform::kErrorInvalidParameter, "no address");
        }
        portmem::PortAddress resolved;
        std::string reason;
        uint32_t error = 0;
        if (!portmem::ResolveOpenAddress(address, &resolved, &reason, &error)) {
            return OpenFailed("OpenTombleEx1", address, error, reason);
        }
        return OpenResolved("OpenTombleEx1", address, resolved);
    });
}

int CloseTomble(TombleHandle handle) {
    return Guarded("CloseTomble", handle, [&]() -> int {
        // Removing comes first: from here on no new call can find the link, and a second close of
        // the handle fails with kErrorInvalidHandle. The call lock is not taken, since that would
        // wait for the very call that Abort is to end.
        std::shared_ptr<Link> link = LinkTable::Instance().Remove(handle);
        if (!link) {
            return Fail("CloseTomble", handle, nullptr, platform::kErrorInvalidHandle);
        }
        // A call still running on another thread ends at once; the link closes when it lets go.
        link->Abort();
        return Succeed(nullptr);
    });
}

int WriteTombleExEx(TombleHandle handle, const void* data, uint32_t count, uint32_t timeoutMs,
                    const TombleEvent* stopEvents, int32_t stopEventCount) {
    // A null pointer is accepted for an empty write.
    return OnLink("WriteTombleExEx", handle, data != nullptr || count == 0, stopEvents, stopEventCount,
                  [&](Link& link, const Stops& stops) {
                      uint32_t error = platform::kErrorGenFailure;
                      if (!link.Write(static_cast<const uint8_t*>(data), count, timeoutMs, stops, &error)) {
                          return Fail("WriteTombleExEx", handle, &link, error);
                      }
                      return Succeed(&link);
                  });
}

// Takes the global time-out at the moment of the call, with no stop events.
int WriteTomble(TombleHandle handle, const void* data, uint32_t count) {
    return WriteTombleExEx(handle, data, count, LinkTable::Instance().Timeout(), nullptr, 0);
}

int ReadTombleExEx(TombleHandle handle, void* buffer, uint32_t size, uint32_t* bytesRead, uint32_t timeoutMs,
                   const TombleEvent* stopEvents, int32_t stopEventCount) {
    // Set before any check, so an early failure such as an unknown handle also leaves 0 and not an
    // old length.
    SetOut(bytesRead, 0);
    return OnLink("ReadTombleExEx", handle, buffer != nullptr && size != 0, stopEvents, stopEventCount,
                  [&](Link& link, const Stops& stops) {
                      Answer answer;
                      bool timedOut = false;
                      uint32_t error = platform::kErrorGenFailure;
                      // A time-out still gives the result 0, but the buffer then holds the
                      // time-out text and *bytesRead its length.
                      if (!link.ReadAnswer(timeoutMs, stops, &answer, &timedOut, &error)) {
                          PutReadFailure(timedOut, buffer, size, bytesRead, false);
                          return Fail("ReadTombleExEx", handle, &link, error);
                      }
                      // Only the text is handed out here; the trailer is dropped. A text too long
                      // for the buffer is cut and the call still succeeds, with *bytesRead giving
                      // the cut length.
                      SetOut(bytesRead, PutText(buffer, size, answer.text));
                      return Succeed(&link);
                  });
}

int ReadTomble(TombleHandle handle, void* buffer, uint32_t size, uint32_t* bytesRead) {
    return ReadTombleExEx(handle, buffer, size, bytesRead, LinkTable::Instance().Timeout(), nullptr, 0);
}

// Reads one answer and serves both buffers from it: the reply gets the text, the status buffer the
// text and the trailer. Both therefore describe the same moment, with no second request to the
// printer from here.
int ReadWithStatus(TombleHandle handle, void* reply, uint32_t replySize, uint32_t* replyLength, void* status,
                   uint32_t statusSize, uint32_t* statusLength, uint32_t timeoutMs, const TombleEvent* stopEvents,
                   int32_t stopEventCount) {
    SetOut(replyLength, 0);
    SetOut(statusLength, 0);
    const bool valid = reply != nullptr && replySize != 0 && status != nullptr && statusSize != 0;
    return OnLink("ReadWithStatus", handle, valid, stopEvents, stopEventCount, [&](Link& link, const Stops& stops) {
        Answer answer;
        bool timedOut = false;
        uint32_t error = platform::kErrorGenFailure;
        if (!link.ReadAnswer(timeoutMs, stops, &answer, &timedOut, &error)) {
            PutReadFailure(timedOut, reply, replySize, replyLength, false);
            // The two lengths follow different rules: for the same time-out text the status length
            // is one more than the reply length, as it counts the NUL.
            PutReadFailure(timedOut, status, statusSize, statusLength, true);
            return Fail("ReadWithStatus", handle, &link, error);
        }
        // The reply is stored before the status buffer is tried. When that buffer is too small the
        // call fails, yet the reply and its length are already valid.
        SetOut(replyLength, PutText(reply, replySize, answer.text));
        return FinishStatus("ReadWithStatus", handle, link, status, statusSize, answer, statusLength);
    });
}

// Differs from ReadWithStatus in asking the link through ReadStatusAnswer and in filling the
// status buffer only.
int ReadStatusExEx(TombleHandle handle, void* status, uint32_t size, uint32_t* length, uint32_t timeoutMs,
                   const TombleEvent* stopEvents, int32_t stopEventCount) {
    SetOut(length, 0);
    return OnLink("ReadStatusExEx", handle, status != nullptr && size != 0, stopEvents, stopEventCount,
                  [&](Link& link, const Stops& stops) {
                      Answer answer;
                      bool timedOut = false;
                      uint32_t error = platform::kErrorGenFailure;
                      if (!link.ReadStatusAnswer(timeoutMs, stops, &answer, &timedOut, &error)) {
                          PutReadFailure(timedOut, status, size, length, true);
                          return Fail("ReadStatusExEx", handle, &link, error);
                      }
                      return FinishStatus("ReadStatusExEx", handle, link, status, size, answer, length);
                  });
}

int ReadStatus(TombleHandle handle, void* status, uint32_t size, uint32_t* length) {
    return ReadStatusExEx(handle, status, size, length, LinkTable::Instance().Timeout(), nullptr, 0);
}

// Changes what the calls without a time-out argument (WriteTomble, ReadTomble, ReadStatus) use
// from then on. A call already running keeps the value it started with.
void SetTimeout(uint32_t timeoutMs) {
    LinkTable::Instance().SetTimeout(timeoutMs);
}

// The code belongs to the calling thread and successful calls reset it, so it must be read on the
// thread that failed and before that thread's next call.
uint32_t GetTombleLastError(void) {
    return platform::GetLastError();
}

} // extern "C"
