// The pages manager and the property pages with the real sheet-widget plug-in and the scripted behaviour.
#include "TestPaths.h"
#include "IPageUIManager.h"
#include "ISettingsTranslationHelperManager.h"
#include "PagesTestSupport.h"
#include "PagesView1Manager.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>

#include <gtest/gtest.h>

#include <memory>

using namespace pagestest;

namespace {

// Exercises the pages manager from outside. A test writes a Model.xml into a temporary folder, has
// the manager load that folder, then looks at the stacked widget, the log lines of the test host
// and the call records left by the scripted plug-ins. The fixture sets up texts, pictures and the
// translation file first, because a load without the translation file fails. The first Load
// creates the manager and later ones reuse it, so a test can watch one description replace
// another. Records outlive a single test and are therefore cleared at the start.
const std::string kCoreSheetUI = kyvtest::TestPath("KYV_CORESHEETUI_PLUGIN");
const std::string kScripted = kyvtest::TestPath("KYV_TEST_BEHAVIOR_PLUGIN");

// Builds a sheet without a name of its own, so no other sheet can be hosted in it. A host text
// names the container it goes into, and an empty one puts it straight on the page. Its behaviour
// gets no parameters.
std::string Placeholder(const std::string& host = "",
                        const std::vector<std::pair<std::string, std::string>>& params = {}) {
    return Sheet("sheetui03", "test", kCoreSheetUI, "", host, params, Behavior(kScripted, {}));
}

class PagesTest : public ::testing::Test {
protected:
    // The picture sizes and colours set here are the numbers the layout and screenshot checks rely
    // on: a 30 by 30 icon in red and a 410 by 42 title bar in blue. Change them together with
    // those checks.
    void SetUp() override {
        ClearRecords();
        // Must match the file name that Load writes, since the manager is handed only the folder.
        host.config.config["UIModelFileName"] = "Model.xml";
        host.resources.texts["PageTitle"] = "Printer settings";
        host.resources.texts["4916"] = "Placeholder sheet";
        host.resources.texts["Box"] = "Card options";
        uitest::WriteShapeImage(dir.filePath("icon.png"), 30, 30, QColor(200, 30, 30));
        uitest::WriteShapeImage(dir.filePath("title.png"), 410, 42, QColor(20, 60, 140));
        host.resources.images["PageIcon"] = dir.filePath("icon.png");
        host.resources.images["TitleBg"] = dir.filePath("title.png");
        host.resources.images["TitleBgRtL"] = dir.filePath("title.png");
        // Translates value 1 of K to A, which the first test reads back through the registered
        // helper.
        WriteFile(dir.filePath("TransIDModel.xml"), "<Config><Data name=\"K\"><Value>1:A</Value></Data></Config>");
    }
    // The manager was given the address of host, so it goes while the host and the folder still
    // exist.
    void TearDown() override { manager.reset(); }

    // Writes the description and loads it. The names and values count only on the first call of a
    // test, because a manager that already exists is kept with the parameters it was made with.
    bool Load(const std::string& description, const QStringList& names = {}, const QStringList& values = {}) {
        WriteFile(dir.filePath("Model.xml"), description);
        if (manager == nullptr) {
            manager = std::make_unique<PagesView1Manager>(&host, names, values);
            manager->Initialize();
        }
        return manager->LoadUIForModel(dir.path());
    }
    // Needs a manager, so call it after Load or after creating one by hand. It also works after a
    // failed load, when the stack is expected to be empty.
    QStackedWidget* Stack() const { return manager->GetWidget()->findChild<QStackedWidget*>(); }

