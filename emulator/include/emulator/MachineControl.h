#pragma once
// The control channel of the machine's virtual printer: the printer that kyvern-emulator --machine-control
// runs (the run command's) takes its control requests on one socket under the machine root, where the
// members of the machine's group reach it (kyvprinterctl).
//
//   <root>/run/vprinter/control    the socket (mode 0660, the group of its folder, which hands on "kyvern")
//
// Only one printer of a machine root holds it at a time.
#include <string>

namespace kyvemu {

constexpr const char* kMachineControlFolder = "vprinter"; // under <root>/run
constexpr const char* kMachineControlName = "control";

// The socket's path under the machine root root (no trailing separator).
inline std::string MachineControlPath(const std::string& root) {
    return root + "/run/" + kMachineControlFolder + "/" + kMachineControlName;
}

} // namespace kyvemu
