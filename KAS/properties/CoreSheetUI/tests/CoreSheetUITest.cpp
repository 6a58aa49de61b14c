// The sheet-widget factory, its plug-in root, the containers and the test placeholder.
#include "Container01SheetUIManager.h"
#include "Container02SheetUIManager.h"
#include "ISheetUIManagerFactory.h"
#include "PagesTestSupport.h"
#include "SheetUITypeKeys.h"
#include "SheetUIWidgetFactory.h"
#include "TestSheetUIManager.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using pagestest::TestHost;

// Builds a widget through the factory from two parallel lists, where names[i] is given values[i].
// Both lists are this function's own copies, so the pointers passed to the factory are good only
// during the call. A key that matches no type gives null.
std::unique_ptr<ISheetUIManager> Make(TestHost& host, const QString& key, QStringList names = {},
                                      QStringList values = {}) {
    return std::unique_ptr<ISheetUIManager>(CreateSheetUIWidget(&host, key, &names, &values));
}

TEST(SheetUIFactory, KeysAreComparedLowerCasedAndExactly) {
    TestHost host;
    // Pins the size of the key table, so a type added to or taken from it has to change this
    // number too.
    EXPECT_EQ(std::size(sheetui::kTypeKeys), 30u);
    // The temporary pointer lives until the end of the full expression, so the cast result is
    // compared while the widget still exists.
    EXPECT_NE(dynamic_cast<TestSheetUIManager*>(Make(host, "test").get()), nullptr);
    EXPECT_NE(dynamic_cast<Container01SheetUIManager*>(Make(host, "Container01").get()), nullptr);
    EXPECT_NE(dynamic_cast<Container02SheetUIManager*>(Make(host, "CONTAINER02").get()), nullptr);
    // Keys are not trimmed and a prefix is not enough: "test" with a space on either side and
    // "container" without its number all give null, as does the empty key.
    for (const char* key : {" test", "", "container", "test ", "combobox"}) {
        EXPECT_EQ(Make(host, key), nullptr) << key;
    }
    // Both widgets are kept alive together. If the first were freed before the second was made,
    // its address could be used again and the comparison would say nothing.
    std::unique_ptr<ISheetUIManager> first = Make(host, "test");
    std::unique_ptr<ISheetUIManager> second = Make(host, "test");
    EXPECT_NE(first.get(), second.get());
}

TEST(SheetUIFactory, ThePluginRootIsKeptUntilDeletedThenMadeAnew) {
    QPluginLoader loader(pagestest::kCoreSheetUIPlugin);
    // QPointer turns null when its object is deleted, and the loader's destructor does not delete
    // the root.
    QPointer<QObject> root = loader.instance();
    ASSERT_NE(root, nullptr) << loader.errorString().toStdString();
    // A second loader for the same file shares the loaded library, so it hands out the same root
    // object.
    EXPECT_EQ(QPluginLoader(pagestest::kCoreSheetUIPlugin).instance(), root.data());
    auto* factory = qobject_cast<ISheetUIManagerFactory*>(root.data());
    ASSERT_NE(factory, nullptr);
    // From here on factory dangles, so the interface is cast again from the new root below.
    delete root.data();
    QObject* again = QPluginLoader(pagestest::kCoreSheetUIPlugin).instance();
    ASSERT_NE(again, nullptr);
    TestHost host;
    QStringList names;
    QStringList values;
    std::unique_ptr<ISheetUIManager> made(
        qobject_cast<ISheetUIManagerFactory*>(again)->Create(&host, "test", &names, &values));
    EXPECT_NE(made, nullptr);
}

