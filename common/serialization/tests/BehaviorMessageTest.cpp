/*
 * Exercises the conversion between behaviour messages and their text, a header document followed
 * by a body document in one QString. The expected texts near the top pin the printed bytes; the
 * tests read such texts back, damage them, or change what surrounds them. Two helpers carry
 * strings between QString and std::string with one byte per character, so comparisons are made on
 * Latin-1 bytes. One test uses the list and string serializers directly, with no message around
 * them.
 */
#include "serialization/BasicListDeserializer.h"
#include "serialization/BasicListSerializer.h"
#include "serialization/BasicStringDeserializer.h"
#include "serialization/BasicStringSerializer.h"
#include "serialization/BehaviorBodyMsgDeserializer.h"
#include "serialization/BehaviorHeaderMsgDeserializer.h"
#include "serialization/BehaviorMessageText.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace serialization;

namespace {

// A character outside Latin-1 would be lost here, which is harmless for body texts because their
// parameters are Base64.
std::string Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// Each byte becomes the character of the same value, so Bytes(Text(x)) gives x back; UTF-8
// sequences are not decoded.
QString Text(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size()));
}

// A document must be plain well-formed XML for any other tool.
void ExpectWellFormed(const QString& document) {
    std::string folder = kyvtest::MakeTempFolder("kyvmsg.");
    std::string path = folder + "/document.xml";
    {
        // The inner scope closes the file, and so writes out its buffer, before xmllint opens it.
        std::ofstream file(path, std::ios::binary);
        file << Bytes(document);
    }
    std::string output;
    // The check needs xmllint at this path; its output is captured so that a failure can show the
    // parser's complaint beside the document.
    int code = kyvtest::RunProgram("/usr/bin/xmllint", {"--noout", path}, 10000, &output);
    EXPECT_EQ(code, 0) << "xmllint rejects:\n" << Bytes(document) << "\n" << output;
    kyvtest::RemoveTree(folder);
}

// Ends with one line feed, while a header printed alone ends with two; the tests add the second
// themselves. The ampersand of the value stands here as an entity.
const std::string kSetValueHeader = "<Behavior:Header type=\"Behavior:Header\" version=\"1.0\">\n"
                                    "\t<serviceType type=\"String\" version=\"1.0\">SingleSetting</serviceType>\n"
                                    "\t<paramList type=\"List\" version=\"1.0\">\n"
                                    "\t\t<item type=\"Pair\" version=\"1.0\">\n"
                                    "\t\t\t<key type=\"String\" version=\"1.0\">SettingKey</key>\n"
                                    "\t\t\t<value type=\"String\" version=\"1.0\">Duplex&amp;Side</value>\n"
                                    "\t\t</item>\n"
                                    "\t</paramList>\n"
                                    "</Behavior:Header>\n";

// "Recto / Verso é" in UTF-8, Base64.
const std::string kSetValueBody = "<Behavior:Body type=\"Behavior:Body\" version=\"1.0\">\n"
                                  "\t<msgtype type=\"String\" version=\"1.0\">1</msgtype>\n"
                                  "\t<methodtype type=\"String\" version=\"1.0\">3</methodtype>\n"
                                  "\t<parametersList type=\"List\" version=\"1.0\">\n"
                                  "\t\t<item type=\"String\" version=\"1.0\">UmVjdG8gLyBWZXJzbyDDqQ==</item>\n"
                                  "\t</parametersList>\n"
                                  "</Behavior:Body>";

// The in-memory counterpart of kSetValueHeader, with the ampersand unescaped; the two have to be
// changed together.
BehaviorHeaderMsg SetValueHeader() {
    BehaviorHeaderMsg header;
    header.SetServiceType("SingleSetting");
    header.AddParameter("SettingKey", "Duplex&Side");
    return header;
}

} // namespace

