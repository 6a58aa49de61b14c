#pragma once
// Reads the named lists of key/value pairs that the settings library keeps its description files in: the
// settings description "settings.xml" (list "SettingsMap", values SettingData), the value-format file (lists
// such as "ValDrv1R", values Strings) and the registry map (list "RegistryMap"). Keeps no state; any thread.
#include "Setting/SettingData.h"
#include "serialization/XmlReadContext.h"

#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KyvSettingInternal {

class MapFileLoader {
public:
    using StringMap = std::map<std::string, std::string>;
    using SettingsMap = std::map<std::string, std::unique_ptr<SettingData>>;

    // The file folder + "\" + fileName (fileName may hold a relative path; either separator). Null when it
    // cannot be opened, does not parse, lacks the list under its root element, the list is not "List" "1.0",
    // or any one "item" is not a valid pair. Of two equal keys the later wins.
    static std::unique_ptr<StringMap> LoadStringMap(const std::u16string& folder, const std::string& fileName,
                                                    const std::string& listName);
    static std::unique_ptr<SettingsMap> LoadSettingsMap(const std::u16string& folder, const std::string& fileName,
                                                        const std::string& listName);

    // Several lists of one file, read and parsed once: one map per name, in the order of the names, each null
    // when its list is missing or bad (all null when the file does not open or parse).
    static std::vector<std::unique_ptr<StringMap>> LoadStringMaps(const std::u16string& folder,
                                                                  const std::string& fileName,
                                                                  const std::vector<std::string>& listNames);

    // The same from a document already in a stream (a profile text).
    static std::unique_ptr<StringMap> ReadStringMap(std::istream& in, const std::string& listName);
    static std::unique_ptr<SettingsMap> ReadSettingsMap(std::istream& in, const std::string& listName);

    // A parsed file from which lists are read one after the other.
    struct Document {
        std::unique_ptr<serialization::XmlReadContext> context;
        serialization::XmlNode* root = nullptr;
    };
    // The parsed file; false when it cannot be opened or does not parse.
    static bool LoadDocument(const std::u16string& folder, const std::string& fileName, Document* document);
    // A list of a loaded document, as the loads above read one.
    static std::unique_ptr<StringMap> ReadStringMap(const Document& document, const std::string& listName);

    // The path of a file in a folder, as this machine opens it.
    static std::string FilePath(const std::u16string& folder, const std::string& fileName);
};

} // namespace KyvSettingInternal
