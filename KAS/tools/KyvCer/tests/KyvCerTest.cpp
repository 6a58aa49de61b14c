// KyvCer as a real process against a private machine root, with certificates made by the openssl program.
#include "ToolRunner.h"

#include "platform/CertificateStore.h"
#include "platform/MachineRoot.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using tooltest::ReadFileBytes;
using tooltest::RunTool;

// GoogleTest builds a new fixture object for each test, so no certificate or key file passes from
// one test to the next.
class KyvCerTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without its
    // work folder. mkdir makes just the last part of the path, so the root must exist by then.
    void SetUp() override { ASSERT_EQ(::mkdir(work_.c_str(), 0700), 0); }

    // Makes a self-signed DER certificate with the subject; gives its path and, in *sha1, the SHA-1
    // fingerprint that openssl prints, without colons.
    std::string Make(const std::string& name, const std::string& subject, std::string* sha1) {
        const std::string base = work_ + "/" + name;
        // -nodes leaves the key unencrypted and -subj gives the whole subject, so openssl has
        // nothing to ask for and can't stall the test. The subject stands in single quotes for the
        // shell and may hold spaces but no single quote; the paths are unquoted and must hold
        // neither.
        const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                                 "-keyout " +
                                 base + ".key -outform DER -out " + base + ".der -days 2 -subj '" + subject +
                                 "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(make.c_str()), 0);
        const std::string print =
            "openssl x509 -inform DER -in " + base + ".der -noout -fingerprint -sha1 > " + base + ".sha1";
        EXPECT_EQ(std::system(print.c_str()), 0);
        const std::string line = ReadFileBytes(base + ".sha1");
        sha1->clear();
        // openssl puts a label and '=' before the digits: a line ending in "=AB:CD" gives "ABCD".
        // The letter case is kept, and the tests compare it exactly with the store's file name and
        // sha1.
        for (char c : line.substr(line.find('=') + 1)) {
            if (c != ':' && c != '\n') {
                sha1->push_back(c);
            }
        }
        return base + ".der";
    }

    // Reads the store from the test process itself, so the checks don't lean on what KyvCer prints
    // or returns. The order of the list is not sorted here, so with two certificates the tests
    // compare only the size.
    std::vector<std::string> Stored() {
        std::vector<platform::certs::Certificate> list;
        EXPECT_EQ(platform::certs::ListCertificates(platform::certs::kTrustedPublisher, &list), 0u);
        std::vector<std::string> sha1s;
        for (const auto& c : list) {
            sha1s.push_back(c.sha1);
        }
        return sha1s;
    }

    // Must stay above work_: members are initialised in the order of declaration, and work_ takes
    // its path from root_.
    kyvtest::TempMachineRoot root_;
    std::string work_ = root_.Path() + "/work";
};

TEST_F(KyvCerTest, AddsReplacesAndRemovesByUniqueSubject) {
    std::string driversSha1, otherSha1;
    const std::string drivers = Make("drivers", "/O=Kyvern/CN=Kyvern Card Printer Drivers", &driversSha1);
    const std::string other = Make("other", "/O=Kyvern/CN=Kyvern Tools", &otherSha1);

    const auto add = RunTool("KyvCer", {"-add", drivers});
    EXPECT_EQ(add.exitCode, 0);
    EXPECT_EQ(add.out + add.err, "");
    const std::string file = platform::CertsFolder() + "/TrustedPublisher/" + driversSha1 + ".cer";
    // The stored file carries the fingerprint as its name and holds the same bytes as the DER
    // input.
    EXPECT_EQ(ReadFileBytes(file), ReadFileBytes(drivers));
    EXPECT_EQ(RunTool("KyvCer", {"-add", drivers}).exitCode, 0); // an equal certificate is replaced
    EXPECT_EQ(RunTool("KyvCer", {"-ADD", other}).exitCode, 0);
    // Three adds of two certificates leave two entries, and the upper-case -ADD was taken like
    // -add.
    EXPECT_EQ(Stored().size(), 2u);

    EXPECT_EQ(RunTool("KyvCer", {"-remove", "Kyvern"}).exitCode, 1); // both subjects hold it: nothing deleted
    EXPECT_EQ(RunTool("KyvCer", {"-remove", "Nobody"}).exitCode, 1);
    EXPECT_EQ(Stored().size(), 2u);
    EXPECT_EQ(RunTool("KyvCer", {"-Remove", "printer drivers"}).exitCode, 0); // case does not matter
    // "printer drivers" is only a part of the first subject's CN and does not occur in the second,
    // so exactly one certificate matches and the other one stays.
    EXPECT_EQ(Stored(), std::vector<std::string>{otherSha1});
    // The text that matched before now matches nothing, and that is a failure, not a quiet
    // success.
    EXPECT_EQ(RunTool("KyvCer", {"-remove", "Printer Drivers"}).exitCode, 1);
}

TEST_F(KyvCerTest, FailuresEndWithOne) {
    std::string sha1;
    const std::string drivers = Make("drivers", "/CN=Kyvern Drivers", &sha1);
    tooltest::WriteFileBytes(work_ + "/text.cer", "-----BEGIN nothing-----\n");
    // The order counts: indexes 0 to 4 are command lines of a wrong form, the last three have the
    // right form but a file that can't be taken. A new case must join its group, and the limit 5
    // in the loop moves with the first group.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-add"},
        {"-add", drivers, "extra"},
        {"-list", drivers},
        {"add", drivers},
        {"-add", work_ + "/missing.cer"},
        {"-add", work_ + "/text.cer"},
        {"-add", work_}, // a folder
    };
    // A command line of neither form gets the usage on the error output; the other failures say nothing.
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto r = RunTool("KyvCer", cases[i]);
        // The first argument labels a failed case; the empty case has none, so it must not be
        // indexed.
        EXPECT_EQ(r.exitCode, 1) << (cases[i].empty() ? "(none)" : cases[i][0]);
        EXPECT_EQ(r.out, "");
        if (i < 5) {
            // rfind with position 0 can match only at the very start, so this tests a prefix and
            // lets further usage lines follow.
            EXPECT_EQ(r.err.rfind("Usage: KyvCer -add FILE | -remove SUBJECT\n", 0), 0u) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
    const auto help = RunTool("KyvCer", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: KyvCer -add FILE | -remove SUBJECT\n", 0), 0u);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(Stored().empty());

    // An ordinary user changes nothing.
    EXPECT_EQ(RunTool("KyvCer", {"-add", drivers}, 20000, {{"KYVERN_AS_USER", "1"}}).exitCode, 1);
    EXPECT_TRUE(Stored().empty());
    // ASSERT, because the next step needs a certificate in the store: with an empty one the
    // removal would end with 1 for want of a match and prove nothing about the user.
    ASSERT_EQ(RunTool("KyvCer", {"-add", drivers}).exitCode, 0);
    EXPECT_EQ(RunTool("KyvCer", {"-remove", "Kyvern"}, 20000, {{"KYVERN_AS_USER", "1"}}).exitCode, 1);
    EXPECT_EQ(Stored(), std::vector<std::string>{sha1});
}

} // namespace
