#pragma once
// The state shared by reading and writing: one rapidxml document (with its own node pool) and the node the
// next deserializer or serializer works on.
#include <rapidxml/rapidxml.hpp>

namespace serialization {

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;
using XmlDocument = rapidxml::xml_document<char>;

// Not copyable; the document holds a 64 KB node pool inline, so contexts are best made on the heap. Not
// thread-safe: one context is used by one thread at a time.
class XmlContext {
public:
    XmlContext() = default;
    virtual ~XmlContext() = default;
    XmlContext(const XmlContext&) = delete;
    XmlContext& operator=(const XmlContext&) = delete;

    // The node the next deserializer looks under (or, for a list entry, the entry itself) and under which the
    // next serializer appends. Null before a document is loaded or opened, or for an empty document.
    XmlNode* GetCurrentNode() const { return current_; }
    void SetCurrentNode(XmlNode* node) { current_ = node; }

    XmlDocument& GetDocument() { return document_; }

protected:
    // Frees every node of the document and forgets the current node.
    void ClearDocument();

private:
    XmlDocument document_;
    XmlNode* current_ = nullptr;
};

} // namespace serialization
