// The magnetic encoder test: the track requests and their answers, the direct path's encoding job, the
// check boxes and the enabling rules.
#include "TestPaths.h"
#include "ActionTestSupport.h"
#include "MagPrompting01SheetUIManager.h"
#include "SheetUIWidgetFactory.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using actiontest::ActionHost;
using actiontest::Responder;

// Pairs the manager under test with the responder that answers its requests. MakeMag creates it on
// the heap, so the responder keeps its address after being attached.
struct Widget {
    std::unique_ptr<MagPrompting01SheetUIManager> manager;
    Responder responder;
};

// names and values run in parallel, value i belonging to name i. A test's own parameters come
// first and the fourteen text ids after them. The texts are the ids in square brackets, so an
// expected "[Mag8]" proves the text was looked up and not just the id shown.
std::unique_ptr<Widget> MakeMag(ActionHost& host, QStringList names = {}, QStringList values = {}) {
    for (int i = 1; i <= 14; ++i) {
        names << QStringLiteral("textID%1").arg(i);
        values << QStringLiteral("Mag%1").arg(i);
        host.resources.texts.insert(QStringLiteral("Mag%1").arg(i), QStringLiteral("[Mag%1]").arg(i));
    }
    auto widget = std::make_unique<Widget>();
    // release() gives up ownership and reset() takes it again as the concrete type, which the
    // tests need to reach ReadTracks, TrackBox and the fields.
    widget->manager.reset(dynamic_cast<MagPrompting01SheetUIManager*>(
        CreateSheetUIWidget(&host, "magprompting01", &names, &values).release()));
    // Initialize is left to the caller, because some tests expect it to fail.
    widget->responder.Attach(widget->manager.get());
    return widget;
}

TEST(MagPrompting01, ReadAnswersBecomeTrackResults) {
    // The rows show how an answer is parsed. T1E yields text 11 with the printer's words in
    // brackets, and an ;#ERROR#; value yields text 8. Leaving out T3, or sending T4 in its place,
    // fails the whole read. In the last row "junk" and the T2 with two values are skipped, and the
    // well-formed T2 that follows supplies "b". r1 to r3 matter only when ok is true.
    struct Case {
        const char* answer;
        bool ok;
        const char* r1;
        const char* r2;
        const char* r3;
    } cases[] = {
        {"T1;#SEP2#;%B12345?;#SEP1#;T2;#SEP2#;;#SEP1#;T3;#SEP2#;", true, "%B12345?", "", ""},
        {"T1E;#SEP2#;ERROR CDE;#SEP1#;T2E;#SEP2#;ERROR CDE;#SEP1#;T3E;#SEP2#;ERROR CDE", true, "[Mag11] (ERROR CDE)",
         "[Mag11] (ERROR CDE)", "[Mag11] (ERROR CDE)"},
        {"T1;#SEP2#;;#ERROR#;;#SEP1#;T2;#SEP2#;x;#SEP1#;T3;#SEP2#;y", true, "[Mag8]", "x", "y"},
        {"T1;#SEP2#;a;#SEP1#;T2;#SEP2#;b", false, "", "", ""},
        {"T1;#SEP2#;a;#SEP1#;T2;#SEP2#;b;#SEP1#;T4;#SEP2#;c", false, "", "", ""},
        {"T1;#SEP2#;a;#SEP1#;junk;#SEP1#;T2;#SEP2#;b;#SEP2#;c;#SEP1#;T2;#SEP2#;b;#SEP1#;T3;#SEP2#;c", true, "a", "b",
         "c"},
    };
    for (const Case& c : cases) {
        ActionHost host;
        auto widget = MakeMag(host);
        ASSERT_TRUE(widget->manager->Initialize());
        widget->responder.answers.insert(2104, QString::fromUtf8(c.answer));
        // The dashes tell an empty result, which a blank track gives, from one that was never
        // written.
        QString results[3] = {"-", "-", "-"};
        // Track 2 is not asked for, yet its result is filled whenever the answer holds it: "x" in
        // the third row. Leaving out unticked tracks is up to the caller.
        EXPECT_EQ(widget->manager->ReadTracks(true, false, true, results), c.ok) << c.answer;
        if (c.ok) {
            EXPECT_EQ(results[0], QString::fromUtf8(c.r1)) << c.answer;
            EXPECT_EQ(results[1], QString::fromUtf8(c.r2)) << c.answer;
            EXPECT_EQ(results[2], QString::fromUtf8(c.r3)) << c.answer;
        }
        // One request per call, for refused answers as well: a failed read is not repeated.
        EXPECT_EQ(widget->responder.requests,
                  QStringList{";#FCT#;2104;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;isReadT1;#SEP2#;true"
                              ";#SEP1#;isReadT2;#SEP2#;false;#SEP1#;isReadT3;#SEP2#;true"});
    }
}

