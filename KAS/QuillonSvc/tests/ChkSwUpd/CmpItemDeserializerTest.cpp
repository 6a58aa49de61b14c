/*
 * These tests feed small XML texts through the list deserializer and check which are accepted,
 * then cover the lookup of an entry and the comparison of version strings. The helpers build a
 * document from the inside out: fields make an entry, entries make a list, and Read loads the text
 * and returns the list or null. A malformed part makes the whole list null, while unknown elements
 * are merely skipped. The version tests need no XML and call the comparison directly.
 */
#include "updatecomponents/CmpItemDeserializer.h"
#include "updatecomponents/FindCmpItem.h"
#include "ChkSwUpd/SwVersion.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The value goes in unescaped, so callers must pass text that is already valid XML. The kind can
// be changed because the deserializer checks the type attribute, not just the element name.
std::string Field(const std::string& name, const std::string& value, const std::string& kind = "String") {
    return "<" + name + " type=\"" + kind + "\" version=\"1.0\">" + value + "</" + name + ">";
}

// The extra text lands after the known fields but inside the entry, which lets a test add an
// unknown child there.
std::string Entry(const std::string& type, const std::string& target, const std::string& version,
                  const std::string& extra = "") {
    return "<item type=\"CmpItem\" version=\"1.0\">" + Field("changelog", "log " + version) + Field("type", type) +
           Field("target", target) + Field("criticity", "0") + Field("sha1", "abc") + Field("version", version) +
           Field("file", "f.exe") + extra + "</item>";
}

std::string ListDoc(const std::string& entries, const std::string& attrs = "type=\"List\" version=\"1.0\"") {
    return "<?xml version=\"1.0\"?><CmpItemList " + attrs + ">" + entries + "</CmpItemList>";
}

// Reads text as the check does: the list element is the document's element.
std::unique_ptr<quillon::CmpItemList> Read(const std::string& text) {
    // Null covers both text that is not well-formed and a list the deserializer refuses; callers
    // cannot tell which it was.
    auto context = std::make_unique<serialization::XmlReadContext>();
    std::istringstream in(text);
    if (!context->Load(in)) {
        return nullptr;
    }
    // The search starts at the document node, not at its root element, because the deserializer
    // looks for CmpItemList among the current node's children.
    context->SetCurrentNode(&context->GetDocument());
    return serialization::CmpItemListDeserializer().Deserialize("CmpItemList", *context);
}

} // namespace

TEST(ChkSwUpdCmpItemList, ReadsEveryFieldInAnyOrderAndIgnoresOtherChildren) {
    // One unknown element sits inside the first entry and another between the two entries. Neither
    // causes a failure, and the size stays 2.
    auto list = Read(
        ListDoc(Entry("1", "KAS", "2.1.0.1", "<other>x</other>") + "<note/>" + Entry("2", "DRV", "\n 1.0.0.0 \n")));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    const auto& first = *list->front();
    EXPECT_EQ(first.GetType(), "1");
    EXPECT_EQ(first.GetTarget(), "KAS");
    EXPECT_EQ(first.GetCriticity(), "0");
    EXPECT_EQ(first.GetSha1(), "abc");
    EXPECT_EQ(first.GetVersion(), "2.1.0.1");
    EXPECT_EQ(first.GetFile(), "f.exe");
    EXPECT_EQ(first.GetChangelog(), "log 2.1.0.1");
    // Blanks and line breaks in a text are kept.
    EXPECT_EQ(list->back()->GetVersion(), "\n 1.0.0.0 \n");
}

