// The device-action widgets' RAW jobs through the spooler to the virtual card printer: each job reaches the
// printer byte for byte, in order, and the printer's state shows the test card and the encoded tracks.
#include "ActionTestSupport.h"
#include "CmdPrompting01SheetUIManager.h"
#include "MagPrompting01SheetUIManager.h"
#include "PrintHeadRpl01SheetUIManager.h"
#include "SheetUIWidgetFactory.h"
#include "SpecialButton01SheetUIManager.h"

#include "ChildProcess.h"
#include "WaitUntil.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include <QCheckBox>
#include <QLineEdit>

#include <Poco/JSON/Parser.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using actiontest::ActionHost;
using actiontest::Responder;

// The queue that SetUp adds and TearDown waits on; both have to use the same name, or the wait
// would watch a queue that this fixture never added.
constexpr const char* kPrinter = "Card Printer";

// Builds a widget through the factory by its type string and takes it over as the concrete class.
// The result is null when the factory's object is not a Widget, so callers assert on it before
// use. The responder is attached before Initialize, so a request sent during initialization
// already has someone to answer it.
template <typename Widget>
std::unique_ptr<Widget> Make(ActionHost& host, const char* type, QStringList names, QStringList values,
                             Responder& responder) {
    std::unique_ptr<Widget> widget(dynamic_cast<Widget*>(CreateSheetUIWidget(&host, type, &names, &values).release()));
    if (widget != nullptr) {
        responder.Attach(widget.get());
        widget->Initialize();
        widget->OnRefreshSheet(true, QString(), 0, {});
    }
    return widget;
}

class SheetJobsEmulator : public ::testing::Test {
protected:
    // The order matters: the emulator must run before its control path and address can be used,
    // and the driver and port must be there before the printer that names both. A failed ASSERT
    // here makes gtest skip the test body, but TearDown still runs.
    void SetUp() override {
        ::unsetenv("KYVERN_AS_USER");
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath())) << control_.LastError();
        ASSERT_EQ(Kyvspool({"driver", "add", "Kyvern Card Driver", "--manufacturer", "Kyvern"}), 0);
        ASSERT_EQ(
            Kyvspool({"port", "add", "IP_127.0.0.1", "--monitor", "TCPMON.DLL", "--address", emulator_.Address()}), 0);
        ASSERT_EQ(Kyvspool({"printer", "add", kPrinter, "--driver", "Kyvern Card Driver", "--port", "IP_127.0.0.1",
                            "--bidi"}),
                  0);
    }

    // Waits until the delivery for the queue has stopped, because the emulator and the temporary
    // root are destroyed right after this and a delivery still at work would lose both.
    void TearDown() override {
        EXPECT_TRUE(kyvtest::WaitUntil([] { return !platform::spooler::IsDeliveryRunning(kPrinter); }, 15000));
    }

    int Kyvspool(const std::vector<std::string>& args) {
        return kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 30000, nullptr);
    }

    // True when every job arrived whole, in order (the delivery may put its own reset commands between jobs).
    bool ArrivedInOrder(const std::vector<std::string>& jobs) {
        // The stream is read once, and each search starts where the previous match ended. For jobs
        // "AB" and "CD", the stream "ABxxCD" matches at 0 and then at 4, while "CDAB" fails
        // because nothing follows "AB". Two equal jobs therefore need two separate occurrences.
        const std::string received = Received();
        size_t at = 0;
        for (const std::string& job : jobs) {
            at = received.find(job, at);
            if (at == std::string::npos) {
                return false;
            }
            at += job.size();
        }
        return true;
    }

    // Joins the bytes of the journal's entries, so a job spread over several entries is still
    // found as one piece. The waits call this repeatedly, and a single failed journal read fails
    // the test even if a later one succeeds.
    std::string Received() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        EXPECT_TRUE(control_.Journal(&entries)) << control_.LastError();
        std::string bytes;
        for (const auto& entry : entries) {
            bytes += entry.bytes;
        }
        return bytes;
    }

    // Text that is not JSON, or whose top value is not an object, makes Poco throw, which gtest
    // reports as a failure.
    Poco::JSON::Object::Ptr State() {
        std::string json;
        EXPECT_TRUE(control_.Request("{\"op\":\"state\"}", &json));
        return Poco::JSON::Parser().parse(json).extract<Poco::JSON::Object::Ptr>();
    }

    // Members are destroyed in reverse order, so the root declared first outlives the emulator and
    // its control connection.
    kyvtest::TempMachineRoot root_;
    kyvemu::EmulatorProcess emulator_;
    kyvemu::EmulatorControl control_;
};