TEST(MagPrompting01, WriteReplyPathShowsResultsOfCheckedTracksOnly) {
    ActionHost host;
    auto widget = MakeMag(host);
    ASSERT_TRUE(widget->manager->Initialize());
    widget->manager->OnRefreshSheet(true, QString(), 0, {});
    // Boxes and fields count from 0, so index 1 is T2 in the requests.
    widget->manager->TrackBox(1)->setChecked(true);
    widget->manager->DataField(0)->setText("unchecked");
    widget->manager->DataField(1)->setText("ABC");
    // T2E1 selects text 9 and puts the printer's words in brackets after it. T3 answers OK
    // although it was not to be written, so its result must be ignored.
    widget->responder.answers.insert(2105, "T1;#SEP2#;OK;#SEP1#;T2E1;#SEP2#;BAD DATA;#SEP1#;T3;#SEP2#;OK");
    widget->manager->Button2Clicked();
    // The text of an unticked track is still sent; isWriteT1 set to false is what keeps it off the
    // card.
    EXPECT_EQ(widget->responder.requests,
              QStringList{";#FCT#;2105;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;isWriteT1;#SEP2#;false"
                          ";#SEP1#;isWriteT2;#SEP2#;true;#SEP1#;isWriteT3;#SEP2#;false;#SEP1#;T1;#SEP2#;unchecked"
                          ";#SEP1#;T2;#SEP2#;ABC;#SEP1#;T3;#SEP2#;;#SEP1#;modelName;#SEP2#;;#SEP1#;modelPath;#SEP2#;"});
    EXPECT_TRUE(widget->manager->ResultField(0)->text().isEmpty());
    EXPECT_EQ(widget->manager->ResultField(1)->text(), "[Mag9] (BAD DATA)");
    // This is the record of a single write: the delay is reset and the title and text are set
    // before the dialog shows, and it is hidden at the end.
    EXPECT_EQ(host.waitDialog.calls,
              (QStringList{"reset", "title|Card Printer - [Mag13]", "text|[Mag14]", "show", "hide"}));
    // The whole write refused; then no answer: the failure text.
    widget->responder.answers.insert(2105, "T1E;#SEP2#;NO;#SEP1#;T2E;#SEP2#;NO;#SEP1#;T3E;#SEP2#;NO");
    // With T2E in place of T2E1 the text is number 10.
    widget->manager->Button2Clicked();
    EXPECT_EQ(widget->manager->ResultField(1)->text(), "[Mag10] (NO)");
    // Without an entry for 2105 the request counts as unanswered, which is not the same as an
    // empty answer.
    widget->responder.answers.clear();
    widget->manager->Button2Clicked();
    EXPECT_EQ(widget->manager->ResultField(1)->text(), "[Mag8]");
    // A track holding a marker never reaches a request: the failure text.
    const int sent = widget->responder.requests.size();
    // Put into the request unchanged, this would split into T2 with "A" and a second T3 with "B".
    widget->manager->DataField(1)->setText("A;#SEP1#;T3;#SEP2#;B");
    // A good answer is ready, so the failure text below can only come from the check made before
    // sending.
    widget->responder.answers.insert(2105, "T1;#SEP2#;OK;#SEP1#;T2;#SEP2#;OK;#SEP1#;T3;#SEP2#;OK");
    widget->manager->Button2Clicked();
    EXPECT_EQ(widget->responder.requests.size(), sent);
    EXPECT_EQ(widget->manager->ResultField(1)->text(), "[Mag8]");
    // A read empties the checked data field first.
    widget->responder.answers.insert(2104, "T1;#SEP2#;;#SEP1#;T2;#SEP2#;READ;#SEP1#;T3;#SEP2#;");
    // What was read goes to the result field. The data field is left empty, while that of the
    // unticked track keeps its text.
    widget->manager->Button3Clicked();
    EXPECT_TRUE(widget->manager->DataField(1)->text().isEmpty());
    EXPECT_EQ(widget->manager->DataField(0)->text(), "unchecked");
    EXPECT_EQ(widget->manager->ResultField(1)->text(), "READ");
    // Eject.
    widget->manager->Button1Clicked();
    // Ejecting needs nothing but the printer name.
    EXPECT_EQ(widget->responder.requests.last(), ";#FCT#;2101;#SEP1#;printerName;#SEP2#;Card Printer");
}

