/*
 * Checks the registry calls against a fresh machine root for each test: storage of every value
 * type, text conversion, case rules, the 32-bit view, root aliases, argument and rights checks, a
 * corrupt database, and many processes writing at once. Most tests write through one call and read
 * back through another, often under a different path or as raw bytes, so that a mistake made alike
 * in a matching pair would still show. FakePrinterKeys stands in for a key provider in the last
 * test, where part of the tree is answered by an object instead of the database.
 */
#include "platform/IRegistryKeyProvider.h"
#include "platform/MachineDb.h"
#include "platform/MachineRoot.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "ChildProcess.h"
#include "ScopedEnv.h"
#include "TempMachineRoot.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

using namespace platform;
using namespace platform::registry;

namespace {

using Bytes = std::vector<uint8_t>;

// Binary mode gives the bytes unchanged, which the comparison with a damaged database needs. A
// file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps an environment variable set for one test.
using kyvtest::ScopedEnv;

// GoogleTest builds a new fixture for each test, so each gets its own machine root and sees no
// keys of another.
class RegistryTest : public ::testing::Test {
protected:
    kyvtest::TempMachineRoot root_;
};

} // namespace

// Eight processes write 1000 values each into one shared key and also create groups under a key of
// their own. The shared key shows lost values, the groups show lost keys.
TEST_F(RegistryTest, EightWritersAtOnceLoseNoValue) {
    constexpr int kWriters = 8;
    constexpr int kValues = 1000;
    std::vector<std::unique_ptr<kyvtest::ChildProcess>> writers;
    for (int i = 0; i < kWriters; ++i) {
        // The writers are processes and not threads, so the protection between them must work
        // across process borders. All are started before the first is waited for.
        writers.push_back(std::make_unique<kyvtest::ChildProcess>(
            kyvtest::TestsDir() + "/registry_writer",
            std::vector<std::string>{std::to_string(i), std::to_string(kValues)}));
    }
    for (auto& writer : writers) {
        int code = -1;
        ASSERT_TRUE(writer->Wait(60000, &code));
        EXPECT_EQ(code, 0);
    }
    std::vector<std::string> names;
    ASSERT_EQ(EnumValues(Root::LocalMachine, "Software\\KyvRegTest\\Shared", &names), kErrorSuccess);
    // Every name must be there: 8 writers with 1000 values make 8000.
    EXPECT_EQ(names.size(), static_cast<size_t>(kWriters * kValues));
    for (int i = 0; i < kWriters; ++i) {
        // Reads a sample, as the count above already covers the rest: n runs 0, 97, 194 up to 970,
        // which is 11 values for each writer.
        for (int n = 0; n < kValues; n += 97) {
            uint32_t value = 0;
            ASSERT_EQ(GetDword(Root::LocalMachine, "Software\\KyvRegTest\\Shared",
                               "w" + std::to_string(i) + "_" + std::to_string(n), &value),
                      kErrorSuccess);
            // The value encodes its writer and number, so w3_194 must hold 3000194; data stored
            // under another writer's name would show.
            EXPECT_EQ(value, static_cast<uint32_t>(i * 1000000 + n));
        }
        std::vector<std::string> groups;
        ASSERT_EQ(EnumSubKeys(Root::LocalMachine, "Software\\KyvRegTest\\W" + std::to_string(i), &groups),
                  kErrorSuccess);
        // One group for each hundred values, so 1000 values give 10.
        EXPECT_EQ(groups.size(), static_cast<size_t>(kValues / 100));
    }
}

