// The function button: parameters, enabling, its requests and answers, the RAW job of function 3, the
// program and address starts, the settings and report files, the test page.
#include "TestPaths.h"
#include "ActionTestSupport.h"
#include "SheetUIWidgetFactory.h"
#include "SpecialButton01SheetUIManager.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using actiontest::ActionHost;
using actiontest::Responder;

using Params = std::vector<std::pair<QString, QString>>;

// The texts every function reads, with the parameters given on top.
std::unique_ptr<SpecialButton01SheetUIManager> MakeButton(ActionHost& host, const QString& function,
                                                          const Params& extra = {}) {
    // Names and values are parallel lists paired by index. This base set is enough for function
    // 1002, while others need more through the extra pairs.
    QStringList names = {"FunctionID", "buttonTextID", "fctParam1", "fctParam2", "fctParam7", "fctParam8"};
    QStringList values = {function, "BtnText", "Title", "Error", "Wait", "Button"};
    for (const auto& pair : extra) {
        // Both lists grow at the front together to stay paired. An extra {"buttonTextID", ""} thus
        // hides the base entry "BtnText".
        names.prepend(pair.first); // first occurrence wins
        values.prepend(pair.second);
    }
    for (const char* id : {"BtnText", "Title", "Error", "Wait", "Button", "DocName"}) {
        // Each text is its own ID in brackets, so an expected string such as "[Error]" shows which
        // parameter supplied it.
        host.resources.texts.insert(id, QStringLiteral("[") + id + "]");
    }
    // The factory hands over ownership. The cast gives a null button if the type name produces
    // some other widget class.
    return std::unique_ptr<SpecialButton01SheetUIManager>(dynamic_cast<SpecialButton01SheetUIManager*>(
        CreateSheetUIWidget(&host, "SpecialButton01", &names, &values).release()));
}

TEST(SpecialButton01, InitializeChecksTheFunctionAndItsParameters) {
    ActionHost host;
    // The numbers 0 and 5 are no functions. 2100 fails without fctParam11 and fctParam12 and
    // passes with both, function 3 needs fctParam3, and option checking needs its list of keys. A
    // text area or a help link switched on without its remaining parameters fails as well.
    struct Case {
        QString function;
        Params extra;
        bool passes;
    } cases[] = {
        {"0", {}, false},
        {"5", {}, false},
        {"1002", {{"buttonTextID", ""}}, false},
        {"1002", {}, true},
        {"1000", {}, true},
        {"2100", {}, false},
        {"2100", {{"fctParam11", "Rst"}, {"fctParam12", "5000"}}, true},
        {"3", {}, false},
        {"3", {{"fctParam3", "DocName"}}, true},
        {"4", {{"groupInfoKeyID", "2"}, {"infoKeyID", "5"}}, true},
        {"4", {{"groupInfoKeyID", "2"}, {"infoKeyID", "5"}, {"hasOptionChecking", "true"}}, false},
        {"1", {{"fctParam1", "Cmd"}}, true},
        {"1002", {{"hasTextArea", "true"}}, false},
        {"1002", {{"hasHelpLink", "true"}, {"helpLinkID1", "Link"}}, false},
        {"2",
         {{"fctParam3", "D"}, {"fctParam4", "I"}, {"fctParam5", "1"}, {"fctParam6", "1"}, {"fctParam9", "1"}},
         false},
    };
    for (const Case& c : cases) {
        auto button = MakeButton(host, c.function, c.extra);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->Initialize(), c.passes) << c.function.toStdString() << " " << c.extra.size();
        // After a failed Initialize there is no widget to place, so callers must check the result
        // first.
        EXPECT_EQ(button->GetWidget() != nullptr, c.passes);
    }
    EXPECT_TRUE(host.logger.Has(
        "[ERROR  ] [SpecialButton01SheetUIManager] [Initialize] [fail] {SpecialButton01SheetUIManager::Initialize}"));
}

