#pragma once
// The state of one setting session: device, session name, the settings-library handle (stored, never created
// or deleted here), whether an import was done, and a lock taken without waiting.
#include <string>

namespace Tarn {

class ISettingContextManager {
public:
    virtual ~ISettingContextManager() = default;
    virtual const std::string& GetDevice() const = 0;
    virtual const std::string& GetSessionName() const = 0;
    virtual void SetSettingHandle(void* handle) = 0;
    virtual void* GetSettingHandle() const = 0;
    virtual void SetImportDone(bool done) = 0;
    virtual bool IsImportDone() const = 0;
    // Takes the context lock when free; never blocks.
    virtual bool TryLock() = 0;
    virtual void Unlock() = 0;
};

} // namespace Tarn