// Writes each type through its own setter and compares the raw stored bytes before any typed
// reader is used, so setter and getter cannot hide the same mistake. Later steps change the same
// key, so their order matters: "sz" is a string until it is overwritten near the end.
TEST_F(RegistryTest, ValuesRoundTripInEveryTypeAsTheDesignedPlatformStoresThem) {
    const std::string key = "Software\\KyvTypes";
    ASSERT_EQ(SetString(Root::LocalMachine, key, "sz", "ab"), kErrorSuccess);
    ASSERT_EQ(SetExpandString(Root::LocalMachine, key, "expand", "x"), kErrorSuccess);
    ASSERT_EQ(SetMultiString(Root::LocalMachine, key, "multi", {"a", "bc"}), kErrorSuccess);
    ASSERT_EQ(SetMultiString(Root::LocalMachine, key, "multiEmpty", {}), kErrorSuccess);
    ASSERT_EQ(SetDword(Root::LocalMachine, key, "dword", 0x12345678u), kErrorSuccess);
    ASSERT_EQ(SetQword(Root::LocalMachine, key, "qword", 0x0102030405060708ull), kErrorSuccess);
    ASSERT_EQ(SetBinary(Root::LocalMachine, key, "binary", {0x00, 0xFF, 0x10}), kErrorSuccess);
    ASSERT_EQ(SetBinary(Root::LocalMachine, key, "binaryEmpty", {}), kErrorSuccess);
    ASSERT_EQ(SetValue(Root::LocalMachine, key, "", ValueType::None, {1, 2}), kErrorSuccess); // default value

    // Text is stored as UTF-16LE with its terminator: "ab" takes 6 bytes. In a multi-string each
    // item has a zero unit and one more ends the list, so {"a", "bc"} takes 4 + 6 + 2 = 12 bytes
    // and an empty list only the last 2. Numbers are stored with the low byte first, and binary
    // data gets nothing added.
    struct Case {
        const char* name;
        ValueType type;
        Bytes stored;
    } cases[] = {
        {"sz", ValueType::String, {'a', 0, 'b', 0, 0, 0}},
        {"expand", ValueType::ExpandString, {'x', 0, 0, 0}},
        {"multi", ValueType::MultiString, {'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}},
        {"multiEmpty", ValueType::MultiString, {0, 0}},
        {"dword", ValueType::Dword, {0x78, 0x56, 0x34, 0x12}},
        {"qword", ValueType::Qword, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"binary", ValueType::Binary, {0x00, 0xFF, 0x10}},
        {"binaryEmpty", ValueType::Binary, {}},
        {"", ValueType::None, {1, 2}},
    };
    for (const Case& c : cases) {
        ValueType type = ValueType::Binary;
        Bytes data;
        ASSERT_EQ(GetValue(Root::LocalMachine, key, c.name, &type, &data), kErrorSuccess) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.stored) << c.name;
    }

    std::string text;
    std::vector<std::string> list;
    uint32_t dword = 0;
    uint64_t qword = 0;
    EXPECT_EQ(GetString(Root::LocalMachine, key, "sz", &text), kErrorSuccess);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(GetMultiString(Root::LocalMachine, key, "multi", &list), kErrorSuccess);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "bc"}));
    EXPECT_EQ(GetMultiString(Root::LocalMachine, key, "multiEmpty", &list), kErrorSuccess);
    EXPECT_TRUE(list.empty());
    // A multi-string's bytes read elsewhere give every item, not only the first (as a string reader would).
    const struct {
        std::vector<uint8_t> stored;
        std::vector<std::string> items;
    } kMultiStrings[] = {
        {{'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}, {"a", "bc"}},
        {{'K', 0, 0, 0, 0xE9, 0, 0, 0, 0, 0}, {"K", "\xC3\xA9"}},
        {{'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0}, {"a"}}, // the empty item ends the list
        {{'a', 0, 0, 0, 'b', 0}, {"a", "b"}},        // the last item without its zero unit
        {{0, 0}, {}},
        {{}, {}},
    };
    for (const auto& c : kMultiStrings) {
        // The results are UTF-8: the single unit 0x00E9 comes back as the two bytes C3 A9. No
        // bytes at all and a lone zero unit both give an empty list.
        EXPECT_EQ(MultiStringItems(c.stored), c.items);
    }
    EXPECT_EQ(GetDword(Root::LocalMachine, key, "dword", &dword), kErrorSuccess);
    EXPECT_EQ(dword, 0x12345678u);
    EXPECT_EQ(GetQword(Root::LocalMachine, key, "qword", &qword), kErrorSuccess);
    EXPECT_EQ(qword, 0x0102030405060708ull);
    // The fallback 7 differs from the stored number, so getting it back would show a failed read.
    EXPECT_EQ(ReadDwordOr(Root::LocalMachine, key, "dword", 7), 0x12345678u);

    // Reads of the wrong type, and of what is not there.
    EXPECT_EQ(GetDword(Root::LocalMachine, key, "sz", &dword), kErrorInvalidData);
    // Sizes are not converted either: a qword is not cut down to a dword, nor a dword widened to a
    // qword.
    EXPECT_EQ(GetDword(Root::LocalMachine, key, "qword", &dword), kErrorInvalidData);
    EXPECT_EQ(GetQword(Root::LocalMachine, key, "dword", &qword), kErrorInvalidData);
    EXPECT_EQ(GetString(Root::LocalMachine, key, "dword", &text), kErrorInvalidData);
    EXPECT_EQ(GetString(Root::LocalMachine, key, "multi", &text), kErrorInvalidData);
    EXPECT_EQ(GetMultiString(Root::LocalMachine, key, "sz", &list), kErrorInvalidData);
    // ReadDwordOr hides the reason: a wrong type and a missing value both give the caller's
    // fallback.
    EXPECT_EQ(ReadDwordOr(Root::LocalMachine, key, "sz", 7), 7u);
    EXPECT_EQ(ReadDwordOr(Root::LocalMachine, key, "missing", 9), 9u);
    EXPECT_EQ(GetDword(Root::LocalMachine, key, "missing", &dword), kErrorFileNotFound);
    // A missing key gives the same error as a missing value in a key that exists, so the caller
    // cannot tell them apart by the code.
    EXPECT_EQ(GetDword(Root::LocalMachine, "Software\\NoSuchKey", "dword", &dword), kErrorFileNotFound);
    EXPECT_EQ(DeleteValue(Root::LocalMachine, key, "missing"), kErrorFileNotFound);

    // Overwriting changes type and bytes in place; deleting removes the value only.
    ASSERT_EQ(SetDword(Root::LocalMachine, key, "sz", 5), kErrorSuccess);
    // Readable as a dword although the value was a string before: the old type does not stay with
    // the name.
    EXPECT_EQ(GetDword(Root::LocalMachine, key, "sz", &dword), kErrorSuccess);
    EXPECT_EQ(dword, 5u);
    ASSERT_EQ(DeleteValue(Root::LocalMachine, key, "sz"), kErrorSuccess);
    EXPECT_EQ(GetDword(Root::LocalMachine, key, "sz", &dword), kErrorFileNotFound);
    EXPECT_EQ(KeyExists(Root::LocalMachine, key), kErrorSuccess);
}

// Writes text as UTF-8 and reads it as UTF-16, then the other way round. The samples hold
// characters of one to four UTF-8 bytes, including one beyond U+FFFF that takes two UTF-16 units.
TEST_F(RegistryTest, NarrowAndWideReadsOfOneStringConvert) {
    const std::string key = "Software\\KyvText";
    // The literal is split because a \x escape takes all hex digits that follow; joined, the
    // letter e would become part of \x9F. Other split literals in these tests have the same
    // reason.
    const std::string narrow = "Gr\xC3\xBC\xC3\x9F"
                               "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"; // Grüße 日本 😀
    const std::u16string wide = u"\u00C9t\u00E9 \u0416 \U0001F600";

    ASSERT_EQ(SetString(Root::CurrentUser, key, "narrow", narrow), kErrorSuccess);
    std::u16string wideRead;
    ASSERT_EQ(GetStringW(Root::CurrentUser, key, "narrow", &wideRead), kErrorSuccess);
    EXPECT_EQ(wideRead, Utf8ToUtf16(narrow));
    ValueType type = ValueType::None;
    Bytes stored;
    ASSERT_EQ(GetValue(Root::CurrentUser, key, "narrow", &type, &stored), kErrorSuccess);
    // The argument true adds the terminator, which is part of the stored bytes.
    EXPECT_EQ(stored, Utf16ToBytes(Utf8ToUtf16(narrow), true));

    ASSERT_EQ(SetStringW(Root::CurrentUser, key, "wide", wide), kErrorSuccess);
    std::string narrowRead;
    ASSERT_EQ(GetString(Root::CurrentUser, key, "wide", &narrowRead), kErrorSuccess);
    EXPECT_EQ(narrowRead, Utf16ToUtf8(wide));

    // The 8-bit raw calls: UTF-8 bytes with the terminator out, UTF-16LE stored.
    Bytes narrowBytes;
    ASSERT_EQ(GetValueA(Root::CurrentUser, key, "wide", &type, &narrowBytes), kErrorSuccess);
    EXPECT_EQ(type, ValueType::String);
    std::string expected = Utf16ToUtf8(wide);
    Bytes expectedBytes(expected.begin(), expected.end());
    // The 8-bit call returns one zero byte as terminator, where the stored text has a zero unit of
    // two bytes.
    expectedBytes.push_back(0);
    EXPECT_EQ(narrowBytes, expectedBytes);

    // "one", a zero, the two bytes of é, a zero, and the zero that ends the list: 8 bytes in the
    // 8-bit form. They are converted to UTF-16 when stored, which the multi-string read below
    // depends on, and must come back unchanged.
    Bytes multiNarrow = {'o', 'n', 'e', 0, 0xC3, 0xA9, 0, 0};
    ASSERT_EQ(SetValueA(Root::CurrentUser, key, "multiA", ValueType::MultiString, multiNarrow), kErrorSuccess);
    std::vector<std::string> list;
    ASSERT_EQ(GetMultiString(Root::CurrentUser, key, "multiA", &list), kErrorSuccess);
    EXPECT_EQ(list, (std::vector<std::string>{"one", "\xC3\xA9"}));
    ASSERT_EQ(GetValueA(Root::CurrentUser, key, "multiA", &type, &narrowBytes), kErrorSuccess);
    EXPECT_EQ(narrowBytes, multiNarrow);
}

// Creates keys in one spelling, then reads and rewrites them in others, with letters outside ASCII
// as well. Lookups must meet the same key, while listings keep the spelling of the first write.
TEST_F(RegistryTest, LookupsIgnoreCaseAndEnumerationKeepsIt) {
    ASSERT_EQ(SetDword(Root::LocalMachine,
                       "Software\\Kyvern Duvo Printer\\\xC3\x9C"
                       "bersicht",
                       "LogLevel", 3),
              kErrorSuccess); // "Übersicht"
    ASSERT_EQ(CreateKey(Root::LocalMachine, "Software\\Kyvern Duvo Printer\\\xD0\x96urnal"), kErrorSuccess); // "Журнал"
    ASSERT_EQ(CreateKey(Root::LocalMachine, "Software\\Kyvern Duvo Printer\\alpha"), kErrorSuccess);

    uint32_t value = 0;
    // "SOFTWARE\kyvern duvo printer\üBERSICHT", value "LOGLEVEL"
    EXPECT_EQ(GetDword(Root::LocalMachine,
                       "SOFTWARE\\kyvern duvo printer\\\xC3\xBC"
                       "BERSICHT",
                       "LOGLEVEL", &value),
              kErrorSuccess);
    EXPECT_EQ(value, 3u);
    // Forward slashes separate keys just as backslashes do.
    EXPECT_EQ(KeyExists(Root::LocalMachine, "software/KYVERN DUVO PRINTER/\xD0\xB6URNAL"), kErrorSuccess); // "жURNAL"

    // Writing under another case updates the same key and value; the first spelling stays.
    ASSERT_EQ(SetDword(Root::LocalMachine,
                       "SOFTWARE\\KYVERN DUVO PRINTER\\\xC3\xBC"
                       "bersicht",
                       "loglevel", 4),
              kErrorSuccess);
    std::vector<std::string> names;
    ASSERT_EQ(EnumValues(Root::LocalMachine,
                         "Software\\Kyvern Duvo Printer\\\xC3\x9C"
                         "bersicht",
                         &names),
              kErrorSuccess);
    // A single name shows that "loglevel" updated the old value and did not add a second one.
    EXPECT_EQ(names, std::vector<std::string>{"LogLevel"});
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, "software\\kyvern duvo printer", &names), kErrorSuccess);
    // Keys are listed by their folded names and not in order of creation: ALPHA starts with 0x41,
    // the Ü with 0xC3 and the Ж with 0xD0.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha",
                                               "\xC3\x9C"
                                               "bersicht",
                                               "\xD0\x96urnal"}));
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, "", &names), kErrorSuccess);
    // SYSTEM is the way to the device keys, which the device table answers in every process.
    EXPECT_EQ(names, (std::vector<std::string>{"Software", "SYSTEM"}));

    // Values enumerate in the order they were first written.
    for (const char* name : {"zeta", "Alpha", "mid"}) {
        ASSERT_EQ(SetDword(Root::LocalMachine, "Software\\Order", name, 1), kErrorSuccess);
    }
    // Rewriting "zeta" under another case changes neither its place nor its spelling in the list.
    ASSERT_EQ(SetDword(Root::LocalMachine, "Software\\Order", "ZETA", 2), kErrorSuccess);
    ASSERT_EQ(EnumValues(Root::LocalMachine, "Software\\Order", &names), kErrorSuccess);
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "Alpha", "mid"}));
    EXPECT_EQ(FoldName("\xC3\xA4"
                       "b"),
              FoldName("\xC3\x84"
                       "B")); // "äb" / "ÄB"
}

