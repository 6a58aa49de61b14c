#pragma once
// Where the running program lives. The program folder is where the service finds "QuillonSvc.dat", its models
// and its print log: the folder of the executable, or the folder named by KYVERN_PROGRAM_DIR.
#include <string>

namespace utility {

// The program folder, without a trailing separator.
std::u16string GetModuleDirectory();

// The full path of the running executable (/proc/self/exe resolved), or "" when it cannot be read.
std::string GetModuleFileName();

} // namespace utility
