/*
 * Reads the service type and then the parameter pairs, collects the pairs in a map and splits the
 * map into the two parallel lists the header takes. If either read fails, the result is null.
 */
#include "BehaviorHeaderMsgDeserializer.h"

#include "BasicListDeserializer.h"
#include "BasicPairDeserializer.h"
#include "BasicStringDeserializer.h"
#include "BehaviorHeaderMsgSerializer.h"
#include "ParamMapConversion.h"
#include "XmlNodeHelpers.h"

namespace serialization {

std::unique_ptr<BehaviorHeaderMsg> BehaviorHeaderMsgDeserializer::Deserialize(const std::string& name,
                                                                              XmlReadContext& context) const {
    XmlNode* root = LocateTypedElement(context, name, kBehaviorHeaderKind);
    if (root == nullptr) {
        return nullptr;
    }
    std::unique_ptr<std::string> serviceType = BasicStringDeserializer().Deserialize("serviceType", context);
    context.SetCurrentNode(root);
    std::unique_ptr<BasicListDeserializer<BasicPairDeserializer>::List> pairs;
    if (serviceType != nullptr) {
        pairs = BasicListDeserializer<BasicPairDeserializer>().Deserialize("paramList", context);
    }
    if (pairs == nullptr) {
        return nullptr;
    }
    ParamMap map;
    for (const std::unique_ptr<StringPair>& pair : *pairs) {
        // Assignment lets a later duplicate win: b=1, a=2, b=3 leaves a=2, b=3. Both halves can be
        // dereferenced, since the pair reader returns null rather than half a pair and the list
        // reader then fails as a whole.
        map[*pair->key] = *pair->value;
    }
    QStringList keys;
    QStringList values;
    ParamMapToStringLists(map, keys, values);
    return std::make_unique<BehaviorHeaderMsg>(
        QString::fromLatin1(serviceType->data(), static_cast<int>(serviceType->size())), keys, values);
}

} // namespace serialization