TEST_F(RegistryTest, ExpandStringsAreExpandedOnRead) {
    ScopedEnv var("KYV_REG_TEST_DIR", "/opt/kyv");
    // Five cases in one string: a variable, the same in lower case, one that is not set, a lone
    // percent sign and a double one. The first two are replaced; the other three must come back as
    // they are, so "100%" is not damaged and "%%" does not shrink.
    const std::string stored = "%KYV_REG_TEST_DIR%\\bin;%kyv_reg_test_dir%;%KYV_UNSET_VARIABLE_X%;100%;%%";
    ASSERT_EQ(SetExpandString(Root::LocalMachine, "Software\\KyvExpand", "Path", stored), kErrorSuccess);
    std::string text;
    ASSERT_EQ(GetString(Root::LocalMachine, "Software\\KyvExpand", "Path", &text), kErrorSuccess);
    EXPECT_EQ(text, "/opt/kyv\\bin;/opt/kyv;%KYV_UNSET_VARIABLE_X%;100%;%%");
    std::u16string wide;
    ASSERT_EQ(GetStringW(Root::LocalMachine, "Software\\KyvExpand", "Path", &wide), kErrorSuccess);
    // The wide reader must expand in the same way as the narrow one.
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    // Raw reads give the stored text.
    ValueType type = ValueType::None;
    Bytes data;
    ASSERT_EQ(GetValue(Root::LocalMachine, "Software\\KyvExpand", "Path", &type, &data), kErrorSuccess);
    EXPECT_EQ(type, ValueType::ExpandString);
    EXPECT_EQ(data, Utf16ToBytes(Utf8ToUtf16(stored), true));
}

