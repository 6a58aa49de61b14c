#pragma once
// The context registry of one service run (see ITransversalContextProvider). Names compare byte for byte.
#include "ITransversalContextProvider.h"

#include <map>
#include <memory>
#include <shared_mutex>

namespace Tarn {

class TransversalContextProvider : public ITransversalContextProvider {
public:
    // A new registry, not ready yet; the caller owns it. Null only when memory is exhausted.
    static std::unique_ptr<ITransversalContextProvider> Create();

    bool Initialize() override;
    bool AddContext(const std::string& name, void* object) override;
    bool RemoveContext(const std::string& name) override;
    void* GetContext(const std::string& name) const override;

private:
    mutable std::shared_mutex mutex_; // guards the fields below
    int ready_ = 0;
    std::map<std::string, void*> entries_;
};

} // namespace Tarn
