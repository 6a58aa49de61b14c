/*
 * Round-trips values through the XML serializers and deserializers, pins the exact printed form,
 * and checks which documents are read and which give null. Write turns a value into document text
 * and Read parses text back; the round-trip tests also pass the text through xmllint in between.
 * The reading tests mostly build their input by hand from unescaped string pieces, so they can
 * express shapes the serializers would not write. The tests share no state: each makes its own
 * streams and contexts.
 */
#include "serialization/AbstractDeserializer.h"
#include "serialization/AbstractSerializer.h"
#include "serialization/ListDeserializer.h"
#include "serialization/ListSerializer.h"
#include "serialization/MapSerializer.h"
#include "serialization/PairDeserializer.h"
#include "serialization/PairSerializer.h"
#include "serialization/SerializationConstants.h"
#include "serialization/StringDeserializer.h"
#include "serialization/StringSerializer.h"
#include "serialization/TextConversion.h"
#include "serialization/XmlNodeHelpers.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace serialization;

namespace {

// A record kind of the test's own, to show how records compose with the generic kinds.
struct Point {
    int x = 0;
    std::string label;
};

// Reads a record from a typed element with two String children. A missing element or child gives
// null, so a caller does not get a half-filled Point.
class PointDeserializer : public AbstractDeserializer<Point> {
public:
    std::unique_ptr<Point> Deserialize(const std::string& name, XmlReadContext& context) const override {
        XmlNode* element = LocateTypedElement(context, name, "Point");
        if (element == nullptr) {
            return nullptr;
        }
        StringDeserializer text;
        std::unique_ptr<std::string> x = text.Deserialize("x", context);
        // Puts the context back on the record's element, so that label is looked up from there and
        // not from wherever reading x left the context.
        context.SetCurrentNode(element);
        // A missing x skips the second read, so the one null test below covers both children.
        std::unique_ptr<std::string> label = x ? text.Deserialize("label", context) : nullptr;
        if (label == nullptr) {
            return nullptr;
        }
        auto point = std::make_unique<Point>();
        // TextToInt gives 0 for text that does not start with a number, so a malformed x reads as
        // 0 and does not refuse the record.
        point->x = TextToInt(*x);
        point->label = *label;
        return point;
    }
};

class PointSerializer : public AbstractSerializer<Point> {
public:
    bool Serialize(const Point& value, const std::string& name, XmlWriteContext& context) const override {
        XmlNode* element = AppendTypedElement(context, name, "Point");
        // Children are appended under the context's current node, so the new element has to be
        // current while x and label are written.
        ScopedCurrentNode scope(context, element);
        StringSerializer text;
        // The number travels as a String child, -5 as the text "-5". The label is not attempted
        // when writing x fails.
        return text.Serialize(IntToText(value.x), "x", context) && text.Serialize(value.label, "label", context);
    }
};

using StringPair = Pair<std::string, std::string>;
using StringPairDeserializer = PairDeserializer<std::string, StringDeserializer, std::string, StringDeserializer>;
using StringPairSerializer = PairSerializer<std::string, StringSerializer, std::string, StringSerializer>;
using StringPairListDeserializer = ListDeserializer<StringPairDeserializer>;
using StringPairListSerializer = ListSerializer<StringPairSerializer>;
using PointPairDeserializer = PairDeserializer<std::string, StringDeserializer, Point, PointDeserializer>;
using PointPairSerializer = PairSerializer<std::string, StringSerializer, Point, PointSerializer>;
using PointPairList = std::list<std::unique_ptr<Pair<std::string, Point>>>;

// The null context makes the deserializer load the document from the stream. The return type is
// deduced because each deserializer yields a pointer to its own value type, null when the text is
// refused.
template <typename Deserializer>
auto Read(const Deserializer& deserializer, const std::string& name, const std::string& text) {
    std::istringstream in(text);
    return deserializer.DeserializeFromStream(nullptr, name, in);
}

// A failed write is recorded without ending the test, so the caller goes on with whatever text
// reached the stream.
template <typename Serializer, typename T>
std::string Write(const Serializer& serializer, const T& value, const std::string& name) {
    std::ostringstream out;
    EXPECT_TRUE(serializer.SerializeToStream(value, name, out));
    return out.str();
}

// The body goes in unescaped, which lets tests pass broken markup, comments or unclosed elements
// as they stand.
std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data>" + body + "</Data>";
}