// A write through View::Wow64_32 to Software\KyvView lands in Software\Wow6432Node\KyvView. That
// is checked by reading the node's path in the default view, for the machine and for the user.
TEST_F(RegistryTest, The32BitViewIsTheWow6432NodeKey) {
    for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
        ASSERT_EQ(SetDword(root, "Software\\KyvView", "Bits", 32, View::Wow64_32), kErrorSuccess);
        uint32_t value = 0;
        EXPECT_EQ(GetDword(root, "SOFTWARE\\WOW6432NODE\\KyvView", "Bits", &value), kErrorSuccess);
        EXPECT_EQ(value, 32u);
        // The same path in the default view stays empty, so the 32-bit write did not reach both
        // places.
        EXPECT_EQ(GetDword(root, "Software\\KyvView", "Bits", &value), kErrorFileNotFound);
        // A path already in the node is not moved twice; paths outside Software are shared.
        EXPECT_EQ(GetDword(root, "Software\\Wow6432Node\\KyvView", "Bits", &value, View::Wow64_32), kErrorSuccess);
        ASSERT_EQ(SetDword(root, "System\\KyvShared", "Bits", 64, View::Wow64_32), kErrorSuccess);
        EXPECT_EQ(GetDword(root, "System\\KyvShared", "Bits", &value), kErrorSuccess);
    }
    std::vector<std::string> names;
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, "Software", &names, View::Wow64_32), kErrorSuccess);
    // In this view "Software" means the node itself, so its contents are listed and not the node's
    // own name.
    EXPECT_EQ(names, std::vector<std::string>{"KyvView"});
}

