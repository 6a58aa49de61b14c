/*
 * Rebuilds a StringPair by locating its element and running one string reader over the two
 * children, making the pair element current again after each read.
 */
#include "BasicPairDeserializer.h"

#include "BasicStringDeserializer.h"
#include "SerializationConstants.h"
#include "XmlNodeHelpers.h"

namespace serialization {

std::unique_ptr<StringPair> BasicPairDeserializer::Deserialize(const std::string& name, XmlReadContext& context) const {
    XmlNode* element = LocateTypedElement(context, name, kPairKind);
    if (element == nullptr) {
        return nullptr;
    }
    BasicStringDeserializer text;
    auto pair = std::make_unique<StringPair>();
    pair->key = text.Deserialize(kKeyElement, context);
    context.SetCurrentNode(element);
    // A missing key skips the value read, but the node reset above has already run, so a failure
    // also ends on the pair element.
    if (pair->key != nullptr) {
        pair->value = text.Deserialize(kValueElement, context);
        context.SetCurrentNode(element);
    }
    if (pair->key == nullptr || pair->value == nullptr) {
        return nullptr;
    }
    return pair;
}

} // namespace serialization