// Follows one request all the way: composed, compared with the fixed text, split, and read back
// field by field.
TEST(BehaviorMessage, SetValueRequestIsPrintedByteForByteAndReadsBack) {
    BehaviorBodyMsg body(BehaviorBodyMsg::kRequest, 3, new QStringList{QString::fromUtf8("Recto / Verso \xc3\xa9")});
    QString message = ComposeMessageText(SetValueHeader(), body);
    // The composed message keeps both line feeds after the header but ends right after the body's
    // closing tag, although the body printed alone ends with two line feeds.
    EXPECT_EQ(Bytes(message), kSetValueHeader + "\n" + kSetValueBody);

    // Each half printed alone ends with two line feeds and is well-formed XML.
    QString headerText = WriteHeaderText(SetValueHeader());
    QString bodyText = WriteBodyText(body);
    EXPECT_EQ(Bytes(headerText), kSetValueHeader + "\n");
    EXPECT_EQ(Bytes(bodyText), kSetValueBody + "\n\n");
    ExpectWellFormed(headerText);
    ExpectWellFormed(bodyText);

    QString rest;
    std::unique_ptr<BehaviorHeaderMsg> header = SplitMessageText(message, rest);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetServiceType(), "SingleSetting");
    EXPECT_EQ(header->GetParamKeys(), QStringList{"SettingKey"});
    EXPECT_EQ(header->GetParamValues(), QStringList{"Duplex&Side"});
    // The split takes out the header from its first to its last tag, so the two line feeds that
    // followed it stay in front of the body.
    EXPECT_EQ(Bytes(rest), "\n\n" + kSetValueBody);
    // The remainder goes to the body reader as it is, blank lines included.
    std::unique_ptr<BehaviorBodyMsg> back = ReadBody(rest);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetMsgType(), 1);
    EXPECT_EQ(back->GetMethodType(), 3);
    // The accented letter survives a Latin-1 document because the parameter travels as the Base64
    // of its UTF-8 bytes.
    EXPECT_EQ(*back->GetParametersList(), QStringList{QString::fromUtf8("Recto / Verso \xc3\xa9")});
}

TEST(BehaviorMessage, AnswerWithoutParametersRepeatsTheHeaderAndClosesTheEmptyList) {
    // A null parameter list is written as an empty list element, not left out, and comes back as
    // an empty list, not as null.
    BehaviorBodyMsg answer(BehaviorBodyMsg::kAnswerSucceeded, 3, nullptr);
    // This call passes the body as ready text. Trimming removes the two trailing line feeds, so
    // the expected text stops at the closing tag.
    QString message = ComposeMessageText(SetValueHeader(), WriteBodyText(answer).trimmed());
    EXPECT_EQ(Bytes(message), kSetValueHeader + "\n"
                                                "<Behavior:Body type=\"Behavior:Body\" version=\"1.0\">\n"
                                                "\t<msgtype type=\"String\" version=\"1.0\">2</msgtype>\n"
                                                "\t<methodtype type=\"String\" version=\"1.0\">3</methodtype>\n"
                                                "\t<parametersList type=\"List\" version=\"1.0\"/>\n"
                                                "</Behavior:Body>");
    // The whole message is passed here, header included: the bare layout allows several root
    // elements, and the body is looked up by name among them.
    std::unique_ptr<BehaviorBodyMsg> back = ReadBody(message);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetMsgType(), 2);
    EXPECT_TRUE(back->GetParametersList()->isEmpty());
}

TEST(BehaviorMessage, ParametersSurviveWritingAndReading) {
    // The first two cases must stay distinct: no parameters at all, and one parameter that is
    // empty. The others cover empty entries around a full one, characters outside Latin-1, markup
    // characters, a line break, and spaces at both ends that must not be trimmed.
    const QList<QStringList> cases = {
        {},
        {""},
        {"", "second", ""},
        {QString::fromUtf8("acc\xc3\xa9nt\xc3\xa9 \xe5\x8d\xb0\xe5\x88\xb7\xe6\xa9\x9f"), "a<b>&\"c'", "line1\nline2"},
        {"1000", "  padded  "},
    };
    for (const QStringList& parameters : cases) {
        BehaviorBodyMsg body(BehaviorBodyMsg::kRequest, 16, new QStringList(parameters));
        QString text = WriteBodyText(body);
        std::unique_ptr<BehaviorBodyMsg> back = ReadBody(text);
        ASSERT_NE(back, nullptr) << Bytes(text);
        EXPECT_EQ(*back->GetParametersList(), parameters) << Bytes(text);
        EXPECT_EQ(back->GetMethodType(), 16);
    }
    BehaviorBodyMsg withEmpty(BehaviorBodyMsg::kRequest, 3, new QStringList{""});
    // An empty parameter still prints an item, as an empty-element tag; that tag is what tells a
    // list holding one empty string from an empty list.
    EXPECT_NE(Bytes(WriteBodyText(withEmpty)).find("\t\t<item type=\"String\" version=\"1.0\"/>\n"), std::string::npos);
}

