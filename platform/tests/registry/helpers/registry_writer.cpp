// Writes COUNT DWORD values "w<INDEX>_<n>" = INDEX * 1000000 + n under HKLM\Software\KyvRegTest\Shared and one
// key per value group below HKLM\Software\KyvRegTest\W<INDEX>, each write its own transaction, so several
// copies running at once contend for the same keys. Exit code 0 when every write succeeded, else 1 with
// the failing write on standard error.
#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace platform::registry;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: registry_writer INDEX COUNT\n");
        return 2;
    }
    long index = std::strtol(argv[1], nullptr, 10);
    long count = std::strtol(argv[2], nullptr, 10);
    for (long n = 0; n < count; ++n) {
        std::string name = "w" + std::to_string(index) + "_" + std::to_string(n);
        uint32_t value = static_cast<uint32_t>(index * 1000000 + n);
        uint32_t error = SetDword(Root::LocalMachine, "Software\\KyvRegTest\\Shared", name, value);
        if (error == 0 && n % 100 == 0) {
            error = CreateKey(Root::LocalMachine,
                              "Software\\KyvRegTest\\W" + std::to_string(index) + "\\G" + std::to_string(n / 100));
        }
        if (error != 0) {
            std::fprintf(stderr, "write %s failed: %u\n", name.c_str(), error);
            return 1;
        }
    }
    return 0;
}
