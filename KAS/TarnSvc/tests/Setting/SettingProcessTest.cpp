// The SETTING service of a running TarnSvc against a spooler printer of the test's machine root: session
// names, the import rule, single settings, an XML profile exported and imported again, the printer as source
// and target, and the error objects with their messages.
#include "SettingFixture.h"

#include "Tarn/RunningTarnSvc.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarntest;
using settingtest::kSettingDriver;
using settingtest::kSettingModel;
using settingtest::kSettingPrinter;

namespace {

// The driver name must be the one AddSettingPrinter gives the printer, and the model name the
// folder WriteSettingModel creates. "models" is relative and has to match the path SetUp writes to
// under the service's own folder.
TarnSettings SettingConfiguration() {
    return {{"ServiceSettingManager.modelpathname", "models"},
            {"ServiceSettingManager.drvnb", "1"},
            {"ServiceSettingManager.drv1drvname", kSettingDriver},
            {"ServiceSettingManager.drv1drvmodelname", kSettingModel},
            {"ServiceSettingManager.connectorsdescription", "DRV,RW"},
            {"ServiceSettingManager.selectwriterdescription", "DRV"},
            {"ServiceSettingManager.selectreaderdescription", "DRV"}};
}

// Compares the whole message, so any detail added after a fixed text has to be spelled out by the
// caller. The checks are non-fatal: one mismatch still lets the other two and the rest of the test
// run.
void ExpectError(const RpcAnswer& answer, int code, const std::string& message, const std::string& what) {
    EXPECT_FALSE(answer.hasResult) << what;
    EXPECT_EQ(answer.code, code) << what;
    EXPECT_EQ(answer.message, message) << what;
}

// A connected service configured for the test printer, with the model folder of its driver.
class SettingProcessTest : public ::testing::Test {
protected:
    // The order matters: the printer is in the spooler before the service exists, and the model
    // files need the service's Folder(), yet must be in place before the first request. A failed
    // ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(settingtest::AddSettingPrinter(root_.Path()));
        service_ = std::make_unique<RunningTarnSvc>(SettingConfiguration());
        ASSERT_TRUE(settingtest::WriteSettingModel(service_->Folder() + "/models"));
        ASSERT_TRUE(service_->Connect());
    }

    // Declared before service_ so that it is destroyed after it: the machine root outlives the
    // service that uses it.
    kyvtest::TempMachineRoot root_;
    std::unique_ptr<RunningTarnSvc> service_;
};

// The steps build on each other: the first session makes the values, the second takes them from
// the exported profile, the third from the printer. Moving a step changes what later ones read.
TEST_F(SettingProcessTest, SessionsSettingsAndProfilesRoundTrip) {
    RunningTarnSvc& service = *service_;

    // A fresh service numbers its sessions from 1.
    const std::string first = service.Call("SETTING.Begin", {{"device", kSettingPrinter}}).result;
    const std::string second = service.Call("SETTING.Begin", {{"device", kSettingPrinter}}).result;
    const std::string third = service.Call("SETTING.Begin", {{"device", kSettingPrinter}}).result;
    EXPECT_EQ(first, "SET000001");
    EXPECT_EQ(second, "SET000002");
    EXPECT_EQ(third, "SET000003");

    ExpectError(service.Call("SETTING.Get", {{"session", first}, {"data", "IContrast"}}), 1502,
                "(W) Cannot perform action: import not done", "get before import");
    // The 10 read next is the value WriteSettingModel gives IContrast.
    EXPECT_EQ(service.Call("SETTING.Import", {{"session", first}, {"format", "default"}}).result, "OK");
    EXPECT_EQ(service.Call("SETTING.Get", {{"session", first}, {"data", "IContrast"}}).result, "10");
    EXPECT_EQ(service.Call("SETTING.Set", {{"session", first}, {"data", "IContrast=15"}}).result, "OK");
    // Accented letters check that text outside ASCII survives the request, the XML and the Base64
    // on its way to the second session.
    EXPECT_EQ(service.Call("SETTING.Set", {{"session", first}, {"data", "IComment=été"}}).result, "OK");
    EXPECT_EQ(service.Call("SETTING.Get", {{"session", first}, {"data", "IContrast"}}).result, "15");
    ExpectError(service.Call("SETTING.Get", {{"session", first}, {"data", "INoSuchKey"}}), 1400, "(E) Get error",
                "unknown key");
    // 99 lies outside RANGE:0,20. The profile exported next still carries 15, so a refused value
    // leaves the old one in place.
    ExpectError(service.Call("SETTING.Set", {{"session", first}, {"data", "IContrast=99"}}), 1401, "(E) Set error",
                "refused value");

    // The profile leaves as Base64 in lines of 72 and comes back into another session.
    const RpcAnswer exported = service.Call("SETTING.Export", {{"session", first}, {"format", "xml"}});
    ASSERT_TRUE(exported.hasResult) << exported.message;
    ASSERT_EQ(exported.result.rfind("base64:", 0), 0u);
    const size_t lineEnd = exported.result.find("\r\n");
    ASSERT_NE(lineEnd, std::string::npos);
    EXPECT_EQ(lineEnd, 7u + 72u);
    EXPECT_EQ(
        service.Call("SETTING.Import", {{"session", second}, {"format", "xml"}, {"data", exported.result}}).result,
        "OK");
    // 15 instead of the default 10 shows that the value came from the profile.
    EXPECT_EQ(service.Call("SETTING.Get", {{"session", second}, {"data", "IContrast"}}).result, "15");
    EXPECT_EQ(service.Call("SETTING.Get", {{"session", second}, {"data", "IComment"}}).result, "été");
    const RpcAnswer text = service.Call("SETTING.Export", {{"session", second}, {"format", "text"}});
    EXPECT_NE(text.result.find("IContrast=15"), std::string::npos) << text.result;

    // Through the printer: one session writes, the third reads.
    EXPECT_EQ(service.Call("SETTING.Export", {{"session", first}, {"format", "printer"}}).result, "OK");
    EXPECT_EQ(service.Call("SETTING.Import", {{"session", third}, {"format", "printer"}}).result, "OK");
    // This session has imported nothing else, so the 15 can only have come through the printer.
    EXPECT_EQ(service.Call("SETTING.Get", {{"session", third}, {"data", "IContrast"}}).result, "15");

    // A profile that is no profile: the import fails and takes the earlier import away.
    ExpectError(service.Call("SETTING.Import", {{"session", second}, {"format", "xml"}, {"data", "base64:bm9wZQ=="}}),
                1402, "(E) Import error", "not a profile");
    ExpectError(service.Call("SETTING.Export", {{"session", second}, {"format", "xml"}}), 1502,
                "(W) Cannot perform action: import not done", "export after a failed import");

    // The second session still ends normally, although its last import failed.
    for (const std::string& session : {first, second, third}) {
        EXPECT_EQ(service.Call("SETTING.End", {{"session", session}}).result, "OK") << session;
    }
    ExpectError(service.Call("SETTING.End", {{"session", first}}), 1500, "(W) Invalid session", "ended twice");
    EXPECT_EQ(service.Stop(), 0);
}