TEST(SpecialButton01, EnablingFollowsFunctionRightsAndDeviceError) {
    // Contains the kUse bit, since 0x0C is 8 + 4. A button that needs just kUse is therefore also
    // satisfied by kFull.
    constexpr uint32_t kFull = 0x000F000C;
    constexpr uint32_t kUse = 8;
    // With kUse alone 1002 is disabled until minUserRight lowers its demand to 8, while 1000 keeps
    // its own demand whatever minUserRight says. A device error blocks 1002 but not 1001, 2100 or
    // 3001, and 2100 works without any rights.
    struct Case {
        QString function;
        uint32_t rights;
        bool deviceError;
        QString minUserRight;
        bool enabled;
    } cases[] = {
        {"1002", kFull, false, "", true},  {"1002", kUse, false, "", false}, {"1002", kFull, true, "", false},
        {"1002", kUse, false, "8", true},  {"2100", 0, true, "", true},      {"1000", kUse, false, "8", false},
        {"1000", kFull, false, "8", true}, {"1001", kFull, true, "", true},  {"3001", kUse, true, "8", true},
    };
    for (const Case& c : cases) {
        ActionHost host;
        host.rights.rights = c.rights;
        host.printerItem.deviceError = c.deviceError;
        Params extra = {{"fctParam11", "Rst"}, {"fctParam12", "5000"}};
        // The parameter is left out altogether when the case has none, so that the function's own
        // default applies.
        if (!c.minUserRight.isEmpty()) {
            extra.push_back({"minUserRight", c.minUserRight});
        }
        auto button = MakeButton(host, c.function, extra);
        ASSERT_TRUE(button->Initialize());
        // The checks rely on this refresh to bring the button into line with the rights and the
        // device state.
        button->OnRefreshSheet(true, QString(), 0, {});
        EXPECT_EQ(button->Button()->isEnabled(), c.enabled) << c.function.toStdString() << " " << c.rights;
    }

    // Main state: 1001 follows it even with a device error; 1002 stays disabled.
    for (const auto& pair :
         {std::make_pair(QStringLiteral("1001"), true), std::make_pair(QStringLiteral("1002"), false)}) {
        ActionHost host;
        host.printerItem.deviceError = true;
        auto button = MakeButton(host, pair.first);
        ASSERT_TRUE(button->Initialize());
        button->OnRefreshSheet(true, QString(), 0, {});
        // Switching the main state off disables both buttons. Switching it on again brings back
        // 1001, while 1002 is still held by the device error.
        button->OnChangeMainUIState(false);
        EXPECT_FALSE(button->Button()->isEnabled());
        button->OnChangeMainUIState(true);
        EXPECT_EQ(button->Button()->isEnabled(), pair.second) << pair.first.toStdString();
    }
}