// First the root names, long, short and in lower case; then the roots that are only other ways to
// a key, each written through the alias and read through the full path.
TEST_F(RegistryTest, RootsParseAndTheAliasesReachTheirKeys) {
    struct Case {
        const char* name;
        bool known;
        Root root;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE", true, Root::LocalMachine},   {"HKLM", true, Root::LocalMachine},
        {"hkey_current_user", true, Root::CurrentUser},     {"HKCU", true, Root::CurrentUser},
        {"HKEY_CLASSES_ROOT", true, Root::ClassesRoot},     {"HKEY_USERS", true, Root::Users},
        {"HKEY_CURRENT_CONFIG", true, Root::CurrentConfig}, {"HKCC", true, Root::CurrentConfig},
        {"HKEY_LOCAL", false, Root::LocalMachine},          {"", false, Root::LocalMachine},
        {"HKLM\\Software", false, Root::LocalMachine},      {"HKEY_PERFORMANCE_DATA", false, Root::LocalMachine},
    };
    for (const Case& c : cases) {
        // Starts at a value that only the HKEY_USERS case expects, so in the other known cases a
        // parse that succeeds without setting the root is noticed.
        Root root = Root::Users;
        EXPECT_EQ(ParseRoot(c.name, &root), c.known) << c.name;
        // For unknown names only the refusal is checked; the root in the table is a filler.
        if (c.known) {
            EXPECT_EQ(root, c.root) << c.name;
        }
    }
    // A number outside the enumeration is refused as an argument, not reported as a missing key.
    EXPECT_EQ(KeyExists(static_cast<Root>(42), "Software"), kErrorInvalidParameter);

    uint32_t value = 0;
    ASSERT_EQ(SetDword(Root::ClassesRoot, ".kyv", "X", 1), kErrorSuccess);
    // ClassesRoot is Software\Classes of the local machine.
    EXPECT_EQ(GetDword(Root::LocalMachine, "Software\\Classes\\.kyv", "X", &value), kErrorSuccess);
    ASSERT_EQ(SetDword(Root::CurrentConfig, "Kyv", "X", 2), kErrorSuccess);
    EXPECT_EQ(GetDword(Root::LocalMachine, "System\\CurrentControlSet\\Hardware Profiles\\Current\\Kyv", "X", &value),
              kErrorSuccess);
    EXPECT_EQ(value, 2u);

    // A user's keys lie under Users in a key named after the decimal user id, and CurrentUser
    // leads to the one of the calling process.
    const std::string uid = std::to_string(::getuid());
    ASSERT_EQ(SetDword(Root::CurrentUser, "Software\\KyvMine", "X", 3), kErrorSuccess);
    EXPECT_EQ(GetDword(Root::Users, uid + "\\Software\\KyvMine", "X", &value), kErrorSuccess);
    EXPECT_EQ(value, 3u);
    // The user's Software key is apart from the machine's, although the path reads the same.
    EXPECT_EQ(GetDword(Root::LocalMachine, "Software\\KyvMine", "X", &value), kErrorFileNotFound);
    std::vector<std::string> names;
    ASSERT_EQ(EnumSubKeys(Root::Users, "", &names), kErrorSuccess);
    EXPECT_EQ(names, std::vector<std::string>{uid});
    // Without KYVERN_AS_USER a user id that has no keys is simply not found; BadArgumentsAndRights
    // shows that an ordinary user is denied instead.
    EXPECT_EQ(KeyExists(Root::Users, "4000000000"), kErrorFileNotFound);
}

