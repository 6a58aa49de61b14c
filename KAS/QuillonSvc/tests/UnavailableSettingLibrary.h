#pragma once
// A test double of the settings library that has none to offer: it makes no handle and says so once in the
// debug log; the printers then run with a null settings handle, which every settings call refuses.
#include "Setting/ISettingLibrary.h"

#include <atomic>

namespace quillon {

class UnavailableSettingLibrary : public ISettingLibrary {
public:
    void* Create(const std::string& connectorsDescription, const std::u16string& printerName,
                 const std::u16string& modelName, const std::u16string& modelPath) override;
    void Delete(void* handle) override;
    void SelectWriter(void* handle, const std::string& connector) override;
    void SelectReader(void* handle, const std::string& connector) override;
    bool Pull(void* handle) override;
    bool PushValue(void* handle, const std::string& key) override;

private:
    std::atomic<bool> reported_{false};
};

} // namespace quillon