TEST(SpecialButton01, RequestsAndAnswersDecideTheWarning) {
    const QString printer = QStringLiteral("Card Printer");
    // The two functions read answers in opposite ways: 1002 succeeds on an empty answer and takes
    // any text as an error, while 2100 succeeds on exactly "OK", so "ok" warns. No answer at all
    // warns in both.
    struct Case {
        QString function;
        bool answered;
        QString answer;
        QString request;
        bool warns;
    } cases[] = {
        {"1002", true, "", ";#FCT#;1002", false},
        {"1002", true, "OK", ";#FCT#;1002", true},
        {"1002", false, "", ";#FCT#;1002", true},
        {"2100", true, "OK",
         ";#FCT#;2100;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;cmd;#SEP2#;Rst;#SEP1#;timeout;#SEP2#;5000", false},
        {"2100", true, "ok",
         ";#FCT#;2100;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;cmd;#SEP2#;Rst;#SEP1#;timeout;#SEP2#;5000", true},
        {"2100", false, "",
         ";#FCT#;2100;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;cmd;#SEP2#;Rst;#SEP1#;timeout;#SEP2#;5000", true},
    };
    for (const Case& c : cases) {
        ActionHost host;
        auto button = MakeButton(host, c.function, {{"fctParam11", "Rst"}, {"fctParam12", "5000"}});
        ASSERT_TRUE(button->Initialize());
        Responder responder;
        responder.Attach(button.get());
        if (c.answered) {
            // Answers are stored under the function number. Without an entry the request counts as
            // unanswered, which differs from an empty answer.
            responder.answers.insert(c.function.toInt(), c.answer);
        }
        button->ButtonClicked();
        EXPECT_EQ(responder.requests, QStringList{c.request});
        EXPECT_EQ(host.interaction.shown.size(), c.warns ? 1 : 0) << c.function.toStdString() << c.answer.toStdString();
        if (c.warns) {
            // The warning's title joins the printer name and fctParam1, its text is fctParam2 and
            // its button fctParam8.
            EXPECT_EQ(host.interaction.shown.value(0), "warning|Card Printer - [Title]|[Error]|[Button]");
        }
        // The wait dialog goes through the same steps whether the request succeeds or not, so a
        // failure must not leave it open.
        EXPECT_EQ(host.waitDialog.calls,
                  (QStringList{"reset", "title|Card Printer - [Title]", "text|[Wait]", "show", "hide"}));
    }
    // A command holding a marker is never sent: the widget's failure shows.
    ActionHost host;
    // The command is one field of the request, and a separator inside it would split it into more
    // fields.
    auto button = MakeButton(host, "2100", {{"fctParam11", "Rst;#SEP1#;x"}, {"fctParam12", "5000"}});
    ASSERT_TRUE(button->Initialize());
    Responder responder;
    responder.Attach(button.get());
    // A good answer is ready, so the warning can come only from the refusal to send.
    responder.answers.insert(2100, "OK");
    button->ButtonClicked();
    EXPECT_TRUE(responder.requests.isEmpty());
    EXPECT_EQ(host.interaction.shown.size(), 1);
}

