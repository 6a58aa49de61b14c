/*
 * Writes the service type and the parameters under one root element, passing the parameters
 * through a map so that their written order depends on the keys alone. The map entries are copied
 * into owned pairs because the list serializer takes a list of unique_ptr.
 */
#include "BehaviorHeaderMsgSerializer.h"

#include "BasicListSerializer.h"
#include "BasicPairSerializer.h"
#include "BasicStringSerializer.h"
#include "ParamMapConversion.h"
#include "XmlNodeHelpers.h"

#include <stdexcept>

namespace serialization {

void BehaviorHeaderMsgSerializer::Serialize(const BehaviorHeaderMsg* header, const std::string& name, std::ostream& out,
                                            XmlWriteContext& context) const {
    if (header == nullptr) {
        throw std::invalid_argument("null header");
    }
    XmlNode* root = AppendTypedElement(context, name, kBehaviorHeaderKind);
    context.SetCurrentNode(root);
    std::string serviceType = header->GetServiceType().toLatin1().toStdString();
    BasicStringSerializer().Serialize(&serviceType, "serviceType", out, context);
    context.SetCurrentNode(root);
    ParamMap map = StringListsToParamMap(header->GetParamKeys(), header->GetParamValues());
    BasicListSerializer<BasicPairSerializer>::List pairs;
    // Parameters added as b, then a are written as a, then b.
    for (const auto& entry : map) {
        // Both halves are filled before the pair is queued, since the pair serializer throws on a
        // null half.
        auto pair = std::make_unique<StringPair>();
        pair->key = std::make_unique<std::string>(entry.first);
        pair->value = std::make_unique<std::string>(entry.second);
        pairs.push_back(std::move(pair));
    }
    BasicListSerializer<BasicPairSerializer>().Serialize(&pairs, "paramList", out, context);
}

} // namespace serialization