TEST(ChkSwUpdCmpItemList, RejectsMalformedDocumentsAndEntries) {
    const std::string good = Entry("1", "KAS", "1.0.0.0");
    // Names are case-sensitive: "Type" is just an unknown child, so the entry lacks its "type"
    // field and is refused.
    const std::string capitalField = "<item type=\"CmpItem\" version=\"1.0\">" + Field("Type", "1") +
                                     Field("target", "KAS") + Field("criticity", "0") + Field("sha1", "") +
                                     Field("version", "1") + Field("file", "") + Field("changelog", "") + "</item>";
    const std::string missingFile = "<item type=\"CmpItem\" version=\"1.0\">" + Field("type", "1") +
                                    Field("target", "KAS") + Field("criticity", "0") + Field("sha1", "") +
                                    Field("version", "1") + Field("changelog", "") + "</item>";
    const std::string wrongFieldKind = "<item type=\"CmpItem\" version=\"1.0\">" + Field("type", "1", "Int") +
                                       Field("target", "KAS") + Field("criticity", "0") + Field("sha1", "") +
                                       Field("version", "1") + Field("file", "") + Field("changelog", "") + "</item>";
    const std::string wrongEntryKind = "<item type=\"Cmp\" version=\"1.0\"/>";
    // The faulty entries follow a good one, which shows that a single bad entry rejects the whole
    // list instead of being left out of it.
    const std::vector<std::string> cases = {
        "<CmpItemList type=\"List\" version=\"1.0\"><item>",         // not well-formed
        "<Other type=\"List\" version=\"1.0\">" + good + "</Other>", // no list element
        ListDoc(good, "type=\"List\" version=\"2.0\""),
        ListDoc(good, "version=\"1.0\""),
        ListDoc(good + capitalField),
        ListDoc(good + missingFile),
        ListDoc(good + wrongFieldKind),
        ListDoc(good + wrongEntryKind),
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(Read(cases[i]), nullptr) << "case " << i;
    }
}

TEST(ChkSwUpdCmpItemList, EmptyListAndNestedItemsAreNoEntries) {
    auto empty = Read(ListDoc(""));
    // An empty list is a valid result and differs from the null of a failed read.
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->empty());
    // Only direct children of the list count as entries. The entry inside the group is well
    // formed, yet it is passed over like any unknown element.
    auto nested = Read(ListDoc("<group>" + Entry("1", "KAS", "1.0.0.0") + "</group>"));
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(nested->empty());
}

TEST(ChkSwUpdCmpItemList, FindReturnsTheFirstMatchingEntry) {
    auto list = Read(ListDoc(Entry("2", "KAS", "9.0.0.0") + Entry("1", "kas", "8.0.0.0") +
                             Entry("1", "KAS", "2.0.0.0") + Entry("1", "KAS", "3.0.0.0")));
    ASSERT_NE(list, nullptr);
    quillon::ICmpItemManager* found = quillon::FindCmpItem(*list, "1", "KAS");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetVersion(), "2.0.0.0");
    // The target is compared as it stands, so a trailing blank is enough to miss.
    EXPECT_EQ(quillon::FindCmpItem(*list, "1", "KAS "), nullptr);
    EXPECT_EQ(quillon::FindCmpItem(*list, "3", "KAS"), nullptr);
}

TEST(ChkSwUpdSwVersion, ComparesAsTheInstallerNumbersThem) {
    struct Case {
        const char* installed;
        const char* candidate;
        // 1 means the candidate is newer, 0 that it is equal or older, and -1 that either string
        // lacks the form of four numeric groups.
        int newer;
    };
    const Case cases[] = {
        {"2.1.0.0", "2.1.0.1", 1},
        {"2.1.0.0", "2.1.0.0", 0},
        {"2.1.0.0", "2.0.9.9", 0},
        {"2.1.0.0", "3.0.0.0", 1},
        {"2.1.0.0", "2.2.0.0", 1},
        {"1.0.0.5", "1.0.08.0", 0},                   // "08" is octal and stops at 8: 0
        {"1.0.0.7", "1.0.0.010", 1},                  // "010" is octal 8
        {"1.0.0.0", "1.0.0.99999999999999999999", 1}, // clamped to 2147483647
        {"2.1.0.0", "2.1.0", -1},
        {"2.1.0.0", " 2.1.0.1", -1},
        {"2.1.0.0", "2.1.0.1 ", -1},
        {"2.1.0.0", "2.1.0.x", -1},
        {"2.1.0.0", "2..0.1", -1},
        {"", "2.1.0.1", -1},
        {"2.1.0.0", "", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quillon::SwVersion::IsNewer(c.installed, c.candidate), c.newer)
            << c.installed << " vs " << c.candidate;
    }
    // 100 digits in a group are too many.
    EXPECT_EQ(quillon::SwVersion::IsNewer("1.0.0.0", "1.0.0." + std::string(100, '1')), -1);
    // Parse packs the four groups into two 32-bit words, each being the first group of its pair
    // times 65536 plus the second. Here the low word is 2 * 65536 + 3 = 131075.
    uint32_t high = 0, low = 0;
    ASSERT_TRUE(quillon::SwVersion::Parse("65536.1.2.3", &high, &low));
    EXPECT_EQ(high, 1u); // 65536 * 65536 + 1 wraps modulo 2^32
    EXPECT_EQ(low, 2u * 65536u + 3u);
}