    QTemporaryDir dir;
    TestHost host;
    std::unique_ptr<PagesView1Manager> manager;
};

// The description lists pages 3, 1, 2 and the stack must hold 1, 2, 3. Page number 2 therefore
// means index 1, and the unknown number 99 leaves the current page as it was.
TEST_F(PagesTest, PagesAreStackedByPageIDAndShownByNumber) {
    ASSERT_TRUE(Load(Description(Page(3, Placeholder()) + Page(1, Placeholder()) + Page(2, Placeholder()))));
    QStackedWidget* stack = Stack();
    ASSERT_EQ(stack->count(), 3);
    EXPECT_EQ(stack->currentIndex(), 0);
    manager->OnChangePage(2);
    EXPECT_EQ(stack->currentIndex(), 1);
    manager->OnChangePage(99);
    EXPECT_EQ(stack->currentIndex(), 1);
    EXPECT_NE(host.helpers.value("SettingsTranslationHelper"), nullptr);
    auto* helper = static_cast<ISettingsTranslationHelperManager*>(host.helpers.value("SettingsTranslationHelper"));
    EXPECT_EQ(helper->GetTranslation("K", "1", 0), "A");
    EXPECT_TRUE(
        host.logger.Has("[INFO   ] [PageUIManager] [Initialize] [pageID: 3] [pass] {PageUIManager::Initialize}"));
    EXPECT_TRUE(
        host.logger.Has("[INFO   ] [PagesView1Manager] [LoadUIForModel] [pass] {PagesView1Manager::LoadUIForModel}"));
    // A reset must both empty the stack and withdraw the translation helper from the host, or
    // other plug-ins could still find a helper whose model is gone.
    manager->ResetUI();
    EXPECT_EQ(stack->count(), 0);
    EXPECT_FALSE(host.helpers.contains("SettingsTranslationHelper"));
}

// The destruction line is counted while the manager is still alive, so the displaced page has to
// be destroyed during the load and not at the next reset.
TEST_F(PagesTest, APageDisplacedByTheSameIDGoesAtOnce) {
    ASSERT_TRUE(Load(Description(Page(1, Placeholder()) + Page(1, Placeholder()))));
    EXPECT_EQ(Stack()->count(), 1);
    EXPECT_EQ(host.logger.Count("[PageUIManager] [Destructing] [pageID: 1]"), 1u);
}

// Follows parameters downwards from manager to page to sheet. The manager's colour is red, one
// sheet of page 1 has its own green, and page 2 has its own blue, so the three possible sources
// can be told apart.
TEST_F(PagesTest, SheetsAndBehavioursGetTheManagersParameters) {
    const std::string colouredPage = Page(1, Placeholder() + Placeholder("", {{"defaultTextColor", "#00ff00"}}),
                                          {{"defaultSheetUIMinWidth", "390"}, {"defaultSheetUIHasFixedSize", "no"}});
    const std::string ownColour = Page(2, Placeholder(), {}, {{"defaultTextColor", "#0000ff"}});
    ASSERT_TRUE(Load(Description(colouredPage + ownColour), {"DefaultTextColor", "isMinResMode"}, {"#ff0000", "true"}));
    const QStringList behaviours = Matching(Records(kBehaviorPlugin), "behaviour ");
    // Two sheets on page 1 and one on page 2 make three behaviours, each noted by the plug-in when
    // it is constructed.
    ASSERT_EQ(behaviours.size(), 3);
    // Without an SPID entry in the configuration the pipe is expected to carry the id of this
    // process. The end of the test sets SPID to 77 and expects that number instead.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (const QString& each : behaviours) {
        EXPECT_TRUE(each.endsWith("PipeRoot=SP;PipeID=" + pid)) << each.toStdString();
    }
    // The colour of the manager reaches the sheets of pages without their own; a sheet's own stays first.
    auto colours = [this](int index) {
        QStringList found;
        // The search goes through all levels and also meets labels that carry no colour. The style
        // text with its leading space picks out the coloured ones, in the order of the sheets.
        for (QLabel* label : Stack()->widget(index)->findChildren<QLabel*>()) {
            if (label->styleSheet().startsWith(" QLabel")) {
                found.append(label->styleSheet());
            }
        }
        return found;
    };
    EXPECT_EQ(colours(0), (QStringList{" QLabel { color: #ff0000}", " QLabel { color: #00ff00}"}));
    EXPECT_EQ(colours(1), QStringList{" QLabel { color: #0000ff}"});
    EXPECT_EQ(Stack()->widget(0)->findChild<QScrollArea*>()->minimumHeight(), 380); // isMinResMode alone
    host.config.config["SPID"] = "77";
    ASSERT_TRUE(Load(Description(Page(1, Placeholder()))));
    // The records were not cleared after the first load, so only the last behaviour line belongs
    // to this one.
    EXPECT_TRUE(Matching(Records(kBehaviorPlugin), "behaviour ").last().endsWith("PipeRoot=SP;PipeID=77"));
}