// Nothing is escaped here either: a caller that wants a less-than sign in the value must pass it
// as an entity.
std::string Str(const std::string& name, const std::string& text) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + text + "</" + name + ">";
}

std::string PairItem(const std::string& key, const std::string& value) {
    return "<item type=\"Pair\" version=\"1.0\">" + Str("key", key) + Str("value", value) + "</item>";
}

// Runs xmllint on a written document; the format must be plain well-formed XML for any other tool.
void ExpectWellFormed(const std::string& text) {
    std::string folder = kyvtest::MakeTempFolder("kyvser.");
    std::string path = folder + "/document.xml";
    {
        // The inner block closes the file, and so flushes it, before xmllint opens it.
        std::ofstream file(path);
        file << text;
    }
    std::string output;
    int code = kyvtest::RunProgram("/usr/bin/xmllint", {"--noout", path}, 10000, &output);
    // A non-fatal check, so that the folder is still removed after a rejection.
    EXPECT_EQ(code, 0) << "xmllint rejects:\n" << text << "\n" << output;
    kyvtest::RemoveTree(folder);
}

} // namespace

TEST(SerializationRoundTrip, StringKeepsEveryByteAndWhiteSpace) {
    StringSerializer writer;
    StringDeserializer reader;
    // The samples cover an empty text, outer blanks that trimming would lose, characters that need
    // escaping, a line break and two-byte UTF-8 sequences.
    for (const std::string value :
         {"", "plain", "  leading and trailing  ", "a<b>&\"quotes'", "line1\nline2", "\xc3\xa9t\xc3\xa9 UTF-8"}) {
        std::string text = Write(writer, value, "Name");
        ExpectWellFormed(text);
        std::unique_ptr<std::string> back = Read(reader, "Name", text);
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(back, nullptr) << text;
        EXPECT_EQ(*back, value);
    }
}

TEST(SerializationRoundTrip, ListOfPairsOfRecordsKeepsOrderAndValues) {
    PointPairList list;
    for (int i = 0; i < 3; ++i) {
        auto pair = std::make_unique<Pair<std::string, Point>>();
        // The keys run k2, k1, k0, so a list sorted by key would fail the order check. The x
        // values run -5, 5, 15 and the middle label is empty, which covers a negative number and
        // an empty String inside a record.
        pair->key = std::make_unique<std::string>("k" + std::to_string(2 - i));
        pair->value = std::make_unique<Point>(Point{i * 10 - 5, i == 1 ? "" : "label " + std::to_string(i)});
        list.push_back(std::move(pair));
    }
    std::string text = Write(ListSerializer<PointPairSerializer>(), list, "Points");
    ExpectWellFormed(text);

    auto back = Read(ListDeserializer<PointPairDeserializer>(), "Points", text);
    ASSERT_NE(back, nullptr) << text;
    ASSERT_EQ(back->size(), 3u);
    int i = 0;
    for (const auto& pair : *back) {
        EXPECT_EQ(*pair->key, "k" + std::to_string(2 - i));
        EXPECT_EQ(pair->value->x, i * 10 - 5);
        EXPECT_EQ(pair->value->label, i == 1 ? "" : "label " + std::to_string(i));
        ++i;
    }
}

// A list serializer can itself be the item serializer of another list, and the deserializers nest
// the same way.
TEST(SerializationRoundTrip, NestedListsAndEmptyList) {
    using Inner = ListSerializer<StringSerializer>;
    std::list<std::unique_ptr<Inner::List>> outer;
    // The empty inner list must come back as an entry of its own, neither dropped nor taken as a
    // reason to refuse the outer list.
    outer.push_back(std::make_unique<Inner::List>());
    auto second = std::make_unique<Inner::List>();
    second->push_back(std::make_unique<std::string>("x"));
    second->push_back(std::make_unique<std::string>("y"));
    outer.push_back(std::move(second));

    std::string text = Write(ListSerializer<Inner>(), outer, "Outer");
    ExpectWellFormed(text);
    auto back = Read(ListDeserializer<ListDeserializer<StringDeserializer>>(), "Outer", text);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_TRUE(back->front()->empty());
    ASSERT_EQ(back->back()->size(), 2u);
    EXPECT_EQ(*back->back()->front(), "x");
    EXPECT_EQ(*back->back()->back(), "y");
}

