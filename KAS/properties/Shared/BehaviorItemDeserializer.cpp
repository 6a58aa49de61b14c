/*
 * Turns one item element of the XML into a behaviour item object. Deserialize finds the typed
 * element, reads its two required texts and then the parameter list through ReadParamList, and
 * hands everything to the factory; a missing required part ends the read with a null result before
 * anything is built. The context carries a current node that all these reads share, so it is set
 * back to the item element between them.
 */
#include "BehaviorItemDeserializer.h"

#include "BehaviorItemManager.h"
#include "serialization/ListDeserializer.h"
#include "serialization/PairDeserializer.h"
#include "serialization/ParamMapConversion.h"
#include "serialization/StringDeserializer.h"
#include "serialization/XmlNodeHelpers.h"

namespace serialization {

namespace {
constexpr char kBehaviorItemKind[] = "BehaviorItem";
using StringPairDeserializer = PairDeserializer<std::string, StringDeserializer, std::string, StringDeserializer>;
using StringPairListDeserializer = ListDeserializer<StringPairDeserializer>;

// The length is passed explicitly, so a zero byte inside the text does not cut it short. Each byte
// becomes one character: a two-byte UTF-8 letter comes out as two.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}
} // namespace

bool ReadParamList(const std::string& name, XmlReadContext& context, QStringList& names, QStringList& values) {
    // Cleared before the read, so that a failure cannot leave the caller's earlier entries in
    // place.
    names.clear();
    values.clear();
    std::unique_ptr<StringPairListDeserializer::List> pairs = StringPairListDeserializer().Deserialize(name, context);
    if (pairs == nullptr) {
        return false;
    }
    ParamMap map;
    for (const auto& pair : *pairs) {
        // For example, the pairs (b,1), (a,2), (b,3) give the names a, b and the values 2, 3.
        map[*pair->key] = *pair->value;
    }
    for (const auto& entry : map) {
        names.append(Latin1(entry.first));
        values.append(Latin1(entry.second));
    }
    return true;
}

std::unique_ptr<IBehaviorItemManager> BehaviorItemDeserializer::Deserialize(const std::string& name,
                                                                            XmlReadContext& context) const {
    XmlNode* element = LocateTypedElement(context, name, kBehaviorItemKind);
    if (element == nullptr) {
        return nullptr;
    }
    const StringDeserializer text;
    std::unique_ptr<std::string> type = text.Deserialize("type", context);
    if (type == nullptr) {
        return nullptr;
    }
    // The next child must be looked up under the item, not under the node the previous read left
    // current.
    context.SetCurrentNode(element);
    std::unique_ptr<std::string> file = text.Deserialize("file", context);
    if (file == nullptr) {
        return nullptr;
    }
    context.SetCurrentNode(element);
    QStringList names;
    QStringList values;
    // The result can be dropped: on false both lists are empty and the item is built without
    // parameters.
    ReadParamList("paramList", context, names, values);
    return FactoryBehaviorItemManager::Build(Latin1(*type), Latin1(*file), names, values);
}

} // namespace serialization
