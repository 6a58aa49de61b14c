#include "Utility/DataMap.h"

#include "Utility/TextUtility.h"

#include <Poco/TextEncoding.h>

#include <expat.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace utility {

namespace {

constexpr const char* kDataElement = "Data";
constexpr const char* kValueElement = "Value";
constexpr const char* kNameAttribute = "name";

// The first chunk handed to the parser; each next one is twice as large. The parser scans an unfinished
// token (a long comment or text) again from its start with every chunk, so chunks of one fixed size would
// cost the square of the token's length; growing chunks keep the whole read linear in the file's size.
constexpr size_t kFirstChunkBytes = 64 * 1024;

using StoreFunction = std::function<void(const std::string&, const std::string&)>;

// The walk over the document's element and text nodes in document order: a "Data" element gives the key
// (its "name" attribute), the next node is passed over unseen, the one after must be a "Value" element, and
// the node after that is the value (a text's characters, "" for an element). Adjacent character data is one
// text node; comments, processing instructions and CDATA sections are not nodes of the walk but end a text.
class DataWalk {
public:
    explicit DataWalk(const StoreFunction& store) : store_(store) {}

    void StartElement(const std::string& qualifiedName, const char** attributes) {
        FlushText();
        std::string name;
        if (qualifiedName == kDataElement) {
            for (const char** attribute = attributes; attribute[0] != nullptr; attribute += 2) {
                if (std::strcmp(attribute[0], kNameAttribute) == 0) {
                    name = attribute[1];
                    break;
                }
            }
        }
        Node(true, qualifiedName, name, std::string());
    }
    void EndElement() { FlushText(); }
    void Characters(const char* text, int length, bool inCdata) {
        if (inCdata) {
            FlushText(); // a CDATA section's text is a node of its own, not shown in the walk
            return;
        }
        text_.append(text, static_cast<size_t>(length));
        textOpen_ = true;
    }
    void Boundary() { FlushText(); } // a comment, processing instruction or CDATA section

private:
    enum class Step { Look, PassOver, ExpectValue, TakeValue };

    void FlushText() {
        if (!textOpen_) {
            return;
        }
        textOpen_ = false;
        std::string text;
        text.swap(text_);
        Node(false, std::string(), std::string(), text);
    }

    void Node(bool element, const std::string& elementName, const std::string& nameAttribute, const std::string& text) {
        switch (step_) {
        case Step::Look:
            if (element && elementName == kDataElement) {
                key_ = nameAttribute;
                step_ = Step::PassOver;
            }
            break;
        case Step::PassOver:
            step_ = Step::ExpectValue;
            break;
        case Step::ExpectValue:
            step_ = element && elementName == kValueElement ? Step::TakeValue : Step::Look;
            break;
        case Step::TakeValue:
            store_(key_, element ? std::string() : text);
            step_ = Step::Look;
            break;
        }
    }

    const StoreFunction& store_;
    Step step_ = Step::Look;
    std::string key_;
    std::string text_;
    bool textOpen_ = false;
};

struct ParseContext {
    explicit ParseContext(const StoreFunction& store) : walk(store) {}
    DataWalk walk;
    bool inCdata = false;
    Poco::TextEncoding::Ptr encoding; // an encoding the parser does not know itself
};

// The parser reports names as "namespace\tlocal\tprefix"; the walk compares qualified names as written.
std::string QualifiedName(const char* reported) {
    const char* local = std::strchr(reported, '\t');
    if (local == nullptr) {
        return reported;
    }
    ++local;
    const char* prefix = std::strchr(local, '\t');
    if (prefix == nullptr) {
        return local;
    }
    return std::string(prefix + 1) + ":" + std::string(local, static_cast<size_t>(prefix - local));
}

void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    static_cast<ParseContext*>(data)->walk.StartElement(QualifiedName(name), attributes);
}
void XMLCALL OnEndElement(void* data, const XML_Char*) {
    static_cast<ParseContext*>(data)->walk.EndElement();
}
void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
    auto* context = static_cast<ParseContext*>(data);
    context->walk.Characters(text, length, context->inCdata);
}
void XMLCALL OnComment(void* data, const XML_Char*) {
    static_cast<ParseContext*>(data)->walk.Boundary();
}
void XMLCALL OnProcessingInstruction(void* data, const XML_Char*, const XML_Char*) {
    static_cast<ParseContext*>(data)->walk.Boundary();
}
void XMLCALL OnStartCdata(void* data) {
    auto* context = static_cast<ParseContext*>(data);
    context->inCdata = true;
}
void XMLCALL OnEndCdata(void* data) {
    static_cast<ParseContext*>(data)->inCdata = false;
}

