/*
 * Finds, checks and appends the typed elements that make up the format. Reading goes through
 * LocateTypedElement, which moves the context's current node to the element it finds; writing goes
 * through AppendTypedElement, which leaves the current node alone. A reader that visits several
 * children of one parent therefore has to put the parent back between lookups, for which
 * ScopedCurrentNode can serve.
 */
#include "XmlNodeHelpers.h"

#include "SerializationConstants.h"
#include "XmlReadContext.h"
#include "XmlWriteContext.h"

#include <cstring>

namespace serialization {

namespace {

bool HasName(const XmlNode* node, const char* name) {
    if (name == nullptr) {
        return true;
    }
    // Equal sizes are required first, so memcmp stays within both names.
    size_t size = std::strlen(name);
    return node->name_size() == size && std::memcmp(node->name(), name, size) == 0;
}

} // namespace

XmlNode* FindChildElement(const XmlNode* node, const char* name) {
    if (node == nullptr) {
        return nullptr;
    }
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        // Text between tags forms data nodes that are siblings of the elements; the type check
        // passes over them.
        if (child->type() == rapidxml::node_element && HasName(child, name)) {
            return child;
        }
    }
    return nullptr;
}

XmlNode* FindNextSiblingElement(const XmlNode* node, const char* name) {
    if (node == nullptr) {
        return nullptr;
    }
    for (XmlNode* sibling = node->next_sibling(); sibling != nullptr; sibling = sibling->next_sibling()) {
        if (sibling->type() == rapidxml::node_element && HasName(sibling, name)) {
            return sibling;
        }
    }
    return nullptr;
}

std::string GetAttributeValue(const XmlNode* node, const char* name, const std::string& defaultValue) {
    if (node == nullptr || name == nullptr) {
        return defaultValue;
    }
    XmlAttribute* attribute = node->first_attribute(name, std::strlen(name), true);
    if (attribute == nullptr) {
        return defaultValue;
    }
    return std::string(attribute->value(), attribute->value_size());
}

XmlNode* LocateTypedElement(XmlReadContext& context, const std::string& name, const char* kind) {
    XmlNode* element = nullptr;
    if (name == kItemElement) {
        element = context.GetCurrentNode();
    } else {
        element = FindChildElement(context.GetCurrentNode(), name.c_str());
    }
    if (element == nullptr) {
        return nullptr;
    }
    // The move comes before the kind check, so a null result for a wrong type or version still
    // leaves the current node changed.
    context.SetCurrentNode(element);
    if (GetAttributeValue(element, kTypeAttribute) != kind ||
        GetAttributeValue(element, kVersionAttribute) != kVersion10) {
        return nullptr;
    }
    return element;
}

std::string ElementText(const XmlNode* element) {
    if (element == nullptr) {
        return std::string();
    }
    return std::string(element->value(), element->value_size());
}

XmlNode* AppendTypedElement(XmlWriteContext& context, const std::string& name, const std::string& kind,
                            const std::string* text) {
    XmlDocument& document = context.GetDocument();
    XmlNode* parent = context.GetCurrentNode();
    if (parent == nullptr) {
        parent = &document;
    }
    XmlNode* element = document.allocate_node(rapidxml::node_element);
    element->name(context.AllocateString(name), name.size());
    if (text != nullptr) {
        element->value(context.AllocateString(*text), text->size());
    }
    // rapidxml nodes keep pointers, not copies, so the kind goes into the pool while the static
    // constants are used directly. The 0 makes rapidxml measure the attribute name itself.
    char* kindCopy = context.AllocateString(kind);
    element->append_attribute(document.allocate_attribute(kTypeAttribute, kindCopy, 0, kind.size()));
    element->append_attribute(document.allocate_attribute(kVersionAttribute, kVersion10));
    // Attached last, so an allocation that throws above leaves no half-built element in the tree.
    parent->append_node(element);
    return element;
}

} // namespace serialization