TEST(Containers, Container02GivesTheFreeHeightToItsLastChild) {
    TestHost host;
    auto container = Make(host, "container02", {"itemHasFixedHeight", "itemHeight"}, {"true", "100"});
    QWidget child;
    EXPECT_FALSE(container->AddChildWidget(&child)); // not initialised yet
    ASSERT_TRUE(container->Initialize());
    auto* frame = container->GetWidget()->findChild<QLabel*>("Container02");
    auto* inner = qobject_cast<QBoxLayout*>(frame->layout());
    // After n + 1 children the stretches must be n zeros and then a 1, for example 0, 0, 1 at n =
    // 2. Adding a child therefore also has to take the stretch away from the one before it.
    for (int n = 0; n < 4; ++n) {
        EXPECT_TRUE(container->AddChildWidget(new QWidget()));
        QList<int> stretches;
        for (int i = 0; i < inner->count(); ++i) {
            stretches.append(inner->stretch(i));
        }
        QList<int> expected;
        for (int i = 0; i < n; ++i) {
            expected.append(0);
        }
        expected.append(1);
        EXPECT_EQ(stretches, expected);
    }
    // The frame takes its minimum height from itemHeight, and four children do not raise it.
    EXPECT_EQ(frame->minimumHeight(), 100);
}

TEST(Containers, Container01TitleColourAndState) {
    TestHost host;
    host.resources.texts["Box"] = "Options";
    auto titled = Make(host, "container01", {"textID"}, {"Box"});
    auto untitled = Make(host, "container01", {"defaultTextColor"}, {"#123456"});
    ASSERT_TRUE(titled->Initialize());
    ASSERT_TRUE(untitled->Initialize());
    titled->OnTranslateUI();
    untitled->OnTranslateUI();
    auto* box = titled->GetWidget()->findChild<QGroupBox*>();
    // A title is padded with one space on each side, while the box without a textID below keeps a
    // wholly empty title.
    EXPECT_EQ(box->title(), " Options ");
    // Black is used when no defaultTextColor is given.
    EXPECT_EQ(box->styleSheet(), " QGroupBox::title {color: black}");
    EXPECT_EQ(untitled->GetWidget()->findChild<QGroupBox*>()->title(), "");
    EXPECT_EQ(untitled->GetWidget()->findChild<QGroupBox*>()->styleSheet(), " QGroupBox::title {color: #123456}");
    titled->OnChangeUIState(0);
    titled->OnRefreshSheet(true, "", 0, {});
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(host.logger.Has("[DEBUG  ] [Container01SheetUIManager] [OnRefreshSheet] "
                                "{Container01SheetUIManager::OnRefreshSheet}"));
}

TEST(Containers, MarginsSwapInARightToLeftLanguage) {
    // The widget reads the host's resources again after it has been created, so the host is
    // declared first and destroyed last.
    TestHost host;
    auto container = Make(host, "container01", {"leftSpacing", "rightSpacing", "topSpacing"}, {"5", "9", "abc"});
    ASSERT_TRUE(container->Initialize());
    // QMargins takes left, top, right, bottom. The top value "abc" is no number and counts as 0.
    EXPECT_EQ(container->GetWidget()->layout()->contentsMargins(), QMargins(5, 0, 9, 0));
    host.resources.rightToLeft = true;
    // The margins follow a change of direction once the texts are translated again; 5 and 9 then
    // change sides.
    container->OnTranslateUI();
    EXPECT_EQ(container->GetWidget()->layout()->contentsMargins(), QMargins(9, 0, 5, 0));
}

TEST(TestPlaceholder, ShowsText4916) {
    TestHost host;
    host.resources.texts["4916"] = "Placeholder";
    auto sheet = Make(host, "test", {"defaultTextColor"}, {"#ff0000"});
    ASSERT_TRUE(sheet->Initialize());
    // Initialize may be called again: it still returns true, but the log count at the end shows
    // that the pass is recorded only once.
    EXPECT_TRUE(sheet->Initialize());
    sheet->OnTranslateUI();
    auto* label = sheet->GetWidget()->findChild<QLabel*>();
    EXPECT_EQ(label->text(), "Placeholder");
    EXPECT_EQ(label->styleSheet(), " QLabel { color: #ff0000}");
    EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_FALSE(sheet->AddChildWidget(nullptr));
    EXPECT_EQ(sheet->GetWidget()->minimumSize(), QSize(404, 30));
    host.resources.rightToLeft = true;
    sheet->OnTranslateUI();
    EXPECT_EQ(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(host.logger.Count("[TestSheetUIManager] [Initialize] [pass]"), 1u);
}

} // namespace