TEST(SpecialButton01, SettingsSavedLoadBackUnchanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("profile é.dat");
    // Holds characters outside ASCII, a semicolon and a line feed, which must all survive the way
    // through the file.
    const QString profile = QStringLiteral("Ribbon=Ümlaut Ω;\nLine two");
    ActionHost host;
    auto save = MakeButton(host, "1001");
    ASSERT_TRUE(save->Initialize());
    Responder saveResponder;
    saveResponder.Attach(save.get());
    saveResponder.answers.insert(1001, profile);
    // The file dialogs take their paths from this list. Each click uses up one, and with none left
    // the dialog acts as cancelled.
    host.interaction.files = QStringList{path};
    save->ButtonClicked();
    EXPECT_EQ(saveResponder.requests, QStringList{";#FCT#;1001"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file ends with a zero byte, which loading has to strip again, since the request
    // below carries the bare profile.
    EXPECT_TRUE(file.readAll().endsWith('\0'));

    auto load = MakeButton(host, "1000");
    ASSERT_TRUE(load->Initialize());
    Responder loadResponder;
    loadResponder.Attach(load.get());
    // For 1000 an empty answer means success, so no warning appears among the dialogs listed
    // below.
    loadResponder.answers.insert(1000, QString());
    host.interaction.files = QStringList{path};
    load->ButtonClicked();
    EXPECT_EQ(loadResponder.requests, QStringList{";#FCT#;1000;#SEP1#;inbuffer;#SEP2#;" + profile});
    EXPECT_EQ(host.interaction.shown, (QStringList{"save|(*.dat)", "open|(*.dat)"}));

    // An empty file: no request, the warning; a cancelled dialog: nothing.
    const QString empty = dir.filePath("empty.dat");
    // Opening the file for writing is enough to create it with no content.
    QFile(empty).open(QIODevice::WriteOnly);
    host.interaction.files = QStringList{empty};
    load->ButtonClicked();
    // Still the one request of the earlier load, so the empty file was refused before anything was
    // sent.
    EXPECT_EQ(loadResponder.requests.size(), 1);
    EXPECT_EQ(host.interaction.shown.last(), "warning|Card Printer - [Title]|[Error]|[Button]");
    host.interaction.shown.clear();
    load->ButtonClicked();
    EXPECT_EQ(host.interaction.shown, QStringList{"open|(*.dat)"});
    // No answer to the save: no file written, the warning.
    const QString unanswered = dir.filePath("unanswered.dat");
    // Without an answer there is nothing to store, so the chosen path must not even be created.
    // The file may therefore be opened only after the answer has come.
    saveResponder.answers.clear();
    host.interaction.files = QStringList{unanswered};
    save->ButtonClicked();
    EXPECT_FALSE(QFile::exists(unanswered));
    EXPECT_EQ(host.interaction.shown.last(), "warning|Card Printer - [Title]|[Error]|[Button]");
}

TEST(SpecialButton01, StartProgramKeepsEachArgumentWhole) {
    ActionHost host;
    // The quotes and spaces in the name must not end or split an argument once it is inserted.
    host.printerItem.printerName = QStringLiteral("Card \"A\" Printer");
    // The closing slash must not double up with the one that follows the placeholder in the
    // template.
    host.config.appDir = "/opt/kyv app/";
    // The arguments are divided by the spaces and quotes of the template, not by those of the
    // inserted values, so even the unquoted %NOM_IMPR% gives one argument. %NEW_LINE% touches
    // %LANGUE% and becomes part of its argument, "de" and a line feed.
    host.resources.values.insert("Cmd",
                                 "\"%REP_APP%/tool\" -p \"%NOM_IMPR%\" -l %LANGUE%%NEW_LINE% %NOM_IMPR% \"a b\"");
    host.resources.language = "de";
    auto button = MakeButton(host, "1", {{"fctParam1", "Cmd"}});
    ASSERT_TRUE(button->Initialize());
    button->ButtonClicked();
    EXPECT_EQ(host.interaction.shown,
              QStringList{"run|/opt/kyv app/tool|-p|Card \"A\" Printer|-l|de\n|Card \"A\" Printer|a b"});
    // Starting a program sends no request to wait for, so the wait dialog is not used.
    EXPECT_TRUE(host.waitDialog.calls.isEmpty());
}

TEST(SpecialButton01, FunctionFourOpensOnlyAHostAddressAndChecksOptions) {
    struct Case {
        QString address;
        QString opened;
    } cases[] = {
        {"192.168.1.20", "address|http://192.168.1.20"},
        {"printer.local:8080", "address|http://printer.local:8080"},
        {"host/../x", ""},
        {"a b", ""},
        {"evil.com@x;calc", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        ActionHost host;
        auto button = MakeButton(host, "4", {{"groupInfoKeyID", "2"}, {"infoKeyID", "5"}});
        ASSERT_TRUE(button->Initialize());
        Responder responder;
        responder.Attach(button.get());
        responder.answers.insert(3000, QString());
        // The key sought is the group and the info key joined by an underscore, here 2_5. The
        // entry 2_4 comes first to show that the key is compared and not just the first value
        // taken.
        responder.answers.insert(3002, actiontest::Base64("2_4;#SEP2#;wrong;#SEP1#;2_5;#SEP2#;" + c.address));
        button->ButtonClicked();
        // Both requests are sent whatever the address turns out to be, since it is known only
        // after the second answer.
        EXPECT_EQ(responder.requests,
                  (QStringList{";#FCT#;3000;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;groupIDList;#SEP2#;2",
                               ";#FCT#;3002;#SEP1#;groupIDList;#SEP2#;2"}));
        EXPECT_EQ(host.interaction.shown, c.opened.isEmpty() ? QStringList() : QStringList{c.opened})
            << c.address.toStdString();
    }

    // The answer pairs a key with 1 or 0, and every key on the list must have 1. With 1 and 2 set
    // but 3 not, the list "2,3" disables the button and "1,2" enables it. An answer without pairs
    // disables it too.
    struct OptionCase {
        QString list;
        QString answer;
        bool enabled;
    } options[] = {
        {"2,3", "1;#SEP2#;1;#SEP1#;2;#SEP2#;1;#SEP1#;3;#SEP2#;0", false},
        {"1,2", "1;#SEP2#;1;#SEP1#;2;#SEP2#;1;#SEP1#;3;#SEP2#;0", true},
        {"1", "no pairs here", false},
    };
    for (const OptionCase& c : options) {
        ActionHost host;
        auto button = MakeButton(host, "4",
                                 {{"groupInfoKeyID", "2"},
                                  {"infoKeyID", "5"},
                                  {"hasOptionChecking", "true"},
                                  {"optionCheckingInfoKeyIDList", c.list}});
        ASSERT_TRUE(button->Initialize());
        Responder responder;
        responder.Attach(button.get());
        responder.answers.insert(3003, actiontest::Base64(c.answer));
        // The option request is sent by the refresh and not by a click, and its answer decides the
        // enabling at once.
        button->OnRefreshSheet(true, QString(), 0, {});
        EXPECT_EQ(button->Button()->isEnabled(), c.enabled) << c.list.toStdString();
        EXPECT_EQ(responder.requests.value(0), ";#FCT#;3003;#SEP1#;printerName;#SEP2#;Card Printer");
    }
}

TEST(SpecialButton01, ReportIsWrittenAsUtf8WithoutMark) {
    QTemporaryDir dir;
    const QString path = dir.filePath("report.txt");
    ActionHost host;
    auto button = MakeButton(host, "3001");
    ASSERT_TRUE(button->Initialize());
    Responder responder;
    responder.Attach(button.get());
    // The report function sends 3000 before 3001, so both need an answer for the report to be
    // written.
    responder.answers.insert(3000, QString());
    responder.answers.insert(3001, actiontest::Base64(QStringLiteral("Modèle: Ω\nSérie 42")));
    host.interaction.files = QStringList{path};
    button->ButtonClicked();
    // No group is given as a parameter here, so the function itself names groups 1, 2 and 3,
    // joined by the third separator.
    EXPECT_EQ(responder.requests.value(0),
              ";#FCT#;3000;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;groupIDList;#SEP2#;1;#SEP3#;2;#SEP3#;3");
    EXPECT_EQ(responder.requests.value(1), ";#FCT#;3001");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing all bytes also rules out a byte order mark, a closing zero as in the settings
    // file, and changed line ends.
    EXPECT_EQ(file.readAll(), QStringLiteral("Modèle: Ω\nSérie 42").toUtf8());
    EXPECT_EQ(host.interaction.shown, QStringList{"save|(*.txt)"});
    // Unanswered: the warning.
    responder.answers.remove(3001);
    // The first click used up the path, so the list is filled again to keep this from being a
    // cancelled dialog.
    host.interaction.files = QStringList{path};
    button->ButtonClicked();
    EXPECT_EQ(host.interaction.shown.last(), "warning|Card Printer - [Title]|[Error]|[Button]");
}

TEST(SpecialButton01, FunctionThreeSendsTheSettingsThenTheRawJob) {
    // Has to outlive the job checks, because JobData reads the job's data through it.
    kyvtest::TempMachineRoot root;
    // The name must equal the printer name the host reports by default, or the job would find no
    // printer.
    actiontest::AddOfflinePrinter("Card Printer");
    ActionHost host;
    auto button = MakeButton(host, "3", {{"fctParam3", "DocName"}});
    ASSERT_TRUE(button->Initialize());
    Responder responder;
    responder.Attach(button.get());
    // Unanswered settings: no job, the warning.
    button->ButtonClicked();
    // The settings go out first, and the job depends on their answer. Without one nothing is
    // queued and one warning is shown.
    EXPECT_TRUE(actiontest::Jobs("Card Printer").empty());
    EXPECT_EQ(host.interaction.shown.size(), 1);
    // As with function 1002 itself, an empty answer means that the settings were accepted.
    responder.answers.insert(1002, QString());
    button->ButtonClicked();
    const auto jobs = actiontest::Jobs("Card Printer");
    ASSERT_EQ(jobs.size(), 1u);
    // The job's document name is the text found under the ID in fctParam3, not the ID itself.
    EXPECT_EQ(jobs.front().document, "[DocName]");
    // The data must match the reference file byte for byte, as a RAW job is passed on without
    // conversion.
    EXPECT_EQ(actiontest::JobData(root, jobs.front().id), actiontest::DataFile("function3.bin"));
    // Still the one warning from the unanswered attempt, so the successful job added none.
    EXPECT_EQ(host.interaction.shown.size(), 1);
    // An unknown printer: the warning, no job.
    host.printerItem.printerName = "Elsewhere";
    // The printer name is read at the click, so the change made after Initialize takes effect. The
    // settings are answered this time, which leaves the unknown printer as the cause of the
    // warning.
    button->ButtonClicked();
    EXPECT_EQ(host.interaction.shown.size(), 2);
    EXPECT_EQ(actiontest::Jobs("Card Printer").size(), 1u);
}

TEST(SpecialButton01, ScreenshotShowsButtonTextAndImage) {
    QTemporaryDir dir;
    const QString image = dir.filePath("pic.png");
    QImage picture(60, 40, QImage::Format_RGB32);
    // One plain colour, so that the search at the end can look for an exact match.
    picture.fill(Qt::darkBlue);
    picture.save(image);
    for (bool rightToLeft : {false, true}) {
        ActionHost host;
        host.resources.rightToLeft = rightToLeft;
        host.resources.images.insert("Pic", image);
        host.resources.texts.insert("Area", "Sends the settings to the printer.");
        auto button = MakeButton(host, "1002",
                                 {{"hasTextArea", "true"},
                                  {"textAreaID", "Area"},
                                  {"hasImageArea", "true"},
                                  {"imageAreaID", "Pic"},
                                  {"imageAreaMinWidth", "60"},
                                  {"imageAreaMinHeight", "40"},
                                  {"minWidth", "300"},
                                  {"buttonMinWidth", "200"},
                                  {"leftSpacing", "10"},
                                  {"rightSpacing", "2"}});
        ASSERT_TRUE(button->Initialize());
        // The button and area texts are checked after this call, so it has to come before the
        // picture is taken.
        button->OnTranslateUI();
        button->OnRefreshSheet(true, QString(), 0, {});
        QWidget* widget = button->GetWidget();
        widget->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        widget->show();
        EXPECT_EQ(widget->width(), 300);
        EXPECT_EQ(button->Button()->text(), "[BtnText]");
        EXPECT_TRUE(button->Button()->isVisible() && button->Button()->isEnabled());
        EXPECT_EQ(button->TextArea()->text(), "Sends the settings to the printer.");
        EXPECT_FALSE(button->ImageArea()->pixmap(Qt::ReturnByValue).isNull());
        int left = 0;
        int right = 0;
        widget->layout()->getContentsMargins(&left, nullptr, &right, nullptr);
        // The spacings 10 and 2 change sides in a right-to-left layout, giving (2, 10).
        EXPECT_EQ(std::make_pair(left, right), rightToLeft ? std::make_pair(2, 10) : std::make_pair(10, 2));
        const QImage shot = widget->grab().toImage();
        const QString out = QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_OUTPUT") + "/specialbutton01") +
                            (rightToLeft ? "-rtl.png" : ".png");
        // Saving does not create folders, so the output folder must exist before the picture is
        // written.
        QDir().mkpath(QString::fromStdString(kyvtest::TestPath("KYV_ACTION_TEST_OUTPUT")));
        EXPECT_TRUE(shot.save(out));
        // The blue picture is on it.
        bool blue = false;
        // Both loop conditions test the flag, so the search ends at the first matching pixel.
        for (int y = 0; y < shot.height() && !blue; ++y) {
            for (int x = 0; x < shot.width() && !blue; ++x) {
                blue = shot.pixelColor(x, y) == QColor(Qt::darkBlue);
            }
        }
        EXPECT_TRUE(blue);
    }
}

} // namespace

namespace {

TEST(SpecialButton01, MissingHelpersMeanNoPrinterAndNoRights) {
    ActionHost host;
    // Removed before the button is made, so the button never sees a printer.
    host.UnregisterHelper("PrinterItemHelper");
    auto send = MakeButton(host, "1002");
    ASSERT_TRUE(send->Initialize());
    send->OnRefreshSheet(true, QString(), 0, {});
    EXPECT_FALSE(send->Button()->isEnabled()); // no printer: as a device error
    ActionHost noRights;
    noRights.UnregisterHelper("PrinterUserRightHelper");
    // 1001 is used because a device error does not disable it, as the enabling table shows. The
    // lack of rights is then what disables it.
    auto save = MakeButton(noRights, "1001");
    ASSERT_TRUE(save->Initialize());
    save->OnRefreshSheet(true, QString(), 0, {});
    EXPECT_FALSE(save->Button()->isEnabled());
}

} // namespace

namespace {

// The information service's notification of the refresh that the web-page function asks for is handed on while
// the function's next request waits: the option check it brings runs once the function has ended, after the
// address was read and opened.
TEST(SpecialButton01, RefreshDuringTheWebPageFunctionWaitsForItsEnd) {
    ActionHost host;
    auto button = MakeButton(host, "4",
                             {{"groupInfoKeyID", "2"},
                              {"infoKeyID", "17"},
                              {"hasOptionChecking", "true"},
                              {"optionCheckingInfoKeyIDList", "3"}});
    ASSERT_TRUE(button->Initialize());
    Responder responder;
    responder.Attach(button.get());
    responder.answers.insert(3000, QString());
    responder.answers.insert(3002, actiontest::Base64("2_17;#SEP2#;192.168.1.20"));
    // Key 1 has 0, but the option list names key 3 alone, so the check passes.
    responder.answers.insert(3003, actiontest::Base64("1;#SEP2#;0;#SEP1#;3;#SEP2#;1"));
    // After the answer is handed back, before the request returns (connected after the responder).
    int refreshes = 0;
    // Qt calls slots in the order they were connected, so the responder has already answered when
    // this one runs. The button is still inside its own request at that moment.
    QObject::connect(button.get(), &ISheetUIManager::SignalSetValue, button.get(), [&](const QString& value) {
        // The counter rises only for 3002 requests, and just the first of them triggers the
        // refresh.
        if (value.startsWith(QLatin1String(";#FCT#;3002")) && refreshes++ == 0) {
            button->OnRefreshSheet(false, QStringLiteral("Info01"), 1, {});
        }
    });
    button->ButtonClicked();
    // The address read before the refresh is still opened, so the nested call did not disturb the
    // running function.
    EXPECT_EQ(host.interaction.shown, QStringList{"address|http://192.168.1.20"});
    // 3003 stands last: the option check was put off until the function had ended, and it was not
    // lost.
    EXPECT_EQ(
        responder.requests,
        (QStringList{";#FCT#;3000;#SEP1#;printerName;#SEP2#;Card Printer;#SEP1#;groupIDList;#SEP2#;2",
                     ";#FCT#;3002;#SEP1#;groupIDList;#SEP2#;2", ";#FCT#;3003;#SEP1#;printerName;#SEP2#;Card Printer"}));
    // The button follows the late option check, where key 3 has the value 1.
    EXPECT_TRUE(button->Button()->isEnabled());
}

} // namespace
