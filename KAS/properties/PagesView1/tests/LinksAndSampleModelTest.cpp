// The links of the sheets that name a file, and the shipped sample model as the build lays it into build/bin:
// every help link opens a page that is there, and the maintenance page's sheets each describe themselves.
#include "IPageUIItemManager.h"
#include "PageUIItemDeserializer.h"
#include "PagesTestSupport.h"
#include "PagesView1Manager.h"
#include "RelativeLinkOpener.h"
#include "TempMachineRoot.h"
#include "XmlDataFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace pagestest;

namespace {

TEST(RelativeLinkOpener, FindsTheFileBelowTheProgramFolder) {
    QTemporaryDir folder;
    QDir(folder.path()).mkpath("help/duvo");
    WriteFile(folder.filePath("help/duvo/index.html"), "<html></html>");
    WriteFile(folder.filePath("help/duvo/notes.txt"), "notes");
    WriteFile(folder.filePath("help/duvo/readme"), "readme");
    const QString page = folder.filePath("help/duvo/index.html");
    struct Case {
        const char* link;
        QString file;
    } cases[] = {
        {"help/duvo/index", page},                                 // the page's ".html" file
        {"help/duvo/index.html", page},                            // named whole
        {"help\\duvo\\index", page},                               // written with backslashes
        {"help/duvo/index#cleaning", page},                        // a fragment names no file
        {"help/duvo/readme", folder.filePath("help/duvo/readme")}, // a file without suffix as it is
        {"help/duvo/notes", QString()},                            // only ".html" is a page
        {"help/other/index", QString()},                           // no such page
        {"help/../../index", QString()},                           // out of the folder
        {"https://help.example.invalid/duvo/index", QString()},    // an address is no file
        {"", QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RelativeLinkOpener::FileOf(folder.path(), QUrl(c.link)), c.file) << c.link;
    }
    EXPECT_EQ(RelativeLinkOpener::FileOf("/elsewhere", QUrl(page)), page); // an absolute path as it stands

    // Installed, it answers the links that Qt opens without a scheme; the last one installed does.
    TestHost host;
    host.config.appDir = folder.path() + "/";
    QStringList opened;
    auto recorder = [&opened](const QString& file) {
        opened << file;
        return true;
    };
    {
        RelativeLinkOpener first(&host, recorder);
        RelativeLinkOpener second(&host, [&opened](const QString& file) {
            opened << "second " + file;
            return true;
        });
        first.Install();
        second.Install();
        EXPECT_TRUE(QDesktopServices::openUrl(QUrl("help/duvo/index")));
        first.Uninstall(); // not the installed one: changes nothing
        QDesktopServices::openUrl(QUrl("help/other/index"));
    }
    EXPECT_EQ(opened, QStringList{"second " + page});
    EXPECT_TRUE(host.logger.Has("[INFO   ] [RelativeLinkOpener] [Open] [file: '" + page.toStdString() +
                                "'] {RelativeLinkOpener::Open}"));
    EXPECT_TRUE(host.logger.Has(
        "[WARNING] [RelativeLinkOpener] [Open] [no file for 'help/other/index'] {RelativeLinkOpener::Open}"));
}

TEST(RelativeLinkOpener, ThePagesManagerOpensTheSheetsLinks) {
    TestHost host;
    QTemporaryDir folder;
    host.config.appDir = folder.path() + "/";
    {
        PagesView1Manager manager(&host, {}, {});
        ASSERT_TRUE(manager.Initialize());
        QDesktopServices::openUrl(QUrl("help/none/index"));
    }
    EXPECT_EQ(host.logger.Count("[RelativeLinkOpener] [Open] [no file for 'help/none/index']"), 1u);
}

// The sample model of build/bin.
class SampleModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        bin = QString::fromStdString(kyvtest::BinDir());
        ASSERT_TRUE(ReadPageUIItemList("PageUIItemList", pages, bin + "/Models/KyvernDuvo/Model.xml"));
        QMap<QString, QString> config;
        ASSERT_TRUE(ReadXmlDataFile(bin + "/DKyvUIP.dat", config));
        QMap<QString, QString> driverTypes;
        ASSERT_TRUE(ReadXmlDataFile(bin + "/" + config.value("DrvTypePath"), driverTypes));
        ASSERT_TRUE(driverTypes.contains(config.value("IDDefDrvType")));
        pageNames = QSet<QString>(driverTypes.begin(), driverTypes.end());
        for (const char* language : {"en", "fr", "ar"}) {
            ASSERT_TRUE(ReadXmlDataFile(bin + "/Texts/Texts_" + language + ".xml", texts[language])) << language;
        }
    }
    void TearDown() override { qDeleteAll(pages); }

    static QString Param(ISheetUIItemManager* sheet, const char* name) {
        const int at = sheet->GetParamNames().indexOf(name);
        return at >= 0 ? sheet->GetParamValues().value(at) : QString();
    }

    QString bin;
    QList<IPageUIItemManager*> pages;
    QSet<QString> pageNames; // the values "%ID_DRVTYPE%" stands for
    QMap<QString, QMap<QString, QString>> texts;
};

