#include "TestPaths.h"
#include "PortmemCommLayer.h"
#include "QLComGlobal.h"
#include "QLSCommLayer.h"

#include "ChildProcess.h"
#include "PrinterFixture.h"
#include "RecordingLogger.h"
#include "centrepipes/PipeNames.h"

#include <platform/NamedPipe.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstring>
#include <memory>

namespace {

// Wraps a command between ESC and carriage return, so "Rfv" goes out as five bytes.
std::string Frame(const std::string& text) {
    return "\x1b" + text + "\r";
}

// Sends one framed command and returns the reply text. A failure comes back as a marker text
// instead, so a failed comparison shows whether the write or the read went wrong.
std::string Exchange(wizard::IMCommLayer& layer, const std::string& command) {
    const std::string frame = Frame(command);
    if (!layer.Write(frame.data(), static_cast<uint32_t>(frame.size()))) {
        return "<write failed>";
    }
    char reply[512] = {};
    uint32_t count = 0;
    if (!layer.Read(reply, sizeof(reply), &count)) {
        return "<read failed>";
    }
    return std::string(reply, count);
}

using WzPortmemLayer = PrinterFixture;

TEST_F(WzPortmemLayer, OpenExchangeStatusClose) {
    RecordingLogger logger;
    ASSERT_TRUE(control_.SetReply("Rfv", "F1215B"));
    // Two words, the first with its top bit set; the longer sets further down follow the same
    // pattern, with that bit in each word but the last.
    ASSERT_TRUE(control_.SetExtensions({0x80000000u | 0x1234u, 0x5678u}));
    {
        // The layer lives in an inner block so that its destructor has run, and logged, before the
        // log is checked at the end.
        wizard::PortmemCommLayer layer(&logger, nullptr, 0);
        EXPECT_FALSE(layer.Write("x", 1)); // not open
        ASSERT_TRUE(layer.Open(kTestPrinter));
        // A second open on an open layer is refused, and the exchanges below show that the first
        // link still works.
        EXPECT_FALSE(layer.Open(kTestPrinter));
        EXPECT_EQ(layer.GetTimeout(), 1000u);
        layer.SetTimeout(5000);
        EXPECT_EQ(Exchange(layer, "Rfv"), "F1215B");
        uint8_t status[32] = {};
        ASSERT_TRUE(layer.ReadStatus(status));
        kyvemu::EmulatorState state;
        ASSERT_TRUE(control_.State(&state));
        // 16 main bytes plus two extension words of 4 bytes make 24 bytes to compare; the
        // remaining 8 of the 32-byte block must be zero.
        EXPECT_EQ(std::memcmp(status, state.raw.data(), 24), 0);
        EXPECT_EQ(std::vector<uint8_t>(status + 24, status + 32), std::vector<uint8_t>(8, 0));
        EXPECT_TRUE(layer.Close());
        EXPECT_FALSE(layer.Close());
    }
    // Opening sends "Pem;2" and closing sends "Pem;0". The log is checked at its start and its
    // end, so whatever the status reading may record in between does not matter.
    const auto commands = Commands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands.front(), "Pem;2");
    EXPECT_EQ(commands[1], "Rfv");
    EXPECT_EQ(commands.back(), "Pem;0");
    EXPECT_TRUE(
        logger.Contains("[DEBUG  ] [PortmemCommLayer] [Destructing] {wizard::PortmemCommLayer::~PortmemCommLayer}"));
}

TEST_F(WzPortmemLayer, RefusedErrorManagementReleasesTheLink) {
    // With this answer to the command that Open sends, the link itself comes up but the open as a
    // whole must fail.
    ASSERT_TRUE(control_.SetReply("Pem;2", "ERROR CDE"));
    wizard::PortmemCommLayer layer(nullptr, nullptr, 0);
    EXPECT_FALSE(layer.Open(kTestPrinter));
    EXPECT_FALSE(layer.Write("x", 1));
    // The link the open made is closed again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            kyvemu::EmulatorState state;
            return control_.State(&state) && state.links == 0;
        },
        3000));
    // Since "Pem;2" was refused, there is nothing to switch back and no "Pem;0" may follow.
    EXPECT_FALSE(Received("Pem;0"));
}

