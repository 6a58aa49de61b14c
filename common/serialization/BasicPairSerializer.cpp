/*
 * Refuses incomplete pairs, then adds the pair element to the context's tree and has a string
 * serializer append both halves beneath it.
 */
#include "BasicPairSerializer.h"

#include "BasicStringSerializer.h"
#include "SerializationConstants.h"
#include "XmlNodeHelpers.h"

#include <stdexcept>

namespace serialization {

void BasicPairSerializer::Serialize(const StringPair* pair, const std::string& name, std::ostream& out,
                                    XmlWriteContext& context) const {
    // Checked before anything is appended, so a refused pair leaves no element behind.
    if (pair == nullptr || pair->key == nullptr || pair->value == nullptr) {
        throw std::invalid_argument("incomplete pair");
    }
    XmlNode* element = AppendTypedElement(context, name, kPairKind);
    context.SetCurrentNode(element);
    BasicStringSerializer text;
    // No reset is needed between the halves, because the string serializer leaves the current node
    // alone.
    text.Serialize(pair->key.get(), kKeyElement, out, context);
    text.Serialize(pair->value.get(), kValueElement, out, context);
}

} // namespace serialization