// The map is filled as b, a, c but std::map iterates by key, so the text holds a, b, c. A written
// map has the shape of a list of pairs, which is why the pair list deserializer can read it.
TEST(SerializationRoundTrip, MapIsWrittenInKeyOrderAndReadsBackAsPairs) {
    std::map<std::string, std::string> map{{"b", "2"}, {"a", "1"}, {"c", ""}};
    std::string text = Write(MapSerializer<std::string, StringSerializer, std::string, StringSerializer,
                                           std::map<std::string, std::string>>(),
                             map, "Map");
    ExpectWellFormed(text);
    auto back = Read(StringPairListDeserializer(), "Map", text);
    ASSERT_NE(back, nullptr);
    std::vector<std::string> keys;
    for (const auto& pair : *back) {
        keys.push_back(*pair->key);
        // Indexing would insert an empty value for an unknown key, but keys is filled from what
        // was read, so a stray key still fails the comparison below.
        EXPECT_EQ(*pair->value, map[*pair->key]);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
}

// The one printed form: declaration, root "Data", one element a line indented by tabs, the attributes "type"
// then "version", a String's text on its own element's line and an empty String as an empty element.
TEST(SerializationWrittenForm, IsStable) {
    StringPairListSerializer::List list;
    auto pair = std::make_unique<StringPair>();
    pair->key = std::make_unique<std::string>("setting_map_file");
    pair->value = std::make_unique<std::string>("");
    list.push_back(std::move(pair));
    // Compared as one string, so a change in indentation, attribute order or the two line breaks
    // at the end fails here.
    EXPECT_EQ(Write(StringPairListSerializer(), list, "Map"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<Data>\n"
              "\t<Map type=\"List\" version=\"1.0\">\n"
              "\t\t<item type=\"Pair\" version=\"1.0\">\n"
              "\t\t\t<key type=\"String\" version=\"1.0\">setting_map_file</key>\n"
              "\t\t\t<value type=\"String\" version=\"1.0\"/>\n"
              "\t\t</item>\n"
              "\t</Map>\n"
              "</Data>\n\n");
}

TEST(SerializationReading, AcceptedShapes) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // Leaves the list element open; each case that uses it adds its items and the closing tag.
    const std::string list = "<L type=\"List\" version=\"1.0\">";
    // Children of an item are found by name, so a value may stand before its key, and list
    // children not named item are skipped. In the last case the key's three entities decode to a
    // less-than sign, an ampersand and character 65, the letter A.
    const Case cases[] = {
        {"attributes in the other order",
         Doc("<L version=\"1.0\" type=\"List\"><item version=\"1.0\" type=\"Pair\">" + Str("key", "k") +
             Str("value", "v") + "</item></L>"),
         {{"k", "v"}}},
        {"root not named Data", "<Other>" + list + PairItem("k", "v") + "</L></Other>", {{"k", "v"}}},
        {"items separated by other elements",
         Doc(list + PairItem("1", "a") + "<note/>" + Str("x", "y") + PairItem("2", "b") + "</L>"),
         {{"1", "a"}, {"2", "b"}}},
        {"unknown child inside an item is ignored",
         Doc(list + "<item type=\"Pair\" version=\"1.0\"><extra/>" + Str("value", "v") + Str("key", "k") +
             "</item></L>"),
         {{"k", "v"}}},
        {"a String element without text",
         Doc(list + "<item type=\"Pair\" version=\"1.0\">" + Str("key", "k") +
             "<value type=\"String\" version=\"1.0\"/></item></L>"),
         {{"k", ""}}},
        {"no items", Doc(list + "</L>"), {}},
        {"byte-order mark, comment, doctype, processing instruction and entities",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE Data [<!ELEMENT Data ANY>]><!-- c --><?pi x?><Data>" + list +
             PairItem("&lt;&amp;&#65;", " spaced ") + "</L></Data>",
         {{"<&A", " spaced "}}},
    };
    for (const Case& c : cases) {
        auto back = Read(StringPairListDeserializer(), "L", c.text);
        ASSERT_NE(back, nullptr) << c.what;
        // Copied out in list order, so the comparison checks the order of the items as well as
        // their content.
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& pair : *back) {
            got.emplace_back(*pair->key, *pair->value);
        }
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(SerializationReading, RefusedShapes) {
    const std::string list = "<L type=\"List\" version=\"1.0\">";
    const std::string good = PairItem("k", "v");
    std::string deep;
    // With 100000 nested opening tags, a parser that recursed without a limit could exhaust the
    // stack, so this case also checks that reading returns at all.
    for (int i = 0; i < 100000; ++i) {
        deep += "<a>";
    }
    // One refused item refuses the whole list, even with good pairs on both sides of it. An
    // element named item must be a Pair, whereas a String under another name is merely skipped in
    // the accepted shapes. The zero-byte case passes the length 6 explicitly, since a string built
    // from the literal alone would end before the zero.
    const std::pair<const char*, std::string> cases[] = {
        {"type in lower case", Doc(list + "<item type=\"Pair\" version=\"1.0\">" + Str("key", "k") +
                                   "<value type=\"string\" version=\"1.0\">v</value></item></L>")},
        {"version 1.1", Doc("<L type=\"List\" version=\"1.1\">" + good + "</L>")},
        {"missing type attribute", Doc("<L version=\"1.0\">" + good + "</L>")},
        {"missing version attribute", Doc("<L type=\"List\">" + good + "</L>")},
        {"list element missing", Doc("<M type=\"List\" version=\"1.0\">" + good + "</M>")},
        {"list nested one level too deep", Doc("<x>" + list + good + "</L></x>")},
        {"one bad item among good ones",
         Doc(list + good + "<item type=\"Pair\" version=\"1.0\">" + Str("key", "k") + "</item>" + good + "</L>")},
        {"an entry that is not a pair", Doc(list + good + Str("item", "x") + "</L>")},
        {"text that does not parse", Doc(list + good + "</L")},
        {"mismatched closing tag", Doc(list + good + "</X>")},
        {"empty text", ""},
        {"not XML at all", "hello"},
        {"nested deeper than the parser's bound", deep},
        {"zero byte in the middle", Doc(list + std::string("<item\0", 6) + "</L>")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(StringPairListDeserializer(), "L", c.second), nullptr) << c.first;
    }
}

TEST(SerializationReading, StreamAndContextHandling) {
    std::istringstream failed(Doc(Str("S", "x")));
    // The text itself is valid, so the null result comes from the stream's state.
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(StringDeserializer().DeserializeFromStream(nullptr, "S", failed), nullptr);

    // A context handed in is used as it stands; the stream is not read.
    XmlReadContext context;
    std::istringstream in(Doc(Str("S", "from context")));
    ASSERT_TRUE(context.Load(in));
    ASSERT_NE(context.GetCurrentNode(), nullptr);
    // This text is not XML and would be refused if parsed, so getting a value back shows that the
    // context's document was used.
    std::istringstream unused("not read");
    auto value = StringDeserializer().DeserializeFromStream(&context, "S", unused);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, "from context");

    std::istringstream again(Doc(Str("S", "name first")));
    auto other = StringDeserializer().DeserializeFromStream("S", again);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(*other, "name first");

    // Loading again replaces the document; a failed load leaves no current node.
    std::istringstream bad("<broken");
    EXPECT_FALSE(context.Load(bad));
    EXPECT_EQ(context.GetCurrentNode(), nullptr);
}

TEST(SerializationNodeHelpers, FindAndAttributes) {
    XmlReadContext context;
    // The text between the elements must not disturb the sibling search. The second a carries n
    // twice, to pin that the lookup takes the first one, "2".
    std::istringstream in("<r><a n=\"1\"/>text<b/><a n=\"2\" n=\"3\"/></r>");
    ASSERT_TRUE(context.Load(in));
    // After a load the current node is the root element r itself, so its children can be searched
    // directly.
    XmlNode* root = context.GetCurrentNode();
    XmlNode* first = FindChildElement(root, "a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetAttributeValue(first, "n"), "1");
    // Names are matched case-sensitively. The third argument is what an absent attribute gives;
    // without it the result is an empty string.
    EXPECT_EQ(GetAttributeValue(first, "N", "none"), "none");
    EXPECT_EQ(FindChildElement(root, "A"), nullptr);
    // A null name matches an element of any name, here the first child.
    EXPECT_EQ(std::string(FindChildElement(root, nullptr)->name()), "a");
    XmlNode* second = FindNextSiblingElement(first, "a");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetAttributeValue(second, "n"), "2");
    EXPECT_EQ(std::string(FindNextSiblingElement(first, nullptr)->name()), "b");
    EXPECT_EQ(FindNextSiblingElement(second, "a"), nullptr);
    // Null nodes are accepted and give null or an empty string, so lookups can be chained without
    // a test after each step.
    EXPECT_EQ(FindChildElement(nullptr, "a"), nullptr);
    EXPECT_EQ(FindNextSiblingElement(nullptr, "a"), nullptr);
    EXPECT_EQ(GetAttributeValue(nullptr, "n"), "");
}

TEST(SerializationTextConversion, NumbersAndFlags) {
    // Leading blanks and a sign are accepted, and parsing stops at the first character that is not
    // a decimal digit: "12abc" gives 12, and "0x10" gives 0 because it stops at the x. Numbers out
    // of range are clamped to the limits of int. The lowest int is spelled as a subtraction
    // because 2147483648 does not fit in an int literal.
    const std::pair<const char*, int> numbers[] = {{"12abc", 12},
                                                   {"abc", 0},
                                                   {"", 0},
                                                   {"  -7", -7},
                                                   {"+3", 3},
                                                   {"0x10", 0},
                                                   {"99999999999", 2147483647},
                                                   {"-99999999999", -2147483647 - 1}};
    for (const auto& n : numbers) {
        EXPECT_EQ(TextToInt(n.first), n.second) << n.first;
    }
    EXPECT_TRUE(TextToFlag("true"));
    // The match is exact: another case, a leading blank or a "1" reads as false.
    for (const char* text : {"True", "TRUE", " true", "1", "", "false"}) {
        EXPECT_FALSE(TextToFlag(text)) << text;
    }
    EXPECT_EQ(FlagToText(true), "true");
    EXPECT_EQ(FlagToText(false), "false");
    EXPECT_EQ(IntToText(-5), "-5");
}

// Documents damaged at random (characters that matter to XML put in random places, cuts) either read or
// fail; none may crash or read outside the text (a sanitizer build checks the latter).
TEST(SerializationReading, DamagedDocumentsNeverCrash) {
    std::string items;
    for (int i = 0; i < 20; ++i) {
        // The entity and the CDATA section in each value give the damage more kinds of markup to
        // fall into.
        items += PairItem("key" + std::to_string(i), "value &amp; <![CDATA[x]]> " + std::to_string(i));
    }
    const std::string original = Doc("<!-- c --><L type=\"List\" version=\"1.0\">" + items + "</L>");
    // The array ends in an explicit zero byte followed by the literal's own terminator. Taking
    // sizeof minus 1 leaves out only the terminator, so zero bytes are among the damage too.
    const char damage[] = "<>/&;\"'=![]-?x \t\n#\0";
    // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        // A linear congruential step that relies on unsigned wraparound. The low bits of such a
        // generator repeat after short periods, so the lowest eight are dropped.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = original;
        int changes = 1 + static_cast<int>(next() % 4);
        for (int c = 0; c < changes; ++c) {
            size_t at = next() % text.size();
            switch (next() % 3) {
            case 0:
                text[at] = damage[next() % (sizeof(damage) - 1)];
                break;
            case 1:
                text.insert(at, 1, damage[next() % (sizeof(damage) - 1)]);
                break;
            default:
                // The position is below the current size, so this only shortens the text; position
                // 0 leaves nothing.
                text.resize(at);
                break;
            }
            // Stops before the next change would take a remainder by a size of zero.
            if (text.empty()) {
                break;
            }
        }
        if (Read(StringPairListDeserializer(), "L", text) != nullptr) {
            ++read;
        }
    }
    // Both outcomes must occur: a count of 0 would mean that no damaged text stayed readable, 3000
    // that none was refused, and either would show that the damage exercises only one path.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 3000);
}