TEST_F(WzPortmemLayer, FailedStatusReadClosesTheLayer) {
    wizard::PortmemCommLayer layer(nullptr, nullptr, 0);
    ASSERT_TRUE(layer.Open(kTestPrinter));
    // The link is cut under the open layer, so the failure first shows in the status read.
    ASSERT_TRUE(control_.Drop(-1));
    uint8_t status[32] = {};
    EXPECT_FALSE(layer.ReadStatus(status));
    EXPECT_FALSE(layer.Write("x", 1));
    // The failed read has already closed the layer, so an explicit close finds nothing open and
    // reports false.
    EXPECT_FALSE(layer.Close());
    // A printer name of 230 characters must make Open fail on a fresh layer.
    EXPECT_FALSE(wizard::PortmemCommLayer(nullptr, nullptr, 0).Open(QString(230, 'n')));
}

TEST_F(WzPortmemLayer, StatusAnswerWithoutItsFrameIsAFailedRead) {
    // A card left in the printer, and an answer that carries no status frame: nothing is read, not a status of
    // zeros, and the layer is closed as after any failed reading.
    ASSERT_TRUE(control_.SetFlag("card_inside", true));
    wizard::PortmemCommLayer layer(nullptr, nullptr, 0);
    ASSERT_TRUE(layer.Open(kTestPrinter));
    ASSERT_TRUE(control_.SetFrames(false));
    std::string answer;
    ASSERT_TRUE(control_.Request("{\"op\":\"set_bare_status\",\"on\":true}", &answer));
    uint8_t status[32];
    // The 0xEE filling makes a stray write visible; a block that started as zeros would hide zeros
    // written by the failed read.
    std::memset(status, 0xEE, sizeof(status));
    EXPECT_FALSE(layer.ReadStatus(status));
    EXPECT_EQ(status[0], 0xEE);
    EXPECT_FALSE(layer.Write("x", 1));
}

TEST_F(WzPortmemLayer, ParseStatusReplyOnPrinterReplies) {
    // What the printer sends for a status reading, with 0 to 4 extension words.
    const std::vector<std::vector<uint32_t>> extensionSets = {
        {}, {0x1111u}, {0x80000000u | 0x2222u, 0x3333u}, {0x80000001u, 0x80000002u, 0x80000003u, 0x4u}};
    for (const auto& extensions : extensionSets) {
        ASSERT_TRUE(control_.SetExtensions(extensions));
        kyvemu::EmulatorState state;
        ASSERT_TRUE(control_.State(&state));
        // The reply is fetched through the link functions directly, not through the layer, because
        // the parser needs the raw bytes that ReadStatus would not hand out.
        const TombleHandle handle = OpenTomble(kTestPrinter);
        ASSERT_NE(handle, 0u);
        uint8_t reply[1024] = {};
        uint32_t length = 0;
        ASSERT_NE(ReadStatusExEx(handle, reply, sizeof(reply), &length, 2000, nullptr, 0), 0);
        CloseTomble(handle);
        uint8_t block[32];
        std::memset(block, 0xEE, sizeof(block));
        wizard::PortmemCommLayer::ParseStatusReply(reply, length, block);
        // With two extension words this is 16 + 4 * 2 = 24, so bytes 24 to 31 must be zero. With
        // four words it is 32 and the loop below has nothing left to check. As the block was
        // filled with 0xEE, the zeros must come from the parser.
        const size_t used = 16 + 4 * extensions.size();
        EXPECT_EQ(std::memcmp(block, state.raw.data(), used), 0) << extensions.size();
        for (size_t i = used; i < 32; ++i) {
            EXPECT_EQ(block[i], 0) << extensions.size() << " byte " << i;
        }
    }
}