// Unlike body parameters, header parameters are written as plain Latin-1 text, so what comes back
// can differ from what went in. Each case therefore states its input and the expected result
// separately.
TEST(BehaviorMessage, HeaderIsWrittenFromItsSortedLatin1Map) {
    struct Case {
        QStringList keys;
        QStringList values;
        QStringList keysBack;
        QStringList valuesBack;
    };
    const Case cases[] = {
        // Keys in ascending byte order, whatever order they were added in.
        {{"b", "a", "C"}, {"2", "1", "3"}, {"C", "a", "b"}, {"3", "1", "2"}},
        // A key given twice keeps its later value.
        {{"SettingKey", "SettingKey"}, {"first", "last"}, {"SettingKey"}, {"last"}},
        // Outside Latin-1 becomes "?"; Latin-1 itself and entities come back as they were.
        {{"k"}, {QString::fromUtf8("\xe5\x8d\xb0 caf\xc3\xa9")}, {"k"}, {QString::fromUtf8("? caf\xc3\xa9")}},
        {{"k"}, {"a&b<c>\"d'"}, {"k"}, {"a&b<c>\"d'"}},
        // An empty value prints as an empty-element tag and reads back empty.
        {{"NotificationType", "e"}, {"1", ""}, {"NotificationType", "e"}, {"1", ""}},
        {{}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        BehaviorHeaderMsg header("Info01", c.keys, c.values);
        BehaviorBodyMsg body(BehaviorBodyMsg::kRequest, 1, nullptr);
        QString message = ComposeMessageText(header, body);
        QString headerText = WriteHeaderText(header);
        // Looks at the printed text, not at the input: a character outside Latin-1 has already
        // become "?" by now, but an accented Latin-1 letter still keeps the case away from
        // xmllint.
        bool ascii = std::all_of(headerText.begin(), headerText.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            // A document without a declaration is UTF-8 to other tools; Latin-1 bytes above 0x7F are not.
            ExpectWellFormed(headerText);
        }
        QString rest;
        std::unique_ptr<BehaviorHeaderMsg> back = SplitMessageText(message, rest);
        ASSERT_NE(back, nullptr) << Bytes(message);
        EXPECT_EQ(back->GetParamKeys(), c.keysBack);
        EXPECT_EQ(back->GetParamValues(), c.valuesBack);
        // The header read again is written again byte for byte, so the split removes all of it.
        EXPECT_EQ(Bytes(rest).find("Behavior:Header"), std::string::npos) << Bytes(rest);
        // The body must still be readable after the split, which shows that no part of it went
        // with the header.
        EXPECT_NE(ReadBody(rest), nullptr);
    }
    EXPECT_NE(
        Bytes(WriteHeaderText(BehaviorHeaderMsg("S", {"e"}, {""}))).find("<value type=\"String\" version=\"1.0\"/>"),
        std::string::npos);
}

// Reads each text with both readers on their own, since a fault in one half need not affect the
// other. A renamed paramList stops the header only, while a mismatched closing tag fails the parse
// of the whole text and so stops both.
TEST(BehaviorMessage, DamagedTextsYieldNoMessage) {
    const std::string header = kSetValueHeader + "\n";
    struct Case {
        const char* what;
        std::string text;
        bool headerReads;
        bool bodyReads;
    };
    // Replaces every occurrence, so that opening and closing tags change together and the text
    // stays well-formed. The search resumes after the inserted text, which keeps a replacement
    // containing the pattern from being replaced again without end.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
        return text;
    };
    // The flags say whether ReadHeader and ReadBody return a message. Where the text holds only
    // one half, the flag of the absent half is false in any case; "no paramList" is the case where
    // a body next to an unreadable header must still read.
    const Case cases[] = {
        {"whole message", header + kSetValueBody, true, true},
        {"body only", kSetValueBody, false, true},
        {"no parametersList",
         replace(kSetValueBody,
                 "\t<parametersList type=\"List\" version=\"1.0\">\n"
                 "\t\t<item type=\"String\" version=\"1.0\">UmVjdG8gLyBWZXJzbyDDqQ==</item>\n"
                 "\t</parametersList>\n",
                 ""),
         false, false},
        {"no paramList", replace(header, "paramList", "paramlist") + kSetValueBody, false, true},
        {"msgtype with other capitals", replace(kSetValueBody, "msgtype", "MsgType"), false, false},
        {"wrong version", replace(kSetValueBody, "Body\" version=\"1.0\"", "Body\" version=\"1.1\""), false, false},
        {"wrong item type", replace(kSetValueBody, "<item type=\"String\"", "<item type=\"Pair\""), false, false},
        {"pair without value",
         replace(header, "\t\t\t<value type=\"String\" version=\"1.0\">Duplex&amp;Side</value>\n", ""), false, false},
        {"not XML", header + "<Behavior:Body type=\"Behavior:Body\" version=\"1.0\">\n</Behavior:Bod>", false, false},
        {"empty", "", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadHeader(Text(c.text)) != nullptr, c.headerReads) << c.what;
        EXPECT_EQ(ReadBody(Text(c.text)) != nullptr, c.bodyReads) << c.what;
    }
    // When no header is found, the split returns null and hands the whole message back unchanged
    // as the remainder.
    QString rest;
    EXPECT_EQ(SplitMessageText(Text(kSetValueBody), rest), nullptr);
    EXPECT_EQ(Bytes(rest), kSetValueBody);
}

