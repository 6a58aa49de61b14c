#pragma once
// The folders and files a test program reads (fixtures of the source tree, built helper programs and
// plug-ins), named in its CMakeLists.txt with kyv_test_paths() and read at run time from <program>.paths
// beside the program, so that no compiled object holds the place of the tree.
#include <string>

namespace kyvtest {

// The value given for name (possibly empty); throws std::runtime_error when the program's file has no such
// entry.
std::string TestPath(const std::string& name);

} // namespace kyvtest
