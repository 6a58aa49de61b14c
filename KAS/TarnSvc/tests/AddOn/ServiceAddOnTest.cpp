// The add-on service in process: which commands name an add-on, the program started with the data's
// arguments in the add-on folder (never through a shell), the failures, and the interpreter's switch, fields
// and caller checks over the application's configuration.
#include "AddOnFixture.h"

#include "ServiceAddOnInterpreter.h"
#include "ServiceAddOnManager.h"
#include "Tarn/InterpretRequest.h"
#include "TempMachineRoot.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/Util/Application.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace Tarn;
using addontest::kAddOn;
using addontest::ReadFile;

// Gives each test a new application folder with an "addons" folder in it that holds the working
// add-on.
class ServiceAddOnTest : public ::testing::Test {
protected:
    void SetUp() override {
        appFolder_ = kyvtest::MakeTempFolder("tarnaddon.");
        addOnFolder_ = appFolder_ + "/addons";
        ASSERT_TRUE(addontest::WriteAddOn(addOnFolder_));
    }
    void TearDown() override { kyvtest::RemoveTree(appFolder_); }

    // Makes an initialised manager over the given folder setting. The application folder is passed
    // with a final slash because the manager joins the two texts without adding one.
    std::unique_ptr<IServiceAddOnManager> Manager(const std::string& addOnDir, const std::string& relative) {
        auto manager = ServiceAddOnManager::Create({kKeyAddOnDir, kKeyAddOnIsRelativeDir, kKeyAddOnAppDir},
                                                   {addOnDir, relative, appFolder_ + "/"});
        EXPECT_TRUE(manager && manager->Initialize());
        return manager;
    }

    std::string appFolder_;
    std::string addOnFolder_;
};

// The check looks at the name alone; none of these files has to exist.
TEST_F(ServiceAddOnTest, OnlyBareFileNamesNameAnAddOn) {
    // Spaces, inner dots, a few signs and UTF-8 letters beyond ASCII are allowed.
    for (const char* command : {"exitwith", "exitwith.exe", "My Tool", "tool-1_2+x.sh", "outil\xC3\xA9"}) {
        EXPECT_TRUE(ServiceAddOnManager::IsBareFileName(command)) << command;
    }
    // Refused are the empty name, dot names and two dots in a row even inside a name ("a..b"),
    // separators, drive prefixes, shell characters, quotes and control characters.
    for (const char* command : {"",
                                ".",
                                "..",
                                "..\\TarnSvc",
                                "a..b",
                                "sub\\tool",
                                "sub/tool",
                                "/bin/true",
                                "C:\\Windows\\notepad.exe",
                                "C:tool",
                                "tool;id",
                                "tool|id",
                                "tool&id",
                                "$(id)",
                                "`id`",
                                "tool>out",
                                "tool<in",
                                "tool*",
                                "tool?",
                                "tool\"",
                                "tool'",
                                "tool\n",
                                "tool\t",
                                "%PATH%",
                                "~root",
                                "tool#"}) {
        EXPECT_FALSE(ServiceAddOnManager::IsBareFileName(command)) << command;
    }
}

// Checks how the folder setting, the relative switch and the application folder combine, and when
// Initialize gives up.
TEST_F(ServiceAddOnTest, InitializeBuildsTheFolder) {
    struct Case {
        std::string addOnDir;
        std::string relative;
        std::string appDir;
        bool ready;
        std::string folder;
    };
    // Only the exact text "true" makes the folder relative: with "TRUE" the path "/srv/addons" is
    // taken as it is. An empty folder setting fails, and so does a relative one without an
    // application folder. The folder column is compared only for the cases that are ready.
    const Case cases[] = {
        {"addons\\", "true", "/opt/k/", true, "/opt/k/addons\\"}, // plain concatenation
        {"/srv/addons", "false", "/opt/k/", true, "/srv/addons"},
        {"/srv/addons", "TRUE", "/opt/k/", true, "/srv/addons"},
        {"", "true", "/opt/k/", false, ""},
        {"addons", "true", "", false, "addons"},
    };
    for (const Case& c : cases) {
        auto manager = ServiceAddOnManager::Create({kKeyAddOnDir, kKeyAddOnIsRelativeDir, kKeyAddOnAppDir},
                                                   {c.addOnDir, c.relative, c.appDir});
        ASSERT_TRUE(manager);
        EXPECT_EQ(manager->Initialize(), c.ready) << c.addOnDir;
        if (c.ready) {
            // AddOnFolder is reached through the concrete class, as Create hands out the
            // interface.
            EXPECT_EQ(static_cast<ServiceAddOnManager*>(manager.get())->AddOnFolder(), c.folder);
            EXPECT_FALSE(manager->Initialize()); // only once
        }
    }
}

