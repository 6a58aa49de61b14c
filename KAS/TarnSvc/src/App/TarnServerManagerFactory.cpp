/*
 * Turns a transport name, "tcp" or "pipe", into a new server manager that the caller owns;
 * TarnService::main creates one of each.
 */
#include "ITarnServerManager.h"

#include "TarnPipeServerManager.h"
#include "TarnTcpServerManager.h"

namespace Tarn {

namespace {
constexpr const char* kTransportTcp = "tcp";
constexpr const char* kTransportPipe = "pipe";
} // namespace

std::unique_ptr<ITarnServerManager> ITarnServerManager::Create(const std::string& type,
                                                               ITransversalContextProvider* registry,
                                                               const ConfigList& names, const ConfigList& values) {
    if (type == kTransportTcp) {
        return std::make_unique<TarnTcpServerManager>(registry, names, values);
    }
    if (type == kTransportPipe) {
        return std::make_unique<TarnPipeServerManager>(registry, names, values);
    }
    // The match is exact and case-sensitive, so "TCP" ends here too; callers must test for null.
    return nullptr;
}

} // namespace Tarn
