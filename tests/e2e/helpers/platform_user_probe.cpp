// Does what an ordinary program of another user does with the machine's shared state and prints one line
// "<action> <error code>" per action, so that a test can run it under any uid and groups.
//   platform_user_probe reg KEYPATH NAME    reads a string value of HKLM (prints the value after the code)
//   platform_user_probe event NAME          opens an existing named event and sets it
//   platform_user_probe pipe NAME TEXT      connects to a pipe and writes TEXT
//   platform_user_probe lock KEY            takes and releases the printer exchange lock of KEY
#include "ExchangeLock.h"
#include "WaitContext.h"

#include "platform/Event.h"
#include "platform/PipeClient.h"
#include "platform/Registry.h"
#include "platform/WinError.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const std::string action = argv[1];
    uint32_t error = platform::kErrorInvalidParameter;
    std::string detail;
    if (action == "reg" && argc == 4) {
        error = platform::registry::GetString(platform::registry::Root::LocalMachine, argv[2], argv[3], &detail);
    } else if (action == "event") {
        std::unique_ptr<platform::Event> event = platform::Event::Open(argv[2], &error);
        if (event && !event->Set()) {
            error = platform::kErrorInvalidHandle;
        }
    } else if (action == "pipe" && argc == 4) {
        std::unique_ptr<platform::PipeClient> client = platform::PipeClient::Open(argv[2], 5000, &error);
        const std::string text = argv[3];
        if (client && !client->Write(text.data(), text.size(), nullptr, 5000)) {
            error = platform::kErrorNoData;
        }
    } else if (action == "lock") {
        std::shared_ptr<portmem::ExchangeLock> lock = portmem::ExchangeLock::ForKey(argv[2]);
        portmem::WaitContext wait(5000, {});
        error = platform::kErrorSuccess;
        if (lock->Acquire(wait, &error) == portmem::IoResult::Ok) {
            error = lock->IsHeld() ? platform::kErrorSuccess : platform::kErrorGenFailure;
            lock->Release();
        }
    }
    std::printf("%s %u%s%s\n", action.c_str(), static_cast<unsigned>(error), detail.empty() ? "" : " ", detail.c_str());
    return 0;
}