// Follows the path without replies: request 2052 syncs the settings first, and the encoding job
// goes to the print queue only if that is answered.
TEST(MagPrompting01, DirectPathSyncsThenEncodesTheCheckedTracks) {
    // Declared first, so that it exists before the printer is added and is still there when
    // JobData reads the spooled jobs.
    kyvtest::TempMachineRoot root;
    actiontest::AddOfflinePrinter("Card Printer");
    ActionHost host;
    auto widget = MakeMag(host);
    ASSERT_TRUE(widget->manager->Initialize());
    widget->manager->OnRefreshSheet(true, QString(), 0, {});
    // Unticking the box selects the direct path. No results come back on it, so the read button
    // and even a ticked track's result field are disabled.
    widget->manager->ReplyCheckBox()->setChecked(false);
    EXPECT_FALSE(widget->manager->ReadButton()->isEnabled());
    widget->manager->TrackBox(1)->setChecked(true);
    EXPECT_FALSE(widget->manager->ResultField(1)->isEnabled());
    widget->manager->DataField(0)->setText("not ticked");
    widget->manager->DataField(1)->setText("ABC");

    // Without the settings sync: no job, the failure text.
    widget->manager->Button2Clicked();
    EXPECT_TRUE(actiontest::Jobs("Card Printer").empty());
    EXPECT_EQ(widget->manager->ResultField(1)->text(), "[Mag8]");

    // An entry with a null string is an empty answer, and that is success for 2052; above, the
    // missing entry was the failure.
    widget->responder.answers.insert(2052, QString());
    widget->manager->Button2Clicked();
    EXPECT_EQ(widget->responder.requests.last(),
              ";#FCT#;2052;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;modelName;#SEP2#;;#SEP1#;modelPath;#SEP2#;");
    auto jobs = actiontest::Jobs("Card Printer");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs.back().document, "[Mag12]");
    // The job is compared byte for byte with the stored file, so a change to the commands needs a
    // new file as well.
    EXPECT_EQ(actiontest::JobData(root, jobs.back().id), actiontest::DataFile("magtrack2.bin"));
    // Success also removes the failure text left by the first attempt.
    EXPECT_TRUE(widget->manager->ResultField(1)->text().isEmpty());

    // No track ticked: the three fixed commands alone.
    widget->manager->TrackBox(1)->setChecked(false);
    widget->manager->Button2Clicked();
    jobs = actiontest::Jobs("Card Printer");
    ASSERT_EQ(jobs.size(), 2u);
    const QByteArray data = actiontest::JobData(root, jobs.back().id);
    // No track data may stand between the two sync commands, hence one unbroken string. An octal
    // escape ends after three digits, so the letter after \033 is not swallowed.
    EXPECT_TRUE(data.contains("<DUVO>\033Psync;5;0\r\033Ss\r\033Se\r\033Sce\r\033Psync;6;1\r"));

    // Back to the reply path: result fields of checked tracks only, the read button again.
    widget->manager->TrackBox(2)->setChecked(true);
    widget->manager->ReplyCheckBox()->setChecked(true);
    EXPECT_TRUE(widget->manager->ReadButton()->isEnabled());
    EXPECT_TRUE(widget->manager->ResultField(2)->isEnabled());
    EXPECT_FALSE(widget->manager->ResultField(0)->isEnabled());
}