TEST_F(PagesTest, LoadFailuresLeaveNothingStacked) {
    // This manager is not initialized, and no Model.xml has been written at this point either.
    PagesView1Manager fresh(&host, {}, {});
    EXPECT_FALSE(fresh.LoadUIForModel(dir.path()));
    EXPECT_TRUE(
        host.logger.Has("[ERROR  ] [PagesView1Manager] [LoadUIForModel] [fail] {PagesView1Manager::LoadUIForModel}"));
    // The second page's sheet names no frame kind: later pages are not built.
    const std::string badSheet = Sheet("sheetui09", "test", kCoreSheetUI, "", "", {}, Behavior(kScripted, {}));
    // Page 1 is good and is built before page 2 fails, so the empty stack shows that a failed load
    // also takes back what it had already built.
    EXPECT_FALSE(Load(Description(Page(1, Placeholder()) + Page(2, badSheet) + Page(3, Placeholder()))));
    EXPECT_EQ(Stack()->count(), 0);
    EXPECT_EQ(host.logger.Count("[PageUIManager] [Creating] [pageID: 3]"), 0u);
    // A sheet hosted by a later sheet fails its page.
    EXPECT_FALSE(Load(Description(Page(1, Placeholder("Later") + Sheet("sheetui03", "container01", kCoreSheetUI,
                                                                       "Later", "", {}, Behavior(kScripted, {}))))));
    // Without the translation file the earlier pages are cleared.
    ASSERT_TRUE(Load(Description(Page(1, Placeholder()))));
    ASSERT_EQ(Stack()->count(), 1);
    QFile::remove(dir.filePath("TransIDModel.xml"));
    // Calls the manager directly, as the description from the last Load is still in place and only
    // the translation file is gone.
    EXPECT_FALSE(manager->LoadUIForModel(dir.path()));
    EXPECT_EQ(Stack()->count(), 0);
    // A missing description is a model that cannot be shown.
    WriteFile(dir.filePath("TransIDModel.xml"), "<Config/>");
    QFile::remove(dir.filePath("Model.xml"));
    // Load would write the description again, so the missing file can be tested only by calling
    // the manager itself.
    EXPECT_FALSE(manager->LoadUIForModel(dir.path()));
    EXPECT_EQ(Stack()->count(), 0);
    // The log covers the whole test. A count of one means that the uninitialized manager at the
    // top gave up before it tried to open its Model.xml, which was missing then too.
    EXPECT_EQ(host.logger.Count("/Model.xml: the file cannot be opened] {PagesView1Manager::LoadUIForModel}"), 1u);
}