// The session is never imported, yet no case expects 1502: wrong parameters and unknown sessions
// are reported before a missing import.
TEST_F(SettingProcessTest, RequestErrorsCarryTheirMessages) {
    RunningTarnSvc& service = *service_;
    const std::string session = service.Call("SETTING.Begin", {{"device", kSettingPrinter}}).result;
    ASSERT_FALSE(session.empty());

    struct Case {
        std::string method;
        std::map<std::string, std::string> params;
        int code;
        std::string message;
    };
    // The accepted formats depend on the method: "text" only exports and "default" only imports.
    // The unknown-printer message lists the machine's printers, so adding one to the fixture
    // changes the expected text.
    const Case cases[] = {
        // Each message names what it refuses after the table's text.
        {"SETTING.Begin", {}, -32602, "(E) Invalid params: \"device\" is missing"},
        {"SETTING.Begin",
         {{"device", "No Such Printer"}},
         -32603,
         "(E) Internal error: no printer \"No Such Printer\" on this machine; its printers: \"Setting Card Printer\""},
        {"SETTING.Import",
         {{"session", session}, {"format", "text"}},
         -32602,
         "(E) Invalid params: \"format\" is \"text\": it takes \"xml\", \"printer\" or \"default\""},
        {"SETTING.Export",
         {{"session", session}, {"format", "default"}},
         -32602,
         "(E) Invalid params: \"format\" is \"default\": it takes \"xml\", \"printer\" or \"text\""},
        {"SETTING.Import",
         {{"session", session}, {"format", "xml"}, {"data", "BASE64:PGE+"}},
         -32602,
         "(E) Invalid params: \"data\" is \"BASE64:PGE+\": a profile is \"base64\", one separator and the profile in "
         "base64"},
        {"SETTING.Get", {{"session", session}}, -32602, "(E) Invalid params: \"data\" is missing"},
        {"SETTING.Import",
         {{"session", session}, {"format", "xml"}, {"data", "base64:#not base64#"}},
         -32603,
         "(E) Internal error"},
        {"SETTING.Get", {{"session", "SET999999"}, {"data", "IContrast"}}, 1500, "(W) Invalid session"},
        {"SETTING.Reset", {{"session", session}}, -32601, "(E) Method not found"},
    };
    for (const Case& c : cases) {
        ExpectError(service.Call(c.method, c.params), c.code, c.message, c.method);
    }
    // The session is still open here; neither that nor the refused requests may change the exit
    // code.
    EXPECT_EQ(service.Stop(), 0);
}

} // namespace
