#pragma once
// A parsed document for reading: the text buffer the document points into and the parsed nodes.
#include "XmlContext.h"

#include <istream>
#include <vector>

namespace serialization {

class XmlReadContext : public XmlContext {
public:
    // Deepest element nesting a document may have. Real description files stay below ten levels; the bound
    // keeps the recursive parser within its stack on hostile input.
    static constexpr int kMaxNestingDepth = 256;

    explicit XmlReadContext(XmlLayout layout = XmlLayout::kDataRoot) : XmlContext(layout) {}

    // Reads the whole stream into the buffer, appends a terminating zero and parses it in place: a UTF-8
    // byte-order mark, the declaration, comments, the document type and processing instructions make no
    // nodes; entity and character references are translated; text is kept as it stands (not trimmed). On
    // success the current node is, for the data-root layout, the first root element whatever its name (null
    // for an empty text), for the bare layout the document itself (which may hold several root elements), and
    // the result is true. A stream already failed or failing while read, a text that does not parse (a closing
    // tag that does not match its element included), or one nested deeper than kMaxNestingDepth clears the
    // document and returns false. Nodes point into the buffer, which lives as long as the context or the
    // next Load.
    bool Load(std::istream& in);

private:
    std::vector<char> buffer_;
};

} // namespace serialization
