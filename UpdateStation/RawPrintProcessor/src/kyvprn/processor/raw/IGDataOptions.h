#pragma once
// A map of numeric rendering options (key -> value) that the conversion fills for the document, the card or a
// face; GDataOptions is the plain implementation.
#include <cstdint>
#include <map>

namespace kyvprn {
namespace processor {
namespace raw {

class IGDataOptions {
public:
    virtual ~IGDataOptions() = default;
    virtual bool setOption(int32_t key, int32_t value) = 0;
    // 0 for a key never set.
    virtual int32_t getOption(int32_t key) const = 0;
    virtual bool hasOption(int32_t key) const = 0;
};

class GDataOptions : public IGDataOptions {
public:
    bool setOption(int32_t key, int32_t value) override {
        values_[key] = value;
        return true;
    }
    int32_t getOption(int32_t key) const override {
        auto found = values_.find(key);
        return found == values_.end() ? 0 : found->second;
    }
    bool hasOption(int32_t key) const override { return values_.count(key) != 0; }
    const std::map<int32_t, int32_t>& values() const { return values_; }

private:
    std::map<int32_t, int32_t> values_;
};

// The four maps of a conversion; a face may be missing (null). None is owned.
struct GDataOptionsSet {
    IGDataOptions* document = nullptr;
    IGDataOptions* duvo = nullptr; // the card
    IGDataOptions* front = nullptr;
    IGDataOptions* back = nullptr;
};

} // namespace raw
} // namespace processor
} // namespace kyvprn
