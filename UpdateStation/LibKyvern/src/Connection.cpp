/*
 * Carries out the parts of a printer connection that are the same for every printer. Reservations
 * and commands go straight to the owned transport, and each command passes through the byte form
 * of sendCommand, where it is logged. Firmware given as a path is checked and read into memory
 * here, then handed to the virtual byte overload, which a derived class overrides to do the
 * download.
 */
#include "Connection.h"

#include "../../KyvCore/src/Log.h"
#include "Logging.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace kyvio {

namespace {

// At most max bytes of text, ending early at a zero byte.
std::string textOf(const void* bytes, int max) {
    if (bytes == nullptr || max <= 0) {
        return std::string();
    }
    const auto* begin = static_cast<const char*>(bytes);
    // The search is bounded by max, so a buffer without a zero byte is not read past its end. With
    // max 6, the bytes R, c, o, 0, x, x give "Rco".
    const void* zero = std::memchr(begin, 0, static_cast<size_t>(max));
    return std::string(begin, zero == nullptr ? static_cast<size_t>(max)
                                              : static_cast<size_t>(static_cast<const char*>(zero) - begin));
}

} // namespace

Connection::Connection(std::unique_ptr<ConnectionIo> io) : io_(std::move(io)) {
    // Checked once here, so the other methods use io_ without testing it.
    if (!io_) {
        throw std::invalid_argument("io can't be NULL");
    }
}

Connection::~Connection() = default;

int Connection::reserve(uint16_t sessionId, int timeout, bool force) {
    return io_->reserveWait(sessionId, timeout, force);
}

bool Connection::release(bool force) {
    return io_->release(force);
}

int Connection::firmwareUpdate(const uint8_t*, size_t) {
    return -1;
}

int Connection::firmwareUpdate(const std::string& path) {
    // A folder, a device or an image too large for the command is refused before anything is read or sent.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        KYVLOG(kLogError) << "firmwareUpdate: not a regular file: " << path;
        return -1;
    }
    // The error code form does not throw; error is tested before size, which holds no real length
    // after a failure. The limit works out at 2147483615 bytes.
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxFirmwareSize) {
        KYVLOG(kLogError) << "firmwareUpdate: " << path << ": more than " << std::to_string(kMaxFirmwareSize)
                          << " bytes";
        return -1;
    }
    std::vector<uint8_t> data;
    // Sizing the vector can throw when memory runs out; the caller gets -1 for that too, not an
    // exception.
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            return -1;
        }
        data.resize(static_cast<size_t>(size));
        file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // A file that shrank or grew since its size was taken is not the image to send.
        if (static_cast<uintmax_t>(file.gcount()) != size || file.peek() != std::ifstream::traits_type::eof()) {
            KYVLOG(kLogError) << "firmwareUpdate: " << path << ": changed while read";
            return -1;
        }
    } catch (const std::exception& e) {
        KYVLOG(kLogError) << "firmwareUpdate: " << path << ": " << e.what();
        return -1;
    }
    // A virtual call: it reaches the derived class's download, or the base version above, which
    // answers -1.
    return firmwareUpdate(data.data(), data.size());
}

int Connection::sendCommand(const uint8_t* cmd, int cmdLen, char* reply, int replyMax, int timeout) {
    const int result = io_->sendCommand(cmd, cmdLen, reply, replyMax, timeout);
    if (kyvcore::Log::get(kLogComponent).level() < kLogDebug) {
        return result; // the line would be dropped: a firmware image is not copied into it
    }
    // Type 1 is logged as text, cut at the first zero byte; other types are dumped as bytes, the
    // reply only when result is a positive count.
    if (type() == 1) {
        KYVLOG(kLogDebug) << "sendCommand(cmd=\"" << textOf(cmd, cmdLen) << "\", timeout=" << timeout << ") -> \""
                          << textOf(reply, replyMax) << "\" (n=" << result << ")";
    } else {
        KYVLOG(kLogDebug) << "sendCommand(timeout=" << timeout << ") -> " << result;
        if (cmdLen != 0) {
            KYVLOG_HELPER(kLogDebug).dump("  cmd=", cmd, static_cast<size_t>(cmdLen));
        }
        if (result > 0) {
            KYVLOG_HELPER(kLogDebug).dump("  rep=", reply, static_cast<size_t>(result));
        }
    }
    return result;
}

int Connection::sendCommand(const std::string& text, char* reply, int replyMax, int timeout) {
    return sendCommand(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), reply, replyMax,
                       timeout);
}

} // namespace kyvio