// Overwrites the database with bytes that are no database and expects writing, reading, listing
// and deleting to report kErrorBadDb alike.
TEST_F(RegistryTest, CorruptMachineDbGivesBadDbAndIsLeftAsItWas) {
    const std::string path = MachineDbPath();
    const std::string garbage(8192, '\x5A');
    std::ofstream(path, std::ios::binary) << garbage;
    // Has to come after the file was overwritten and before the calls below, so that they open the
    // damaged file and do not go on with what this thread had open.
    MachineDb::CloseThisThread();
    std::string text;
    std::vector<std::string> names;
    EXPECT_EQ(SetString(Root::LocalMachine, "Software\\Kyv", "A", "x"), kErrorBadDb);
    EXPECT_EQ(GetString(Root::LocalMachine, "Software\\Kyv", "A", &text), kErrorBadDb);
    EXPECT_EQ(EnumSubKeys(Root::LocalMachine, "Software", &names), kErrorBadDb);
    EXPECT_EQ(DeleteKey(Root::LocalMachine, "Software"), kErrorBadDb);
    // The file must match byte for byte: a failed call may not replace it with a new, empty
    // database, which would destroy whatever could still be recovered.
    EXPECT_EQ(ReadFile(path), garbage);
}

// Builds a small tree around the key "A", deletes it in lower case, and checks that each key below
// it is gone and each neighbour is still there.
TEST_F(RegistryTest, DeletingAKeyDeletesEverythingBelowItAndNothingBeside) {
    ASSERT_EQ(SetDword(Root::LocalMachine, "Software\\Tree\\A", "v", 1), kErrorSuccess);
    ASSERT_EQ(SetDword(Root::LocalMachine, "Software\\Tree\\A\\B\\C", "v", 2), kErrorSuccess);
    ASSERT_EQ(CreateKey(Root::LocalMachine, "Software\\Tree\\A\\B2"), kErrorSuccess);
    // Siblings whose names start like the deleted key, or sort right after it.
    ASSERT_EQ(SetDword(Root::LocalMachine, "Software\\Tree\\AB", "v", 3), kErrorSuccess);
    // The character ] (0x5D) comes directly after the backslash (0x5C). A delete of the range from
    // "A\" up to "A]" has to leave out its upper end, or this key would go too.
    ASSERT_EQ(SetDword(Root::LocalMachine, "Software\\Tree\\A]", "v", 4), kErrorSuccess);
    // The space at the end belongs to the name; were it trimmed, this would be the deleted key
    // itself.
    ASSERT_EQ(SetDword(Root::LocalMachine, "Software\\Tree\\A ", "v", 5), kErrorSuccess);

    ASSERT_EQ(DeleteKey(Root::LocalMachine, "software\\tree\\a"), kErrorSuccess);
    uint32_t value = 0;
    // "A\B" is in the list although no call created it directly: it came into being as the parent
    // of "A\B\C".
    for (const char* gone :
         {"Software\\Tree\\A", "Software\\Tree\\A\\B", "Software\\Tree\\A\\B\\C", "Software\\Tree\\A\\B2"}) {
        EXPECT_EQ(KeyExists(Root::LocalMachine, gone), kErrorFileNotFound) << gone;
        EXPECT_EQ(GetDword(Root::LocalMachine, gone, "v", &value), kErrorFileNotFound) << gone;
    }
    std::vector<std::string> names;
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, "Software\\Tree", &names), kErrorSuccess);
    // The second characters decide: space is 0x20, B is 0x42 and ] is 0x5D. Folded to lower case,
    // b would be 0x62 and "AB" would come last.
    EXPECT_EQ(names, (std::vector<std::string>{"A ", "AB", "A]"})); // upper-cased byte order
    EXPECT_EQ(GetDword(Root::LocalMachine, "Software\\Tree\\A]", "v", &value), kErrorSuccess);
    EXPECT_EQ(DeleteKey(Root::LocalMachine, "Software\\Tree\\A"), kErrorFileNotFound);
    // The empty path means the root itself, which cannot be deleted.
    EXPECT_EQ(DeleteKey(Root::LocalMachine, ""), kErrorInvalidParameter);
    // Re-created, the key starts empty.
    ASSERT_EQ(CreateKey(Root::LocalMachine, "Software\\Tree\\A"), kErrorSuccess);
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, "Software\\Tree\\A", &names), kErrorSuccess);
    EXPECT_TRUE(names.empty());
}

