// The registry keys that the designed platform keeps in step with the spooler's tables are answered from
// those tables in every process that loads the spooler.
#include "PrinterKeyProvider.h"
#include "TcpPortKeyProvider.h"

#include "platform/DebugOutput.h"
#include "platform/Registry.h"

#include <memory>

namespace platform {
namespace spooler {

namespace {

struct RegistryKeysRegistration {
    RegistryKeysRegistration() {
        Register(kPrintersRegistryPath, std::make_shared<PrinterKeyProvider>());
        Register(kTcpPortsRegistryPath, std::make_shared<TcpPortKeyProvider>());
    }
    static void Register(const char* path, std::shared_ptr<registry::IRegistryKeyProvider> provider) {
        uint32_t error = registry::RegisterVirtualKeyProvider(registry::Root::LocalMachine, path, std::move(provider));
        if (error != kErrorSuccess && error != kErrorAlreadyExists) {
            OutputDebugLine(std::string("[spooler] cannot answer the registry key ") + path + ": error " +
                            std::to_string(error));
        }
    }
};

// Made when the library is loaded (the registry below it is initialised first, being a dependency).
const RegistryKeysRegistration registration;

} // namespace

} // namespace spooler
} // namespace platform
