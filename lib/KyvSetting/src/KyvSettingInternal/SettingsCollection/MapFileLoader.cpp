/*
 * Opens a file or takes a stream, parses it into an XmlReadContext and copies one named list of
 * pairs into a std::map. ParseDocument does the parsing and ReadPairs the extraction for string
 * and settings maps alike, with a small store function supplying the part that differs. The
 * one-list loads parse anew on each call, whereas LoadDocument keeps the context so that several
 * lists can be read from one parse. Failures come back as null or false, without logging.
 */
#include "MapFileLoader.h"

#include "Setting/SettingDataDeserializer.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "serialization/ListDeserializer.h"
#include "serialization/PairDeserializer.h"
#include "serialization/StringDeserializer.h"

#include <fstream>
#include <new>

namespace KyvSettingInternal {

namespace {

// Reads the list of pairs under the root of a loaded document and stores each pair with store(map, key, value)
// in list order.
template <typename V, typename ValueDeserializer, typename Map, typename Store>
std::unique_ptr<Map> ReadPairs(serialization::XmlReadContext& context, serialization::XmlNode* root,
                               const std::string& listName, Store store) {
    using PairReader =
        serialization::PairDeserializer<std::string, serialization::StringDeserializer, V, ValueDeserializer>;
    try {
        // The context carries a current node that the deserializers work from, so it must be set
        // to the root before the list is looked up by name.
        context.SetCurrentNode(root);
        auto list = serialization::ListDeserializer<PairReader>().Deserialize(listName, context);
        if (list == nullptr) {
            return nullptr;
        }
        auto map = std::make_unique<Map>();
        for (auto& pair : *list) {
            // Key and value are moved out of the pair, which leaves the list spent. Both are used
            // without a null check, so this relies on the list reader delivering complete pairs
            // only.
            store(*map, std::move(*pair->key), std::move(pair->value));
        }
        return map;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void StoreString(MapFileLoader::StringMap& map, std::string key, std::unique_ptr<std::string> value) {
    // Assignment through operator[] overwrites, where insert would keep the first entry: the pairs
    // a=1, a=2 leave a=2.
    map[std::move(key)] = std::move(*value);
}

void StoreSetting(MapFileLoader::SettingsMap& map, std::string key, std::unique_ptr<SettingData> value) {
    // For a repeated key the assignment also destroys the SettingData stored earlier.
    map[std::move(key)] = std::move(value);
}

std::unique_ptr<serialization::XmlReadContext> ParseDocument(std::istream& in) {
    try {
        auto context = std::make_unique<serialization::XmlReadContext>();
        if (!context->Load(in)) {
            return nullptr;
        }
        return context;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

// The backslash is always used for joining, so the result depends on NormalizePath to suit the
// platform. The folder M and the file sub/a.xml are joined as M\sub/a.xml before that call.
std::string MapFileLoader::FilePath(const std::u16string& folder, const std::string& fileName) {
    return platform::NormalizePath(platform::Utf16ToUtf8(folder) + "\\" + fileName);
}

std::unique_ptr<MapFileLoader::StringMap> MapFileLoader::ReadStringMap(std::istream& in, const std::string& listName) {
    auto context = ParseDocument(in);
    if (context == nullptr) {
        return nullptr;
    }
    // The context owns the nodes and dies on return, which is fine because the map holds its own
    // strings.
    return ReadPairs<std::string, serialization::StringDeserializer, StringMap>(*context, context->GetCurrentNode(),
                                                                                listName, StoreString);
}

std::unique_ptr<MapFileLoader::SettingsMap> MapFileLoader::ReadSettingsMap(std::istream& in,
                                                                           const std::string& listName) {
    auto context = ParseDocument(in);
    if (context == nullptr) {
        return nullptr;
    }
    return ReadPairs<SettingData, SettingDataDeserializer, SettingsMap>(*context, context->GetCurrentNode(), listName,
                                                                        StoreSetting);
}

bool MapFileLoader::LoadDocument(const std::u16string& folder, const std::string& fileName, Document* document) {
    // Binary mode hands the parser the file's bytes without line-end translation.
    std::ifstream file(FilePath(folder, fileName), std::ios::binary);
    if (!file.is_open()) {
        return false;
    }
    document->context = ParseDocument(file);
    if (document->context == nullptr) {
        return false;
    }
    // The root is noted right after parsing, while the current node still stands there; reading a
    // list may move it.
    document->root = document->context->GetCurrentNode();
    return true;
}

std::unique_ptr<MapFileLoader::StringMap> MapFileLoader::ReadStringMap(const Document& document,
                                                                       const std::string& listName) {
    // A Document whose load failed has no context, so asking it for a list gives null. The const
    // applies to the Document alone: reading moves the context's current node, so two threads must
    // not read from one Document at once.
    if (document.context == nullptr) {
        return nullptr;
    }
    // Each list is read from the document's root, whichever list was read before.
    return ReadPairs<std::string, serialization::StringDeserializer, StringMap>(*document.context, document.root,
                                                                                listName, StoreString);
}

std::vector<std::unique_ptr<MapFileLoader::StringMap>>
MapFileLoader::LoadStringMaps(const std::u16string& folder, const std::string& fileName,
                              const std::vector<std::string>& listNames) {
    // Sized up front with null entries, so the early return below still gives one entry per name.
    std::vector<std::unique_ptr<StringMap>> maps(listNames.size());
    Document document;
    if (!LoadDocument(folder, fileName, &document)) {
        return maps;
    }
    for (size_t i = 0; i < listNames.size(); ++i) {
        // A missing list leaves its own entry null and the loop goes on: with three names and the
        // second one missing, the result is map, null, map.
        maps[i] = ReadStringMap(document, listNames[i]);
    }
    return maps;
}

std::unique_ptr<MapFileLoader::StringMap>
MapFileLoader::LoadStringMap(const std::u16string& folder, const std::string& fileName, const std::string& listName) {
    std::ifstream file(FilePath(folder, fileName), std::ios::binary);
    if (!file.is_open()) {
        return nullptr;
    }
    return ReadStringMap(file, listName);
}

std::unique_ptr<MapFileLoader::SettingsMap>
MapFileLoader::LoadSettingsMap(const std::u16string& folder, const std::string& fileName, const std::string& listName) {
    std::ifstream file(FilePath(folder, fileName), std::ios::binary);
    if (!file.is_open()) {
        return nullptr;
    }
    return ReadSettingsMap(file, listName);
}

} // namespace KyvSettingInternal
