/*
 * Reads and changes parameters of the TCP server for a request, answering with a status code and
 * leaving the text in value. Initialize has to succeed first, since GetParam and SetParam use the
 * registry without testing it. Both compare the key with their own list before they fetch the
 * server, so an unlisted key is refused without touching it. Switching TCP on or off goes through
 * Start and Stop, the other writable keys through the server's own SetParam.
 */
#include "ServiceTarnManager.h"

#include "ITarnServerManager.h"
#include "ITransversalContextProvider.h"
#include "../../Include/PrintLog.h"
#include "RpcNames.h"
#include "TarnKeys.h"

#include <Poco/Exception.h>

#include <new>

namespace Tarn {

namespace {

constexpr const char* kCodeGetParameterError = "2000";
constexpr const char* kCodeSetParameterError = "2001";
constexpr const char* kCodeInvalidKey = "2100";
constexpr const char* kOk = "OK";

bool IsOneOf(const std::string& key, std::initializer_list<const char*> keys) {
    for (const char* candidate : keys) {
        if (key == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

// With nothrow a failed allocation gives a null result instead of an exception, so the caller has
// to test it.
std::unique_ptr<IServiceTarnManager> ServiceTarnManager::Create(ITransversalContextProvider* registry) {
    return std::unique_ptr<IServiceTarnManager>(new (std::nothrow) ServiceTarnManager(registry));
}

// Succeeds once per object: a second call returns false, and so does a null registry.
bool ServiceTarnManager::Initialize() {
    if (initialised_ != 0 || registry_ == nullptr) {
        return false;
    }
    initialised_ = 1;
    return true;
}

std::string ServiceTarnManager::GetParam(const std::string& key, std::string& value) {
    if (!IsOneOf(key, {kKeyTcpEnabled, kKeyPort, kKeyTcpReceiveTimeout, kKeyVersion, kKeyRequestLanguageVersion})) {
        return kCodeInvalidKey;
    }
    auto* server = static_cast<ITarnServerManager*>(registry_->GetContext(kContextTcp));
    if (server == nullptr) {
        return kCodeInternalError;
    }
    if (key == kKeyTcpEnabled) {
        value = server->IsStarted() ? kTrue : kFalse;
        return kCodeSuccess;
    }
    // An empty text counts as a failed read, so success comes with a non-empty value.
    value = server->GetParam(key);
    return value.empty() ? kCodeGetParameterError : kCodeSuccess;
}

std::string ServiceTarnManager::SetParam(const std::string& key, const std::string& data, bool callerLocal,
                                         std::string& value) {
    if (!IsOneOf(key, {kKeyPort, kKeyTcpReceiveTimeout, kKeyTcpEnabled})) {
        return kCodeInvalidKey;
    }
    auto* server = static_cast<ITarnServerManager*>(registry_->GetContext(kContextTcp));
    if (server == nullptr) {
        return kCodeInternalError;
    }
    // Written before the outcome is known; it has a meaning only together with kCodeSuccess.
    value = kOk;
    if (key != kKeyTcpEnabled) {
        return server->SetParam(key, data) ? kCodeSuccess : kCodeSetParameterError;
    }
    // Anything but the two exact texts is refused, so a misspelt value does not count as a request
    // to stop.
    if (data != kTrue && data != kFalse) {
        return kCodeSetParameterError;
    }
    try {
        if (data == kTrue) {
            // Asking for a state that already holds succeeds without a second Start, for a remote
            // caller too.
            if (server->IsStarted()) {
                return kCodeSuccess;
            }
            // Listening on TCP opens the service to the network: only a caller on this machine may ask for it.
            if (!callerLocal) {
                PrintLog(kLogWarning, u"[ThreadID: %d] [ServiceTarnManager] [SetParam] [refused to a remote caller]",
                         CurrentThreadId());
                return kCodeSetParameterError;
            }
            return server->Start() ? kCodeSuccess : kCodeSetParameterError;
        }
        if (server->IsStarted()) {
            server->Stop();
        }
        return kCodeSuccess;
    } catch (const Poco::Exception& e) {
        PrintLog(kLogError, u"[ThreadID: %d] [ServiceTarnManager] [SetParam] [fail] [%S]", CurrentThreadId(),
                 e.displayText());
        return kCodeSetParameterError;
    }
}

} // namespace Tarn
