// kyvdev: shows and edits the machine's device table from a shell, for administrators, scripts and tests.
//   kyvdev list                     one line per device: instance, hardware id, container id, present,
//                                   configuration flags, device node (tab-separated), then, when it has
//                                   any, its compatible ids ("," between them)
//   kyvdev set INSTANCE [hardware=ID] [container={GUID}] [present=0|1] [flags=N] [node=PATH]
//              [compatible=ID,ID...] adds the device or changes the fields given (compatible= clears them)
//   kyvdev remove INSTANCE
//   kyvdev refresh                  brings the table in step with the device tree (/sys)
//   kyvdev usb-list                 one line per USB interface: path, instance, parent id prefix, service,
//                                   printer-class instance, description, node, LPT status (tab-separated)
//   kyvdev usb-set PATH [instance=ID] [parent=PREFIX] [service=NAME] [print=ID] [desc=TEXT] [node=PATH]
//                  [lpt=N]          adds the interface or changes the fields given (lpt=-1: no status)
//   kyvdev usb-remove PATH
// Exit code 0, 1 on failure (reason on stderr), 2 for a wrong command line.
#include "platform/Devices.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace platform;
using namespace platform::devices;

namespace {

int Usage() {
    std::cerr << "usage: kyvdev list\n"
                 "       kyvdev set INSTANCE [hardware=ID] [container={GUID}] [present=0|1] [flags=N] [node=PATH]\n"
                 "       kyvdev remove INSTANCE\n"
                 "       kyvdev refresh\n"
                 "       kyvdev usb-list\n"
                 "       kyvdev usb-set PATH [instance=ID] [parent=PREFIX] [service=NAME] [print=ID] [desc=TEXT]"
                 " [node=PATH] [lpt=N]\n"
                 "       kyvdev usb-remove PATH\n";
    return 2;
}

int Fail(const std::string& what, uint32_t error) {
    std::cerr << "kyvdev: " << what << ": " << ErrorText(error) << " (" << error << ")\n";
    return 1;
}

bool ParseFlags(const std::string& text, uint32_t* value) {
    if (text.empty() || text[0] == '-') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0' || parsed > 0xFFFFFFFFull) {
        return false;
    }
    *value = static_cast<uint32_t>(parsed);
    return true;
}

int Set(int argc, char** argv) {
    DeviceRecord device;
    device.instanceId = argv[2];
    uint32_t error = GetDevice(device.instanceId, &device);
    if (error != kErrorSuccess && error != kErrorFileNotFound) {
        return Fail("cannot read the device table", error);
    }
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t equals = arg.find('=');
        const std::string field = arg.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
        if (equals == std::string::npos) {
            return Usage();
        } else if (field == "hardware") {
            device.hardwareId = value;
        } else if (field == "container") {
            device.containerId = value;
        } else if (field == "node") {
            device.deviceNode = value;
        } else if (field == "compatible") {
            device.compatibleIds.clear();
            for (size_t at = 0; !value.empty() && at <= value.size();) {
                const size_t comma = std::min(value.find(',', at), value.size());
                device.compatibleIds.push_back(value.substr(at, comma - at));
                at = comma + 1;
            }
        } else if (field == "present" && (value == "0" || value == "1")) {
            device.present = value == "1";
        } else if (field != "flags" || !ParseFlags(value, &device.configFlags)) {
            return Usage();
        }
    }
    error = SetDevice(device);
    return error == kErrorSuccess ? 0 : Fail("cannot set the device \"" + device.instanceId + "\"", error);
}

int SetUsb(int argc, char** argv) {
    UsbInterfaceRecord usb;
    usb.interfacePath = argv[2];
    uint32_t error = FindUsbInterface(usb.interfacePath, &usb);
    if (error != kErrorSuccess && error != kErrorFileNotFound) {
        return Fail("cannot read the device table", error);
    }
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t equals = arg.find('=');
        if (equals == std::string::npos) {
            return Usage();
        }
        const std::string field = arg.substr(0, equals);
        const std::string value = arg.substr(equals + 1);
        if (field == "instance") {
            usb.instanceId = value;
        } else if (field == "parent") {
            usb.parentIdPrefix = value;
        } else if (field == "service") {
            usb.service = value;
        } else if (field == "print") {
            usb.printInstance = value;
        } else if (field == "desc") {
            usb.description = value;
        } else if (field == "node") {
            usb.deviceNode = value;
        } else if (field == "lpt" && value == "-1") {
            usb.lptStatus = -1;
        } else {
            uint32_t status = 0;
            if (field != "lpt" || !ParseFlags(value, &status) || status > 255) {
                return Usage();
            }
            usb.lptStatus = static_cast<int>(status);
        }
    }
    error = SetUsbInterface(usb);
    return error == kErrorSuccess ? 0 : Fail("cannot set the USB interface \"" + usb.interfacePath + "\"", error);
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "list" && argc == 2) {
        std::vector<DeviceRecord> all;
        const uint32_t error = EnumDevices(&all);
        if (error != kErrorSuccess) {
            return Fail("cannot read the device table", error);
        }
        for (const DeviceRecord& d : all) {
            char flags[16];
            std::snprintf(flags, sizeof flags, "0x%x", d.configFlags);
            std::cout << d.instanceId << '\t' << d.hardwareId << '\t' << d.containerId << '\t' << (d.present ? 1 : 0)
                      << '\t' << flags << '\t' << d.deviceNode;
            for (size_t i = 0; i < d.compatibleIds.size(); ++i) {
                std::cout << (i > 0 ? "," : "\t") << d.compatibleIds[i];
            }
            std::cout << '\n';
        }
        return 0;
    }
    if (command == "set" && argc >= 3) {
        return Set(argc, argv);
    }
    if (command == "remove" && argc == 3) {
        const uint32_t error = RemoveDevice(argv[2]);
        return error == kErrorSuccess ? 0 : Fail(std::string("cannot remove the device \"") + argv[2] + "\"", error);
    }
    if (command == "refresh" && argc == 2) {
        const uint32_t error = RefreshFromDeviceTree();
        return error == kErrorSuccess ? 0 : Fail("cannot refresh the device table", error);
    }
    if (command == "usb-list" && argc == 2) {
        std::vector<UsbInterfaceRecord> all;
        const uint32_t error = EnumUsbInterfaces(&all);
        if (error != kErrorSuccess) {
            return Fail("cannot read the device table", error);
        }
        for (const UsbInterfaceRecord& u : all) {
            std::cout << u.interfacePath << '\t' << u.instanceId << '\t' << u.parentIdPrefix << '\t' << u.service
                      << '\t' << u.printInstance << '\t' << u.description << '\t' << u.deviceNode << '\t' << u.lptStatus
                      << '\n';
        }
        return 0;
    }
    if (command == "usb-set" && argc >= 3) {
        return SetUsb(argc, argv);
    }
    if (command == "usb-remove" && argc == 3) {
        const uint32_t error = RemoveUsbInterface(argv[2]);
        return error == kErrorSuccess ? 0
                                      : Fail(std::string("cannot remove the USB interface \"") + argv[2] + "\"", error);
    }
    return Usage();
}
