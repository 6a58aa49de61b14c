#pragma once
// A document being written: the typed elements the serializers append under the current node (for the
// data-root layout after the declaration, under the root element "Data"), printed to a stream at the end.
#include "XmlContext.h"

#include <ostream>
#include <string>

namespace serialization {

class XmlWriteContext : public XmlContext {
public:
    explicit XmlWriteContext(XmlLayout layout = XmlLayout::kDataRoot) : XmlContext(layout) {}

    // Starts a new document for the stream: clears the document and, for the data-root layout, appends the
    // declaration (version "1.0", encoding "utf-8") and the root element "Data" and makes the root the current
    // node; for the bare layout the document itself becomes the current node. False (document cleared,
    // nothing attached) when memory runs out. The stream must outlive the context or the next Open.
    bool Open(std::ostream& out);

    // Prints the whole document to the stream given to Open: one element a line, children indented by one tab
    // each level, a String element's text on the element's own line, an element without text or children
    // closed by "/>", the five special characters of text as entities, and one more line feed after the last
    // root element. False when no stream is attached or it failed while written.
    bool Flush();

    // Copies a text into the document's pool and returns the copy (zero-terminated), valid as long as the
    // document. Throws std::bad_alloc when memory runs out (the serializers catch it).
    char* AllocateString(const std::string& text);

private:
    std::ostream* out_ = nullptr;
};

} // namespace serialization