TEST_F(RegistryTest, BadArgumentsAndRights) {
    const std::string longName(256, 'k');
    uint32_t value = 0;
    // In order: an empty key name between two separators, a key name of 256 characters where 255
    // is the limit, a zero character in the path, one in the value name, and a value name of 16384
    // characters where 16383 is the limit. The explicit lengths 9 and 3 keep the text after the
    // zero, which a plain literal would lose.
    struct Case {
        std::string path;
        std::string name;
    } bad[] = {
        {"Software\\\\Kyv", "v"},
        {"Software\\" + longName, "v"},
        {std::string("Soft\0ware", 9), "v"},
        {"Software\\Kyv", std::string("v\0w", 3)},
        {"Software\\Kyv", std::string(16384, 'n')},
    };
    for (const Case& c : bad) {
        EXPECT_EQ(SetDword(Root::LocalMachine, c.path, c.name, 1), kErrorInvalidParameter) << c.path.size();
        // Reading refuses the same arguments and does not answer that the value is missing.
        EXPECT_EQ(GetDword(Root::LocalMachine, c.path, c.name, &value), kErrorInvalidParameter) << c.path.size();
    }
    EXPECT_EQ(SetDword(Root::LocalMachine, "\\Software\\Kyv\\", "v", 1), kErrorSuccess); // outer separators
    EXPECT_EQ(GetDword(Root::LocalMachine, "Software\\Kyv", "v", &value), kErrorSuccess);
    // An empty item would look like the end of the list when read back, and "b" would be lost, so
    // the write is refused.
    EXPECT_EQ(SetMultiString(Root::LocalMachine, "Software\\Kyv", "m", {"a", "", "b"}), kErrorInvalidParameter);
    EXPECT_EQ(GetDword(Root::LocalMachine, "Software\\Kyv", "v", nullptr), kErrorInvalidParameter);
    EXPECT_EQ(EnumValues(Root::LocalMachine, "Software\\Kyv", nullptr), kErrorInvalidParameter);

    // An ordinary user reads the machine keys and writes only its own.
    ScopedEnv asUser("KYVERN_AS_USER", "1");
    EXPECT_EQ(GetDword(Root::LocalMachine, "Software\\Kyv", "v", &value), kErrorSuccess);
    EXPECT_EQ(SetDword(Root::LocalMachine, "Software\\Kyv", "v", 2), kErrorAccessDenied);
    EXPECT_EQ(DeleteKey(Root::LocalMachine, "Software\\Kyv"), kErrorAccessDenied);
    // ClassesRoot lies in the machine's keys, so the user's rights are judged by where the alias
    // leads.
    EXPECT_EQ(SetDword(Root::ClassesRoot, ".kyv", "v", 2), kErrorAccessDenied);
    EXPECT_EQ(SetDword(Root::CurrentUser, "Software\\Kyv", "v", 2), kErrorSuccess);
    // The user's own keys stay writable when reached through Users and the user id.
    EXPECT_EQ(SetDword(Root::Users, std::to_string(::getuid()) + "\\Software\\Kyv", "w", 2), kErrorSuccess);
    // Another user's keys may not even be read, and the answer does not tell whether they exist.
    EXPECT_EQ(GetDword(Root::Users, std::to_string(::getuid() + 1) + "\\Software\\Kyv", "v", &value),
              kErrorAccessDenied);
}

namespace {

// Answers "Printers\<name>" keys from a map, as the spooler keeps its printers' keys.
class FakePrinterKeys : public IRegistryKeyProvider {
public:
    // Paths arrive relative to the registered prefix, so the empty path is the prefix key itself
    // and exists even without printers.
    uint32_t KeyExists(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return path.empty() || printers_.count(FoldName(path)) ? kErrorSuccess : kErrorFileNotFound;
    }
    // Only the prefix key has keys below it; a printer answers with an empty list, and an unknown
    // one is not found.
    uint32_t EnumSubKeys(const std::string& path, std::vector<std::string>* names) override {
        std::lock_guard<std::mutex> lock(mutex_);
        names->clear();
        if (!path.empty()) {
            return printers_.count(FoldName(path)) ? kErrorSuccess : kErrorFileNotFound;
        }
        for (const auto& entry : printers_) {
            // The second part of the entry is the name as it was created, while the first is
            // folded for lookups.
            names->push_back(entry.second);
        }
        return kErrorSuccess;
    }
    // Takes no lock of its own: KeyExists locks mutex_, and std::mutex must not be locked twice by
    // one thread.
    uint32_t EnumValues(const std::string& path, std::vector<std::string>* names) override {
        names->clear();
        if (KeyExists(path) != kErrorSuccess) {
            return kErrorFileNotFound;
        }
        if (!path.empty()) {
            names->push_back("Name");
        }
        return kErrorSuccess;
    }
    // A printer has the one value "Name", found in any case because the folded form is compared.
    // The data is given as the registry stores a string, UTF-16 with its terminator, so that
    // GetString can decode it like a stored value.
    uint32_t GetValue(const std::string& path, const std::string& name, ValueType* type, Bytes* data) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = printers_.find(FoldName(path));
        if (it == printers_.end() || FoldName(name) != "NAME") {
            return kErrorFileNotFound;
        }
        *type = ValueType::String;
        *data = Utf16ToBytes(Utf8ToUtf16(it->second), true);
        return kErrorSuccess;
    }
    uint32_t CreateKey(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Creating a printer again under another case keeps one entry but takes over the new
        // spelling.
        printers_[FoldName(path)] = path;
        return kErrorSuccess;
    }

private:
    // Guards printers_; the methods that touch the map hold it while they do.
    std::mutex mutex_;
    // From the folded name to the name as created, which gives lookups without case and listings
    // with it.
    std::map<std::string, std::string> printers_;
};

} // namespace

