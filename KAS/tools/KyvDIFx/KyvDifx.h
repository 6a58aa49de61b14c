#pragma once
// KyvDIFx option INF-file [flag ...]: preinstalls (/p), installs (/i), uninstalls (/u) a driver package in the
// machine's driver store, or gives the path of its INF in the store (/g; /f also writes it to "KyvDIFx.dat"
// in the current folder). Progress and results go to the output stream; the exit code says how it ended.
//
// Exit codes: 0 done (also "already in the store", "every device has a better driver", "no live device");
// 1 done, and a restart must complete it; 2 too few arguments, an invalid flag or an unknown option (nothing
// done); 3 to 30 a failed operation, by its result (DifxExitCode). A restart request never hides a failure.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kyvdifx {

// The exit code of a failed operation ('p', 'i', 'u', 'g' or 'f') with that result; 2 for a result the
// operation does not list.
int DifxExitCode(char option, uint32_t result);

// Runs one command line (the arguments without the program name). Never throws.
int RunKyvDifx(const std::vector<std::string>& args, std::ostream& out);

} // namespace kyvdifx
