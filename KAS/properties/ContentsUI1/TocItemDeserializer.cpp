/*
 * Turns the TocItem elements of an XML model description into contents records. ReadTocItemList
 * loads the whole file into memory and gives it to the list deserializer, which is built on
 * TocItemDeserializer for the single entries; an entry's four text fields are read by name and the
 * first two converted to integers. Ownership stays in unique_ptr until the complete list has been
 * read, and passes to the caller's raw pointers after that.
 */
#include "TocItemDeserializer.h"

#include "TocItemManager.h"
#include "platform/Path.h"
#include "serialization/StringDeserializer.h"
#include "serialization/XmlNodeHelpers.h"

#include <fstream>
#include <sstream>

namespace serialization {

namespace {
constexpr char kTocItemKind[] = "TocItem";

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}
} // namespace

std::unique_ptr<ITocItemManager> TocItemDeserializer::Deserialize(const std::string& name,
                                                                  XmlReadContext& context) const {
    XmlNode* element = LocateTypedElement(context, name, kTocItemKind);
    if (element == nullptr) {
        return nullptr;
    }
    const StringDeserializer text;
    std::string fields[4];
    const char* names[] = {"type", "pageID", "iconID", "descriptionID"};
    for (int index = 0; index < 4; ++index) {
        // Each lookup starts again from the entry element, whatever node the previous read left
        // current, so the fields may stand in any order.
        context.SetCurrentNode(element);
        std::unique_ptr<std::string> value = text.Deserialize(names[index], context);
        if (value == nullptr) {
            return nullptr;
        }
        fields[index] = *value;
    }
    // toInt gives 0 for text that is not a decimal number, so a pageID of "abc" becomes page 0 and
    // the entry is still accepted.
    return FactoryTocItemManager(Latin1(fields[0]).toInt(nullptr, 10), Latin1(fields[1]).toInt(nullptr, 10),
                                 Latin1(fields[2]), Latin1(fields[3]), nullptr);
}

} // namespace serialization

bool ReadTocItemList(const QString& listName, QList<ITocItemManager*>& items, const QString& path) {
    std::ifstream file(platform::NormalizePath(path.toLocal8Bit().toStdString()), std::ios::binary);
    if (!file) {
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    file.close();
    std::unique_ptr<serialization::TocItemListDeserializer::List> list =
        serialization::TocItemListDeserializer().DeserializeFromStream(listName.toStdString(), text);
    if (list == nullptr) {
        return false;
    }
    for (auto& item : *list) {
        items.append(item.release());
    }
    return true;
}
