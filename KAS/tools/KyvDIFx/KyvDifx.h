#pragma once
// KyvDIFx option INF-file [flag ...]: preinstalls (/p), installs (/i), uninstalls (/u) a driver package in the
// machine's driver store, or gives the path of its INF in the store (/g; /f also writes it to "KyvDIFx.dat"
// in the current folder). Progress and results go to the output stream; the exit code says how it ended.
//
// Exit codes: 0 done (also "already in the store", "every device has a better driver", "no live device");
// 1 done, and a restart must complete it; 2 too few arguments, an invalid flag or an unknown option (nothing
// done); 3 to 30 a failed operation, by its result (DifxExitCode). A restart request never hides a failure.
#include "platform/DriverStore.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kyvdifx {

// The exit code of a failed operation ('p', 'i', 'u', 'g' or 'f') with that result; 2 for a result the
// operation does not list.
int DifxExitCode(char option, uint32_t result);

// The driver-package operations the command calls; the machine's driver store unless a test gives others.
struct DriverPackageOperations {
    std::function<uint32_t(const std::string&, uint32_t, const platform::drivers::DriverLog&)> preinstall =
        platform::drivers::PreinstallDriverPackage;
    std::function<uint32_t(const std::string&, uint32_t, bool*, const platform::drivers::DriverLog&)> install =
        platform::drivers::InstallDriverPackage;
    std::function<uint32_t(const std::string&, uint32_t, bool*, const platform::drivers::DriverLog&)> uninstall =
        platform::drivers::UninstallDriverPackage;
    std::function<uint32_t(const std::string&, std::string*)> getPath = platform::drivers::GetDriverPackagePath;
};

// Runs one command line (the arguments without the program name). Never throws.
int RunKyvDifx(const std::vector<std::string>& args, std::ostream& out,
               const DriverPackageOperations& operations = DriverPackageOperations());

} // namespace kyvdifx
