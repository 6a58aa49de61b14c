// The device-communication service against an emulated printer: the request frame, the raw link, the
// prompted and fixed commands inside the error-management bracket, the firmware frame as the printer
// receives it, the option query and the magnetic sequence.
#include "TestPaths.h"
#include "DeviceCom01ServiceManager.h"
#include "PrinterTestSupport.h"
#include "ServiceExchange.h"
#include "TestHostContext.h"
#include "TestLogger.h"

#include "ChildProcess.h"
#include "WaitUntil.h"

#include "platform/Event.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <random>

using namespace coreservices;
using coreservicestest::Exchange;
using coreservicestest::Execute;
using coreservicestest::FunctionText;

namespace {

QStringList DeviceComNames() {
    return {"ConnectorsDescription", "SelectWriterDescription", "SelectReaderDescription", "isInSupervisedMode"};
}
QStringList DeviceComValues(const QString& supervised = "false") {
    return {"PRN,RW*;QL1,RW*;VAR,RW", "PRN", "PRN", supervised};
}

class DeviceComService : public coreservicestest::EmulatedPrinterTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.Initialize());
        StartPrinter("DeviceCom Duvo", false);
        manager_ = std::make_unique<DeviceCom01ServiceManager>(&context_, DeviceComNames(), DeviceComValues(), nullptr);
        ASSERT_TRUE(manager_->Initialize());
        ClearCommands();
    }

    // One function request; the answer's one value in *value.
    bool Run(int code, const QStringList& namesAndValues, QString* value = nullptr, int* type = nullptr) {
        Exchange exchange = Execute(*manager_, {}, {}, 3, {FunctionText(code, namesAndValues)});
        if (value != nullptr) {
            *value = exchange.Parameters().value(0, "<none>");
        }
        if (type != nullptr) {
            *type = exchange.Type();
        }
        EXPECT_EQ(exchange.Parameters().size(), 1) << code;
        EXPECT_EQ(exchange.Type(), exchange.handled ? 2 : 3) << code;
        return exchange.handled;
    }

    // The journal's command entries with their replies, without the device library's claim and session.
    std::vector<std::pair<std::string, std::string>> Replies() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        std::vector<std::pair<std::string, std::string>> out;
        if (printer_->Control().Journal(&entries)) {
            for (const auto& entry : entries) {
                bool claim = entry.text.compare(0, 5, "Pcla;") == 0 || entry.text.compare(0, 5, "Psid;") == 0;
                if (entry.kind == "command" && !claim) {
                    out.emplace_back(entry.text, entry.reply);
                }
            }
        }
        return out;
    }

    std::vector<kyvemu::EmulatorJournalEntry> DataEntries() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        std::vector<kyvemu::EmulatorJournalEntry> data;
        if (printer_->Control().Journal(&entries)) {
            for (auto& entry : entries) {
                if (entry.kind == "data" || entry.kind == "garbage") {
                    data.push_back(entry);
                }
            }
        }
        return data;
    }

    QString P() const { return Name(); }

    coreservicestest::TestLogger logger_;
    coreservicestest::TestHostContext context_{&logger_};
    std::unique_ptr<DeviceCom01ServiceManager> manager_;
};