int XMLCALL ConvertMultiByte(void* data, const char* bytes) {
    return static_cast<Poco::TextEncoding*>(data)->convert(reinterpret_cast<const unsigned char*>(bytes));
}

// Encodings beyond the parser's own (UTF-8, UTF-16, ISO-8859-1, US-ASCII), such as windows-1252.
int XMLCALL OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
    auto* context = static_cast<ParseContext*>(data);
    context->encoding = Poco::TextEncoding::find(name);
    if (context->encoding.isNull()) {
        return XML_STATUS_ERROR;
    }
    const Poco::TextEncoding::CharacterMap& map = context->encoding->characterMap();
    for (int i = 0; i < 256; ++i) {
        info->map[i] = map[i];
    }
    info->data = context->encoding.get();
    info->convert = &ConvertMultiByte;
    info->release = nullptr;
    return XML_STATUS_OK;
}

class ParserGuard {
public:
    ParserGuard() : parser_(XML_ParserCreateNS(nullptr, '\t')) {}
    ~ParserGuard() {
        if (parser_ != nullptr) {
            XML_ParserFree(parser_);
        }
    }
    ParserGuard(const ParserGuard&) = delete;
    ParserGuard& operator=(const ParserGuard&) = delete;
    XML_Parser Get() const { return parser_; }

private:
    XML_Parser parser_;
};

// Reads the file in one pass and hands every (name attribute, value text) pair to store. False when the file
// cannot be opened or parsed, or when the read was stopped.
bool WalkDataFile(const std::u16string& path, const StoreFunction& store, DataFileRead* read) {
    std::ifstream file(ToNarrowString(path), std::ios::binary);
    if (!file) {
        return false;
    }
    ParserGuard parser;
    if (parser.Get() == nullptr) {
        return false;
    }
    ParseContext context(store);
    XML_SetReturnNSTriplet(parser.Get(), 1);
    XML_SetUserData(parser.Get(), &context);
    XML_SetElementHandler(parser.Get(), &OnStartElement, &OnEndElement);
    XML_SetCharacterDataHandler(parser.Get(), &OnCharacters);
    XML_SetCommentHandler(parser.Get(), &OnComment);
    XML_SetProcessingInstructionHandler(parser.Get(), &OnProcessingInstruction);
    XML_SetCdataSectionHandler(parser.Get(), &OnStartCdata, &OnEndCdata);
    XML_SetUnknownEncodingHandler(parser.Get(), &OnUnknownEncoding, &context);

    size_t chunk = kFirstChunkBytes;
    for (;;) {
        if (read != nullptr && read->stopRequested && read->stopRequested()) {
            read->stopped = true;
            return false;
        }
        void* buffer = XML_GetBuffer(parser.Get(), static_cast<int>(chunk));
        if (buffer == nullptr) {
            return false;
        }
        file.read(static_cast<char*>(buffer), static_cast<std::streamsize>(chunk));
        const size_t got = static_cast<size_t>(file.gcount());
        if (file.bad()) {
            return false;
        }
        const bool last = got < chunk;
        if (read != nullptr) {
            ++read->parseCalls;
            read->bytesParsed += got;
        }
        if (XML_ParseBuffer(parser.Get(), static_cast<int>(got), last ? 1 : 0) != XML_STATUS_OK) {
            return false;
        }
        if (last) {
            return true;
        }
        if (chunk <= static_cast<size_t>(INT_MAX) / 2) {
            chunk *= 2;
        }
    }
}

} // namespace

bool LoadDataMapW(const std::u16string& path, DataMapW* map, DataFileRead* read) {
    DataMapW found;
    const StoreFunction store = [&found](const std::string& name, const std::string& value) {
        std::istringstream words(name);
        std::string key;
        words >> key;
        found[ToWideString(key)] = ToWideString(value);
    };
    if (!WalkDataFile(path, store, read)) {
        return false;
    }
    if (map != nullptr) {
        for (auto& entry : found) {
            (*map)[entry.first] = std::move(entry.second);
        }
    }
    return true;
}

bool LoadDataMap(DataMap* map, const std::u16string& path) {
    DataMap found;
    const StoreFunction store = [&found](const std::string& name, const std::string& value) {
        std::istringstream words(name);
        int32_t key = 0;
        if (words >> key) {
            found[key] = value;
        }
    };
    if (!WalkDataFile(path, store, nullptr)) {
        return false;
    }
    if (map != nullptr) {
        for (auto& entry : found) {
            (*map)[entry.first] = std::move(entry.second);
        }
    }
    return true;
}

std::u16string GetDataMapValue(const DataMap& map, int32_t key) {
    auto it = map.find(key);
    return it == map.end() ? std::u16string() : ToWideString(it->second);
}

} // namespace utility
