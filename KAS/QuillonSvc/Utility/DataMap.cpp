#include "Utility/DataMap.h"

#include "Utility/TextUtility.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/DOM/NodeFilter.h>
#include <Poco/DOM/NodeIterator.h>
#include <Poco/Exception.h>
#include <Poco/SAX/InputSource.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace utility {

namespace {

constexpr const char* kDataElement = "Data";
constexpr const char* kValueElement = "Value";
constexpr const char* kNameAttribute = "name";

// Walks the file and hands every (name attribute, value text) pair to store. False when the file cannot be
// opened or parsed.
bool WalkDataFile(const std::u16string& path,
                  const std::function<void(const std::string&, const std::string&)>& store) {
    std::ifstream file(ToNarrowString(path), std::ios::binary);
    if (!file) {
        return false;
    }
    try {
        Poco::XML::InputSource source(file);
        Poco::XML::DOMParser parser;
        Poco::AutoPtr<Poco::XML::Document> document = parser.parse(&source);
        Poco::XML::NodeIterator it(document, Poco::XML::NodeFilter::SHOW_ELEMENT |
                                                 Poco::XML::NodeFilter::SHOW_ATTRIBUTE |
                                                 Poco::XML::NodeFilter::SHOW_TEXT);
        for (Poco::XML::Node* node = it.nextNode(); node != nullptr; node = it.nextNode()) {
            if (node->nodeName() != kDataElement) {
                continue;
            }
            auto* element = dynamic_cast<Poco::XML::Element*>(node);
            std::string name = element != nullptr ? element->getAttribute(kNameAttribute) : std::string();
            // The white space between "<Data ...>" and "<Value>" is passed over without being looked at.
            if (it.nextNode() == nullptr) {
                break;
            }
            Poco::XML::Node* value = it.nextNode();
            if (value == nullptr) {
                break;
            }
            if (value->nodeName() != kValueElement) {
                continue;
            }
            Poco::XML::Node* text = it.nextNode();
            if (text == nullptr) {
                break;
            }
            store(name, text->nodeValue());
        }
    } catch (const Poco::Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

bool LoadDataMapW(const std::u16string& path, DataMapW* map) {
    DataMapW found;
    bool read = WalkDataFile(path, [&found](const std::string& name, const std::string& value) {
        std::istringstream words(name);
        std::string key;
        words >> key;
        found[ToWideString(key)] = ToWideString(value);
    });
    if (!read) {
        return false;
    }
    if (map != nullptr) {
        for (auto& entry : found) {
            (*map)[entry.first] = std::move(entry.second);
        }
    }
    return true;
}

bool LoadDataMap(DataMap* map, const std::u16string& path) {
    DataMap found;
    bool read = WalkDataFile(path, [&found](const std::string& name, const std::string& value) {
        std::istringstream words(name);
        int32_t key = 0;
        if (words >> key) {
            found[key] = value;
        }
    });
    if (!read) {
        return false;
    }
    if (map != nullptr) {
        for (auto& entry : found) {
            (*map)[entry.first] = std::move(entry.second);
        }
    }
    return true;
}

std::u16string GetDataMapValue(const DataMap& map, int32_t key) {
    auto it = map.find(key);
    return it == map.end() ? std::u16string() : ToWideString(it->second);
}

} // namespace utility