TEST_F(DeviceComService, FrameRefusesWhatIsNoOperationRequest) {
    // Not initialised: the caller's answer stays as it was.
    DeviceCom01ServiceManager fresh(&context_, DeviceComNames(), DeviceComValues(), nullptr);
    QString untouched = "before";
    EXPECT_FALSE(fresh.ExecuteRequest("<Behavior:Body/>", {}, {}, untouched));
    EXPECT_EQ(untouched, "before");

    const struct {
        const char* what;
        QStringList keys;
        int method;
        int msgType;
        QStringList parameters;
    } cases[] = {
        {"header keys", {"SettingKey"}, 3, 1, {FunctionText(2004)}},
        {"answer message", {}, 3, 2, {FunctionText(2004)}},
        {"method 5", {}, 5, 1, {FunctionText(2004)}},
        {"two parameters", {}, 3, 1, {FunctionText(2004), "x"}},
        {"code 0", {}, 3, 1, {"no code"}},
        {"unknown code", {}, 3, 1, {FunctionText(2007)}},
        {"other service's code", {}, 3, 1, {FunctionText(3000)}},
        {"2004 with a parameter", {}, 3, 1, {FunctionText(2004, {"x", "1"})}},
        {"three-part piece ignored", {}, 3, 1, {FunctionText(2005) + ";#SEP1#;a;#SEP2#;b;#SEP2#;c"}},
    };
    for (const auto& c : cases) {
        Exchange exchange = Execute(*manager_, c.keys, c.keys.isEmpty() ? QStringList{} : QStringList{"v"}, c.method,
                                    c.parameters, c.msgType);
        EXPECT_FALSE(exchange.handled) << c.what;
        EXPECT_EQ(exchange.Type(), 3) << c.what;
        EXPECT_EQ(exchange.Parameters(), QStringList{""}) << c.what;
    }
    // Without the marker the head is still the code.
    QString value;
    EXPECT_TRUE(Execute(*manager_, {}, {}, 3, {"2004"}).handled);
    EXPECT_TRUE(Run(2004, {}, &value));
    EXPECT_EQ(value, "32");
    EXPECT_TRUE(Run(2005, {"timeout", "not a number"}));
    EXPECT_TRUE(Run(2006, {}, &value));
    EXPECT_EQ(value, "0");
    EXPECT_TRUE(Run(2005, {"timeout", "4500"}));
    EXPECT_TRUE(Run(2006, {}, &value));
    EXPECT_EQ(value, "4500");
    EXPECT_TRUE(logger_.Has("[DEBUG  ] [DeviceCom01ServiceManager] [ExecuteRequest] [DeviceCom01Behavior] "
                            "[M_SETVALUE] [M_DC_GETCMDTIMEOUT] {DeviceCom01ServiceManager::ExecuteRequest}"));
}

TEST_F(DeviceComService, InitializeNeedsAllThreeDescriptions) {
    for (int missing = 0; missing < 3; ++missing) {
        QStringList values = DeviceComValues();
        values[missing] = "";
        DeviceCom01ServiceManager manager(&context_, DeviceComNames(), values, nullptr);
        EXPECT_FALSE(manager.Initialize()) << missing;
    }
    DeviceCom01ServiceManager manager(&context_, DeviceComNames(), DeviceComValues("True"), nullptr);
    EXPECT_FALSE(manager.IsSupervised());
    const size_t before = logger_.Count("[DeviceCom01ServiceManager] [Initialize]");
    EXPECT_TRUE(manager.Initialize());
    EXPECT_TRUE(manager.Initialize());
    // The second call writes only its entry line.
    EXPECT_EQ(logger_.Count("[DeviceCom01ServiceManager] [Initialize]"), before + 3);
}

TEST_F(DeviceComService, RawLinkOpensSendsReadsStatusAndCloses) {
    QString value;
    // Not open yet: a command fails.
    const QString rfv = QString::fromLatin1(QByteArray("\x1bRfv\r").toBase64());
    EXPECT_FALSE(Run(2002, {"cmd", rfv, "bytesCmd", "5", "bytesAnswer", "512"}, &value));
    EXPECT_EQ(value, "");
    ASSERT_TRUE(Run(2000, {"printerName", P(), "stopEventName", ""}));
    EXPECT_NE(PrinterSession(), 0);
    ASSERT_TRUE(Run(2002, {"cmd", rfv, "bytesCmd", "5", "bytesAnswer", "512"}, &value));
    const QStringList pairs = value.split(";#SEP1#;");
    ASSERT_EQ(pairs.size(), 2) << value.toStdString();
    EXPECT_EQ(pairs[0], "answer;#SEP2#;" + QString::fromLatin1(QByteArray("F1301").toBase64()));
    EXPECT_EQ(pairs[1], "bytesAnswerRead;#SEP2#;5");

    // The command length must be what the Base64 text holds, the reply room at most 64 KiB.
    const struct {
        const char* bytesCmd;
        const char* bytesAnswer;
    } refused[] = {{"6", "512"}, {"4", "512"}, {"x", "512"}, {"5", "65537"}};
    ClearCommands();
    for (const auto& r : refused) {
        EXPECT_FALSE(Run(2002, {"cmd", rfv, "bytesCmd", r.bytesCmd, "bytesAnswer", r.bytesAnswer}, &value))
            << r.bytesCmd << " " << r.bytesAnswer;
        EXPECT_EQ(value, "");
    }
    EXPECT_TRUE(Commands().empty());

    // The raw status by name, all the buffer's bytes; at most 4 KiB are asked for.
    ASSERT_TRUE(Run(2003, {"printerName", P(), "bufferSize", "32"}, &value));
    ASSERT_TRUE(value.startsWith("buffer;#SEP2#;"));
    EXPECT_EQ(QByteArray::fromBase64(value.mid(14).toLatin1()).size(), 32);
    EXPECT_FALSE(Run(2003, {"printerName", P(), "bufferSize", "4097"}, &value));
    EXPECT_FALSE(Run(2003, {"printerName", P(), "bufferSize", "31"}, &value));

    ASSERT_TRUE(Run(2001, {}));
    EXPECT_TRUE(WaitUnclaimed());
    EXPECT_FALSE(Run(2001, {}));
}