TEST_F(SheetJobsEmulator, EachWidgetsJobReachesThePrinterByteForByte) {
    ActionHost host;
    host.resources.texts.insert("Doc", "Widget job");
    Responder responder;
    responder.answers.insert(1002, QString());
    responder.answers.insert(2102, QString());
    responder.answers.insert(2052, QString());
    // Grows by one job per widget, so each wait checks the whole sequence so far and not just the
    // newest job.
    std::vector<std::string> expected;

    // Names and values pair up by position: FunctionID is "3" and fctParam3 is "Doc", the key of
    // the text put into the host's resources above.
    auto button = Make<SpecialButton01SheetUIManager>(
        host, "specialbutton01",
        {"FunctionID", "buttonTextID", "fctParam1", "fctParam2", "fctParam3", "fctParam7", "fctParam8"},
        {"3", "B", "T", "E", "Doc", "W", "O"}, responder);
    ASSERT_NE(button, nullptr);
    button->ButtonClicked();
    expected.push_back(actiontest::DataFile("function3.bin").toStdString());
    // Waiting here before the next widget is clicked keeps the jobs' order fixed. The failure
    // message is percent-encoded because the stream holds control bytes; an escape, for example,
    // shows as %1B.
    ASSERT_TRUE(kyvtest::WaitUntil([&] { return ArrivedInOrder(expected); }, 15000))
        << QByteArray::fromStdString(Received()).toPercentEncoding().toStdString();

    QStringList headNames = {"buttonTextID"};
    QStringList headValues = {"B"};
    for (int i = 1; i <= 6; ++i) {
        headNames << QStringLiteral("textID%1").arg(i);
        headValues << (i == 2 ? QStringLiteral("Doc") : QStringLiteral("H"));
    }
    auto head = Make<PrintHeadRpl01SheetUIManager>(host, "printheadrpl01", headNames, headValues, responder);
    ASSERT_NE(head, nullptr);
    head->KeyField()->setText("KEY-1");
    head->ButtonClicked();
    expected.push_back(actiontest::DataFile("emptycard.bin").toStdString());
    ASSERT_TRUE(kyvtest::WaitUntil([&] { return ArrivedInOrder(expected); }, 15000))
        << QByteArray::fromStdString(Received()).toPercentEncoding().toStdString();

    QStringList magNames;
    QStringList magValues;
    // Of the fourteen texts, textID12 alone names the "Doc" resource; the others get a filler.
    for (int i = 1; i <= 14; ++i) {
        magNames << QStringLiteral("textID%1").arg(i);
        magValues << (i == 12 ? QStringLiteral("Doc") : QStringLiteral("M"));
    }
    auto mag = Make<MagPrompting01SheetUIManager>(host, "magprompting01", magNames, magValues, responder);
    ASSERT_NE(mag, nullptr);
    mag->ReplyCheckBox()->setChecked(false);
    // Box and field share index 1, and the state check at the end expects "ABC" at index 1 of
    // card_tracks. Indices there count from 0, so this is the second track.
    mag->TrackBox(1)->setChecked(true);
    mag->DataField(1)->setText("ABC");
    mag->Button2Clicked();
    expected.push_back(actiontest::DataFile("magtrack2.bin").toStdString());
    ASSERT_TRUE(kyvtest::WaitUntil([&] { return ArrivedInOrder(expected); }, 15000))
        << QByteArray::fromStdString(Received()).toPercentEncoding().toStdString();

    QStringList promptNames;
    QStringList promptValues;
    for (int i = 1; i <= 9; ++i) {
        promptNames << QStringLiteral("textID%1").arg(i);
        promptValues << (i == 7 ? QStringLiteral("Doc") : QStringLiteral("P"));
    }
    auto prompt = Make<CmdPrompting01SheetUIManager>(host, "cmdprompting01", promptNames, promptValues, responder);
    ASSERT_NE(prompt, nullptr);
    prompt->ReplyCheckBox()->setChecked(false);
    prompt->CommandField()->setText("Rsn");
    prompt->Button1Clicked();
    // The typed command is expected between an escape and a carriage return, with nothing else
    // added.
    expected.push_back("\033Rsn\r");
    ASSERT_TRUE(kyvtest::WaitUntil([&] { return ArrivedInOrder(expected); }, 15000))
        << QByteArray::fromStdString(Received()).toPercentEncoding().toStdString();

    // Read after the last wait, when the four jobs have arrived. The counters cover the whole run,
    // so a second test card or encoded card from any of the jobs would show here.
    Poco::JSON::Object::Ptr state = State();
    EXPECT_EQ(state->getValue<uint64_t>("test_cards"), 1u);
    EXPECT_EQ(state->getValue<uint64_t>("encoded_cards"), 1u);
    EXPECT_EQ(state->getArray("card_tracks")->getElement<std::string>(1), "ABC");
    EXPECT_EQ(host.interaction.shown, QStringList());
}

} // namespace