// Puts a provider at the Printers key, works through the ordinary registry calls above, beside and
// below it, then takes it away again. Keys from the provider and keys from the database must look
// like one tree.
TEST_F(RegistryTest, VirtualKeysAreAnsweredByTheirProvider) {
    const std::string prefix = "System\\CurrentControlSet\\Control\\Print\\Printers";
    auto provider = std::make_shared<FakePrinterKeys>();
    ASSERT_EQ(RegisterVirtualKeyProvider(Root::LocalMachine, prefix, provider), kErrorSuccess);
    // The prefix is compared without case, so this is the same place and the first provider stays.
    EXPECT_EQ(RegisterVirtualKeyProvider(Root::LocalMachine, "system\\currentcontrolset\\control\\print\\PRINTERS",
                                         std::make_shared<FakePrinterKeys>()),
              kErrorAlreadyExists);
    EXPECT_EQ(RegisterVirtualKeyProvider(Root::LocalMachine, "", provider), kErrorInvalidParameter);
    EXPECT_EQ(RegisterVirtualKeyProvider(Root::LocalMachine, "X", nullptr), kErrorInvalidParameter);

    // The key goes to the provider and not to the database, which shows at the end: once the
    // provider is gone, so is the printer.
    ASSERT_EQ(CreateKey(Root::LocalMachine, prefix + "\\Card Printer 1"), kErrorSuccess);
    ASSERT_EQ(SetDword(Root::LocalMachine, "System\\CurrentControlSet\\Control\\Print\\Environments", "v", 1),
              kErrorSuccess); // stored, beside the provider's key

    std::string text;
    EXPECT_EQ(GetString(Root::LocalMachine, prefix + "\\card printer 1", "name", &text), kErrorSuccess);
    // The name comes back without the prefix and in its created spelling, although it was asked
    // for in lower case.
    EXPECT_EQ(text, "Card Printer 1");
    EXPECT_EQ(KeyExists(Root::LocalMachine, prefix + "\\Other"), kErrorFileNotFound);
    EXPECT_EQ(KeyExists(Root::LocalMachine, "System\\CurrentControlSet\\Control"), kErrorSuccess);
    std::vector<std::string> names;
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, "System\\CurrentControlSet\\Control\\Print", &names), kErrorSuccess);
    // The stored key and the provider's own key appear together in one sorted list.
    EXPECT_EQ(names, (std::vector<std::string>{"Environments", "Printers"}));
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, prefix, &names), kErrorSuccess);
    EXPECT_EQ(names, std::vector<std::string>{"Card Printer 1"});
    // Writes the provider does not keep in step are refused; rights come first.
    EXPECT_EQ(SetDword(Root::LocalMachine, prefix + "\\Card Printer 1", "Attributes", 1), kErrorAccessDenied);
    {
        // The inner block ends the user's rights again before the provider is unregistered.
        ScopedEnv asUser("KYVERN_AS_USER", "1");
        EXPECT_EQ(CreateKey(Root::LocalMachine, prefix + "\\Card Printer 2"), kErrorAccessDenied);
        // The provider would have accepted the name, so its absence shows that rights were checked
        // before the provider was called.
        EXPECT_EQ(KeyExists(Root::LocalMachine, prefix + "\\Card Printer 2"), kErrorFileNotFound);
    }

    ASSERT_EQ(UnregisterVirtualKeyProvider(Root::LocalMachine, prefix), kErrorSuccess);
    EXPECT_EQ(UnregisterVirtualKeyProvider(Root::LocalMachine, prefix), kErrorFileNotFound);
    // The path now leads to the database, where the printer was never stored.
    EXPECT_EQ(GetString(Root::LocalMachine, prefix + "\\Card Printer 1", "Name", &text), kErrorFileNotFound);
    ASSERT_EQ(EnumSubKeys(Root::LocalMachine, "System\\CurrentControlSet\\Control\\Print", &names), kErrorSuccess);
    // The stored neighbour is unaffected, and the Printers key leaves the listing together with
    // its provider.
    EXPECT_EQ(names, std::vector<std::string>{"Environments"});
}
