/*
 * Copies the text unchanged and succeeds for empty text too.
 */
#include "ServiceEchoManager.h"

#include "RpcNames.h"

namespace Tarn {

std::string ServiceEchoManager::Echo(const std::string& data, std::string& copy) {
    copy = data;
    return kCodeSuccess;
}

} // namespace Tarn
