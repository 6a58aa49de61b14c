#pragma once
// The base library's configuration map: key/value texts read once from "KyvConfig.xml" and never changed
// afterwards, so that any thread may read it without a lock.
#include <istream>
#include <map>
#include <memory>
#include <string>

namespace KyvBaseInternal {

class ConfigurationMap {
public:
    // The file the library reads, by its relative name: resolved against the process's current folder.
    static constexpr const char* kFileName = "KyvConfig.xml";

    // The list read from the file's root element.
    static constexpr const char* kListName = "Map";

    // A map of the pairs of the "Map" list of a serialization document ("item" pairs of a "key" and a "value"
    // String; the last of two equal keys wins). A document that does not load, a missing "Map", or any one
    // bad entry gives an empty map: configuration problems never stop the library. Null only when memory
    // runs out.
    static std::unique_ptr<ConfigurationMap> Load(std::istream& in);

    // Load of the file at that path; a file that cannot be opened gives an empty map.
    static std::unique_ptr<ConfigurationMap> LoadFile(const std::string& path);

    // The stored value (valid as long as the map), or defaultValue when the key is absent or null.
    const char* Get(const char* key, const char* defaultValue) const;

    // The stored value read as a decimal unsigned number: leading white space skipped, an optional "+",
    // digits up to the first other character. defaultValue when the key is absent, the value holds no digit
    // or a number beyond 32 bits.
    unsigned GetUInt(const char* key, unsigned defaultValue) const;

    size_t Size() const { return values_.size(); }

private:
    ConfigurationMap() = default;

    std::map<std::string, std::string> values_;
};

} // namespace KyvBaseInternal
