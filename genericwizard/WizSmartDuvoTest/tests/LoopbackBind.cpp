// Loaded into the tests' pcscd with LD_PRELOAD: a socket bound to any address is bound to the loopback address
// instead. The vpcd reader driver listens for its cards on every interface and has no setting for the address;
// with this it listens on 127.0.0.1 (or ::1) only, so the cards of a test are reachable from this machine alone.
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace {

using BindFunction = int (*)(int, const sockaddr*, socklen_t);

BindFunction NextBind() {
    static const BindFunction next = reinterpret_cast<BindFunction>(::dlsym(RTLD_NEXT, "bind"));
    return next;
}

} // namespace

extern "C" int bind(int fd, const sockaddr* address, socklen_t length) {
    const BindFunction next = NextBind();
    if (next == nullptr) {
        return -1;
    }
    if (address != nullptr && address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in loopback;
        std::memcpy(&loopback, address, sizeof(loopback));
        if (loopback.sin_addr.s_addr == htonl(INADDR_ANY)) {
            loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return next(fd, reinterpret_cast<const sockaddr*>(&loopback), sizeof(loopback));
        }
    }
    if (address != nullptr && address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 loopback;
        std::memcpy(&loopback, address, sizeof(loopback));
        if (std::memcmp(&loopback.sin6_addr, &in6addr_any, sizeof(in6_addr)) == 0) {
            loopback.sin6_addr = in6addr_loopback;
            return next(fd, reinterpret_cast<const sockaddr*>(&loopback), sizeof(loopback));
        }
    }
    return next(fd, address, length);
}
