/*
 * Tests the helpers that decide whether the user may run the wizard, read the installed version,
 * hash files, look up driver names and sleep. The machine is simulated: a temporary root takes the
 * registry writes, and scoped environment variables set the system version and the kind of user.
 * Both are undone at the end of their scope, so each case starts afresh. The sleep test swaps a
 * process-wide function and has to put it back.
 */
#include "WizardRights.h"
#include "WizardSleep.h"

#include "ScopedEnv.h"
#include "TempMachineRoot.h"

#include <platform/Registry.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace reg = platform::registry;

namespace {

constexpr const char* kPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
// The SHA-1 of no bytes at all.
constexpr const char* kEmptySha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

TEST(WzRights, OsVersionPolicyAndAdministratorTable) {
    // The rows follow one rule: an administrator is allowed everywhere, another user only from
    // Vista on and with EnableLUA set. So "10.0.19045" with 1 lets a plain user pass, with 0 or no
    // value it does not, and "5.1.2600" with 1 does not either.
    struct Case {
        const char* os;
        int enableLua; // -1: absent
        bool administrator;
        bool beforeVista;
        bool allowed;
    };
    const Case cases[] = {
        {"5.1.2600", -1, true, true, true},      {"5.1.2600", -1, false, true, false},
        {"5.1.2600", 1, false, true, false},     {"5.1.2600", 0, true, true, true},
        {"10.0.19045", 1, false, false, true},   {"10.0.19045", 1, true, false, true},
        {"10.0.19045", 0, false, false, false},  {"10.0.19045", 0, true, false, true},
        {"10.0.19045", -1, false, false, false}, {"10.0.19045", -1, true, false, true},
        {"6.1.7601", 1, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.os) + " EnableLUA " + std::to_string(c.enableLua) +
                     (c.administrator ? " admin" : " user"));
        // A new root for each row, or the EnableLUA of one row would still be there for a later
        // row that needs it absent.
        kyvtest::TempMachineRoot root;
        kyvtest::ScopedEnv os("KYVERN_OS_VERSION", c.os);
        if (c.enableLua >= 0) {
            ASSERT_EQ(
                reg::SetDword(reg::Root::LocalMachine, kPolicyKey, "EnableLUA", static_cast<uint32_t>(c.enableLua)),
                0u);
        }
        kyvtest::ScopedEnv user("KYVERN_AS_USER", c.administrator ? "0" : "1");
        EXPECT_EQ(wizard::IsOsBeforeVista(), c.beforeVista);
        // An absent value counts as 0, the same as UAC switched off.
        EXPECT_EQ(wizard::IsUacEnabled(), c.enableLua > 0 ? 1u : 0u);
        EXPECT_EQ(wizard::IsUserAdministrator(), c.administrator);
        EXPECT_EQ(wizard::HasSufficientRights(), c.allowed);
    }
    // A token passed in decides by itself: the environment says plain user, yet the answer is
    // administrator.
    wizard::UserToken other;
    other.administrator = true;
    kyvtest::ScopedEnv user("KYVERN_AS_USER", "1");
    EXPECT_TRUE(wizard::IsUserAdministrator(&other));
}

TEST(WzRights, InstalledVersionReadsDisplayVersionWithinItsBuffer) {
    kyvtest::TempMachineRoot root;
    const std::string path = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KyvernSuite";
    // The key does not exist yet, which gives an empty text and not an error.
    EXPECT_EQ(wizard::ReadInstalledVersion(QString::fromStdString(path)), QString());
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, path, "DisplayVersion", "2.1.0.5"), 0u);
    EXPECT_EQ(wizard::ReadInstalledVersion(QString::fromStdString(path)), QString("2.1.0.5"));
    EXPECT_EQ(wizard::ReadInstalledVersion("Software\\Nowhere"), QString());
    const std::string fits(255, '7'); // 255 characters and the terminator: 512 bytes
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, path, "DisplayVersion", fits), 0u);
    EXPECT_EQ(wizard::ReadInstalledVersion(QString::fromStdString(path)).size(), 255);
    // One character more makes 257 units with the terminator, or 514 bytes. The value no longer
    // fits in 512 and is given up whole, not cut short.
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, path, "DisplayVersion", std::string(256, '7')), 0u);
    EXPECT_EQ(wizard::ReadInstalledVersion(QString::fromStdString(path)), QString());
}

TEST(WzRights, FileSha1MatchesSha1sumAndMissingFilesHashEmpty) {
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.bin");
    // Opening for writing creates the file; the temporary object closes it at the end of the
    // statement.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_EQ(wizard::FileSha1Hex(empty), QString(kEmptySha1));
    // An unreadable path hashes like an empty file, so the hash alone cannot tell a caller which
    // of the two it was.
    EXPECT_EQ(wizard::FileSha1Hex(dir.filePath("missing.bin")), QString(kEmptySha1));
    const QString big = dir.filePath("big.bin");
    {
        // The inner scope closes the file, which writes out buffered data before sha1sum reads it.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 24593 bytes: three blocks of 8192 and 17 left over, so a reader working in such blocks
        // must also count a short last one.
        QByteArray block(8192 * 3 + 17, '\0');
        for (int i = 0; i < block.size(); ++i) {
            block[i] = static_cast<char>(i * 31 + 7);
        }
        file.write(block);
    }
    QProcess sha1sum;
    sha1sum.start("sha1sum", {big});
    ASSERT_TRUE(sha1sum.waitForFinished(10000));
    const QString expected = QString::fromLatin1(sha1sum.readAllStandardOutput()).section(' ', 0, 0);
    // Guards the comparison: if sha1sum printed nothing, the expected text would be empty.
    EXPECT_EQ(expected.size(), 40);
    EXPECT_EQ(wizard::FileSha1Hex(big), expected);
}

TEST(WzRights, DriverNameByTypeTakesTheFirstNameInOrder) {
    wizard::DriverMap drivers;
    // Zeta goes in before Alpha, yet Alpha is found: the order of the names counts, not that of
    // insertion. An unknown type such as 7 gives an empty name.
    drivers.insert("Kyvern Zeta", 12);
    drivers.insert("Kyvern Alpha", 12);
    drivers.insert("Kyvern Duvo", 3);
    EXPECT_EQ(wizard::DriverNameByType(drivers, 12), QString("Kyvern Alpha"));
    EXPECT_EQ(wizard::DriverNameByType(drivers, 3), QString("Kyvern Duvo"));
    EXPECT_EQ(wizard::DriverNameByType(drivers, 7), QString());
}

TEST(WzSleep, TestsRecordAndShortenTheWaits) {
    std::vector<int> asked;
    // The replacement only notes the requested milliseconds, so 28 seconds of waiting pass in
    // under one.
    wizard::Sleeper previous = wizard::SetSleeper([&asked](int ms) { asked.push_back(ms); });
    const auto start = std::chrono::steady_clock::now();
    wizard::Sleep(3000);
    wizard::Sleep(25000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(asked, (std::vector<int>{3000, 25000}));
    // The lambda refers to the local vector, so it must not stay installed after this test.
    wizard::SetSleeper(previous);
    const auto real = std::chrono::steady_clock::now();
    wizard::Sleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - real, std::chrono::milliseconds(30));
}

} // namespace
