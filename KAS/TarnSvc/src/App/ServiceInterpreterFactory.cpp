/*
 * Finds the interpreter for a service name: Create searches a constant table and calls the maker
 * function stored beside the name.
 */
#include "IServiceInterpreter.h"

#include "ServiceAddOnInterpreter.h"
#include "ServiceCmdInterpreter.h"
#include "ServiceEchoInterpreter.h"
#include "ServicePrintInterpreter.h"
#include "ServiceSettingInterpreter.h"
#include "ServiceSupervisionInterpreter.h"
#include "ServiceTarnInterpreter.h"

namespace Tarn {

namespace {

// Gives every interpreter class a function of the same signature, so that plain pointers to them
// fit in one table. Each class needs a constructor taking the request and the registry.
template <typename Interpreter>
std::unique_ptr<IServiceInterpreter> Make(const RpcFields& request, ITransversalContextProvider* registry) {
    return std::make_unique<Interpreter>(request, registry);
}

using Maker = std::unique_ptr<IServiceInterpreter> (*)(const RpcFields&, ITransversalContextProvider*);

struct ServiceEntry {
    const char* name;
    Maker make;
};

constexpr ServiceEntry kServices[] = {
    {"ECHO", &Make<ServiceEchoInterpreter>},
    {"CMD", &Make<ServiceCmdInterpreter>},
    {"SUPERVISION", &Make<ServiceSupervisionInterpreter>},
    {"SETTING", &Make<ServiceSettingInterpreter>},
    {"PRINT", &Make<ServicePrintInterpreter>},
    {"TARN", &Make<ServiceTarnInterpreter>},
    {"ADDON", &Make<ServiceAddOnInterpreter>},
};

} // namespace

std::unique_ptr<IServiceInterpreter> IServiceInterpreter::Create(const std::string& service, const RpcFields& request,
                                                                 ITransversalContextProvider* registry) {
    // The comparison is exact: "ECHO" finds its row, "echo" does not. An unknown name gives null,
    // which the caller must handle.
    for (const ServiceEntry& entry : kServices) {
        if (service == entry.name) {
            return entry.make(request, registry);
        }
    }
    return nullptr;
}

} // namespace Tarn
