#pragma once
// Small functions over rapidxml nodes that every deserializer and serializer of the format uses. All accept a
// null node and then return null or the default. Names are compared byte for byte, case-sensitive.
#include "XmlContext.h"

#include <string>

namespace serialization {

class XmlReadContext;
class XmlWriteContext;

// The first child of node that is an element and, when name is not null, whose name equals name; else null.
XmlNode* FindChildElement(const XmlNode* node, const char* name);

// The first following sibling of node that is an element and, when name is not null, whose name equals name.
XmlNode* FindNextSiblingElement(const XmlNode* node, const char* name);

// The value of node's first attribute of that name; defaultValue when the node is null or has none.
std::string GetAttributeValue(const XmlNode* node, const char* name, const std::string& defaultValue = "");

// The common first step of every deserializer: finds the element of a value and checks its kind. For the name
// "item" it is the context's current node (a list entry made current by its list); for any other name, the
// first child element of the current node with that name. A found element becomes the current node. Returns
// it when its "type" equals kind and its "version" equals "1.0" exactly, null otherwise.
XmlNode* LocateTypedElement(XmlReadContext& context, const std::string& name, const char* kind);

// The element's text (its first data), empty when it has none.
std::string ElementText(const XmlNode* element);

// The common first step of every serializer: appends under the context's current node an element of that
// name with the attributes "type" = kind and "version" = "1.0", and text as its value when text is not null.
// Returns the new element; the current node is not changed. Throws std::bad_alloc when memory runs out.
XmlNode* AppendTypedElement(XmlWriteContext& context, const std::string& name, const std::string& kind,
                            const std::string* text = nullptr);

// Makes a node the context's current node for the life of the object and puts the previous one back after.
class ScopedCurrentNode {
public:
    ScopedCurrentNode(XmlContext& context, XmlNode* node) : context_(context), previous_(context.GetCurrentNode()) {
        context_.SetCurrentNode(node);
    }
    ~ScopedCurrentNode() { context_.SetCurrentNode(previous_); }
    ScopedCurrentNode(const ScopedCurrentNode&) = delete;
    ScopedCurrentNode& operator=(const ScopedCurrentNode&) = delete;

private:
    XmlContext& context_;
    XmlNode* previous_;
};

} // namespace serialization
