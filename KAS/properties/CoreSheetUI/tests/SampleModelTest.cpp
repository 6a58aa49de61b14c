// The maintenance page (page 4) of the sample model: every device-action sheet it describes builds its widget.
#include "TestPaths.h"
#include "ActionTestSupport.h"
#include "IPageUIItemManager.h"
#include "ISheetUIItemManager.h"
#include "PageUIItemDeserializer.h"
#include "SheetUIWidgetFactory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads the model, finds the page and passes each sheet's type and parameters to the factory.
// Building alone is not enough: Initialize must also accept the parameters the model gives.
TEST(SampleMaintenancePage, EverySheetBuildsItsWidget) {
    QList<IPageUIItemManager*> pages;
    ASSERT_TRUE(ReadPageUIItemList(QStringLiteral("PageUIItemList"), pages,
                                   QString::fromStdString(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR") + "/Model.xml")));
    IPageUIItemManager* maintenance = nullptr;
    for (IPageUIItemManager* page : pages) {
        // The page is found by its ID, so its position in the model does not matter. Without a
        // page 4 the pointer stays null and the assertion below stops the test.
        if (page->GetPageID() == 4) {
            maintenance = page;
        }
    }
    ASSERT_NE(maintenance, nullptr);
    actiontest::ActionHost host;
    QStringList types;
    for (ISheetUIItemManager* sheet : *maintenance->GetSheetUIItemList()) {
        // The factory receives pointers into the sheet's own parameter lists, so the pages have to
        // outlive the widgets.
        std::unique_ptr<ISheetUIManager> widget(
            CreateSheetUIWidget(&host, sheet->GetType(), &sheet->GetParamNames(), &sheet->GetParamValues()));
        ASSERT_NE(widget, nullptr) << sheet->GetType().toStdString();
        EXPECT_TRUE(widget->Initialize())
            << sheet->GetType().toStdString() << " " << sheet->GetParamValues().join(',').toStdString();
        types.append(sheet->GetType());
    }
    EXPECT_EQ(types.count("specialbutton01"), 9);
    EXPECT_EQ(types.count("cmdprompting01"), 2);
    EXPECT_EQ(types.count("devicesettings01"), 2);
    for (const char* type : {"fwupdate01", "magprompting01", "printheadrpl01"}) {
        EXPECT_EQ(types.count(type), 1) << type;
    }
    // The list holds plain pointers and does not delete the pages itself.
    qDeleteAll(pages);
}

} // namespace
