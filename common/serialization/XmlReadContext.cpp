#include "XmlReadContext.h"

#include <cstring>
#include <iterator>
#include <new>

namespace serialization {

namespace {

// Skips to just past the first occurrence of terminator; returns the end of the text when it is missing.
const char* SkipPast(const char* p, const char* terminator) {
    const char* found = std::strstr(p, terminator);
    return found != nullptr ? found + std::strlen(terminator) : p + std::strlen(p);
}

// The deepest element nesting of a zero-terminated text, as far as a light scan of its tags can tell:
// comments, CDATA sections, processing instructions, the document type and quoted attribute values are
// skipped, so that a "<" inside them counts for nothing. The estimate is exact for well-formed documents;
// for others the parser has the last word.
int NestingDepth(const char* text) {
    int depth = 0;
    int deepest = 0;
    const char* p = text;
    while (*p != '\0') {
        if (*p != '<') {
            ++p;
            continue;
        }
        if (std::strncmp(p, "<!--", 4) == 0) {
            p = SkipPast(p + 4, "-->");
        } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
            p = SkipPast(p + 9, "]]>");
        } else if (p[1] == '?') {
            p = SkipPast(p + 2, "?>");
        } else if (p[1] == '!') {
            // Document type, possibly with an internal subset in brackets.
            int brackets = 0;
            for (p += 2; *p != '\0'; ++p) {
                if (*p == '[') {
                    ++brackets;
                } else if (*p == ']') {
                    --brackets;
                } else if (*p == '>' && brackets <= 0) {
                    ++p;
                    break;
                }
            }
        } else if (p[1] == '/') {
            --depth;
            p = SkipPast(p + 2, ">");
        } else {
            // Start tag: find its end outside quoted attribute values.
            bool selfClosing = false;
            char quote = '\0';
            for (++p; *p != '\0'; ++p) {
                if (quote != '\0') {
                    if (*p == quote) {
                        quote = '\0';
                    }
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '>') {
                    selfClosing = p[-1] == '/';
                    ++p;
                    break;
                }
            }
            if (!selfClosing) {
                ++depth;
                if (depth > deepest) {
                    deepest = depth;
                }
            }
        }
    }
    return deepest;
}

} // namespace

bool XmlReadContext::Load(std::istream& in) {
    ClearDocument();
    buffer_.clear();
    if (in.fail()) {
        return false;
    }
    try {
        buffer_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            buffer_.clear();
            return false;
        }
        buffer_.push_back('\0');
        if (NestingDepth(buffer_.data()) > kMaxNestingDepth) {
            return false;
        }
        GetDocument().parse<rapidxml::parse_validate_closing_tags>(buffer_.data());
    } catch (const rapidxml::parse_error&) {
        ClearDocument();
        return false;
    } catch (const std::bad_alloc&) {
        ClearDocument();
        return false;
    }
    if (GetLayout() == XmlLayout::kBare) {
        SetCurrentNode(&GetDocument());
    } else {
        SetCurrentNode(GetDocument().first_node());
    }
    return true;
}

} // namespace serialization
