// The enabling rules with the host's own rights helper on a spooler printer: full rights as an administrator,
// the use right only as a plain user (KYVERN_AS_USER=1).
#include "ActionTestSupport.h"
#include "DeviceSettings01SheetUIManager.h"
#include "../../Host/PrinterUserRightHelperManager.h"
#include "ScopedEnv.h"
#include "SheetUIWidgetFactory.h"
#include "SpecialButton01SheetUIManager.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs a function button and a device settings widget through the same six combinations of user,
// function and minimum right. Each round sets the user variable, creates the real rights helper
// and puts it in place of the test host's own. Both widgets are then built on that host and
// refreshed, and their enabled state is compared with the expected one.
TEST(SheetUIUserRights, ButtonAndDeviceSettingsFollowTheSpoolersRights) {
    kyvtest::TempMachineRoot root;
    actiontest::AddOfflinePrinter("Card Printer");
    // The last field is for the button alone. For a plain user, 1002 needs minUserRight "8" to be
    // enabled, 1000 stays disabled even with it, and 2100 is enabled without it.
    struct Case {
        bool asUser;
        QString function;
        QString minUserRight;
        bool enabled;
    } cases[] = {
        {false, "1002", "", true},  {true, "1002", "", false},  {true, "1002", "8", true},
        {true, "1000", "8", false}, {false, "1000", "8", true}, {true, "2100", "", true},
    };
    for (const Case& c : cases) {
        // Set before the rights helper is created and restored at the end of the round.
        kyvtest::ScopedEnv asUser("KYVERN_AS_USER", c.asUser ? "1" : "0");
        PrinterUserRightHelperManager rights(nullptr, {"printerName"}, {"Card Printer"});
        ASSERT_TRUE(rights.Initialize());
        actiontest::ActionHost host;
        host.UnregisterHelper("PrinterUserRightHelper");
        host.RegisterHelper("PrinterUserRightHelper", static_cast<IPrinterUserRightHelperManager*>(&rights));
        QStringList names = {"FunctionID", "buttonTextID", "fctParam1",  "fctParam2",
                             "fctParam7",  "fctParam8",    "fctParam11", "fctParam12"};
        QStringList values = {c.function, "B", "T", "E", "W", "O", "Rst", "5000"};
        // An empty entry means the parameter is left out altogether, not passed as an empty value.
        if (!c.minUserRight.isEmpty()) {
            names << "minUserRight";
            values << c.minUserRight;
        }
        std::unique_ptr<SpecialButton01SheetUIManager> button(dynamic_cast<SpecialButton01SheetUIManager*>(
            CreateSheetUIWidget(&host, "specialbutton01", &names, &values).release()));
        ASSERT_TRUE(button->Initialize());
        button->OnRefreshSheet(true, QString(), 0, {});
        EXPECT_EQ(button->Button()->isEnabled(), c.enabled)
            << c.function.toStdString() << (c.asUser ? " as user" : " as administrator");

        QStringList deviceNames = {"FunctionID", "textID1", "textID2", "textID3", "textID4",
                                   "textID5",    "textID6", "textID7", "textID8"};
        QStringList deviceValues = {"1", "a", "b", "c", "d", "e", "f", "g", "h"};
        if (!c.minUserRight.isEmpty()) {
            deviceNames << "minUserRight";
            deviceValues << c.minUserRight;
        }
        std::unique_ptr<DeviceSettings01SheetUIManager> settings(dynamic_cast<DeviceSettings01SheetUIManager*>(
            CreateSheetUIWidget(&host, "devicesettings01", &deviceNames, &deviceValues).release()));
        actiontest::Responder responder;
        // Attached before Initialize and the refresh, so that no request goes uncounted.
        responder.Attach(settings.get());
        responder.answers.insert(2100, "1");
        ASSERT_TRUE(settings->Initialize());
        settings->OnRefreshSheet(true, QString(), 0, {});
        // The case's function plays no part here, as this widget always has FunctionID 1. For a
        // user with 1000 and "8" the button is disabled but the check box enabled; with 2100 and
        // no minimum right it is the other way round.
        const bool usable = !c.asUser || c.minUserRight == "8";
        EXPECT_EQ(settings->CheckBox()->isEnabled(), usable) << (c.asUser ? "as user" : "as administrator");
        // A disabled widget must not query the device at all: one request if usable, otherwise
        // none.
        EXPECT_EQ(responder.requests.size(), usable ? 1 : 0);
    }
}

} // namespace