// Numbers that do not parse give 0 instead of rejecting the message. "3x" is expected to read as
// 0, so a message type does not follow TextToInt, which would stop at the "x" and return 3.
TEST(BehaviorMessage, NumbersAndBase64AreReadLeniently) {
    struct Case {
        std::string msgType;
        std::string item;
        int msgTypeBack;
        QString parameterBack;
    };
    const Case cases[] = {
        {"2", "YWJj", 2, "abc"},
        {"-7", "YW Jj\n", -7, "abc"}, // blanks and line breaks are skipped
        {"one", "Y*W!J#j", 0, "abc"}, // not a number reads 0; other characters are skipped
        {"3x", "", 0, ""},
    };
    for (const Case& c : cases) {
        // Written without tabs or line feeds, so the readers cannot depend on the printed layout.
        // The case values are inserted unescaped and must not contain markup characters.
        std::string text = "<Behavior:Body type=\"Behavior:Body\" version=\"1.0\">"
                           "<msgtype type=\"String\" version=\"1.0\">" +
                           c.msgType +
                           "</msgtype>"
                           "<methodtype type=\"String\" version=\"1.0\">5</methodtype>"
                           "<parametersList type=\"List\" version=\"1.0\"><item type=\"String\" version=\"1.0\">" +
                           c.item + "</item></parametersList></Behavior:Body>";
        std::unique_ptr<BehaviorBodyMsg> body = ReadBody(Text(text));
        ASSERT_NE(body, nullptr) << text;
        EXPECT_EQ(body->GetMsgType(), c.msgTypeBack) << text;
        // value(0) returns an empty string when the list has no first entry, where operator[]
        // would require one.
        EXPECT_EQ(body->GetParametersList()->value(0), c.parameterBack) << text;
    }
}

