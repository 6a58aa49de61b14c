#include "ServiceItemDeserializer.h"

#include "ServiceItemManager.h"
#include "serialization/PairDeserializer.h"
#include "serialization/ParamMapConversion.h"
#include "serialization/StringDeserializer.h"
#include "serialization/XmlNodeHelpers.h"

namespace serialization {

namespace {
constexpr char kServiceItemKind[] = "ServiceItem";
using StringPairDeserializer = PairDeserializer<std::string, StringDeserializer, std::string, StringDeserializer>;
using StringPairListDeserializer = ListDeserializer<StringPairDeserializer>;

QString Latin1(const std::string& text) {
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
    std::unique_ptr<StringPairListDeserializer::List> pairs =
        StringPairListDeserializer().Deserialize("paramList", context);
    if (pairs == nullptr) {
        return nullptr;
    }
    ParamMap map;
    for (const auto& pair : *pairs) {
        map[*pair->key] = *pair->value;
    }
    QStringList names;
    QStringList values;
    for (const auto& entry : map) {
        names.append(Latin1(entry.first));
        values.append(Latin1(entry.second));
    }
    return FactoryServiceItemManager::Build(Latin1(*itemName), Latin1(*type), Latin1(*file), names, values);
}

} // namespace serialization
