/*
 * Reads the driver settings stored for a printer and the settings file of the printer model. A
 * stored value goes from the spooler through StoredMultiString, which brings it to zero-separated
 * text, to ParseSettingList, which pairs the items up. The resulting list may hold a key more than
 * once, and FindSetting and PutSetting agree that the last entry counts. The model file is
 * streamed through expat, with ModelParser keeping the state between callbacks.
 */
#include "PrinterSettings.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <expat.h>

#include <cstdio>
#include <cstring>

namespace kyvipp {
namespace {

constexpr const char* kSettingsKey = "DsUser";
constexpr const char* kSettingsValue = "QLSettings";
constexpr uint32_t kTypeSz = 1;
constexpr uint32_t kTypeMultiSz = 7;

// A reader of the model's settings file: <item><key>K</key><value type="SettingData"><value>V</value> ...
// <values>LIST:A,B</values> ...</value></item>.
struct ModelParser {
    std::map<std::string, ModelSetting>* out = nullptr;
    // The names of the open elements, outermost first; Start pushes and End pops, so in End the
    // last entry is the element being closed and the one before it its parent.
    std::vector<std::string> path;
    std::string text;
    std::string key;
    ModelSetting current;

    static void Start(void* data, const char* name, const char**) {
        auto* self = static_cast<ModelParser*>(data);
        self->path.emplace_back(name);
        // Clearing here and in End leaves only the text since the latest tag, so indentation
        // between elements does not get into a value.
        self->text.clear();
        if (std::strcmp(name, "item") == 0) {
            self->key.clear();
            self->current = ModelSetting();
        }
    }
    // The parent decides what an element means: a "value" inside a "value" holds the default,
    // while the outer one, whose parent is "item", is ignored. The item is stored when it closes,
    // if it had a key; a repeated key replaces the earlier entry.
    static void End(void* data, const char* name) {
        auto* self = static_cast<ModelParser*>(data);
        const size_t depth = self->path.size();
        const std::string parent = depth >= 2 ? self->path[depth - 2] : "";
        if (std::strcmp(name, "key") == 0 && parent == "item") {
            self->key = self->text;
        } else if (std::strcmp(name, "value") == 0 && parent == "value") {
            self->current.defaultValue = self->text;
        } else if (std::strcmp(name, "values") == 0 && self->text.compare(0, 5, "LIST:") == 0) {
            std::string list = self->text.substr(5);
            size_t at = 0;
            // "LIST:A,,B" gives A and B, as empty entries are skipped. The loop ends at the break
            // once no comma is left, also after a trailing comma, where at equals the size and
            // find is still valid.
            while (at <= list.size()) {
                const size_t comma = list.find(',', at);
                const std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                if (!item.empty()) {
                    self->current.values.push_back(item);
                }
                if (comma == std::string::npos) {
                    break;
                }
                at = comma + 1;
            }
        } else if (std::strcmp(name, "item") == 0 && !self->key.empty()) {
            (*self->out)[self->key] = self->current;
        }
        self->path.pop_back();
        self->text.clear();
    }
    static void Text(void* data, const char* s, int length) {
        // Appended and not assigned, because expat may deliver the text of one element in several
        // pieces.
        static_cast<ModelParser*>(data)->text.append(s, static_cast<size_t>(length));
    }
};

} // namespace

SettingList ParseSettingList(const std::string& multiString) {
    SettingList list;
    std::vector<std::string> items;
    size_t at = 0;
    while (at < multiString.size()) {
        const size_t zero = multiString.find('\0', at);
        // A last item without a closing zero runs to the end of the string.
        const size_t end = zero == std::string::npos ? multiString.size() : zero;
        if (end == at) {
            break; // the empty item that ends the multi-string
        }
        items.push_back(multiString.substr(at, end - at));
        at = end + 1;
    }
    // Items A, 1, B give the single pair (A, 1): with i = 2 there is no item 3, so B is dropped.
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        list.emplace_back(items[i], items[i + 1]);
    }
    return list;
}

std::string StoredMultiString(uint32_t type, const std::vector<uint8_t>& bytes) {
    if (type != kTypeMultiSz && type != kTypeSz) {
        return std::string(bytes.begin(), bytes.end());
    }
    std::string text;
    // No empty item is added at the end; ParseSettingList also stops at the end of the string.
    for (const std::string& item : platform::registry::MultiStringItems(bytes)) {
        text += item;
        text.push_back('\0');
    }
    return text;
}

SettingList ReadStoredSettings(const std::string& printer) {
    platform::spooler::PrinterDataValue value;
    const uint32_t error = platform::spooler::GetPrinterDataValue(printer, kSettingsKey, kSettingsValue, &value);
    if (error != platform::kErrorSuccess) {
        return {};
    }
    return ParseSettingList(StoredMultiString(value.type, value.data));
}

// The whole list is walked so that a later entry overrides an earlier one, as when a job's
// settings follow the stored ones. The pointer refers into list and is valid only until the list
// changes.
const std::string* FindSetting(const SettingList& list, const std::string& key) {
    const std::string* found = nullptr;
    for (const auto& pair : list) {
        if (pair.first == key) {
            found = &pair.second;
        }
    }
    return found;
}

// The new pair goes to the end, whatever place the old one had. key and value must not refer to
// strings inside list, because the erasing would invalidate them before they are added.
void PutSetting(SettingList* list, const std::string& key, const std::string& value) {
    for (auto it = list->begin(); it != list->end();) {
        it = it->first == key ? list->erase(it) : it + 1;
    }
    list->emplace_back(key, value);
}

std::map<std::string, ModelSetting> ReadModelSettings(const std::string& path) {
    std::map<std::string, ModelSetting> settings;
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        platform::OutputDebugLine("kyvipp: cannot read the model's settings \"" + path + "\"");
        return settings;
    }
    XML_Parser parser = XML_ParserCreate("UTF-8");
    ModelParser state;
    // The parser keeps a pointer to state, and state one to settings, so both must live until
    // parsing is over.
    state.out = &settings;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, &ModelParser::Start, &ModelParser::End);
    XML_SetCharacterDataHandler(parser, &ModelParser::Text);
    char buffer[16384];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof(buffer), file);
        // A short read marks the final piece. When the file's size is a multiple of 16384, one
        // more read returns 0 bytes and the empty call to XML_Parse closes the document.
        const bool last = n < sizeof(buffer);
        if (XML_Parse(parser, buffer, static_cast<int>(n), last ? 1 : 0) == XML_STATUS_ERROR) {
            platform::OutputDebugLine("kyvipp: the model's settings \"" + path + "\" are not well formed (line " +
                                      std::to_string(XML_GetCurrentLineNumber(parser)) + ")");
            ok = false;
            break;
        }
        if (last) {
            break;
        }
    }
    XML_ParserFree(parser);
    std::fclose(file);
    if (!ok) {
        // Items completed before the error are dropped too, so a caller gets the whole file or
        // nothing.
        settings.clear();
    }
    return settings;
}

std::string ModelSettingsPath() {
    return platform::ProgramFile("Models/KyvernDuvo/settings.xml");
}

} // namespace kyvipp
