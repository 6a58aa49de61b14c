#pragma once
// One setting session's context (see ISettingContextManager).
#include "ISettingContextManager.h"

#include <mutex>
#include <vector>

namespace Tarn {

class SettingContextManager : public ISettingContextManager {
public:
    // "device" and "sessionname" from the parallel parameter lists (each empty when absent).
    SettingContextManager(const std::vector<std::string>& names, const std::vector<std::string>& values);

    const std::string& GetDevice() const override { return device_; }
    const std::string& GetSessionName() const override { return sessionName_; }
    void SetSettingHandle(void* handle) override { handle_ = handle; }
    void* GetSettingHandle() const override { return handle_; }
    void SetImportDone(bool done) override { importDone_ = done; }
    bool IsImportDone() const override { return importDone_; }
    bool TryLock() override { return lock_.try_lock(); }
    void Unlock() override { lock_.unlock(); }

private:
    std::string device_;
    std::string sessionName_;
    bool importDone_ = false;
    void* handle_ = nullptr;
    std::mutex lock_;
};

} // namespace Tarn
