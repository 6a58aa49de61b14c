/*
 * Checks helpers that expand command templates, read the registry, judge user rights, look up
 * driver texts, query services and start programs. The tests steer them through environment
 * variables, which ScopedEnv puts back at the end of a scope, and through a ProgramFolder that
 * gives the test a private machine root. That folder has to exist before the registry is written,
 * so it is declared ahead of those calls.
 */
#include "TestPaths.h"
#include "QluiTestSupport.h"
#include "SystemHelpers.h"

#include "HostTestSupport.h"
#include "platform/Registry.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace quillonUI1;
using platform::registry::Root;

namespace {

// Sets an environment variable for one scope and restores the earlier state in the destructor. The
// environment belongs to the whole process, so no other thread should be using it meanwhile.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // from getenv.
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // A variable that was unset is removed again rather than left empty, since a reader can
        // tell the two apart.
        if (had_) {
            ::setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

} // namespace

TEST(QluiSystemHelpersTest, ExpandCommandTemplateReplacesInOrder) {
    // A button id of "-1" expands to nothing: with "-1", "12", "-1" the three brackets become
    // [][12][]. Placeholders are case-sensitive, so %new_line% stays. The folder is inserted as
    // given, so it must bring its own closing slash.
    const struct {
        const char* templ;
        const char* b1;
        const char* b2;
        const char* b3;
        const char* expected;
    } cases[] = {
        {"%REP_APP%DKyvUIP.exe -p \"%NOM_IMPR%\" -l %LANGUE%", "-1", "-1", "-1",
         "/opt/app/DKyvUIP.exe -p \"Duvo 1\" -l fr"},
        {"ev %ID_NOTIF% [%ID_BTN1%][%ID_BTN2%][%ID_BTN3%]", "-1", "12", "-1", "ev 42 [][12][]"},
        {"a%NEW_LINE%b%new_line%", "-1", "-1", "-1", "a\nb%new_line%"},
        {"%ID_IMPR%", "-1", "-1", "-1", "0123456789ABCDEF0123456789ABCDEF01234567"},
        // A value holding a later placeholder is replaced in its turn.
        {"%REP_APP%", "-1", "-1", "-1", "/opt/app/"},
        {"%NOM_IMPR%", "7", "-1", "-1", "Duvo 1"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.templ);
        EXPECT_EQ(ExpandCommandTemplate(each.templ, "/opt/app/", "fr", "0123456789ABCDEF0123456789ABCDEF01234567",
                                        "Duvo 1", "42", each.b1, each.b2, each.b3),
                  QString::fromUtf8(each.expected));
    }
    // The name is inserted before the notification id is replaced, so %ID_NOTIF% inside the name
    // becomes 9. With the two steps swapped it would stay in the result.
    EXPECT_EQ(ExpandCommandTemplate("%NOM_IMPR%", "", "", "", "x %ID_NOTIF% y", "9", "-1", "-1", "-1"), "x 9 y");
}

TEST(QluiSystemHelpersTest, RegistryReadsTakeWhatFitsAndLeaveTheRest) {
    hosttest::ProgramFolder program; // a private machine root
    using platform::registry::ValueType;
    const std::string policies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    // A missing EnableLUA value reads as 0, the same as switched off.
    EXPECT_EQ(IsUacEnabled(), 0u);
    ASSERT_EQ(platform::registry::SetDword(Root::LocalMachine, policies, "EnableLUA", 1), 0u);
    EXPECT_EQ(IsUacEnabled(), 1u);

    const std::string chk = "SOFTWARE\\Kyvern\\QuillonSvc\\ChkSwUpd";
    // 77 is a marker: finding it unchanged after a failed read shows that the output was not
    // touched.
    uint32_t value = 77;
    EXPECT_FALSE(QueryRegistryDword(Root::LocalMachine, QString::fromStdString(chk), "runStatus", &value));
    EXPECT_EQ(value, 77u);
    platform::registry::SetDword(Root::LocalMachine, chk, "runStatus", 1);
    EXPECT_TRUE(QueryRegistryDword(Root::LocalMachine, QString::fromStdString(chk), "runStatus", &value));
    EXPECT_EQ(value, 1u);
    // A 64-bit value does not fit the 32-bit output, so the read fails even though the number 5
    // would.
    platform::registry::SetQword(Root::LocalMachine, chk, "wide", 5);
    value = 77;
    EXPECT_FALSE(QueryRegistryDword(Root::LocalMachine, QString::fromStdString(chk), "wide", &value));
    EXPECT_EQ(value, 77u);

    const std::string setup = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kyvern Card Suite";
    EXPECT_EQ(ReadDisplayVersion(QString::fromStdString(setup)), "");
    platform::registry::SetString(Root::LocalMachine, setup, "DisplayVersion", "4.2.1");
    EXPECT_EQ(ReadDisplayVersion(QString::fromStdString(setup)), "4.2.1");
    // 300 characters and the terminator at two bytes each make 602 bytes. The result is then
    // empty, not a shortened version.
    platform::registry::SetString(Root::LocalMachine, setup, "DisplayVersion", std::string(300, '9'));
    EXPECT_EQ(ReadDisplayVersion(QString::fromStdString(setup)), ""); // 602 bytes do not fit
}

TEST(QluiSystemHelpersTest, RightsAndVersion) {
    {
        ScopedEnv version("KYVERN_OS_VERSION", "5.1.2600");
        EXPECT_TRUE(IsBeforeVista());
    }
    {
        ScopedEnv version("KYVERN_OS_VERSION", "6.0.6000");
        EXPECT_FALSE(IsBeforeVista());
    }
    // The new root has no EnableLUA yet, which the first AdministratorCommandsEnabled check relies
    // on.
    hosttest::ProgramFolder program;
    const std::string policies = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    {
        // The inner scope ends the user role before the policy is written below.
        ScopedEnv user("KYVERN_AS_USER", "1");
        EXPECT_FALSE(IsUserAdministrator());
        EXPECT_FALSE(AdministratorCommandsEnabled()); // no user account control: administrators only
    }
    // Writing the machine's policies takes an administrator.
    ASSERT_EQ(platform::registry::SetDword(Root::LocalMachine, policies, "EnableLUA", 1), 0u);
    // The role is taken on again after the write, so the true result comes from EnableLUA being 1
    // and not from administrator rights.
    ScopedEnv user("KYVERN_AS_USER", "1");
    EXPECT_TRUE(AdministratorCommandsEnabled()); // under user account control the shield asks
}

TEST(QluiSystemHelpersTest, DriverTypeTextFallsBack) {
    hosttest::ProgramFolder program;
    program.Write("DrvType.xml", hosttest::DataFile({{"0", "Card printer"}, {"3", "Duvo"}}));
    const QString file = QString::fromStdString(program.Path()) + "/DrvType.xml";
    // The type number is looked up as a decimal id. If it is not listed, the id in the last
    // argument is tried, and if that or the file is missing the text is empty.
    EXPECT_EQ(LookupDriverTypeText(3, file, "0"), "Duvo");
    EXPECT_EQ(LookupDriverTypeText(7, file, "0"), "Card printer");
    EXPECT_EQ(LookupDriverTypeText(7, file, "9"), "");
    EXPECT_EQ(LookupDriverTypeText(3, file + ".missing", "0"), "");
}

TEST(QluiSystemHelpersTest, ServiceStateOfAnUnknownServiceIsNotRunning) {
    hosttest::ProgramFolder program;
    EXPECT_FALSE(IsServiceRunning("NoSuchService"));
    EXPECT_FALSE(StartServiceAndWait("NoSuchService"));
    // Stopping fails too: a service that does not exist does not count as already stopped.
    EXPECT_FALSE(StopServiceAndWait("NoSuchService"));
}

TEST(QluiSystemHelpersTest, RunShellCommandStartsTheProgramWithItsArguments) {
    hosttest::ProgramFolder program;
    const std::string record = program.Path() + "/record";
    // Must be set before the start, because the started program inherits the environment of that
    // moment.
    ScopedEnv file("KYV_RECORD_FILE", record.c_str());
    const QString recorder = QString::fromStdString(kyvtest::TestPath("KYV_RECORDER"));
    // Unescaped, the argument text is -p "Duvo \"card\" 1" -x. Outer quotes keep the spaces
    // together and \" is a literal quote, which gives three arguments.
    EXPECT_TRUE(RunShellCommand(nullptr, "", recorder, "-p \"Duvo \\\"card\\\" 1\" -x", "", 1, true, 10000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits up to ten seconds for the record file to appear before reading it.
    while (!QFile::exists(QString::fromStdString(record)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<std::string> argv = qluitest::ReadRecord(record);
    // Four entries: the program itself at index 0, then the three arguments.
    ASSERT_EQ(argv.size(), 4u);
    EXPECT_EQ(argv[1], "-p");
    EXPECT_EQ(argv[2], "Duvo \"card\" 1");
    EXPECT_EQ(argv[3], "-x");
    EXPECT_FALSE(RunShellCommand(nullptr, "", recorder + ".missing", "", "", 1, false, 0));
    // The recorder exists, so here it is "print" in the second argument that makes the call fail.
    EXPECT_FALSE(RunShellCommand(nullptr, "print", recorder, "", "", 1, false, 0));
}
