// The contents description reader and the contents tree.
#include "ContentsUI1Manager.h"
#include "ITocItemManager.h"
#include "PagesTestSupport.h"
#include "TocItemDeserializer.h"

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace pagestest;

namespace {

// Builds one TocItem element with its four fields in the order the reader asks for them. The
// version is a parameter so that a test can make an entry the reader refuses, as "1.1" does below.
std::string Entry(const std::string& type, const std::string& page, const std::string& icon = "Icon",
                  const std::string& title = "Title", const std::string& version = "1.0") {
    return "<item type=\"TocItem\" version=\"" + version + "\">" + Str("type", type) + Str("pageID", page) +
           Str("iconID", icon) + Str("descriptionID", title) + "</item>";
}
// Wraps the entries in a complete description whose list has the name that ReadToc asks for; empty
// text gives a valid list without entries.
std::string Toc(const std::string& entries) {
    return "<?xml version=\"1.0\"?>\n<Model><TocItemList type=\"List\" version=\"1.0\">" + entries +
           "</TocItemList></Model>\n";
}

// Writes the text to a temporary file and reads it back within the constructor, so a test has only
// to look at ok and items. It owns the records that ReadTocItemList released and deletes them at
// the end.
struct ReadToc {
    explicit ReadToc(const std::string& text) {
        WriteFile(dir.filePath("Model.xml"), text);
        ok = ReadTocItemList(QStringLiteral("TocItemList"), items, dir.filePath("Model.xml"));
    }
    ~ReadToc() { qDeleteAll(items); }
    QTemporaryDir dir;
    QList<ITocItemManager*> items;
    bool ok = false;
};

TEST(ContentsDescription, ReadsEntriesInAnyFieldOrder) {
    const std::string reversed = "<item type=\"TocItem\" version=\"1.0\">" + Str("descriptionID", "D") +
                                 Str("iconID", "") + Str("pageID", "abc") + Str("type", "2") + "<x/></item>";
    // The unknown element between the entries is skipped, and the second list of the same name,
    // placed after the end of the root element, is not read: page 9 must not turn up, so the count
    // stays 2.
    ReadToc read(Toc(Entry("0", "3") + "<other/>" + reversed) + "<TocItemList type=\"List\" version=\"1.0\">" +
                 Entry("0", "9") + "</TocItemList>");
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.items.size(), 2);
    EXPECT_EQ(read.items.at(0)->GetPageID(), 3);
    EXPECT_EQ(read.items.at(1)->GetType(), 2);
    // The page text "abc" gives 0 instead of a refused entry.
    EXPECT_EQ(read.items.at(1)->GetPageID(), 0);
    EXPECT_EQ(read.items.at(1)->GetIconID(), "");
    EXPECT_EQ(read.items.at(1)->GetDescriptionID(), "D");
    ReadToc empty(Toc(""));
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.items.isEmpty());
}

// The first two texts put a valid entry in front of a bad one (version "1.1", or an iconID without
// its type attribute), so the empty result shows that entries already read are dropped too. The
// third text has no list and the fourth breaks off inside a tag.
TEST(ContentsDescription, OneBadEntryEmptiesTheList) {
    const std::string untypedIcon = "<item type=\"TocItem\" version=\"1.0\">" + Str("type", "0") + Str("pageID", "1") +
                                    "<iconID version=\"1.0\">I</iconID>" + Str("descriptionID", "D") + "</item>";
    for (const std::string& text : {Toc(Entry("0", "1") + Entry("0", "2", "I", "T", "1.1")),
                                    Toc(Entry("0", "1") + untypedIcon), std::string("<Model/>"), std::string("<Mo")}) {
        ReadToc read(text);
        EXPECT_FALSE(read.ok) << text;
        EXPECT_TRUE(read.items.isEmpty());
    }
}

// Fixture with a host whose configuration names Model.xml as the description, a text for each
// identifier used and one green icon. A test writes its own Model.xml into dir before it loads, or
// leaves it out to test the missing file.
class ContentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.config.config["UIModelFileName"] = "Model.xml";
        for (const char* id : {"A", "A1", "A2", "B", "B1", "Stray", "Other"}) {
            host.resources.texts[id] = QStringLiteral("Entry ") + id;
        }
        uitest::WriteShapeImage(dir.filePath("icon.png"), 28, 28, QColor(30, 120, 30));
        host.resources.images["Icon"] = dir.filePath("icon.png");
    }
    // Gives an initialized manager that has no model loaded yet. It is built with the address of
    // the fixture's host, which outlives a manager local to a test body.
    std::unique_ptr<ContentsUI1Manager> Make(const QStringList& names = {}, const QStringList& values = {}) {
        auto manager = std::make_unique<ContentsUI1Manager>(&host, names, values);
        manager->Initialize();
        return manager;
    }
    QTreeWidget* Tree(ContentsUI1Manager& manager) { return manager.GetWidget()->findChild<QTreeWidget*>(); }

    QTemporaryDir dir;
    TestHost host;
};

