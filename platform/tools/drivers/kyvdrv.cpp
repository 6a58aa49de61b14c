// kyvdrv: the machine's driver store from a shell, for administrators, scripts and tests.
//   kyvdrv list                      one line per package in the store (its folder name)
//   kyvdrv path INF                  the path of the INF's package in the store
//   kyvdrv preinstall|install|uninstall INF [FLAGS]
//   kyvdrv device INSTANCE           the package and "DriverVer" a device uses
// Exit code 0, 1 on failure (the result on stderr), 2 for a wrong command line.
#include "platform/DriverStore.h"
#include "platform/WinError.h"

#include <cstdlib>
#include <dirent.h>
#include <iostream>
#include <string>
#include <vector>

using namespace platform;

namespace {

int Result(uint32_t result) {
    if (result == 0) {
        return 0;
    }
    std::cerr << "kyvdrv: result 0x" << std::hex << std::uppercase << result << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const drivers::DriverLog log = [](uint32_t type, uint32_t error, const std::string& text) {
        std::cerr << type << " " << error << " " << text << "\n";
    };
    const uint32_t flags = args.size() == 3 ? static_cast<uint32_t>(std::strtoul(args[2].c_str(), nullptr, 0)) : 0;
    bool reboot = false;
    if (args.size() == 1 && args[0] == "list") {
        if (DIR* dir = ::opendir(drivers::DriverStoreFolder().c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != ".." && name.find(".tmp") == std::string::npos) {
                    std::cout << name << "\n";
                }
            }
            ::closedir(dir);
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == "path") {
        std::string path;
        const uint32_t result = drivers::GetDriverPackagePath(args[1], &path);
        if (result == 0) {
            std::cout << path << "\n";
        }
        return Result(result);
    }
    if (args.size() == 2 && args[0] == "device") {
        std::string store, version;
        const uint32_t result = drivers::GetDeviceDriver(args[1], &store, &version);
        if (result == 0) {
            std::cout << store << "\t" << version << "\n";
        }
        return Result(result);
    }
    if (args.size() >= 2 && args.size() <= 3) {
        if (args[0] == "preinstall") {
            return Result(drivers::PreinstallDriverPackage(args[1], flags, log));
        }
        if (args[0] == "install") {
            return Result(drivers::InstallDriverPackage(args[1], flags, &reboot, log));
        }
        if (args[0] == "uninstall") {
            return Result(drivers::UninstallDriverPackage(args[1], flags, &reboot, log));
        }
    }
    std::cerr << "usage: kyvdrv list | path INF | device INSTANCE | preinstall|install|uninstall INF [FLAGS]\n";
    return 2;
}
