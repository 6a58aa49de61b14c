#pragma once
// Text key/value pairs and their flat form: for each entry in key order the key, a NUL byte, the value and a
// NUL byte; nothing else (an empty buffer is an empty text). No key and no value is empty (an empty value
// removes its key). Not locked: one thread at a time.
#include <map>
#include <string>

namespace kyvcore {

class KyvernKeyValueBuffer {
public:
    KyvernKeyValueBuffer() = default;
    virtual ~KyvernKeyValueBuffer() = default;

    // Empty key: nothing; empty value: the key is removed; otherwise the key gets the value.
    void set(const std::string& key, const std::string& value);
    // The value, or an empty text when the key is absent.
    std::string get(const std::string& key) const;
    std::string toString() const;
    // Replaces every entry by those of a flat text; bytes after the last NUL that ends a value are dropped.
    void fromString(const std::string& text);

    const std::map<std::string, std::string>& entries() const { return entries_; }

private:
    std::map<std::string, std::string> entries_;
};

} // namespace kyvcore
