/*
 * Turns one XML element into a component entry. The element is found and its kind checked first,
 * then the fields are read by name into an array, from which the factory builds the entry. A
 * missing element, a field that cannot be read or a failed build gives null, so no partly filled
 * entry gets out.
 */
#include "updatecomponents/CmpItemDeserializer.h"

#include "updatecomponents/FactoryCmpItemManager.h"

#include "serialization/StringDeserializer.h"
#include "serialization/XmlNodeHelpers.h"

namespace serialization {

namespace {
const char kCmpItemKind[] = "CmpItem";
// The fields in the order they are read and stored.
const char* const kFieldNames[] = {"type", "target", "criticity", "sha1", "version", "file", "changelog"};
} // namespace

std::unique_ptr<quillon::ICmpItemManager> CmpItemDeserializer::Deserialize(const std::string& name,
                                                                           XmlReadContext& context) const {
    XmlNode* element = LocateTypedElement(context, name, kCmpItemKind);
    if (element == nullptr) {
        return nullptr;
    }
    StringDeserializer reader;
    // Indexed like kFieldNames, whose order must match Build's parameters; all are strings, so a
    // swap would still compile.
    std::string values[7];
    for (size_t i = 0; i < 7; ++i) {
        // The String reader moves the current node to the field it reads.
        context.SetCurrentNode(element);
        std::unique_ptr<std::string> value = reader.Deserialize(kFieldNames[i], context);
        if (value == nullptr) {
            return nullptr;
        }
        values[i] = std::move(*value);
    }
    return quillon::FactoryCmpItemManager::Build(std::move(values[0]), std::move(values[1]), std::move(values[2]),
                                                 std::move(values[3]), std::move(values[4]), std::move(values[5]),
                                                 std::move(values[6]));
}

} // namespace serialization
