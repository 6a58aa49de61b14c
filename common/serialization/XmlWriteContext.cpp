/*
 * Builds a document in memory and prints it to a stream. Open attaches the stream and sets the
 * node under which serializers append, and Flush then prints the whole tree. Without a successful
 * Open, Flush returns false.
 */
#include "XmlWriteContext.h"

#include "SerializationConstants.h"

#include <iterator>
#include <new>
#include <rapidxml/rapidxml_print.hpp>

namespace serialization {

bool XmlWriteContext::Open(std::ostream& out) {
    ClearDocument();
    // Detached first, so a failed Open cannot leave Flush printing to the earlier stream.
    out_ = nullptr;
    if (GetLayout() == XmlLayout::kBare) {
        SetCurrentNode(&GetDocument());
        out_ = &out;
        return true;
    }
    try {
        XmlDocument& document = GetDocument();
        XmlNode* declaration = document.allocate_node(rapidxml::node_declaration);
        declaration->append_attribute(document.allocate_attribute(kVersionAttribute, kVersion10));
        declaration->append_attribute(document.allocate_attribute(kEncodingAttribute, kUtf8));
        document.append_node(declaration);
        XmlNode* root = document.allocate_node(rapidxml::node_element, kRootElement);
        document.append_node(root);
        SetCurrentNode(root);
    } catch (const std::bad_alloc&) {
        ClearDocument();
        return false;
    }
    out_ = &out;
    return true;
}

bool XmlWriteContext::Flush() {
    if (out_ == nullptr) {
        return false;
    }
    rapidxml::print(std::ostreambuf_iterator<char>(*out_), GetDocument());
    // Pushes buffered output on before the stream state is checked.
    out_->flush();
    return !out_->fail();
}

char* XmlWriteContext::AllocateString(const std::string& text) {
    // The extra byte copies the terminating zero along with the text.
    return GetDocument().allocate_string(text.c_str(), text.size() + 1);
}

} // namespace serialization
