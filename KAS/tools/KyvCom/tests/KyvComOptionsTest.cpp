// The command line of KyvCom and the registry key texts of its -r option.
#include "KyvComOptions.h"
#include "PrinterDetector.h"
#include "RegistryDataKey.h"

#include <gtest/gtest.h>

using namespace kyvcom;

namespace {

// A wrong status is only recorded, not fatal: the options are returned as the parser left them, so
// the caller's own checks still run and show which fields went wrong.
KyvComOptions Parse(const std::vector<std::string>& args, ParseStatus expected = ParseStatus::kOk) {
    KyvComOptions options;
    std::string error;
    EXPECT_EQ(ParseKyvComArguments(args, &options, &error), expected) << error;
    return options;
}

} // namespace

TEST(KyvComOptionsTest, ValuesJoinedOrSeparateInAnyCaseAndLaterOnesWin) {
    KyvComOptions o = Parse({"-pFirst", "-P", "Second", "-t", "500", "-T750", "-iHost", "-fA.bin", "-OOut.prn", "-b",
                             "job.prn", "Rfv", "Sce"});
    // Later values win in both forms: "Second" came as a separate value, 750 as a joined one. The
    // same holds for the plain words, where "Sce" replaces "Rfv".
    EXPECT_EQ(o.printerName, "Second");
    EXPECT_EQ(o.timeoutMs, 750u);
    EXPECT_EQ(o.networkHost, "Host");
    EXPECT_EQ(o.firmwareFile, "A.bin");
    EXPECT_EQ(o.firmwareOutputFile, "Out.prn");
    EXPECT_EQ(o.printFile, "job.prn");
    EXPECT_EQ(o.commandText, "Sce");
}

TEST(KyvComOptionsTest, FlagsTargetAndRegistryForms) {
    // "-d1fw.bin" carries two values: the first character after "-d" is the target, the rest the
    // file name.
    KyvComOptions o = Parse({"-STATUS", "-SendBlk", "-usbPRINT", "-READ", "-d1fw.bin", "-rsync"});
    EXPECT_TRUE(o.statusFlag);
    EXPECT_TRUE(o.blockFlag);
    EXPECT_TRUE(o.usbFlag);
    EXPECT_TRUE(o.readFlag);
    EXPECT_TRUE(o.hasFirmwareTarget);
    // The target is kept as the character '1', not as the number 1.
    EXPECT_EQ(o.firmwareTarget, '1');
    EXPECT_EQ(o.firmwareFile, "fw.bin");
    EXPECT_EQ(o.registryKey, "sync");

    // "-d" with less than a target and one file character is ignored; "-readme" is the read flag.
    KyvComOptions shortD = Parse({"-d1", "-readme"});
    EXPECT_FALSE(shortD.hasFirmwareTarget);
    EXPECT_TRUE(shortD.firmwareFile.empty());
    EXPECT_TRUE(shortD.readFlag);
    // Read as "-r" with a joined value, "-readme" would have left "eadme" here.
    EXPECT_TRUE(shortD.registryKey.empty());

    // "-" alone is a command text.
    EXPECT_EQ(Parse({"-"}).commandText, "-");
    EXPECT_EQ(Parse({"-RHKEY_CURRENT_USER\\Software\\X"}).registryKey, "HKEY_CURRENT_USER\\Software\\X");
}

TEST(KyvComOptionsTest, UnknownOptionsMissingValuesAndOverlongTextsAreRefused) {
    struct Case {
        std::vector<std::string> args;
        ParseStatus status;
    };
    // A value that is absent gives kUsage, as for "-t" at the end; one that is there but cannot be
    // used gives kBadValue, as for "-tfast". 99999999999 is more than 32 bits hold (4294967295),
    // and 256 characters are one too many.
    const Case cases[] = {
        {{"-x"}, ParseStatus::kUsage},
        {{"-statusx"}, ParseStatus::kUsage},
        {{"Rfv", "-p"}, ParseStatus::kUsage},
        {{"-t"}, ParseStatus::kUsage},
        {{"-tfast"}, ParseStatus::kBadValue},
        {{"-t99999999999"}, ParseStatus::kBadValue},
        {{std::string(256, 'A')}, ParseStatus::kBadValue},
        {{"-p" + std::string(256, 'P')}, ParseStatus::kBadValue},
        {{"-r" + std::string(256, 'R')}, ParseStatus::kBadValue},
    };
    for (const Case& c : cases) {
        KyvComOptions options;
        std::string error;
        EXPECT_EQ(ParseKyvComArguments(c.args, &options, &error), c.status) << c.args[0].substr(0, 20);
    }
    // 255 characters are still taken.
    EXPECT_EQ(Parse({std::string(255, 'A')}).commandText.size(), 255u);
}

TEST(KyvComOptionsTest, RegistryKeyTexts) {
    // One key object serves all the calls, so each success must overwrite what the call before
    // left in it; isSync has to go from true back to false.
    RegistryDataKey key;
    ASSERT_TRUE(ResolveRegistryDataKey("sync", "Card Printer", &key));
    EXPECT_TRUE(key.isSync);
    EXPECT_EQ(key.root, platform::registry::Root::LocalMachine);
    EXPECT_EQ(key.path, "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Card Printer\\Sync");

    ASSERT_TRUE(ResolveRegistryDataKey("HKEY_CURRENT_USER\\Software\\X", "P", &key));
    EXPECT_FALSE(key.isSync);
    EXPECT_EQ(key.root, platform::registry::Root::CurrentUser);
    EXPECT_EQ(key.path, "Software\\X");
    // The separator after the root name may also be a forward slash.
    ASSERT_TRUE(ResolveRegistryDataKey("HKEY_USERS/S", "P", &key));
    EXPECT_EQ(key.root, platform::registry::Root::Users);
    EXPECT_EQ(key.path, "S");

    // The root name must be written in full and in upper case, be followed by a separator and
    // leave a path that is not empty.
    for (const char* refused : {"FOO", "HKEY_CURRENT_USER", "HKEY_CURRENT_USER\\", "hkey_current_user\\Software",
                                "HKEY_CURRENT_USERxSoftware", "HKCU\\Software"}) {
        EXPECT_FALSE(ResolveRegistryDataKey(refused, "P", &key)) << refused;
    }
    // A printer name that would lead the Sync key elsewhere names no key.
    EXPECT_FALSE(ResolveRegistryDataKey("sync", "A\\B", &key));
    EXPECT_FALSE(ResolveRegistryDataKey("sync", "", &key));
}

// The test is on the start of the driver name. "Badgeon" alone is too little: a family name such
// as "Kestra" or "Oravin" must follow it.
TEST(KyvComOptionsTest, SuiteDriverPrefixesCompareWithCase) {
    EXPECT_TRUE(IsSuiteDriver("Kyvern Duvo"));
    EXPECT_TRUE(IsSuiteDriver("Pimko 300"));
    EXPECT_TRUE(IsSuiteDriver("Badgeon Kestra X"));
    EXPECT_TRUE(IsSuiteDriver("Badgeon Oravin"));
    EXPECT_FALSE(IsSuiteDriver("kyvern Duvo"));
    EXPECT_FALSE(IsSuiteDriver("Badgeon"));
    EXPECT_FALSE(IsSuiteDriver("Generic Text"));
}