TEST_F(SampleModelTest, EveryHelpLinkOpensAShippedPage) {
    // The text ids of the link targets: the hyperlink's, the function buttons' help links, the laminator
    // editor's; and any parameter whose text holds the driver type's placeholder.
    QSet<QString> linkIDs;
    for (IPageUIItemManager* page : pages) {
        for (ISheetUIItemManager* sheet : *page->GetSheetUIItemList()) {
            const QString type = sheet->GetType();
            if (type == "htmllink01") {
                linkIDs << Param(sheet, "textID1");
            } else if (type == "specialbutton01" && Param(sheet, "hasHelpLink") == "true") {
                linkIDs << Param(sheet, "helpLinkID1");
            } else if (type == "lamination01") {
                linkIDs << Param(sheet, "textID6");
            }
            for (const QString& value : sheet->GetParamValues()) {
                if (texts["en"].value(value).contains("%ID_DRVTYPE%")) {
                    linkIDs << value;
                }
            }
        }
    }
    for (const char* id : {"HelpTarget", "DA_HelpLink", "LamHelpTarget"}) {
        EXPECT_TRUE(linkIDs.contains(id)) << id;
    }
    for (const QString& language : texts.keys()) {
        for (const QString& id : linkIDs) {
            const QString target = texts[language].value(id);
            EXPECT_FALSE(target.isEmpty()) << language.toStdString() << " " << id.toStdString();
            for (const QString& name : pageNames) {
                const QString link = QString(target).replace("%ID_DRVTYPE%", name);
                const QString file = RelativeLinkOpener::FileOf(bin, QUrl(link));
                EXPECT_TRUE(file.startsWith(bin + "/help/"))
                    << language.toStdString() << " " << link.toStdString() << " -> '" << file.toStdString() << "'";
            }
        }
    }
}

TEST_F(SampleModelTest, EveryMaintenanceSheetDescribesItself) {
    IPageUIItemManager* maintenance = nullptr;
    for (IPageUIItemManager* page : pages) {
        if (page->GetDescriptionID() == "PageMaintenance") {
            maintenance = page;
        }
    }
    ASSERT_NE(maintenance, nullptr);
    // Of each function button and device-action sheet with a text area, the id of its description.
    QStringList ids;
    for (ISheetUIItemManager* sheet : *maintenance->GetSheetUIItemList()) {
        if (Param(sheet, "hasTextArea") == "true") {
            ids << Param(sheet, "textAreaID");
        } else {
            EXPECT_TRUE(Param(sheet, "textAreaID").isEmpty()) << sheet->GetType().toStdString();
        }
    }
    EXPECT_EQ(ids.size(), 12); // nine function buttons, the print head, two device settings
    for (const QString& language : texts.keys()) {
        QSet<QString> descriptions;
        for (const QString& id : ids) {
            const QString text = texts[language].value(id);
            EXPECT_FALSE(text.isEmpty()) << language.toStdString() << " " << id.toStdString();
            EXPECT_FALSE(descriptions.contains(text)) << language.toStdString() << " " << text.toStdString();
            descriptions << text;
        }
    }
}

} // namespace
