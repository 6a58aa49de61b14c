// Scan sessions: on an emulated printer over TCP with the Scanlet module unbound and bound to a stand-in
// module of this test, and through a stand-in framework service.
#include "EmulatedPrinter.h"
#include "KyvConnection.h"
#include "PrinterInfos.h"
#include "ServiceStandIn.h"
#include "../../KyvCore/src/Text.h"
#include "private/KyvIpConnectionIo.h"
#include "private/KyvSrvConnectionIo.h"
#include "scan/ScanSession.h"
#include "scan/ScanletSdk.h"

#include <Poco/JSON/Parser.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <sstream>

namespace {

using kyvern::ScanSession;

// The stand-in module: each command is recorded; "#GB<face>" announces an image of face + 3 bytes, which
// the next receive hands over.
struct StandInModule {
    // The commands in the order they were sent. The last one decides how the next receive behaves,
    // so the list is state as well as a record.
    std::vector<std::string> commands;
    std::string pending;
    int opens = 0;
    int closes = 0;
};
// Global because the four module functions take no context argument. A test that counts opens or
// compares the command list assigns a new StandInModule first, since the values outlive the test.
StandInModule gModule;

int ModuleOpen(int, int, int, int, int) {
    ++gModule.opens;
    return 0;
}
int ModuleSend(const uint8_t* cmd, int length) {
    const std::string text(reinterpret_cast<const char*>(cmd), static_cast<size_t>(length));
    gModule.commands.push_back(text);
    // Any pending text other than "image" would do here: it makes the next receive announce the
    // size instead of handing over the bytes.
    if (text.compare(0, 3, "#GB") == 0) {
        gModule.pending = std::string(1, 'G');
    } else if (text == "#GV") {
        gModule.pending = "V1.2.3";
    } else {
        gModule.pending = "OK";
    }
    return 0;
}
// An image takes two receives. After "#GB3" the first sets *size to 6, writes nothing to the
// buffer and returns 1; the second copies six 'd' bytes and returns 6. Other commands are answered
// by a single receive with the pending text.
int ModuleReceive(uint8_t* buffer, int* size) {
    // The two operands differ in kind, so the result is a temporary copy that the reference keeps
    // alive to the end of the function; it does not point into the vector.
    const std::string& last = gModule.commands.empty() ? std::string() : gModule.commands.back();
    std::string answer = gModule.pending;
    if (last.compare(0, 3, "#GB") == 0 && gModule.pending == "image") {
        answer = std::string(static_cast<size_t>(last[3] - '0' + 3), static_cast<char>('a' + last[3] - '0'));
        // Cleared so that the image is handed over once; a further receive would announce the size
        // again.
        gModule.pending.clear();
    } else if (last.compare(0, 3, "#GB") == 0) {
        *size = last[3] - '0' + 3; // the image's size; the next receive gives it
        gModule.pending = "image";
        return 1;
    }
    // On entry *size is the room in the buffer, on return the bytes copied. A longer answer is cut
    // without an error.
    const int n = static_cast<int>(answer.size()) < *size ? static_cast<int>(answer.size()) : *size;
    std::memcpy(buffer, answer.data(), static_cast<size_t>(n));
    *size = n;
    return n;
}
void ModuleClose() {
    ++gModule.closes;
}

class LibKyvernScanSession : public kyvtest::EmulatedPrinter {
protected:
    // The binding lives outside the session and would reach into the next test, while some tests
    // here depend on starting with an unbound module.
    void TearDown() override { kyvern::scanlet::bind({}); }
    std::unique_ptr<kyvio::KyvConnection> Connect() {
        return std::make_unique<kyvio::KyvConnection>(std::make_unique<kyvio::KyvIpConnectionIo>(Uri()));
    }
};

// The scanner flag is left unset here. Neither a printer without a scanner nor a null connection
// gives a session, and neither request leaves a command in the printer's record.
TEST_F(LibKyvernScanSession, APrinterWithoutScannerHasNoSession) {
    auto connection = Connect();
    EXPECT_EQ(kyvern::createScanSession(connection.get()), nullptr);
    EXPECT_EQ(kyvern::createScanSession(nullptr), nullptr);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(LibKyvernScanSession, UnboundModuleCommandsFail) {
    Control("{\"op\":\"set_flag\",\"name\":\"scanner\",\"on\":true}");
    auto connection = Connect();
    auto session = kyvern::createScanSession(connection.get());
    ASSERT_NE(session, nullptr);
    // A direct TCP connection gives the Scanlet kind of session even while no module is bound; the
    // missing module shows only when the session is used.
    EXPECT_NE(dynamic_cast<kyvern::ScanletScanSession*>(session.get()), nullptr);
    EXPECT_EQ(session->scanCommand(), "Sscan;120;860;4");
    EXPECT_EQ(session->version(), "");
    char reply[16];
    EXPECT_EQ(session->sendCommand("#GV", reply, sizeof reply), -1);
    EXPECT_FALSE(session->acquire());
    const auto commands = Commands();
    EXPECT_NE(std::find(commands.begin(), commands.end(), "Rscan"), commands.end());
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "Sic"), 1); // then the module failed
    // The order matters to the printer: the failure comes after "Sic" but before the scan command,
    // so no card movement for a scan is requested.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "Sscan;120;860;4"), 0);
    // The speed is the last of the three numbers, 4 in the default command. Setting it to 0 drops
    // all three, not just its own.
    session->setParameter(ScanSession::kDuvoSpeed, 0);
    EXPECT_EQ(session->scanCommand(), "Sscan");
}