// Each damaged text is loaded over a good model with two pages. The load has to fail, empty the
// stack, add exactly one line with the file and the fault, and leave the file's bytes alone.
TEST_F(PagesTest, ADamagedDescriptionFailsWithALineNamingTheFileAndTheFault) {
    const std::string good = Description(Page(1, Placeholder()) + Page(2, Placeholder()));
    // FF FE is the little-endian byte order mark. Adding a zero byte after each ASCII character
    // then gives valid UTF-16 of the same description.
    std::string utf16 = "\xFF\xFE";
    for (char c : good) {
        utf16 += c;
        utf16 += '\0';
    }
    std::string noise;
    // Gives the same bytes on every run, so a failure can be repeated. The values stay within 1 to
    // 251: i = 0 gives 13 + 1 = 14, and i = 1 gives 7932 % 251 + 1 = 152. No zero byte occurs.
    for (int i = 0; i < 512; ++i) {
        noise += static_cast<char>((i * 7919 + 13) % 251 + 1);
    }
    const struct {
        const char* what;
        std::string text;
        const char* fault;
    } cases[] = {
        {"empty", "", "the file is empty"},
        {"cut", good.substr(0, good.size() / 2), "the file is not well-formed XML (line "},
        {"noise", noise, "the file is not well-formed XML"},
        {"UTF-16", utf16, "the file is not UTF-8 text (UTF-16 or binary)"},
        {"wrong root", "<Contents><ContentsUIItemList type=\"List\" version=\"1.0\"/></Contents>",
         "the root element <Contents> holds no \"PageUIItemList\""},
        {"bad page", Description(Page(1, Placeholder()) + "<item type=\"PageUIItem\" version=\"1.0\"/>"),
         "\"PageUIItemList\" does not read"},
    };
    for (const auto& each : cases) {
        // The good load comes before the counts below are taken, so its own pass line does not
        // disturb them.
        ASSERT_TRUE(Load(good)) << each.what;
        ASSERT_EQ(Stack()->count(), 2);
        // Left open at the end, so a fault text in the table may be just the start of the message.
        // The cut case stops at "(line " and so does not fix the line number.
        const std::string line =
            "[ERROR  ] [PagesView1Manager] [LoadUIForModel] [" + dir.path().toStdString() + "/Model.xml: " + each.fault;
        // Earlier rounds leave their lines in the same log, so the checks compare the growth in
        // this round and not totals.
        const size_t faults = host.logger.Count(line);
        const size_t failures = host.logger.Count("[LoadUIForModel] [fail]");
        const size_t passes = host.logger.Count("[LoadUIForModel] [pass]");
        EXPECT_FALSE(Load(each.text)) << each.what;
        EXPECT_EQ(Stack()->count(), 0) << each.what;
        EXPECT_EQ(host.logger.Count(line), faults + 1) << each.what << ": " << host.logger.Lines().back();
        EXPECT_EQ(host.logger.Count("[LoadUIForModel] [fail]"), failures + 1) << each.what;
        EXPECT_EQ(host.logger.Count("[LoadUIForModel] [pass]"), passes) << each.what;
        // The damaged file is read, never rewritten.
        QFile file(dir.filePath("Model.xml"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), each.text) << each.what;
    }
}

