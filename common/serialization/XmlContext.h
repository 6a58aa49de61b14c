#pragma once
// The state shared by reading and writing: one rapidxml document (with its own node pool) and the node the
// next deserializer or serializer works on.
#include <rapidxml/rapidxml.hpp>

namespace serialization {

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;
using XmlDocument = rapidxml::xml_document<char>;

// Where the values of a document sit. Description files, item lists and profiles hold them under one root
// element ("Data", written after an XML declaration); behaviour messages are bare documents whose root
// elements are the values themselves, so their readers and writers work on the document node.
enum class XmlLayout { kDataRoot, kBare };

// Not copyable; the document holds a 64 KB node pool inline, so contexts are best made on the heap. Not
// thread-safe: one context is used by one thread at a time.
class XmlContext {
public:
    explicit XmlContext(XmlLayout layout = XmlLayout::kDataRoot) : layout_(layout) {}
    virtual ~XmlContext() = default;
    XmlContext(const XmlContext&) = delete;
    XmlContext& operator=(const XmlContext&) = delete;

    // The node the next deserializer looks under (or, for a list entry, the entry itself) and under which the
    // next serializer appends. Null before a document is loaded or opened, or for an empty document.
    XmlNode* GetCurrentNode() const { return current_; }
    void SetCurrentNode(XmlNode* node) { current_ = node; }

    XmlDocument& GetDocument() { return document_; }
    XmlLayout GetLayout() const { return layout_; }

protected:
    // Frees every node of the document and forgets the current node.
    void ClearDocument();

private:
    XmlLayout layout_;
    XmlDocument document_;
    XmlNode* current_ = nullptr;
};

} // namespace serialization