TEST_F(LibKyvernScanSession, ABoundModuleScansTheCardsFaces) {
    gModule = StandInModule();
    kyvern::scanlet::bind({ModuleOpen, ModuleSend, ModuleReceive, ModuleClose});
    Control("{\"op\":\"set_flag\",\"name\":\"scanner\",\"on\":true}");
    auto connection = Connect();
    {
        // The inner block ends the session before the close count is checked: the module is opened
        // once when the session is created and closed once when it is destroyed.
        auto session = kyvern::createScanSession(connection.get());
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(gModule.opens, 1);
        EXPECT_EQ(session->version(), "Scanlet V1.2.3");
        ASSERT_TRUE(session->acquire());
        // The whole list is compared, so order and number both count. "#GV" comes from the
        // version() call above; acquire() then sends the settings, the start and one "#GB" for
        // each of the four faces.
        EXPECT_EQ(gModule.commands, (std::vector<std::string>{"#GV", "#SC W540,H860,D600,B32,L4", "#AS", "#GB0", "#GB1",
                                                              "#GB2", "#GB3"}));
        ASSERT_EQ(session->images().size(), 4u);
        // The contents tell which request filled which face: "#GB0" yields three 'a' bytes for the
        // top, "#GB3" yields 3 + 3 = 6 'd' bytes for the bottom infrared image.
        EXPECT_EQ(session->images().at(ScanSession::kTop), std::vector<uint8_t>(3, 'a'));
        EXPECT_EQ(session->images().at(ScanSession::kBottomIr), std::vector<uint8_t>(6, 'd'));
    }
    EXPECT_EQ(gModule.closes, 1);
    const auto commands = Commands();
    const auto sic = std::find(commands.begin(), commands.end(), "Sic");
    ASSERT_NE(sic, commands.end());
    // The search starts at "Sic" and not at the beginning, so it also proves that the scan command
    // came after it.
    EXPECT_NE(std::find(sic, commands.end(), "Sscan;120;860;4"), commands.end());
}

TEST_F(LibKyvernScanSession, ThePrinterInformationCarriesTheScannersVersion) {
    gModule = StandInModule();
    Control("{\"op\":\"set_flag\",\"name\":\"scanner\",\"on\":true}");
    auto connection = Connect();
    PrinterInfos infos;
    ASSERT_TRUE(connection->readPrinterInfos(&infos));
    EXPECT_TRUE(infos.hasScanner);
    EXPECT_EQ(infos.scannerFwVersion, ""); // the module is not bound
    kyvern::scanlet::bind({ModuleOpen, ModuleSend, ModuleReceive, ModuleClose});
    // The second read goes through the same connection and must pick up the module bound in
    // between, so the result of the first read may not be kept. The library puts "Scanlet " before
    // the module's own text.
    ASSERT_TRUE(connection->readPrinterInfos(&infos));
    EXPECT_EQ(infos.scannerFwVersion, "Scanlet V1.2.3");
}

// Through the service: the stand-in answers the status (scanner fitted), the reservation and the "SCAN."
// methods from the test's table.
class LibKyvernSrvScanSession : public ::testing::Test {
protected:
    static Poco::JSON::Object::Ptr Parse(const std::string& text) {
        return Poco::JSON::Parser().parse(text).extract<Poco::JSON::Object::Ptr>();
    }
    std::string Handle(const std::string& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string method = Parse(request)->getValue<std::string>("method");
        if (method == "CMD.GetStatus") {
            // The number after the colon is the current reservation, so a status read after
            // "CMD.Reserve" names the session that was just reserved.
            return "{\"result\":\"0000000000000000000000000000000002000000:" + std::to_string(session_) + "\"}";
        }
        if (method == "CMD.SendCommand") {
            // Any printer command gets this answer; its three numbers become the offset, length
            // and speed that the test expects later.
            return "{\"result\":\"E 7 8 9\"}";
        }
        if (method == "CMD.Reserve") {
            session_ = Parse(request)->getObject("params")->getValue<int>("session");
            return "{\"result\":\"" + std::to_string(session_) + "\"}";
        }
        if (method == "CMD.Release") {
            // No return here: the release goes on to the table and, unless a test set an answer,
            // gets "OK".
            session_ = 0;
        }
        const auto found = answers_.find(method);
        return found != answers_.end() ? found->second : "{\"result\":\"OK\"}";
    }
    kyvtest::TempMachineRoot root_;
    std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    int session_ = 0; // the reservation the printer holds
    // Declared last because its thread uses the members above: they exist before it starts, and it
    // is joined before they are destroyed.
    kyvtest::ServiceStandIn service_{[this](const std::string& request) { return Handle(request); }};
};

