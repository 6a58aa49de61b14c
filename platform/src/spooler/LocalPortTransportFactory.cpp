/*
 * Delivers print jobs to ports of the local monitor by appending their bytes to a file. The
 * factory makes a transport for a matching port, and the transport then expects Open, any number
 * of Write calls and Close, sharing one descriptor between them. The destructor closes that
 * descriptor if Close was not reached.
 */
#include "platform/LocalPortTransportFactory.h"

#include "platform/Text.h"
#include "platform/WinError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// A file port: each job's bytes are appended to the file the port's address names.
class LocalPortTransport : public IJobTransport {
public:
    explicit LocalPortTransport(std::string path) : path_(std::move(path)) {}
    ~LocalPortTransport() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    bool Open(uint32_t* error, std::string* message) override {
        if (path_.empty()) {
            *error = kErrorInvalidParameter;
            *message = "the port has no file path";
            return false;
        }
        // O_APPEND puts each write at the current end of the file, so jobs follow one another and
        // nothing already there is overwritten.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
        if (fd_ < 0) {
            *error = errno == EACCES ? kErrorAccessDenied : kErrorPathNotFound;
            *message = "cannot open \"" + path_ + "\": " + std::strerror(errno);
            return false;
        }
        return true;
    }

    bool Write(const uint8_t* data, size_t size, size_t* written, uint32_t* error, std::string* message) override {
        *written = 0;
        while (*written < size) {
            // A write may take only part of the data, so the loop goes on from *written. On
            // failure *written still tells how much went out.
            ssize_t n = ::write(fd_, data + *written, size - *written);
            // A signal that arrives before any byte was taken is no failure; the same piece is
            // tried again.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                *error = kErrorWriteFault;
                *message = "cannot write \"" + path_ + "\": " + std::strerror(n < 0 ? errno : ENOSPC);
                return false;
            }
            *written += static_cast<size_t>(n);
        }
        return true;
    }

    bool Close(uint32_t* error, std::string* message) override {
        // The member is cleared before the close, so neither the destructor nor a second Close
        // touches a number the system may have given out again.
        int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && ::close(fd) != 0) {
            *error = kErrorWriteFault;
            *message = "cannot finish \"" + path_ + "\": " + std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace

std::unique_ptr<IJobTransport> LocalPortTransportFactory::CreateTransport(const spooler::PrinterRecord&,
                                                                          const spooler::PortRecord& port) {
    // Null tells the caller that this factory does not serve the port's monitor.
    if (!EqualsNoCase(port.monitor, spooler::kMonitorLocal)) {
        return nullptr;
    }
    return std::make_unique<LocalPortTransport>(port.address);
}

} // namespace platform
