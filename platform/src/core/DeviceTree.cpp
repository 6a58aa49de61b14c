// The USB printer-class devices of the Linux device tree: every usblp node /sys/class/usbmisc/lpN leads to
// its USB interface (".../1-1:1.0") and, one folder up, the USB device with its vendor, product, release and
// serial number. What the tree holds is outside input: names are checked, files read with a bound, and an
// entry missing a part is passed over.
#include "platform/Devices.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace devices {

namespace {

constexpr size_t kMaxAttributeBytes = 256;
constexpr size_t kMaxSerialLength = 64;
constexpr const char* kPrinterInterfaceClass = "07";

// A sysfs attribute without its trailing white space; empty when it cannot be read.
std::string ReadAttribute(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::string();
    }
    char buffer[kMaxAttributeBytes];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    std::string text = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    return text;
}

bool IsHex4(const std::string& text) {
    if (text.size() != 4) {
        return false;
    }
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

bool IsNodeName(const std::string& name) {
    if (name.size() < 3 || name.compare(0, 2, "lp") != 0) {
        return false;
    }
    for (size_t i = 2; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return name.size() <= 8;
}

// An instance id element: printable ASCII, no separator, bounded.
std::string InstanceElement(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (out.size() >= kMaxSerialLength) {
            break;
        }
        out.push_back(c > 0x20 && c < 0x7F && c != '\\' ? c : '_');
    }
    return out;
}

uint64_t Fnv1a(const std::string& text, uint64_t seed) {
    uint64_t hash = seed;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The tree has no container ids: one is derived from what names the physical device, so that it stays the
// same each time the device is seen (name-based GUID layout: version 5, RFC 4122 variant).
std::string ContainerIdFor(const std::string& identity) {
    uint64_t high = Fnv1a(identity, 0xCBF29CE484222325ull);
    uint64_t low = Fnv1a(identity, 0x84222325CBF29CE4ull);
    high = (high & ~0xF000ull) | 0x5000ull;
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char text[40];
    std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%04x-%012llx}", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

bool ReadPrinter(const std::string& sysRoot, const std::string& nodeName, DeviceRecord* record) {
    char resolved[PATH_MAX];
    const std::string link = sysRoot + "/class/usbmisc/" + nodeName + "/device";
    if (::realpath(link.c_str(), resolved) == nullptr) {
        return false;
    }
    const std::string interfaceDir = resolved;
    struct stat st;
    if (::stat(interfaceDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    const std::string interfaceClass = ReadAttribute(interfaceDir + "/bInterfaceClass");
    if (!interfaceClass.empty() && interfaceClass != kPrinterInterfaceClass) {
        return false;
    }
    const size_t slash = interfaceDir.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return false;
    }
    const std::string deviceDir = interfaceDir.substr(0, slash);
    const std::string vendor = ReadAttribute(deviceDir + "/idVendor");
    const std::string product = ReadAttribute(deviceDir + "/idProduct");
    if (!IsHex4(vendor) || !IsHex4(product)) {
        return false;
    }
    const std::string release = ReadAttribute(deviceDir + "/bcdDevice");
    const std::string serial = InstanceElement(ReadAttribute(deviceDir + "/serial"));
    // Without a serial number the device is named by where it is plugged in ("1-1.2"), as it is seen.
    const std::string where = InstanceElement(deviceDir.substr(deviceDir.rfind('/') + 1));
    const std::string ids = "VID_" + Upper(vendor) + "&PID_" + Upper(product);
    record->instanceId = "USB\\" + ids + "\\" + (serial.empty() ? where : serial);
    record->hardwareId = "USB\\" + ids + (IsHex4(release) ? "&REV_" + Upper(release) : std::string());
    record->containerId = ContainerIdFor(record->instanceId);
    record->present = true;
    record->configFlags = 0;
    record->deviceNode = "/dev/usb/" + nodeName;
    return !where.empty();
}

} // namespace

std::vector<DeviceRecord> ReadUsbPrinters(const std::string& sysRoot) {
    std::vector<DeviceRecord> printers;
    DIR* dir = ::opendir((sysRoot + "/class/usbmisc").c_str());
    if (dir == nullptr) {
        return printers;
    }
    while (dirent* entry = ::readdir(dir)) {
        DeviceRecord record;
        if (IsNodeName(entry->d_name) && ReadPrinter(sysRoot, entry->d_name, &record)) {
            printers.push_back(record);
        }
    }
    ::closedir(dir);
    return printers;
}

} // namespace devices
} // namespace platform