// Starts from one well-formed reply and damages one spot per case. Damage to the main part or its
// markers must reject the whole reply, while damage to the extension part still gives a parsed
// status with zeros in place of the extension.
TEST(WzParseStatusReply, MalformedRepliesAndAbsentExtensions) {
    // text "A", zero, two length bytes, 0x10, 16 main bytes, 0x02 session(2), 0x04 + word.
    std::vector<uint8_t> good = {'A', 0, 0, 0, 0x10};
    // The main bytes take indexes 5 to 20 of the reply. The first holds 0x08, the bit that one
    // case clears; the others hold their own position, so a shifted copy would show.
    for (int i = 0; i < 16; ++i) {
        good.push_back(static_cast<uint8_t>(i == 0 ? 0x08 : i));
    }
    // The session marker lands at index 21, the extension marker at 24 and the word at 25 to 28,
    // which are the indexes the cases below rely on.
    good.insert(good.end(), {0x02, 0, 5, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00});
    // Takes the reply by value, so each case alters its own copy and good stays intact.
    const auto changed = [](std::vector<uint8_t> reply, size_t index, uint8_t value) {
        reply[index] = value;
        return reply;
    };
    // The cut cases end inside a field: 27 bytes leave two of the four extension bytes, and 12
    // bytes leave seven of the 16 main bytes.
    const struct {
        const char* name;
        std::vector<uint8_t> reply;
        bool parsed;
        bool extension;
    } cases[] = {
        {"good", good, true, true},
        {"extension bit clear", changed(good, 5, 0x00), true, false},
        {"extension marker wrong", changed(good, 24, 0x05), true, false},
        {"main marker wrong", changed(good, 4, 0x11), false, false},
        {"session marker wrong", changed(good, 21, 0x03), false, false},
        {"extension cut", std::vector<uint8_t>(good.begin(), good.begin() + 27), true, false},
        {"main cut", std::vector<uint8_t>(good.begin(), good.begin() + 12), false, false},
        {"no zero", std::vector<uint8_t>(40, 'x'), false, false},
    };
    for (const auto& c : cases) {
        uint8_t block[32];
        std::memset(block, 0xEE, sizeof(block));
        EXPECT_EQ(wizard::PortmemCommLayer::ParseStatusReply(c.reply.data(), c.reply.size(), block), c.parsed)
            << c.name;
        // A rejected reply must leave the caller's block untouched, which the surviving 0xEE
        // shows.
        if (!c.parsed) {
            EXPECT_EQ(block[0], 0xEE) << c.name;
            continue;
        }
        // Main bytes 1 and 15 hold their own position. Byte 0 is left out because one case changes
        // it.
        EXPECT_EQ(block[1], 1) << c.name;
        EXPECT_EQ(block[15], 15) << c.name;
        const std::vector<uint8_t> extension(block + 16, block + 20);
        const std::vector<uint8_t> expected =
            c.extension ? std::vector<uint8_t>({1, 2, 3, 4}) : std::vector<uint8_t>(4, 0);
        EXPECT_EQ(extension, expected) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(block + 20, block + 32), std::vector<uint8_t>(12, 0)) << c.name;
    }
}

// The stand-in broker on the printer's pipe, with its request log.
class WzBrokerLayers : public ::testing::Test {
protected:
    // Registers the driver and the port, then the printer that refers to both by name, and stores
    // the printer's ID. The ID also gives the pipe path, so broker and layers meet at the same
    // socket.
    void SetUp() override {
        namespace spl = platform::spooler;
        spl::DriverRecord driver;
        driver.name = kTestDriver;
        ASSERT_EQ(spl::AddDriverRecord(driver), 0u);
        spl::PortRecord port;
        port.name = "USB001";
        port.monitor = "USB";
        port.address = "/dev/null";
        ASSERT_EQ(spl::AddPortRecord(port), 0u);
        spl::PrinterRecord printer;
        printer.name = kTestPrinter;
        printer.driver = kTestDriver;
        printer.port = "USB001";
        ASSERT_EQ(spl::AddPrinterRecord(printer), 0u);
        platform::spooler::PrinterDataValue value;
        value.key = "DsUser";
        value.name = "PrinterID";
        value.type = 1;
        value.data = platform::Utf16ToBytes(kTestPrinterId, true);
        ASSERT_EQ(platform::spooler::SetPrinterDataValue(kTestPrinter, value), 0u);
        ASSERT_TRUE(
            platform::PipeSocketPath(centrepipes::kExtComPipePrefix + platform::Utf16ToUtf8(kTestPrinterId), &socket_));
    }
    // Starts a broker, replacing a running one, and returns once its ready file exists. The old
    // ready file has to go first, otherwise the wait would end before the new broker listens.
    // Options such as "--refuse" follow the three fixed arguments.
    void StartBroker(const std::vector<std::string>& options = {}) {
        broker_.reset();
        const std::string ready = dir_.filePath("ready").toStdString();
        QFile::remove(QString::fromStdString(ready));
        std::vector<std::string> args = {kyvtest::TestPath("WZ_TEST_SOURCE_DIR") + "/sdk_broker.py", socket_, LogPath(),
                                         ready};
        args.insert(args.end(), options.begin(), options.end());
        broker_ = std::make_unique<kyvtest::ChildProcess>("/usr/bin/python3", args);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QString::fromStdString(ready)); }, 10000));
    }
    // Removes the socket file as well, so that later opens find no pipe at all.
    void StopBroker() {
        broker_.reset();
        QFile::remove(QString::fromStdString(socket_));
    }
    std::string LogPath() const { return dir_.filePath("broker.log").toStdString(); }
    // Parses the log as one JSON object per line, in the order of arrival. The empty piece after
    // the last line break is skipped, and a log that cannot be opened gives an empty list.
    std::vector<QJsonObject> Requests() const {
        QFile file(QString::fromStdString(LogPath()));
        std::vector<QJsonObject> requests;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty()) {
                    requests.push_back(QJsonDocument::fromJson(line).object());
                }
            }
        }
        return requests;
    }
    kyvtest::TempMachineRoot root_;
    QTemporaryDir dir_;
    std::string socket_;
    // Declared last and therefore destroyed first, before the directory that holds its log and
    // ready file is removed.
    std::unique_ptr<kyvtest::ChildProcess> broker_;
};

