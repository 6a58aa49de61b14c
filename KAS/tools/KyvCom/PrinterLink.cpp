/*
 * Wraps one handle of the printer I/O library, with 0 standing for no open link. Open must succeed
 * before the transfer methods are of use. Each of these calls records its outcome in lastError_: 0
 * on success, else the library's code, fetched right after the failure.
 */
#include "PrinterLink.h"

#include <vector>

namespace kyvcom {

bool PrinterLink::Open(const std::string& printerName, bool usbOpen) {
    // Releases an earlier link first, since its handle is about to be overwritten.
    Close();
    handle_ = usbOpen ? OpenTombleEx1(printerName.c_str()) : OpenTomble(printerName.c_str());
    lastError_ = handle_ == 0 ? GetTombleLastError() : 0;
    return handle_ != 0;
}

bool PrinterLink::Write(const std::string& bytes) {
    // The library takes a 32-bit length, and the cast below would silently shorten anything
    // longer.
    if (bytes.size() > 0xFFFFFFFFu) {
        lastError_ = 8;
        return false;
    }
    const bool ok =
        WriteTomble(handle_, bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size())) != 0;
    lastError_ = ok ? 0 : GetTombleLastError();
    return ok;
}

bool PrinterLink::Read(size_t size, std::string* reply) {
    std::vector<char> buffer(size, '\0');
    uint32_t count = 0;
    const bool ok = ReadTomble(handle_, buffer.data(), static_cast<uint32_t>(buffer.size()), &count) != 0;
    lastError_ = ok ? 0 : GetTombleLastError();
    // The count is used only after success and when it fits the buffer, so the copy cannot run
    // past the end; otherwise the reply is empty.
    reply->assign(buffer.data(), ok && count <= buffer.size() ? count : 0);
    return ok;
}

bool PrinterLink::ReadStatus(size_t size, std::string* status) {
    std::vector<char> buffer(size, '\0');
    uint32_t count = 0;
    // The leading :: is needed: this method has the same name and would hide the library function.
    const bool ok = ::ReadStatus(handle_, buffer.data(), static_cast<uint32_t>(buffer.size()), &count) != 0;
    lastError_ = ok ? 0 : GetTombleLastError();
    status->assign(buffer.data(), ok && count <= buffer.size() ? count : 0);
    return ok;
}

void PrinterLink::Close() {
    if (handle_ != 0) {
        CloseTomble(handle_);
        handle_ = 0;
    }
}

} // namespace kyvcom