TEST(BehaviorMessage, ItemNameReadsTheCurrentNodeAndListsKeepTheirOrder) {
    BasicListSerializer<BasicStringSerializer>::List list;
    // Deliberately unsorted, with an empty entry in the middle: a list keeps its insertion order,
    // whereas header parameters come out sorted by key.
    for (const char* entry : {"z", "", "a"}) {
        list.push_back(std::make_unique<std::string>(entry));
    }
    std::ostringstream out;
    ASSERT_TRUE(BasicListSerializer<BasicStringSerializer>().SerializeToStream(&list, "names", out));
    EXPECT_EQ(out.str(), "<names type=\"List\" version=\"1.0\">\n"
                         "\t<item type=\"String\" version=\"1.0\">z</item>\n"
                         "\t<item type=\"String\" version=\"1.0\"/>\n"
                         "\t<item type=\"String\" version=\"1.0\">a</item>\n"
                         "</names>\n\n");
    std::istringstream in(out.str());
    // The bare layout makes the document node current after loading, so "names" is found as a root
    // element. With the data-root layout the search would start inside "names" itself.
    XmlReadContext context(XmlLayout::kBare);
    ASSERT_TRUE(context.Load(in));
    auto back = BasicListDeserializer<BasicStringDeserializer>().DeserializeFromStream("names", in, &context);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ(*back->back(), "a");

    // With "item" the current node itself is the element, whatever its name.
    context.SetCurrentNode(FindChildElement(FindChildElement(&context.GetDocument(), "names"), "item"));
    std::unique_ptr<std::string> first = BasicStringDeserializer().Deserialize("item", context);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, "z");

    // A null value is refused without an exception escaping.
    std::ostringstream none;
    EXPECT_FALSE(BasicStringSerializer().SerializeToStream(nullptr, "x", none));
}

// The split reads the header from the text before the body where it can: a large body is not parsed, a damaged
// one does not hide the header (its own reader judges it), and the text left is the one removing every
// occurrence of the header's text gives.
TEST(BehaviorMessage, SplitReadsTheHeaderBeforeTheBody) {
    // Trimmed of its two trailing line feeds, so a copy can be placed directly against other text
    // in the cases below.
    const QString headerText = WriteHeaderText(SetValueHeader()).trimmed();
    // The parameter has 1 << 20 = 1,048,576 characters, which Base64 turns into 1,398,104: 349,526
    // groups of three bytes, the last one padded, at four characters each.
    const QString large = WriteBodyText(BehaviorBodyMsg(1, 3, new QStringList{QString(1 << 20, 'p')}));
    const std::string damaged = "<Behavior:Body type=\"Behavior:Body\" version=\"1.0\">\n</Behavior:Bod>";
    // The default values suit each case built from SetValueHeader; only "no parameters" overrides
    // them, with an empty list. The comment case puts a closing header tag ahead of the real
    // header, so taking the first such tag as the header's end would cut the text in the wrong
    // place.
    const struct Case {
        const char* what;
        QString message;
        bool bodyReads;
        QStringList values = {"Duplex&Side"};
    } cases[] = {
        {"large body", ComposeMessageText(SetValueHeader(), large), true},
        {"damaged body", Text(kSetValueHeader + "\n" + damaged), false},
        {"header twice", ComposeMessageText(SetValueHeader(), Text(kSetValueBody)) + headerText, true},
        {"header twice in a row", headerText + headerText + Text(kSetValueBody), true},
        {"end tag in a comment first", "<!-- </Behavior:Header> -->" + Text(kSetValueHeader + kSetValueBody), true},
        {"spaces first", "  \n" + Text(kSetValueHeader + kSetValueBody), true},
        {"no parameters",
         ComposeMessageText(BehaviorHeaderMsg("SingleSetting", {}, {}), Text(kSetValueBody)),
         true,
         {}},
    };
    for (const Case& c : cases) {
        QString rest;
        std::unique_ptr<BehaviorHeaderMsg> header = SplitMessageText(c.message, rest);
        ASSERT_NE(header, nullptr) << c.what;
        EXPECT_EQ(header->GetServiceType(), "SingleSetting") << c.what;
        EXPECT_EQ(header->GetParamValues(), c.values) << c.what;
        // The expected remainder is rebuilt from the message by removing each copy of the header's
        // trimmed text. For "header twice" both copies go, for "spaces first" the leading blanks
        // stay, and the comment stays too because it holds only the closing tag.
        QString expected = c.message;
        expected.remove(WriteHeaderText(*header).trimmed(), Qt::CaseSensitive);
        EXPECT_TRUE(rest == expected) << c.what;
        // For "damaged body" the header has been read by now, and only this call reports the
        // mismatched closing tag, by returning null.
        EXPECT_EQ(ReadBody(rest) != nullptr, c.bodyReads) << c.what;
    }
}