TEST_F(WzBrokerLayers, ChunkedWritesAndReads) {
    StartBroker();
    wizard::QLSCommLayer layer(nullptr, "", 1, 0, 0, 0, 0);
    uint8_t status[32] = {};
    // Fails before the open and must not reach the broker; the request count below confirms it.
    EXPECT_FALSE(layer.ReadStatus(status));
    ASSERT_TRUE(layer.Open(kTestPrinter));
    EXPECT_EQ(layer.SessionId(), 7);
    EXPECT_FALSE(layer.Open(kTestPrinter));

    // The two sizes straddle the chunk limit: 1024 bytes travel as one chunk, 1025 as chunks of
    // 1024 and 1.
    const std::string exact(1024, 'a');
    const std::string over(1025, 'b');
    ASSERT_TRUE(layer.Write(exact.data(), 1024));
    ASSERT_TRUE(layer.Write(over.data(), 1025));

    char buffer[10];
    uint32_t count = 0;
    ASSERT_TRUE(layer.Read(buffer, sizeof(buffer), &count));
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(std::string(buffer, 10), "ABCDEFGHIJ");

    ASSERT_TRUE(layer.ReadStatus(status));
    EXPECT_EQ(status[0], 1);
    EXPECT_EQ(status[31], 32);
    ASSERT_TRUE(layer.Close());
    EXPECT_EQ(layer.SessionId(), -1);

    const auto requests = Requests();
    // Six requests: open, two writes, read, status and close. The early status read and the second
    // open sent none.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0]["action"].toInt(), 1);
    // No session exists yet when the open is sent, hence -1; the later requests carry the 7 that
    // the broker answered.
    EXPECT_EQ(requests[0]["session"].toInt(), -1);
    EXPECT_EQ(requests[0]["with_session"].toInt(), 1);
    EXPECT_EQ(requests[0]["timeout"].toInt(), 1000);
    EXPECT_EQ(requests[0]["flow"].toInt(), 2);
    EXPECT_EQ(requests[1]["chunks"].toVariant().toList(), QVariantList{1024});
    EXPECT_EQ(requests[1]["count"].toInt(), 1);
    EXPECT_EQ(requests[1]["session"].toInt(), 7);
    EXPECT_EQ(requests[1]["owner1"].toInt(), 11); // owner words as the open answered
    EXPECT_EQ(requests[2]["chunks"].toVariant().toList(), (QVariantList{1024, 1}));
    EXPECT_EQ(requests[2]["count"].toInt(), 2);
    EXPECT_EQ(requests[2]["data"].toString().toStdString(), over);
    EXPECT_EQ(requests[3]["action"].toInt(), 3);
    EXPECT_EQ(requests[3]["total"].toInt(), 10);
    EXPECT_EQ(requests[4]["action"].toInt(), 5);
    EXPECT_EQ(requests[5]["action"].toInt(), 2);
}

TEST_F(WzBrokerLayers, ChunkSizesBeyondTheRecordOrTotalAreClamped) {
    // The broker is told to announce chunks of 4000 bytes for a total of 1030, more than both the
    // record and the total hold.
    StartBroker({"--read-size", "1030", "--chunk-size", "4000"});
    wizard::QLSCommLayer layer(nullptr, "", 1, 0, 0, 0, 0);
    ASSERT_TRUE(layer.Open(kTestPrinter));
    std::vector<char> buffer(3000, 'z');
    uint32_t count = 0;
    ASSERT_TRUE(layer.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &count));
    EXPECT_EQ(count, 1030u);
    EXPECT_EQ(buffer[0], 'A');
    // The broker's data repeats the alphabet: 1029 % 26 is 15, so the last byte is 'P'.
    EXPECT_EQ(buffer[1029], static_cast<char>('A' + 1029 % 26));
    // The buffer was filled with 'z', so this zero shows that the layer cleared the byte after the
    // data.
    EXPECT_EQ(buffer[1030], 0);
    // 1030 bytes arrive as 1024 and 6, each chunk acknowledged once.
    EXPECT_EQ(Requests().back()["acks"].toInt(), 2);
}

