#pragma once
// The service-wide registry of long-lived objects by name ("ServiceSupervision", "ServicePrint",
// "ServiceSetting", "tcp"); the name tells the caller which interface the object has. The registry never owns
// or deletes the objects. Thread-safe: request threads look objects up while the service application
// registers or removes entries.
#include <string>

namespace Tarn {

class ITransversalContextProvider {
public:
    // Drops the entries without deleting their objects.
    virtual ~ITransversalContextProvider() = default;
    // Makes the registry ready; always true.
    virtual bool Initialize() = 0;
    // Stores object under name when ready and the name is free; false otherwise (an entry is never replaced).
    virtual bool AddContext(const std::string& name, void* object) = 0;
    // Removes the entry when ready and present; false otherwise. The object is not deleted.
    virtual bool RemoveContext(const std::string& name) = 0;
    // The object under name; null before Initialize or for an unknown name.
    virtual void* GetContext(const std::string& name) const = 0;
};

} // namespace Tarn
