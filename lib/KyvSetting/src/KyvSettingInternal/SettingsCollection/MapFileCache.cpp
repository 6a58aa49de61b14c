/*
 * Serves string lists from map files through two levels of lookup, first the file's parsed
 * document by file name, then the finished list by list name. Failures are remembered at both
 * levels, so a repeated request costs only the lookups.
 */
#include "MapFileCache.h"

#include <new>

namespace KyvSettingInternal {

MapFileCache::MapFileCache(std::u16string folder) : folder_(std::move(folder)) {}

MapFileCache::~MapFileCache() = default;

std::shared_ptr<const MapFileCache::StringMap> MapFileCache::StringList(const std::string& fileName,
                                                                        const std::string& listName) {
    try {
        auto found = files_.find(fileName);
        if (found == files_.end()) {
            found = files_.emplace(fileName, File{}).first;
            // The entry is in the map before the load, so a file that fails is not opened again.
            found->second.loaded = MapFileLoader::LoadDocument(folder_, fileName, &found->second.document);
            ++filesParsed_;
        }
        File& file = found->second;
        if (!file.loaded) {
            return nullptr;
        }
        auto list = file.lists.find(listName);
        if (list == file.lists.end()) {
            // A null result is stored too, and later calls return that null without searching the
            // document again.
            std::shared_ptr<const StringMap> map = MapFileLoader::ReadStringMap(file.document, listName);
            list = file.lists.emplace(listName, std::move(map)).first;
        }
        return list->second;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace KyvSettingInternal
