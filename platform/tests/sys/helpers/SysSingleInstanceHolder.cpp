// Test helper for single instances.
//   SysSingleInstanceHolder hold NAME        takes NAME and keeps it until killed (exit 3 when already taken)
//   SysSingleInstanceHolder post NAME TEXT   posts TEXT to the owner of NAME (exit 0 posted, 3 no owner/failed)
#include "platform/SingleInstance.h"
#include "platform/WinError.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    std::string mode = argv[1];
    auto instance = platform::SingleInstance::Acquire(argv[2]);
    if (!instance) {
        return 2;
    }
    if (mode == "hold") {
        if (!instance->IsOwner()) {
            return 3;
        }
        std::printf("owner\n");
        std::fflush(stdout);
        for (;;) {
            instance->WaitForPost(platform::kInfinite);
            instance->Take(nullptr);
        }
    }
    if (mode == "post" && argc >= 4) {
        if (instance->IsOwner()) {
            return 3;
        }
        return instance->Post(argv[3], 5000) ? 0 : 3;
    }
    return 2;
}
