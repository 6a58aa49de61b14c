// The sheets that read the printer when they refresh: on a page that is not on display a refresh sends
// nothing; the page's first showing reads once, whatever number of refreshes came meanwhile; on display a
// refresh reads at once.
#include "DeviceSheetTestSupport.h"

#include <QApplication>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Places a sheet on the second page of a stacked window and compares the requests it has sent
// before, during and after that page is on display. The fixture builds the window, ShowSheetPage
// switches to the page and lets Qt deliver the show events, and the inherited requests list
// collects what the sheet sends. Texts builds the flat name and value list that Make takes: prefix
// "R" gives textID1, R1, textID2, R2 and so on.
QStringList Texts(const char* prefix, int count) {
    QStringList list;
    for (int i = 1; i <= count; ++i) {
        list << "textID" + QString::number(i) << QString(prefix) + QString::number(i);
    }
    return list;
}

class ShownRefreshTest : public devicesheettest::DeviceSheetFixture {
protected:
    // A window with two pages, the first on display; the sheet goes on the second.
    void SetUp() override {
        DeviceSheetFixture::SetUp();
        auto* layout = new QVBoxLayout(&window);
        stack = new QStackedWidget();
        layout->addWidget(stack);
        stack->addWidget(new QWidget());
        page = new QWidget();
        new QVBoxLayout(page);
        stack->addWidget(page);
        window.show();
        // Delivers the show events of the window now, so that they do not mix with those the tests
        // cause.
        QApplication::processEvents();
    }
    void TearDown() override {
        DeviceSheetFixture::TearDown();
        window.hide();
    }
    void ShowSheetPage() {
        stack->setCurrentIndex(1);
        QApplication::processEvents();
    }

    QWidget window;
    QStackedWidget* stack = nullptr;
    QWidget* page = nullptr;
};

TEST_F(ShownRefreshTest, AHiddenPageSendsNothingAndItsFirstShowingReadsOnce) {
    const struct Case {
        const char* type;
        QStringList parameters;
        const char* read; // the function of the refresh's first request
    } cases[] = {
        {"standby01",
         Texts("S", 16) + QStringList{"minWidth", "404", "itemMinWidth", "380", "minStandby", "1", "maxStandby", "60",
                                      "minSleepMode", "1", "maxSleepMode", "120", "sleepModeDefaultValue", "600",
                                      "standbyDefaultValue", "300", "standbyDefaultState", "true"},
         ";#FCT#;4000"},
        {"supervisedribbon01",
         Texts("R", 12) + QStringList{"minWidth", "404", "label1MinWidth", "130", "label2MinWidth", "220"},
         ";#FCT#;1003"},
        {"devicesettings01",
         Texts("D", 8) +
             QStringList{"minWidth", "300", "itemMinWidth", "300", "buttonMinWidth", "80", "FunctionID", "1"},
         ";#FCT#;2100"},
    };
    for (const Case& c : cases) {
        // The page is shown and left before the sheet is added, so what triggers the read later is
        // the sheet's own first showing.
        ShowSheetPage();
        stack->setCurrentIndex(0);
        ISheetUIManager* sheet = Make(c.type, c.parameters);
        ASSERT_NE(sheet, nullptr) << c.type;
        ASSERT_TRUE(sheet->Initialize()) << c.type;
        page->layout()->addWidget(sheet->GetWidget());
        // Drops whatever was sent up to here, so that the list holds just what the refreshes and
        // showings cause.
        requests.clear();

        // One full refresh and one for a named setting, both while hidden, must merge into a
        // single read later.
        sheet->OnRefreshSheet(true, "", 0, {});
        sheet->OnRefreshSheet(false, "SingleSetting", 1, {"GRibbonType"});
        QApplication::processEvents();
        EXPECT_EQ(requests, QStringList()) << c.type;

        ShowSheetPage();
        ASSERT_FALSE(requests.isEmpty()) << c.type;
        EXPECT_TRUE(requests.first().startsWith(c.read)) << c.type << ": " << requests.first().toStdString();
        // Kept as the measure of one complete read. No request may occur twice in it, although two
        // refreshes were waiting.
        const QStringList firstShowing = requests;
        for (const QString& request : firstShowing) {
            EXPECT_EQ(firstShowing.count(request), 1) << c.type << ": " << request.toStdString();
        }

        // Shown again: nothing more; refreshed while shown: read again at once.
        stack->setCurrentIndex(0);
        ShowSheetPage();
        // No refresh came since the last read, so showing the page again must not add a request.
        EXPECT_EQ(requests, firstShowing) << c.type;
        sheet->OnRefreshSheet(true, "", 0, {});
        // With n requests in one read, the list now has 2n, and the entry at index n opens the
        // second read.
        EXPECT_EQ(requests.size(), 2 * firstShowing.size()) << c.type;
        EXPECT_TRUE(requests.value(firstShowing.size()).startsWith(c.read)) << c.type;
    }
}

TEST_F(ShownRefreshTest, ASheetGoneBeforeItsPageIsShownReadsNothing) {
    ISheetUIManager* sheet = Make("supervisedribbon01", Texts("R", 12) + QStringList{"minWidth", "404"});
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->Initialize());
    page->layout()->addWidget(sheet->GetWidget());
    sheet->OnRefreshSheet(true, "", 0, {});
    // Destroys the sheet while its read is still waiting for the page, so showing the page must
    // find nothing left to run.
    widget.reset();
    ShowSheetPage();
    EXPECT_EQ(requests, QStringList());
}

} // namespace