// The keys 1 and 4 are asked one after the other and each needs the value 1. In the second row key
// 1 is 0, so the check stops after one request; in the third, key 4 is empty and fails after two.
TEST(MagPrompting01, OptionsAndRightsDecideUsability) {
    struct Case {
        QString answer;
        int optionRequests;
        bool usable;
    } cases[] = {{"1;#SEP2#;1;#SEP1#;4;#SEP2#;1", 2, true},
                 {"1;#SEP2#;0;#SEP1#;4;#SEP2#;1", 1, false},
                 {"1;#SEP2#;1;#SEP1#;4;#SEP2#;", 2, false}};
    for (const Case& c : cases) {
        ActionHost host;
        auto widget = MakeMag(host, {"hasOptionChecking", "optionCheckingInfoKeyIDList"}, {"true", "1,4"});
        ASSERT_TRUE(widget->manager->Initialize());
        // The one entry answers both option requests, which is why it holds both keys.
        widget->responder.answers.insert(2150, actiontest::Base64(c.answer));
        widget->manager->OnRefreshSheet(true, QString(), 0, {});
        EXPECT_EQ(widget->responder.requests.size(), c.optionRequests);
        EXPECT_EQ(widget->manager->WriteButton()->isEnabled(), c.usable);
    }
    ActionHost host;
    // With rights of 8 the write button stays disabled, even without option checking.
    host.rights.rights = 8;
    auto widget = MakeMag(host, {"hasDirectCommunication"}, {"false"});
    ASSERT_TRUE(widget->manager->Initialize());
    widget->manager->OnRefreshSheet(true, QString(), 0, {});
    EXPECT_FALSE(widget->manager->WriteButton()->isEnabled());
    // The widget is never shown here, so isVisible() would be false anyway. isVisibleTo() asks
    // whether the box was hidden explicitly.
    EXPECT_FALSE(widget->manager->ReplyCheckBox()->isVisibleTo(widget->manager->GetWidget()));
    // Hidden but still ticked, so the reply path remains the one in use.
    EXPECT_TRUE(widget->manager->ReplyCheckBox()->isChecked());
    // Option checking without a list of keys is refused by Initialize.
    auto missing = MakeMag(host, {"hasOptionChecking"}, {"true"});
    EXPECT_FALSE(missing->manager->Initialize());
}

// Saves a picture for each reading direction. The pictures are not compared with anything; the
// checks are on the width, the result and the enabled fields.
TEST(MagPrompting01, ScreenshotShowsTheThreeTracks) {
    for (bool rightToLeft : {false, true}) {
        ActionHost host;
        host.resources.rightToLeft = rightToLeft;
        auto widget = MakeMag(host, {"minWidth"}, {"460"});
        ASSERT_TRUE(widget->manager->Initialize());
        widget->manager->OnTranslateUI();
        widget->manager->OnRefreshSheet(true, QString(), 0, {});
        widget->manager->TrackBox(0)->setChecked(true);
        widget->manager->DataField(0)->setText("%B1234567890?");
        widget->responder.answers.insert(2105, "T1;#SEP2#;OK;#SEP1#;T2;#SEP2#;OK;#SEP1#;T3;#SEP2#;OK");
        widget->manager->Button2Clicked();
        QWidget* root = widget->manager->GetWidget();
        root->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        root->show();
        EXPECT_EQ(root->width(), 460);
        EXPECT_EQ(widget->manager->ResultField(0)->text(), "OK");
        // A data field can be edited only while its track is ticked.
        EXPECT_TRUE(widget->manager->DataField(0)->isEnabled());
        EXPECT_FALSE(widget->manager->DataField(1)->isEnabled());
        // Saving a picture does not create folders, so the path is made first; mkpath also
        // succeeds if it already exists.
        QDir().mkpath(QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_OUTPUT")));
        // The suffix keeps the second pass from overwriting the first picture.
        EXPECT_TRUE(
            root->grab().save(QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_OUTPUT") + "/magprompting01") +
                              (rightToLeft ? "-rtl.png" : ".png")));
    }
}

} // namespace