TEST_F(PagesTest, ThePageShowsItsTitleBarAndNestedSheets) {
    const std::string sheets =
        Sheet("sheetui03", "container02", kCoreSheetUI, "Frame", "",
              {{"itemHasFixedHeight", "true"}, {"itemHeight", "120"}}, Behavior(kScripted, {})) +
        Placeholder("Frame") + Placeholder("Frame") + Placeholder("Frame") +
        Sheet("sheetui03", "container01", kCoreSheetUI, "Group", "", {{"textID", "Box"}}, Behavior(kScripted, {})) +
        Placeholder("Group");
    ASSERT_TRUE(Load(Description(Page(1, sheets))));
    manager->OnTranslateUI();
    QWidget* page = Stack()->widget(0);
    QWidget* pages = manager->GetWidget();
    // Geometry is settled only once the widget has its size, is shown and the pending events have
    // run, so measuring earlier would give stale numbers.
    pages->resize(pages->sizeHint());
    pages->show();
    QCoreApplication::processEvents();
    // The page is its width and the scroll bar's beside the sheets.
    EXPECT_EQ(page->width(), 410 + QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // findChild prefers the most direct match, so it returns the title bar and not a label deep
    // inside a sheet.
    auto* title = page->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->height(), 42);
    EXPECT_GE(title->width(), 410);
    EXPECT_EQ(title->text(), "  Printer settings");
    auto* icon = title->findChild<QLabel*>();
    ASSERT_NE(icon, nullptr);
    // The icon keeps 20 pixels from the right edge and is centred vertically: (42 - 30) / 2 = 6.
    // With a bar 410 wide its left edge is at 360.
    EXPECT_EQ(icon->geometry(), QRect(title->width() - 20 - 30, 6, 30, 30));
    EXPECT_GE(page->findChild<QScrollArea*>()->width(), 404);
    // The framed container gives the free height to its last child.
    QLabel* frame = page->findChild<QLabel*>("Container02");
    ASSERT_NE(frame, nullptr);
    auto* inner = qobject_cast<QBoxLayout*>(frame->layout());
    ASSERT_EQ(inner->count(), 3);
    // Three placeholders are hosted in the frame. Only the last may stretch, so the spare height
    // of the fixed 120 pixels gathers there.
    EXPECT_EQ((QList<int>{inner->stretch(0), inner->stretch(1), inner->stretch(2)}), (QList<int>{0, 0, 1}));
    EXPECT_EQ(page->findChild<QGroupBox*>()->title(), " Card options ");
    const QImage shot = uitest::Screenshot(page, "page");
    // Well below the 900 pixels of the icon picture, so smoothing at its edges does not fail the
    // check. The title picture has 17220 pixels against a limit of 4000.
    EXPECT_GT(uitest::CountColour(shot, QColor(200, 30, 30)), 200);  // the icon
    EXPECT_GT(uitest::CountColour(shot, QColor(20, 60, 140)), 4000); // the title bar
    // Right to left: the bar is mirrored, the icon at the left end.
    host.resources.rightToLeft = true;
    pages->setLayoutDirection(Qt::RightToLeft);
    // The spaces that inset the title move from its start to its end, so the text has to be set
    // again after the direction changes.
    manager->OnTranslateUI();
    QCoreApplication::processEvents();
    EXPECT_EQ(icon->geometry().left(), 20);
    EXPECT_EQ(title->text(), "Printer settings  ");
    EXPECT_EQ(title->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    uitest::Screenshot(page, "page_rtl");
}

// A page taller than the dialog shows its scroll bar beside the sheets, never over them, in both directions;
// the sheets stand where they stand on a page that does not scroll.
TEST_F(PagesTest, TheScrollBarOfATallPageStandsBesideTheSheets) {
    std::string tall;
    for (int i = 0; i < 20; ++i) {
        tall += Placeholder();
    }
    ASSERT_TRUE(Load(Description(Page(1, tall) + Page(2, Placeholder()))));
    manager->OnTranslateUI();
    QWidget* pages = manager->GetWidget();
    // Gives 436 pixels in height, of which 42 are the title picture. Twenty sheets do not fit into
    // that but one does, so page 1 must scroll and page 2 must not.
    pages->resize(pages->sizeHint().width(), 42 + 14 + 380);
    pages->show();
    // Each sheet of the page shown, in page coordinates.
    auto sheetsOf = [](QWidget* page) {
        QList<QRect> rects;
        QWidget* column = page->findChild<QScrollArea*>()->widget();
        // Direct children only, or the widgets inside a sheet would be counted as sheets.
        for (QWidget* sheet : column->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            rects.append(QRect(sheet->mapTo(page, QPoint(0, 0)), sheet->size()));
        }
        return rects;
    };
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        host.resources.rightToLeft = rightToLeft;
        pages->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        manager->OnTranslateUI();
        // The round before ends on page 2, so page 1 has to be brought back before it is measured.
        manager->OnChangePage(1);
        QCoreApplication::processEvents();
        QWidget* page = Stack()->widget(0);
        auto* scroll = page->findChild<QScrollArea*>();
        QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        const QRect barRect(bar->mapTo(page, QPoint(0, 0)), bar->size());
        const QRect viewport(scroll->viewport()->mapTo(page, QPoint(0, 0)), scroll->viewport()->size());
        const QList<QRect> sheets = sheetsOf(page);
        ASSERT_EQ(sheets.size(), 20);
        for (const QRect& sheet : sheets) {
            EXPECT_GE(sheet.width(), 404);
            EXPECT_GE(sheet.left(), viewport.left());
            EXPECT_LE(sheet.right(), viewport.right());
            // QRect::right() is the last column inside the rectangle, so a strict comparison means
            // that bar and sheet share no column.
            EXPECT_TRUE(rightToLeft ? barRect.right() < sheet.left() : barRect.left() > sheet.right());
        }
        // The title bar keeps its image's width at the leading end.
        const QRect title = page->findChild<QLabel*>()->geometry();
        EXPECT_EQ(title.width(), 410);
        // The - 1 belongs to the same rule: on a page 430 wide, a title that touches the right
        // edge has right() = 429, and the distance is 0.
        EXPECT_EQ(rightToLeft ? page->width() - 1 - title.right() : title.left(), 0);
        uitest::Screenshot(page, rightToLeft ? "tall_page_rtl" : "tall_page");

        manager->OnChangePage(2);
        QCoreApplication::processEvents();
        QWidget* shortPage = Stack()->widget(1);
        EXPECT_FALSE(shortPage->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
        // value(0) gives an empty rectangle when there is no sheet, so the comparison fails and
        // does not crash.
        EXPECT_EQ(sheetsOf(shortPage).value(0), sheets.first());
    }
}

TEST_F(PagesTest, RefreshesAndTranslationsReachEverySheetOfEveryPage) {
    const std::string rec = Sheet("sheetui02", "rec", kyvtest::TestPath("KYV_TEST_WIDGET_PLUGIN"), "", "",
                                  {{"Name", "r"}}, Behavior(kScripted, {{"ServiceType", "Info01"}}));
    ASSERT_TRUE(Load(Description(Page(1, rec) + Page(2, rec))));
    // Drops what loading recorded, so the counts below come from the three calls alone. Both
    // sheets are named r, and a count of two means one call for each page.
    ClearRecords();
    manager->OnRefreshPage(true, "Info01", 1, {"1"});
    manager->OnTranslateUI();
    manager->OnChangeMainUIState(false);
    EXPECT_EQ(Matching(Records(kWidgetPlugin), "r: OnRefreshSheet true|Info01|1|1").size(), 2);
    EXPECT_EQ(Matching(Records(kWidgetPlugin), "r: OnTranslateUI").size(), 2);
    EXPECT_EQ(Matching(Records(kWidgetPlugin), "r: OnChangeMainUIState false").size(), 2);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // freed memory stays in quarantine; the leak check at exit stands for this
#else
constexpr bool kSanitized = false;
#endif

// The resident set of this process in kilobytes.
long ResidentKb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    // An unreadable file gives 0.
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The second field of statm is the resident size in pages, multiplied by 4 for pages of 4 kB:
    // 5000 pages give 20000.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * 4 : 0;
}

TEST_F(PagesTest, ManyLoadsOfNestedSheetsKeepMemoryFlat) {
    // A group holding a frame holding placeholders: the hosted sheets must go before their containers.
    const std::string nested =
        Sheet("sheetui03", "container01", kCoreSheetUI, "Group", "", {{"textID", "Box"}}, Behavior(kScripted, {})) +
        Sheet("sheetui03", "container02", kCoreSheetUI, "Frame", "Group", {{"itemHasFixedHeight", "true"}},
              Behavior(kScripted, {})) +
        Placeholder("Frame") + Placeholder("Frame") + Placeholder("Group");
    const std::string description = Description(Page(2, nested) + Page(1, nested));
    WriteFile(dir.filePath("Model.xml"), description);
    // The test logger keeps its lines, which would otherwise count as growth.
    host.logging = false;
    manager = std::make_unique<PagesView1Manager>(&host, QStringList(), QStringList());
    ASSERT_TRUE(manager->Initialize());
    long warm = 0;
    // There is no reset between the loads, so each has to dispose of the pages of the one before.
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_TRUE(manager->LoadUIForModel(dir.path())) << cycle;
        manager->OnTranslateUI();
        manager->OnRefreshPage(true, QString(), 0, {});
        // The baseline is taken after the twentieth load, when first-time allocations are done.
        // Records are cleared before both measurements so that they do not count. Cycles 20 to 99
        // are the 80 loads measured.
        if (cycle == 19) {
            ClearRecords();
            warm = ResidentKb();
        }
    }
    ClearRecords();
    ASSERT_EQ(Stack()->count(), 2);
    const QLabel* frame = Stack()->widget(0)->findChild<QLabel*>("Container02");
    ASSERT_NE(frame, nullptr);
    // Two of the three placeholders name Frame as their host, while the third goes into the group
    // beside it.
    EXPECT_EQ(frame->layout()->count(), 2);
    if (!kSanitized) {
        RecordProperty("grownKb", static_cast<int>(ResidentKb() - warm));
        // The limit comes to about 12.8 kB a load, so even a small leak of widgets in each cycle
        // adds up to a failure.
        EXPECT_LT(ResidentKb() - warm, 1024) << "kB grown over 80 loads";
    }
    manager->ResetUI();
}

} // namespace
