/*
 * Builds the body element in the context's tree from two decimal texts and a list of encoded
 * parameters, with the root as current node for each child. The parameters are first gathered into
 * a temporary list, which the list serializer only reads.
 */
#include "BehaviorBodyMsgSerializer.h"

#include "BasicListSerializer.h"
#include "BasicStringSerializer.h"
#include "XmlNodeHelpers.h"

#include <QByteArray>
#include <stdexcept>

namespace serialization {

void BehaviorBodyMsgSerializer::Serialize(const BehaviorBodyMsg* body, const std::string& name, std::ostream& out,
                                          XmlWriteContext& context) const {
    if (body == nullptr) {
        throw std::invalid_argument("null body");
    }
    XmlNode* root = AppendTypedElement(context, name, kBehaviorBodyKind);
    BasicStringSerializer text;
    context.SetCurrentNode(root);
    std::string msgType = std::to_string(body->GetMsgType());
    text.Serialize(&msgType, "msgtype", out, context);
    context.SetCurrentNode(root);
    std::string methodType = std::to_string(body->GetMethodType());
    text.Serialize(&methodType, "methodtype", out, context);
    context.SetCurrentNode(root);
    BasicListSerializer<BasicStringSerializer>::List encoded;
    for (const QString& parameter : *body->GetParametersList()) {
        // UTF-8 comes first, then Base64, so whatever characters a parameter holds, its element
        // text is plain ASCII: "ab" is written as "YWI=".
        encoded.push_back(std::make_unique<std::string>(parameter.toUtf8().toBase64().toStdString()));
    }
    BasicListSerializer<BasicStringSerializer>().Serialize(&encoded, "parametersList", out, context);
}

} // namespace serialization
