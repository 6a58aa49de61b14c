/*
 * Reads one service item from XML: it finds the element, reads its name, type, file and parameter
 * list in turn, and passes them to the item factory. If a part cannot be read the result is null,
 * so no half-filled item is handed out.
 */
#include "ServiceItemDeserializer.h"

#include "ServiceItemManager.h"
#include "BehaviorItemDeserializer.h"
#include "serialization/StringDeserializer.h"
#include "serialization/XmlNodeHelpers.h"

namespace serialization {

namespace {
constexpr char kServiceItemKind[] = "ServiceItem";

QString Latin1(const std::string& text) {
    // Converts byte by byte as Latin-1; the explicit size keeps the conversion from stopping at a
    // zero byte.
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}
} // namespace

std::unique_ptr<IServiceItemManager> ServiceItemDeserializer::Deserialize(const std::string& name,
                                                                          XmlReadContext& context) const {
    XmlNode* element = LocateTypedElement(context, name, kServiceItemKind);
    if (element == nullptr) {
        return nullptr;
    }
    const StringDeserializer text;
    std::unique_ptr<std::string> itemName = text.Deserialize("name", context);
    if (itemName == nullptr) {
        return nullptr;
    }
    // Returns to the item's element before the next read, so that "type" is looked up from there
    // whatever node the previous read left current. The same holds for the two resets below.
    context.SetCurrentNode(element);
    std::unique_ptr<std::string> type = text.Deserialize("type", context);
    if (type == nullptr) {
        return nullptr;
    }
    context.SetCurrentNode(element);
    std::unique_ptr<std::string> file = text.Deserialize("file", context);
    if (file == nullptr) {
        return nullptr;
    }
    context.SetCurrentNode(element);
    QStringList names;
    QStringList values;
    if (!ReadParamList("paramList", context, names, values)) {
        return nullptr;
    }
    return FactoryServiceItemManager::Build(Latin1(*itemName), Latin1(*type), Latin1(*file), names, values);
}

} // namespace serialization