TEST_F(LibKyvernSrvScanSession, ScannerCallsGoThroughTheService) {
    kyvio::KyvConnection connection(std::make_unique<kyvio::KyvSrvConnectionIo>("kyvern://Duvo printer"));
    auto session = kyvern::createScanSession(&connection);
    ASSERT_NE(session, nullptr);
    // The same factory picks the session kind by the connection's transport, here the one that
    // forwards to the service.
    auto* srv = dynamic_cast<kyvern::SrvScanSession*>(session.get());
    ASSERT_NE(srv, nullptr);
    EXPECT_EQ(srv->device(), "Duvo printer");
    EXPECT_EQ(session->scanCommand(), "Sscan;7;8;9");
    EXPECT_EQ(srv->optionsText(), "WIDTH=540,HEIGHT=860,DPI=600,DUVO_OFFSET=7,DUVO_LENGTH=8,DUVO_SPEED=9");

    const std::string five = "base64:" + kyvcore::base64Encode(reinterpret_cast<const uint8_t*>("ABCDE"), 5);
    // The result is the number of bytes copied, not the service's code: code 5 with room for 3
    // gives 2, as one byte is kept for the ending zero. Data without the "base64:" prefix is
    // copied as it stands. No room, a result that is not an object, or an error gives -1.
    struct Case {
        std::string answer;
        int replyMax;
        int result;
        std::string copied;
    } cases[] = {
        {"{\"result\":{\"code\":0}}", 16, 0, "kept"},
        {"{\"result\":{\"code\":5,\"data\":\"" + five + "\"}}", 16, 5, "ABCDE"},
        {"{\"result\":{\"code\":5,\"data\":\"" + five + "\"}}", 3, 2, "AB"},
        {"{\"result\":{\"code\":5,\"data\":\"raw\"}}", 16, 3, "raw"},
        {"{\"result\":{\"code\":5,\"data\":\"" + five + "\"}}", 0, -1, "kept"},
        {"{\"result\":\"text\"}", 16, -1, "kept"},
        {"{\"error\":{\"code\":4}}", 16, -1, "kept"},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            answers_["SCAN.SendCommand"] = c.answer;
        }
        // Filled anew for each case, so that "kept" afterwards shows that the call left the buffer
        // alone.
        char reply[16] = "kept";
        EXPECT_EQ(session->sendCommand("#GV", reply, c.replyMax), c.result) << c.answer;
        EXPECT_EQ(std::string(reply), c.copied) << c.answer;
    }
    answers_["SCAN.FirmwareUpdate"] = "{\"result\":\"\"}";
    EXPECT_FALSE(session->firmwareUpdate("/tmp/scanner.fw"));
    answers_["SCAN.FirmwareUpdate"] = "{\"result\":\"done\"}";
    EXPECT_TRUE(session->firmwareUpdate("/tmp/scanner.fw"));
    answers_["SCAN.Version"] = "{\"result\":\"S 2.0\"}";
    EXPECT_EQ(session->version(), "S 2.0");
    const std::string top = "base64:" + kyvcore::base64Encode(reinterpret_cast<const uint8_t*>("\x01\x02"), 2);
    // Only TOP is usable: BOTTOM is a number, SIDE is not a known face and TOP_IR lacks the
    // "base64:" prefix. Such entries are dropped one by one and do not make the acquisition fail.
    answers_["SCAN.Acquire"] = "{\"result\":{\"images\":{\"TOP\":\"" + top + "\",\"BOTTOM\":5,\"SIDE\":\"" + top +
                               "\",\"TOP_IR\":\"plain\"}}}";
    ASSERT_TRUE(session->acquire());
    ASSERT_EQ(session->images().size(), 1u);
    EXPECT_EQ(session->images().at(ScanSession::kTop), (std::vector<uint8_t>{1, 2}));
    const auto requests = service_.Requests();
    EXPECT_NE(requests.back().find("\"eject\":0,\"images\":\"TOP,TOP_IR,BOTTOM,BOTTOM_IR\",\"options\":\"WIDTH=540,"),
              std::string::npos)
        << requests.back();
}

} // namespace