TEST_F(WzBrokerLayers, RefusalsUnreachableServiceAndMissingId) {
    // Action 1 is the open, so this broker turns down the first request of the layer.
    StartBroker({"--refuse", "1"});
    wizard::QLSCommLayer refused(nullptr, "", 1, 0, 0, 0, 0);
    EXPECT_FALSE(refused.Open(kTestPrinter));
    StartBroker();
    wizard::QLSCommLayer layer(nullptr, "wizard-1", 1, 0, 0, 0, 0);
    ASSERT_TRUE(layer.Open(kTestPrinter));
    EXPECT_EQ(Requests().back()["suffix"].toString(), "wizard-1");
    StopBroker();
    QElapsedTimer clock;
    clock.start();
    // Close cannot reach the service and reports failure, yet the layer must still forget its
    // session and count as closed.
    EXPECT_FALSE(layer.Close());
    EXPECT_EQ(layer.SessionId(), -1);
    EXPECT_FALSE(layer.IsOpen());
    EXPECT_GE(clock.elapsed(), 8000); // up to nine seconds for a service that creates its pipe late

    // Without the stored ID there is no pipe name to build, so the open must fail.
    ASSERT_EQ(platform::spooler::DeletePrinterDataValue(kTestPrinter, "DsUser", "PrinterID"), 0u);
    EXPECT_FALSE(wizard::QLSCommLayer(nullptr, "", 1, 0, 0, 0, 0).Open(kTestPrinter));
}

TEST_F(WzBrokerLayers, CentreRequests) {
    StartBroker();
    RecordingLogger logger;
    {
        wizard::QLComGlobal global(&logger);
        // Needs no session, unlike the cleaning request after it; the with_session fields below
        // record the difference.
        EXPECT_EQ(global.IsServiceAvailable(kTestPrinter), 1);
        EXPECT_EQ(global.RequestCleaningInfoRefresh(kTestPrinter, 1, 0, 0), 1);
    }
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["action"].toInt(), 8);
    EXPECT_EQ(requests[0]["with_session"].toInt(), 0);
    EXPECT_EQ(requests[1]["action"].toInt(), 9);
    EXPECT_EQ(requests[1]["selector"].toInt(), 1);
    EXPECT_EQ(requests[1]["with_session"].toInt(), 1);
    EXPECT_TRUE(logger.Contains("[INFO   ] Creating QLComGlobal {wizard::QLComGlobal::QLComGlobal}"));
    EXPECT_TRUE(logger.Contains("[DEBUG  ] [ExecuteCmd] [PIPE] [opened]"));
    EXPECT_TRUE(logger.Contains("[INFO   ] Destructing QLComGlobal"));

    // Action 8 is the availability query, so the service is reached here but its refusal must
    // still read as unavailable.
    StartBroker({"--refuse", "8"});
    EXPECT_EQ(wizard::QLComGlobal(nullptr).IsServiceAvailable(kTestPrinter), 0);

    StopBroker();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(wizard::QLComGlobal(&logger).IsServiceAvailable(kTestPrinter), 0);
    // Nine waits of 250 ms less 50 ms of timer slack, so at least 2200 ms must pass before the
    // call gives up.
    EXPECT_GE(clock.elapsed(), 9 * 250 - 50);
    EXPECT_TRUE(
        logger.Contains("[ERROR  ] [ExecuteCmd] [PIPE] [cannot open pipe code 1] {wizard::QLComGlobal::ExecuteCmd}"));

    ASSERT_EQ(platform::spooler::DeletePrinterDataValue(kTestPrinter, "DsUser", "PrinterID"), 0u);
    clock.restart();
    EXPECT_EQ(wizard::QLComGlobal(nullptr).RequestCleaningInfoRefresh(kTestPrinter, 1, 0, 0), 0);
    EXPECT_LT(clock.elapsed(), 200); // no pipe tried
}

} // namespace
