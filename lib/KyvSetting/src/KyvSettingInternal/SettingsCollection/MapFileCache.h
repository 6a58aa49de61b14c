#pragma once
// The string lists of a model's map files ("formats.xml", "registry_map.xml"), each file read and parsed once
// however many lists are taken from it: the value formatters of one settings handle's connectors share the
// lists instead of each parsing the file again. It lives while the handle builds its connectors, so a changed
// file is read by the next handle. A list taken is read-only and stays valid while a formatter holds it.
// One thread at a time.
#include "SettingsCollection/MapFileLoader.h"

#include <map>
#include <memory>
#include <string>

namespace KyvSettingInternal {

class MapFileCache {
public:
    using StringMap = MapFileLoader::StringMap;

    // folder: the model's folder, as MapFileLoader takes it.
    explicit MapFileCache(std::u16string folder);
    ~MapFileCache();
    MapFileCache(const MapFileCache&) = delete;
    MapFileCache& operator=(const MapFileCache&) = delete;

    // The list of the file, as MapFileLoader::LoadStringMap gives it (null for a file that does not open or
    // parse, a missing or bad list). The file is parsed on the first call that names it.
    std::shared_ptr<const StringMap> StringList(const std::string& fileName, const std::string& listName);

    const std::u16string& Folder() const { return folder_; }
    // How many files were read (each once, whether it opened and parsed or not).
    int FilesParsed() const { return filesParsed_; }

private:
    struct File {
        bool loaded = false; // false: the file did not open or parse
        MapFileLoader::Document document;
        std::map<std::string, std::shared_ptr<const StringMap>> lists;
    };

    std::u16string folder_;
    std::map<std::string, File> files_;
    int filesParsed_ = 0;
};

} // namespace KyvSettingInternal
