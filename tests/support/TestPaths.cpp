/*
 * Looks up a test program's paths by name in a text file beside the running executable, found
 * through /proc/self/exe. The first lookup reads the file into a map that later ones share.
 */
#include "TestPaths.h"

#include <fstream>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace kyvtest {

namespace {

std::string PathsFile() {
    char buffer[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) + ".paths" : std::string();
}

// "NAME=value" lines, read once.
const std::map<std::string, std::string>& Paths() {
    static const std::map<std::string, std::string> paths = [] {
        std::map<std::string, std::string> read;
        std::ifstream in(PathsFile());
        std::string line;
        while (std::getline(in, line)) {
            // Splits at the first '=': "A=b=c" gives A the value "b=c".
            const size_t equals = line.find('=');
            if (equals != std::string::npos) {
                read[line.substr(0, equals)] = line.substr(equals + 1);
            }
        }
        return read;
    }();
    return paths;
}

} // namespace

std::string TestPath(const std::string& name) {
    const auto it = Paths().find(name);
    if (it == Paths().end()) {
        throw std::runtime_error("no " + name + " in " + PathsFile());
    }
    return it->second;
}

} // namespace kyvtest