TEST_F(DeviceComService, StopEventSetByAnotherProcessEndsADelayedCommandOfTheLink) {
    ASSERT_TRUE(Run(2000, {"printerName", P(), "stopEventName", "dcstop"}));
    ASSERT_TRUE(printer_->Control().Delay(20000));
    auto go = platform::Event::Create("Global\\KyvDeviceComTestGo", true, false);
    ASSERT_NE(go, nullptr);
    kyvtest::ChildProcess setter(kyvtest::TestsDir() + "/portmem_set_event",
                                 {"Global\\KyvDeviceComTestGo", "Global\\KyvDeviceCommunicationdcstop", "300"});
    go->Set();
    const auto start = std::chrono::steady_clock::now();
    const QString rfv = QString::fromLatin1(QByteArray("\x1bRfv\r").toBase64());
    EXPECT_FALSE(Run(2002, {"cmd", rfv, "bytesCmd", "5", "bytesAnswer", "512"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    int code = -1;
    EXPECT_TRUE(setter.Wait(10000, &code));
    EXPECT_EQ(code, 0);
    printer_->Control().Delay(0);
}

TEST_F(DeviceComService, PromptedCommandRunsInsideTheBracket) {
    // The printer's own value, which the bracket saves and restores.
    ASSERT_TRUE(Run(2100, {"printerName", P(), "cmd", "Pem;1"}));
    ClearCommands();
    QString value;
    ASSERT_TRUE(Run(2100, {"printerName", P(), "cmd", "Rfv"}, &value));
    EXPECT_EQ(value, "F1301");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Replies(), (Pairs{{"Rem;1", "1"}, {"Pem;2;V", "OK"}, {"Rfv", "F1301"}, {"Pem;1;V", "OK"}}));

    // A command that reads or sets the error management keeps the printer's value as it then is.
    ClearCommands();
    ASSERT_TRUE(Run(2100, {"printerName", P(), "cmd", "Rem;1"}, &value));
    EXPECT_EQ(value, "2");
    EXPECT_EQ(Replies(), (Pairs{{"Rem;1", "1"}, {"Pem;2;V", "OK"}, {"Rem;1", "2"}}));
    ClearCommands();
    ASSERT_TRUE(Run(2100, {"printerName", P(), "cmd", "Rem;1"}, &value));
    EXPECT_EQ(value, "2");

    // A printer answer that is no error-management value stops before the command.
    ASSERT_TRUE(printer_->Control().SetReply("Rem;1", "ERROR CDE"));
    ClearCommands();
    EXPECT_FALSE(Run(2100, {"printerName", P(), "cmd", "Rfv"}, &value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Rem;1"}));
    ASSERT_TRUE(printer_->Control().ClearReply("Rem;1"));
    // A refused restore fails the request and loses the reply.
    ASSERT_TRUE(printer_->Control().SetReply("Rem;1", "1"));
    ASSERT_TRUE(printer_->Control().SetReply("Pem;1;V", "ERROR PARAMETRES"));
    ClearCommands();
    EXPECT_FALSE(Run(2100, {"printerName", P(), "cmd", "Rfv"}, &value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Rem;1", "Pem;2;V", "Rfv", "Pem;1;V"}));
    ASSERT_TRUE(printer_->Control().ClearReply("Pem;1;V"));
    ASSERT_TRUE(printer_->Control().ClearReply("Rem;1"));
    EXPECT_TRUE(WaitUnclaimed());
}

TEST_F(DeviceComService, AResetThePrinterAcceptedIsDoneWithoutTheRestore) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    kyvemu::EmulatorControl& control = printer_->Control();
    // Answered "OK", the printer restarts at once: the connection is gone, and the printer starts again with
    // its own error management, so the bracket is not closed on it.
    QString value;
    ASSERT_TRUE(Run(2100, {"printerName", P(), "cmd", "Srs"}, &value));
    EXPECT_EQ(value, "OK");
    EXPECT_EQ(Replies(), (Pairs{{"Rem;1", "0"}, {"Pem;2;V", "OK"}, {"Srs", "OK"}}));
    // Once it is back the printer serves the next request, with the error management it started with.
    ASSERT_TRUE(kyvtest::WaitUntil(
        [&] {
            ClearCommands();
            return Run(2100, {"printerName", P(), "cmd", "Rfv"}, &value) &&
                   Replies().front() == std::pair<std::string, std::string>{"Rem;1", "0"};
        },
        30000));

    // Answered with an error, the printer did not restart: the bracket is closed as for any command, and the
    // answer is the printer's.
    ASSERT_TRUE(control.SetReply("Srs", "ERROR CDE"));
    ClearCommands();
    EXPECT_TRUE(Run(2100, {"printerName", P(), "cmd", "Srs"}, &value));
    EXPECT_EQ(value, "ERROR CDE");
    EXPECT_EQ(Replies(), (Pairs{{"Rem;1", "0"}, {"Pem;2;V", "OK"}, {"Srs", "ERROR CDE"}, {"Pem;0;V", "OK"}}));
    ASSERT_TRUE(control.ClearReply("Srs"));

    // Any other command answered "OK" whose restore fails still fails.
    ASSERT_TRUE(control.SetReply("Pem;0;V", "ERROR PARAMETRES"));
    ClearCommands();
    EXPECT_FALSE(Run(2100, {"printerName", P(), "cmd", "Sce"}, &value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(Replies(), (Pairs{{"Rem;1", "0"}, {"Pem;2;V", "OK"}, {"Sce", "OK"}, {"Pem;0;V", "ERROR PARAMETRES"}}));
    ASSERT_TRUE(control.ClearReply("Pem;0;V"));

    // A reset the printer does not answer fails, and nothing more goes over that connection; its close frees
    // the session and the claim, and the error management is written back over a connection of its own, so
    // the printer keeps neither the claim nor the bracket's value, and the next request is served.
    ASSERT_TRUE(Run(2100, {"printerName", P(), "cmd", "Pem;0"})); // its value again after the refused restore
    ASSERT_TRUE(control.SetSilent("Srs", true));
    ClearCommands();
    EXPECT_FALSE(Run(2100, {"printerName", P(), "cmd", "Srs", "timeout", "1500"}, &value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Rem;1", "Pem;2;V", "Srs", "Pem;0;V"}));
    EXPECT_TRUE(WaitUnclaimed());
    ASSERT_TRUE(control.SetSilent("Srs", false));
    ClearCommands();
    EXPECT_TRUE(Run(2100, {"printerName", P(), "cmd", "Rfv"}, &value));
    EXPECT_FALSE(value.isEmpty());
    EXPECT_EQ(Replies().front(), (std::pair<std::string, std::string>{"Rem;1", "0"}));
    EXPECT_TRUE(WaitUnclaimed());

    // The same for any other command the printer does not answer.
    ASSERT_TRUE(control.SetSilent("Sce", true));
    ClearCommands();
    EXPECT_FALSE(Run(2100, {"printerName", P(), "cmd", "Sce", "timeout", "1500"}, &value));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Rem;1", "Pem;2;V", "Sce", "Pem;0;V"}));
    ASSERT_TRUE(control.SetSilent("Sce", false));
    EXPECT_TRUE(WaitUnclaimed());
}

TEST_F(DeviceComService, PromptTimeOutAndRefusedCommands) {
    const struct {
        const char* cmd;
        const char* answer;
    } timeouts[] = {
        {"GetTimeOut", "120000"},    {"settimeout5000", "5000"},     {"gettimeout", "5000"},
        {"settimeout", "ERROR CDE"}, {"SETTIMEOUTabc", "ERROR CDE"}, {"settimeout-1", "ERROR CDE"},
        {"gettimeout", "5000"},      {"settimeout 7", "ERROR CDE"},
    };
    ClearCommands();
    for (const auto& t : timeouts) {
        QString value;
        EXPECT_TRUE(Run(2100, {"printerName", P(), "cmd", t.cmd}, &value)) << t.cmd;
        EXPECT_EQ(value, t.answer) << t.cmd;
    }
    EXPECT_EQ(manager_->GetPromptTimeout(), 5000u);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(logger_.Count("[SetCommandTimeout]") == 0);

    // "Sie" keeps its own 120 s; other commands the prompt time-out; three parameters their own.
    ASSERT_TRUE(Run(2100, {"printerName", P(), "cmd", "Sie"}));
    EXPECT_TRUE(logger_.Has("[INFO   ] [DeviceCommunicationKyvSDKManager] [SetCommandTimeout] [120000] "
                            "{DeviceCommunicationKyvSDKManager::SetCommandTimeout}"));
    ASSERT_TRUE(Run(2100, {"printerName", P(), "cmd", "Rfv"}));
    EXPECT_TRUE(logger_.Has("[INFO   ] [DeviceCommunicationKyvSDKManager] [SetCommandTimeout] [5000] "
                            "{DeviceCommunicationKyvSDKManager::SetCommandTimeout}"));
    ASSERT_TRUE(Run(2100, {"printerName", P(), "cmd", "Rfv", "timeout", "7000"}));
    EXPECT_TRUE(logger_.Has("[INFO   ] [DeviceCommunicationKyvSDKManager] [SetCommandTimeout] [7000] "
                            "{DeviceCommunicationKyvSDKManager::SetCommandTimeout}"));
    // A later "settimeout" in the text is an ordinary command.
    QString value;
    ASSERT_TRUE(Run(2100, {"printerName", P(), "cmd", "Xsettimeout1"}, &value));
    EXPECT_EQ(value, "ERROR CDE");

    ClearCommands();
    const struct {
        const char* what;
        QStringList request;
    } refused[] = {
        {"time-out not a number", {"printerName", P(), "cmd", "Rfv", "timeout", "soon"}},
        {"command over 1028 characters", {"printerName", P(), "cmd", QString(1029, 'R')}},
        {"no printer name", {"cmd", "Rfv"}},
        {"unknown printer", {"printerName", "No Such Printer", "cmd", "Rfv"}},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(Run(2100, r.request, &value)) << r.what;
        EXPECT_EQ(value, "") << r.what;
    }
    // Only the bracket of the over-long command reached the printer, restored.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Rem;1", "Pem;2;V", "Pem;0;V"}));
    ClearCommands();
    // 1028 characters still go.
    EXPECT_TRUE(Run(2100, {"printerName", P(), "cmd", QString(1028, 'R')}, &value));
    EXPECT_EQ(value, "ERROR CDE");
    EXPECT_EQ(Commands().size(), 4u);
}

TEST_F(DeviceComService, EjectAndPrintHeadKey) {
    QString value;
    ASSERT_TRUE(Run(2101, {"printerName", P()}, &value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Rem;1", "Pem;2;V", "Sce", "Pem;0;V"}));
    EXPECT_TRUE(logger_.Has("[INFO   ] [DeviceCommunicationKyvSDKManager] [SetCommandTimeout] [3000] "
                            "{DeviceCommunicationKyvSDKManager::SetCommandTimeout}"));

    ClearCommands();
    ASSERT_TRUE(Run(2102, {"printerName", P(), "pkn", "AB12"}, &value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Rem;1", "Pem;2;V", "Pkn;AB12", "Pem;0;V"}));
    // Any other reply fails; the value is restored.
    ASSERT_TRUE(printer_->Control().SetReply("Pkn", "ERROR CDE"));
    ClearCommands();
    EXPECT_FALSE(Run(2102, {"printerName", P(), "pkn", "AB12"}, &value));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Rem;1", "Pem;2;V", "Pkn;AB12", "Pem;0;V"}));
    ASSERT_TRUE(printer_->Control().ClearReply("Pkn"));
    // A key that would break the frame is refused before anything is sent.
    ClearCommands();
    for (const QString& key : {QString("A\x1b"
                                       "B"),
                               QString("A\rB"), QString("\r")}) {
        EXPECT_FALSE(Run(2102, {"printerName", P(), "pkn", key}, &value)) << key.toUtf8().toHex().toStdString();
    }
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DeviceComService, FirmwareFrameAsThePrinterReceivesIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto sent = [&](const QByteArray& image, const QString& size) {
        printer_->Control().ClearJournal();
        const bool done =
            Run(2103, {"printerName", P(), "buffer", QString::fromLatin1(image.toBase64()), "bufferSize", size});
        // The frame as received: the data block to its CR, and the trailer after it.
        std::string bytes;
        for (const auto& entry : DataEntries()) {
            bytes += entry.bytes;
        }
        return std::make_pair(done, bytes);
    };
    auto same = [&](const std::string& bytes, const QByteArray& expected) {
        QFile a(dir.filePath("sent")), b(dir.filePath("expected"));
        a.open(QIODevice::WriteOnly);
        a.write(bytes.data(), static_cast<qint64>(bytes.size()));
        a.close();
        b.open(QIODevice::WriteOnly);
        b.write(expected);
        b.close();
        return coreservicestest::RunTool("cmp", {a.fileName(), b.fileName()}, {});
    };

    // The printer journals the block to its CR; the trailing "." after it is the end it swallows.
    const QByteArray oneFrame = QByteArray::fromHex("1B44663B313BA53BA50D2E");
    const QByteArray emptyFrame = QByteArray::fromHex("1B44663B303B3B000D2E");
    EXPECT_EQ(DeviceCom01ServiceManager::FirmwareFrame(QByteArray("\xA5", 1)), oneFrame);
    EXPECT_EQ(DeviceCom01ServiceManager::FirmwareFrame(QByteArray()), emptyFrame);
    auto one = sent(QByteArray("\xA5", 1), "1");
    EXPECT_TRUE(one.first);
    EXPECT_TRUE(same(one.second, oneFrame.chopped(1))) << QByteArray::fromStdString(one.second).toHex().toStdString();
    auto empty = sent(QByteArray(), "0");
    EXPECT_TRUE(empty.first);
    EXPECT_TRUE(same(empty.second, emptyFrame.chopped(1)));
    // No bracket for the upload.
    EXPECT_TRUE(Commands().empty());

    // 64 KiB of random bytes: the checksum byte is what Python computes over the file.
    std::mt19937 random(7);
    QByteArray image(64 * 1024, 0);
    for (char& c : image) {
        c = static_cast<char>(random() & 0xFF);
    }
    auto big = sent(image, QString::number(image.size()));
    ASSERT_TRUE(big.first);
    QFile file(dir.filePath("image"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(image);
    file.close();
    QByteArray python;
    ASSERT_TRUE(coreservicestest::RunTool("/usr/bin/python3",
                                          {"-c",
                                           "import sys,functools;d=open(sys.argv[1],'rb').read();"
                                           "print('%02x'%functools.reduce(lambda a,b:a^b,d,0))",
                                           file.fileName()},
                                          {}, &python));
    ASSERT_GE(big.second.size(), 2u);
    const uint8_t checksum = static_cast<uint8_t>(big.second[big.second.size() - 2]);
    EXPECT_EQ(QByteArray::number(checksum, 16).rightJustified(2, '0'), python.trimmed());
    EXPECT_TRUE(same(big.second, DeviceCom01ServiceManager::FirmwareFrame(image).chopped(1)));

    // The size must be what the Base64 text holds.
    printer_->Control().ClearJournal();
    EXPECT_FALSE(Run(2103, {"printerName", P(), "buffer", "pQ==", "bufferSize", "2"}));
    EXPECT_FALSE(Run(2103, {"printerName", P(), "buffer", "pQ==", "bufferSize", "0"}));
    EXPECT_FALSE(Run(2103, {"printerName", P(), "buffer", "", "bufferSize", "67108865"}));
    EXPECT_TRUE(DataEntries().empty());
}

TEST_F(DeviceComService, OptionQueryAnswersTenItemsInBase64) {
    QString value;
    ASSERT_TRUE(Run(2150, {"printerName", P()}, &value));
    const QStringList items = QString::fromUtf8(QByteArray::fromBase64(value.toLatin1())).split(";#SEP1#;");
    ASSERT_EQ(items.size(), 10) << value.toStdString();
    for (int n = 1; n <= 10; ++n) {
        EXPECT_TRUE(items[n - 1].startsWith(QString::number(n) + ";#SEP2#;")) << items[n - 1].toStdString();
    }
    EXPECT_FALSE(Run(2150, {"printerName", "No Such Printer"}, &value));
    EXPECT_EQ(value, "");
}

} // namespace

namespace {

// The magnetic sequence and the settings pushes, with the suite's sample model.
class DeviceComMagnetic : public DeviceComService {
protected:
    QStringList Model() const {
        return {"modelName", "KyvernDuvo", "modelPath",
                QFileInfo(QString::fromStdString(kyvtest::TestPath("KYV_SAMPLE_MODEL_DIR"))).path() + "/"};
    }
    QStringList Write(const QStringList& tracks, const QStringList& requested = {"true", "true", "true"}) const {
        return QStringList{"printerName", P(),  "isWriteT1", requested[0], "isWriteT2", requested[1], "isWriteT3",
                           requested[2],  "T1", tracks[0],   "T2",         tracks[1],   "T3",         tracks[2]} +
               Model();
    }
    QStringList Read(const QString& t1 = "true", const QString& t2 = "true", const QString& t3 = "true") const {
        return {"printerName", P(), "isReadT1", t1, "isReadT2", t2, "isReadT3", t3};
    }
};

TEST_F(DeviceComMagnetic, ReadCasesWithRepliesSetByTheControlChannel) {
    using Replies = std::vector<std::pair<std::string, std::string>>;
    // In place of a reply: the printer keeps silent on that command.
    const std::string kSilent = "<silent>";
    const struct {
        const char* what;
        Replies fixed;
        QStringList request;
        bool handled;
        const char* answer;
        std::vector<std::string> sent;
    } cases[] = {
        {"no track asked",
         {},
         Read("false", "false", "false"),
         true,
         "T1;#SEP2#;;#SEP1#;T2;#SEP2#;;#SEP1#;T3;#SEP2#;",
         {"Rem;1", "Pem;2;V", "Ss", "Smr", "Ste", "Pem;0;V"}},
        {"tracks 1 and 3",
         {{"Rmb;1", "%A1?"}, {"Rmb;3", ";3?"}},
         Read("true", "True", "true"),
         true,
         "T1;#SEP2#;%A1?;#SEP1#;T2;#SEP2#;;#SEP1#;T3;#SEP2#;;3?",
         {"Rem;1", "Pem;2;V", "Ss", "Smr", "Rmb;1", "Rmb;3", "Ste", "Pem;0;V"}},
        {"read refused",
         {{"Smr", "ERROR MAG"}},
         Read(),
         true,
         "T1E;#SEP2#;ERROR MAG;#SEP1#;T2E;#SEP2#;ERROR MAG;#SEP1#;T3E;#SEP2#;ERROR MAG",
         {"Rem;1", "Pem;2;V", "Ss", "Smr", "Ste", "Pem;0;V"}},
        {"sequence refused", {{"Ss", "ERROR CDE"}}, Read(), false, "", {"Rem;1", "Pem;2;V", "Ss", "Pem;0;V"}},
        {"closing refused",
         {{"Ste", "ERROR CDE"}},
         Read("false", "false", "false"),
         false,
         "",
         {"Rem;1", "Pem;2;V", "Ss", "Smr", "Ste", "Pem;0;V"}},
        // A failed exchange loses the device library's link: nothing more goes over it; the error-management
        // value is written back over a connection of its own.
        {"track 2 silent",
         {{"Rmb;1", "%A1?"}, {"Rmb;2", kSilent}},
         Read(),
         false,
         "",
         {"Rem;1", "Pem;2;V", "Ss", "Smr", "Rmb;1", "Rmb;2", "Pem;0;V"}},
        {"after it, the printer's own value",
         {},
         Read("false", "false", "false"),
         true,
         "T1;#SEP2#;;#SEP1#;T2;#SEP2#;;#SEP1#;T3;#SEP2#;",
         {"Rem;1", "Pem;2;V", "Ss", "Smr", "Ste", "Pem;0;V"}},
    };
    for (const auto& c : cases) {
        for (const auto& fixed : c.fixed) {
            ASSERT_TRUE(fixed.second == kSilent ? printer_->Control().SetSilent(fixed.first, true)
                                                : printer_->Control().SetReply(fixed.first, fixed.second));
        }
        ClearCommands();
        QString value;
        EXPECT_EQ(Run(2104, c.request, &value), c.handled) << c.what;
        EXPECT_EQ(value.toStdString(), c.answer) << c.what;
        EXPECT_EQ(Commands(), c.sent) << c.what;
        for (const auto& fixed : c.fixed) {
            ASSERT_TRUE(fixed.second == kSilent ? printer_->Control().SetSilent(fixed.first, false)
                                                : printer_->Control().ClearReply(fixed.first));
        }
    }
}

TEST_F(DeviceComMagnetic, WritePushesTheMagneticSettingsThenTheTracks) {
    QString value;
    ASSERT_TRUE(Run(2105, Write({"TRACK1", "", "333"}, {"true", "false", "true"}), &value));
    EXPECT_EQ(value, "T1;#SEP2#;OK;#SEP1#;T2;#SEP2#;OK;#SEP1#;T3;#SEP2#;OK");
    const std::vector<std::string> sent = Commands();
    auto at = [&](const std::string& text) { return std::find(sent.begin(), sent.end(), text) - sent.begin(); };
    const auto ss = at("Ss");
    ASSERT_LT(ss, static_cast<long>(sent.size()));
    // The settings library's writes of the magnetic settings come first.
    EXPECT_GT(ss, 0) << ::testing::PrintToString(sent);
    // The coercivity "GMagCoercivity" (HICO) is the printer's own magnetic setting of the model.
    EXPECT_LT(at("Pmcc;h"), ss) << ::testing::PrintToString(sent);
    EXPECT_EQ(std::vector<std::string>(sent.begin() + ss, sent.end()),
              (std::vector<std::string>{"Ss", "Dm;1;TRACK1", "Dm;3;333", "Smw", "Ste", "Pem;0;V"}));
    // The card holds what was written.
    ASSERT_TRUE(Run(2104, Read(), &value));
    EXPECT_EQ(value.toStdString(), "T1;#SEP2#;TRACK1;#SEP1#;T2;#SEP2#;ERROR BLANK TRACK;#SEP1#;T3;#SEP2#;333");

    // A refused track: no stripe write, the printer's reply reported, still a success.
    ASSERT_TRUE(printer_->Control().SetReply("Dm;1;BAD", "ERROR PARAMETRES"));
    ClearCommands();
    ASSERT_TRUE(Run(2105, Write({"BAD", "22", ""}, {"true", "true", "false"}), &value));
    EXPECT_EQ(value, "T1E1;#SEP2#;ERROR PARAMETRES;#SEP1#;T2;#SEP2#;;#SEP1#;T3;#SEP2#;");
    const std::vector<std::string> refusedTrack = Commands();
    EXPECT_EQ(std::count(refusedTrack.begin(), refusedTrack.end(), "Smw"), 0);
    ASSERT_TRUE(printer_->Control().ClearReply("Dm;1;BAD"));

    // Tracks that would break the frame or pass the buffer are refused before anything is sent.
    ClearCommands();
    for (const QString& track : {QString("A\rB"), QString("A\x1b"), QString(1069, 'A')}) {
        EXPECT_FALSE(Run(2105, Write({track, "", ""}, {"true", "false", "false"}), &value));
        EXPECT_EQ(value, "");
    }
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Run(2105, Write({QString(1068, 'A'), "", ""}, {"true", "false", "false"}), &value));

    // Settings that cannot be read are not pushed, and nothing reaches the stripe.
    ClearCommands();
    QStringList noModel = Write({"X", "", ""});
    noModel[1] = "No Such Printer";
    EXPECT_FALSE(Run(2105, noModel, &value));
    const std::vector<std::string> noPush = Commands();
    EXPECT_EQ(std::count(noPush.begin(), noPush.end(), "Ss"), 0);
}

TEST_F(DeviceComMagnetic, SettingsSynchronisations) {
    QString value;
    ASSERT_TRUE(Run(2051, QStringList{"printerName", P()} + Model(), &value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(Commands().empty());
    ASSERT_TRUE(Run(2052, QStringList{"printerName", P()} + Model()));
    ASSERT_TRUE(Run(2050, QStringList{"printerName", P(), "settingKey", "GMagCoercivity"} + Model()));
    EXPECT_FALSE(Run(2050, QStringList{"printerName", P(), "settingKey", "NoSuchSetting"} + Model()));
    // A printer that cannot be read fails, rather than succeeding with nothing written.
    EXPECT_FALSE(Run(2051, QStringList{"printerName", "No Such Printer"} + Model()));
    EXPECT_FALSE(Run(2050, QStringList{"printerName", "No Such Printer", "settingKey", "GMagCoercivity"} + Model()));
    EXPECT_FALSE(Run(2052, QStringList{"printerName", "No Such Printer"} + Model()));
    // A listed name missing, although the count is right.
    EXPECT_FALSE(Run(2051, {"printerName", P(), "modelName", "KyvernDuvo", "modelFolder", "x"}));
}

} // namespace
