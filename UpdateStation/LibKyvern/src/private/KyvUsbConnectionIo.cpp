/*
 * Exchanges data with a USB printer through a device path looked up once from the URI. Each
 * transfer holds its handle in a local variable, so the device is closed on every way out. open()
 * only sets opened_, while a transfer that fails clears it, so isOpen() turns false after an error
 * although no handle was being kept.
 */
#include "private/KyvUsbConnectionIo.h"

#include "Logging.h"
#include "../../../KyvCore/src/Text.h"
#include "private/windows/WinApiUtils.h"
#include "private/windows/getUsbPath.h"

// GCC 12 reports a use of uninitialised memory inside libstdc++'s <regex> when sanitizers are on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

namespace kyvio {

namespace {

namespace dio = platform::deviceio;

} // namespace

KyvUsbConnectionIo::KyvUsbConnectionIo(const std::string& uri) : KyvConnectionIo(uri) {
    static const std::regex kUri("usb://(.*)/(.*)");
    std::smatch match;
    // A URI that does not match leaves port, driver name and path empty.
    if (std::regex_match(uri, match, kUri)) {
        port_ = match[1].str();
        driverName_ = match[2].str();
        if (!getUsbPath(kUsbDeviceInterfaceClass, port_, driverName_, &devicePath_)) {
            // An empty path marks a printer that was not found, whatever the lookup left behind;
            // construction itself does not fail.
            devicePath_.clear();
        }
    }
    KYVLOG_HELPER(kLogDebug).log("new KyvUsbConnectionIo(%s) path=%s", uri, devicePath_);
}

KyvUsbConnectionIo::~KyvUsbConnectionIo() = default;

std::u16string KyvUsbConnectionIo::name() const {
    return kyvcore::toWide(port_);
}

bool KyvUsbConnectionIo::open() {
    opened_ = true;
    return true;
}

void KyvUsbConnectionIo::close() {
    opened_ = false;
}

bool KyvUsbConnectionIo::readStatus(int timeout) {
    int got = 0;
    {
        // The inner block closes this handle before KyvConnectionIo::readStatus runs, so the probe
        // does not keep the device open during it.
        const DeviceHandle device = openDevice(devicePath_, dio::kGenericRead);
        if (!device) {
            return false;
        }
        Overlapped overlapped;
        uint8_t lptStatus[4] = {};
        got = controlDevice(device, &overlapped, dio::kIoctlUsbprintGetLptStatus, lptStatus, sizeof lptStatus,
                            kStatusProbeTimeoutMs);
    }
    // Time-outs and failures come back negative and fail the same test as an empty reply. The
    // probe's byte itself is not examined, only that one arrived.
    return got >= 1 && KyvConnectionIo::readStatus(timeout);
}

int KyvUsbConnectionIo::internalWrite(const uint8_t* data, int size, int timeout) {
    int result = kResultFailed;
    const DeviceHandle device = openDevice(devicePath_, dio::kGenericWrite);
    if (!device) {
        // Nothing is held to be closed here; this only makes isOpen() report false.
        close();
    } else {
        Overlapped overlapped;
        result = writeDevice(device, &overlapped, data, size, timeout);
        if (result < 0) {
            KYVLOG(kLogError) << "internalWrite: [" << port_
                              << "] write error, GetLastError()=" << int32_t(overlapped.error)
                              << " n=" << int32_t(result);
            close();
        }
    }
    KYVLOG(kLogTrace) << "internalWrite: [" << port_ << "] n=" << int32_t(result);
    // A negative size would become a huge length in the cast, so it is dumped as 0.
    KYVLOG_HELPER(kLogTrace).dump("internalWrite: data=", data, size > 0 ? static_cast<size_t>(size) : 0);
    return result;
}

int KyvUsbConnectionIo::internalRead(uint8_t* buffer, int maxSize, int timeout) {
    int result = kResultFailed;
    const DeviceHandle device = openDevice(devicePath_, dio::kGenericRead);
    if (!device) {
        close();
    } else {
        Overlapped overlapped;
        result = readDevice(device, &overlapped, buffer, maxSize, timeout);
        if (result < 0) {
            KYVLOG(kLogError) << "internalRead: [" << port_
                              << "] read error, GetLastError()=" << int32_t(overlapped.error)
                              << " n=" << int32_t(result);
            close();
        } else {
            KYVLOG_HELPER(kLogTrace).dump("internalRead: data=", buffer, static_cast<size_t>(result));
            // Also reached with a result of 0, when the read succeeded without data.
            setStatusFromReply(buffer, result);
        }
    }
    KYVLOG(kLogTrace) << "internalRead: [" << port_ << "] n=" << int32_t(result);
    return result;
}

} // namespace kyvio