// Launch returns its own status, "0" for a program that ran, and gives the program's exit code
// separately in exitCode.
TEST_F(ServiceAddOnTest, LaunchRunsTheAddOnWithTheDataAsArguments) {
    // Both spellings must reach the same folder on disk, although the first leaves a backslash at
    // the end of the folder's text.
    for (const char* addOnDir : {"addons\\", "addons"}) {
        auto manager = Manager(addOnDir, "true");
        std::string exitCode;
        ASSERT_EQ(manager->Launch(kAddOn, "3 \"two words\" C:\\x\\ a\\\"b", exitCode), "0") << addOnDir;
        EXPECT_EQ(exitCode, "3");
        // Split by the Windows rules; the working folder is the add-on folder.
        EXPECT_EQ(ReadFile(addOnFolder_ + "/args.txt"), "3\ntwo words\nC:\\x\\\na\"b\n");
    }
    // Now with an absolute folder, which is used without the application folder.
    auto manager = Manager(addOnFolder_, "false");
    std::string exitCode;
    // No shell sees the data: its words arrive as they are and run nothing.
    ASSERT_EQ(manager->Launch(kAddOn, "0 $(touch pwned) ;touch pwned2", exitCode), "0");
    EXPECT_EQ(exitCode, "0");
    // The semicolon and the $( stay part of their words; only the spaces split, which makes five
    // arguments.
    EXPECT_EQ(ReadFile(addOnFolder_ + "/args.txt"), "0\n$(touch\npwned)\n;touch\npwned2\n");
    // The working folder is the add-on folder, so a touch that did run would have left its file
    // here.
    EXPECT_NE(::access((addOnFolder_ + "/pwned").c_str(), F_OK), 0);
    EXPECT_NE(::access((addOnFolder_ + "/pwned2").c_str(), F_OK), 0);
    // "X.exe" names the program X.
    ASSERT_EQ(manager->Launch("exitwith.EXE", "42", exitCode), "0");
    EXPECT_EQ(exitCode, "42");
    // Empty data means no argument at all, for which the add-on ends with 0.
    ASSERT_EQ(manager->Launch(kAddOn, "", exitCode), "0");
    EXPECT_EQ(exitCode, "0");
}

// Each command below fails for a different reason, yet all give "1800" and leave exitCode alone.
TEST_F(ServiceAddOnTest, LaunchRefusesWhatIsNoAddOn) {
    // The name is a valid one and its target can be run, but the link leads out of the add-on
    // folder.
    ASSERT_EQ(::symlink("/bin/true", (addOnFolder_ + "/escape").c_str()), 0);
    ASSERT_EQ(::mkdir((addOnFolder_ + "/sub").c_str(), 0770), 0);
    // Runnable programs below and above the add-on folder, so that the refusal of "sub/exitwith"
    // and "../outside" comes from the path and not from a missing file.
    ASSERT_TRUE(addontest::WriteAddOn(addOnFolder_ + "/sub"));
    ASSERT_TRUE(addontest::WriteAddOn(appFolder_, "outside"));
    {
        // A new file gets no execute permission, which makes "plain" a valid name for something
        // that cannot be started.
        std::ofstream plain(addOnFolder_ + "/plain");
        plain << "not a program\n";
    }
    auto manager = Manager(addOnFolder_, "false");
    for (const char* command : {"nosuch", "escape", "sub", "sub\\exitwith", "sub/exitwith", "..\\outside", "../outside",
                                "..outside", "/bin/true", "exitwith;id", "plain"}) {
        // Set beforehand, so that a write to exitCode on failure would show.
        std::string exitCode = "unchanged";
        EXPECT_EQ(manager->Launch(command, "5", exitCode), "1800") << command;
        EXPECT_EQ(exitCode, "unchanged") << command;
    }
    EXPECT_NE(::access((addOnFolder_ + "/args.txt").c_str(), F_OK), 0); // nothing ran
}