// Type 0 entries become top-level items and type 1 entries children of the latest type 0 entry
// before them. "Stray" comes before any parent and "Other" has type 2, so neither appears: seven
// entries give two top items, with two children and one child.
TEST_F(ContentsTest, BuildsTwoLevelsAndSignalsTheFirstPageDuringTheLoad) {
    WriteFile(dir.filePath("Model.xml"),
              Toc(Entry("1", "7", "Icon", "Stray") + Entry("0", "3", "Icon", "A") + Entry("1", "4", "Icon", "A1") +
                  Entry("1", "5", "Icon", "A2") + Entry("2", "8", "Icon", "Other") + Entry("0", "6", "Icon", "B") +
                  Entry("1", "9", "Icon", "B1")));
    auto manager = Make();
    // The spy must be connected before the load, because the first page is signalled while
    // LoadUIForModel runs. That page is 3, from "A", and not 7 from the stray entry in front of
    // it.
    QSignalSpy pages(manager.get(), &ITableOfContentUIManager::SignalChangePage);
    ASSERT_TRUE(manager->LoadUIForModel(dir.path()));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.at(0).at(0).toInt(), 3);
    manager->OnTranslateUI();
    QTreeWidget* tree = Tree(*manager);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), "Entry A2");
    EXPECT_EQ(tree->topLevelItem(1)->toolTip(0), "Entry B");
    EXPECT_FALSE(tree->topLevelItem(0)->icon(0).isNull());
    // A click on the current entry opens it without a page signal; on another, it signals its page.
    tree->setCurrentItem(tree->topLevelItem(0));
    // Clicks go to the viewport and not to the tree, because visualItemRect answers in viewport
    // coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(pages.size(), 1);
    manager->GetWidget()->resize(190, 300);
    manager->GetWidget()->show();
    // Lets the show and resize events run, so that the rectangle asked for next fits the new size.
    QCoreApplication::processEvents();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(1)).center());
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages.at(1).at(0).toInt(), 6);
    const QImage shot = uitest::Screenshot(manager->GetWidget(), "tree");
    // One source icon has 28 x 28 = 784 green pixels, so a count above 300 asks for clearly
    // visible icons without fixing the size they are drawn at.
    EXPECT_GT(uitest::CountColour(shot, QColor(30, 120, 30)), 300); // the icons
    // After a reset no tree signal reaches the manager.
    manager->ResetUI();
    // A second reset, on a tree already emptied, must work as well.
    manager->ResetUI();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(pages.size(), 2);
}

// A missing file and an empty list both count as a successful load that gives no items and signals
// no page.
TEST_F(ContentsTest, EmptyOrMissingListsGiveAnEmptyTree) {
    auto manager = Make();
    QSignalSpy pages(manager.get(), &ITableOfContentUIManager::SignalChangePage);
    EXPECT_TRUE(manager->LoadUIForModel(dir.path())); // no file
    WriteFile(dir.filePath("Model.xml"), Toc(""));
    EXPECT_TRUE(manager->LoadUIForModel(dir.path()));
    EXPECT_EQ(Tree(*manager)->topLevelItemCount(), 0);
    EXPECT_EQ(pages.size(), 0);
    // This instance never gets Initialize: ResetUI must cope with that, while the load must fail
    // and log an error.
    ContentsUI1Manager fresh(&host, {}, {});
    fresh.ResetUI();
    EXPECT_FALSE(fresh.LoadUIForModel(dir.path()));
    EXPECT_TRUE(manager->Initialize());
    // The repeated Initialize succeeds without a second pass line; the one counted here was logged
    // when Make initialized the manager.
    EXPECT_EQ(host.logger.Count("[ContentsUI1Manager] [Initialize] [pass]"), 1u);
    EXPECT_TRUE(
        host.logger.Has("[ERROR  ] [ContentsUI1Manager] [LoadUIForModel] [fail] {ContentsUI1Manager::LoadUIForModel}"));
}

// Each case gives the parameter lists, the host's direction, and the expected start of the style
// sheet and arrow image. In the second case the key begins with a small letter and is not
// recognised, so the colour is left out; the expected start runs on into QTreeView to show that
// nothing stands in between.
TEST_F(ContentsTest, StyleFollowsTheColourAndTheDirection) {
    struct Case {
        QStringList names;
        QStringList values;
        bool rightToLeft;
        const char* start;
        const char* closed;
    };
    const Case cases[] = {
        {{"DefaultTextColor"},
         {"#404040"},
         false,
         "QTreeWidget {border:0;color: #404040;background-color: transparent;}",
         "treeRightTriangleBlack.png"},
        {{"defaultTextColor"},
         {"#404040"},
         false,
         "QTreeWidget {border:0;background-color: transparent;}QTreeView",
         "treeRightTriangleBlack.png"},
        {{}, {}, true, "QTreeWidget {border:0;background-color: transparent;}QTreeView", "treeLeftTriangleBlack.png"},
    };
    for (const Case& each : cases) {
        // Set before the manager is made and translated, so it is in force whichever of these
        // steps reads it.
        host.resources.rightToLeft = each.rightToLeft;
        auto manager = Make(each.names, each.values);
        manager->OnTranslateUI();
        const QString style = Tree(*manager)->styleSheet();
        EXPECT_TRUE(style.startsWith(each.start)) << style.toStdString();
        EXPECT_TRUE(style.contains(QStringLiteral("closed:has-children:has-siblings {border-image: none; image: "
                                                  "url(:/ContentsUI1/Resources/Images/") +
                                   each.closed));
        EXPECT_TRUE(style.contains("stop: 0 #a0a0a0"));
    }
}

} // namespace