// This fixture creates no Poco application, so a request that is complete in itself ends in an
// exception instead of an error code.
TEST_F(ServiceAddOnTest, WithoutApplicationTheRequestFails) {
    const RpcFields launch = {{"method", "ADDON.Launch"}, {"command", kAddOn}, {"data", "3"}, {"caller.local", "true"}};
    ServiceAddOnInterpreter interpreter(launch, nullptr);
    RpcFields response;
    EXPECT_THROW(interpreter.Interpret(response), Poco::Exception);
}

// The interpreter reads the running application's configuration.
class ServiceAddOnInterpreterTest : public ServiceAddOnTest {
protected:
    // The base class must run first, since it creates the folder that "application.dir" names.
    // That value ends in a slash because the add-on folder is appended as plain text.
    void SetUp() override {
        ServiceAddOnTest::SetUp();
        app_->config().setString("application.dir", appFolder_ + "/");
        app_->config().setString(kKeyAddOnDir, "addons\\");
        app_->config().setString(kKeyAddOnIsRelativeDir, "true");
        app_->config().setString(kKeyAddOnEnabled, "true");
    }

    std::string Run(const RpcFields& request, std::string* result = nullptr) {
        return tarntest::InterpretRequest<ServiceAddOnInterpreter>(request, nullptr, result);
    }

    // Poco allows one Application at a time, so it lives exactly as long as the test: created with
    // the fixture and released with it.
    Poco::AutoPtr<Poco::Util::Application> app_ = new Poco::Util::Application;
};

// Starts from a request that works and changes one thing at a time, so that each code can be
// traced to its cause.
TEST_F(ServiceAddOnInterpreterTest, SwitchFieldsAndCallerAreChecked) {
    const RpcFields launch = {{"method", "ADDON.Launch"}, {"command", kAddOn}, {"data", "3"}, {"caller.local", "true"}};
    std::string result;
    EXPECT_EQ(Run(launch, &result), "0");
    EXPECT_EQ(result, "3");

    // A missing method and one in the wrong case are both unknown. The second request also lacks
    // "caller.local", so the method is checked before the caller.
    EXPECT_EQ(Run({{"caller.local", "true"}}), "-32601");
    EXPECT_EQ(Run({{"method", "ADDON.launch"}, {"command", kAddOn}, {"data", "3"}}), "-32601");
    // Only a caller marked as local may launch; "false" and a missing mark are refused alike.
    RpcFields remote = launch;
    remote["caller.local"] = "false";
    EXPECT_EQ(Run(remote, &result), "1800");
    EXPECT_EQ(result, "<none>");
    remote.erase("caller.local");
    EXPECT_EQ(Run(remote), "1800");

    // None of these is exactly "true"; a different case or a trailing space is enough to switch
    // the service off.
    for (const char* enabled : {"false", "TRUE", "", "true "}) {
        app_->config().setString(kKeyAddOnEnabled, enabled);
        EXPECT_EQ(Run(launch), "-32000") << enabled;
        // Missing fields are reported first, even when the service is off.
        EXPECT_EQ(Run({{"method", "ADDON.Launch"}, {"command", kAddOn}}), "-32602") << enabled;
        EXPECT_EQ(Run({{"method", "ADDON.Launch"}, {"data", "3"}}), "-32602") << enabled;
    }
    // Without the setting the service is off as well.
    app_->config().remove(kKeyAddOnEnabled);
    EXPECT_EQ(Run(launch), "-32000");

    // Switched on but without a folder, the manager cannot be initialised, and this comes out as
    // an exception, not as an answer with a code.
    app_->config().setString(kKeyAddOnEnabled, "true");
    app_->config().setString(kKeyAddOnDir, "");
    EXPECT_THROW(Run(launch), Poco::ApplicationException);
}

} // namespace
