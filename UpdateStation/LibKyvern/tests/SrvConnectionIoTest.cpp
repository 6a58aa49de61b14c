// The service transport against a stand-in service that answers each method from a table: commands and
// their kept answers, the fresh status, other sessions, reservations, releases and the state.
#include "DeviceTables.h"
#include "ServiceStandIn.h"
#include "TempMachineRoot.h"
#include "private/KyvSrvConnectionIo.h"

#include <Poco/JSON/Parser.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

namespace {

// Status digits without a session. Tests append a colon and a number: ":0" means unreserved, ":77"
// means held by session 77.
const char kFree[] = "00000000000000000000000000000000";

class LibKyvernSrvTransport : public ::testing::Test {
protected:
    // The method of a request and, for "CMD.SendCommand", its command text.
    static std::string Method(const std::string& request) {
        return Poco::JSON::Parser().parse(request).extract<Poco::JSON::Object::Ptr>()->getValue<std::string>("method");
    }
    // The list covers the whole test so far and never shrinks, which is why later checks look only
    // at its tail.
    std::vector<std::string> Methods() {
        std::vector<std::string> methods;
        for (const std::string& request : service_.Requests()) {
            methods.push_back(Method(request));
        }
        return methods;
    }
    // Takes effect from the next request on; the handler reads the table under the same mutex on
    // the service's thread.
    void Answer(const std::string& method, const std::string& result) {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[method] = result;
    }

    kyvtest::TempMachineRoot root_;
    std::mutex mutex_;
    // Starts with an unreserved printer, so a write passes unless a test sets another status.
    std::map<std::string, std::string> results_{{"CMD.GetStatus", std::string(kFree) + ":0"}};
    int commands_ = 0;
    kyvtest::ServiceStandIn service_{[this](const std::string& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string method = Method(request);
        if (method == "CMD.SendCommand") {
            // Numbered answers show which command each piece of a later read came from.
            return "{\"result\":\"A" + std::to_string(++commands_) + "\"}";
        }
        const auto found = results_.find(method);
        if (found == results_.end()) {
            // A method without an entry fails, so a test has to name each service call that it
            // expects to succeed.
            return std::string("{\"error\":{\"code\":1001}}");
        }
        // Built as a JSON object so that special characters in a result are escaped; the "OK" case
        // with a line break depends on it.
        Poco::JSON::Object answer;
        answer.set("result", found->second);
        std::ostringstream text;
        answer.stringify(text);
        return text.str();
    }};
};

TEST_F(LibKyvernSrvTransport, AnswersAreKeptUntilTheNextRead) {
    ASSERT_TRUE(service_.Running());
    kyvio::KyvSrvConnectionIo io("kyvern://Duvo printer");
    EXPECT_EQ(io.deviceName(), "Duvo printer");
    EXPECT_EQ(io.name(), u"Duvo printer");
    EXPECT_TRUE(io.isServiceTransport());
    EXPECT_EQ(io.portType(), 0);
    EXPECT_TRUE(io.open() && io.isOpen());
    const uint8_t command[] = {0x1B, 'R', 'f', 'v', 0x0D};
    EXPECT_EQ(io.write(command, 5, 5000), 5);
    EXPECT_EQ(io.write(command, 5, 5000), 5);
    uint8_t buffer[16];
    // The two answers were joined while waiting for a read. The count of 4 leaves out the ending
    // zero that the string comparison needs.
    EXPECT_EQ(io.read(buffer, sizeof buffer, 1000), 4);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "A1A2");
    // The filler shows how much an empty read touches: the first byte becomes zero and the second
    // stays 'x'.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(io.read(buffer, sizeof buffer, 1000), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 'x');
    // A cut copy ends in a zero.
    EXPECT_EQ(io.write(command, 5, 5000), 5);
    // The third answer is "A3", but with room for two bytes only 'A' and the zero fit.
    EXPECT_EQ(io.read(buffer, 2, 1000), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "A");
    // The status was read once for the first write and still fresh for the two others.
    const auto methods = Methods();
    EXPECT_EQ(methods,
              (std::vector<std::string>{"CMD.GetStatus", "CMD.SendCommand", "CMD.SendCommand", "CMD.SendCommand"}));
    // Index 1 is the first command, after the status request. The base64 text is the five bytes of
    // the command, escape and carriage return included.
    const std::string first = service_.Requests()[1];
    EXPECT_NE(first.find("\"command\":\"base64:G1Jmdg0=\",\"device\":\"Duvo printer\",\"session\":0,\"timeout\":5000"),
              std::string::npos)
        << first;
}

TEST_F(LibKyvernSrvTransport, AnotherProgramsReservationStopsAWrite) {
    Answer("CMD.GetStatus", std::string(kFree) + ":77");
    kyvio::KyvSrvConnectionIo io("kyvern://P");
    const uint8_t command[] = {0x1B, 'R', 'f', 'v', 0x0D};
    // The status names session 77 while this transport holds none, so the write is refused after
    // the status request and no command is sent.
    EXPECT_EQ(io.write(command, 5, 5000), kyvio::kResultOtherSession);
    EXPECT_EQ(Methods(), std::vector<std::string>{"CMD.GetStatus"});
    // Leading spaces and text after the number are accepted: this reads as 77, which then matches
    // the status and lets the write pass.
    Answer("CMD.Reserve", "  77 held");
    EXPECT_EQ(io.reserve(77, false), 77);
    EXPECT_EQ(io.session(), 77);
    EXPECT_EQ(io.write(command, 5, 5000), 5);
    Answer("CMD.Reserve", "x");
    EXPECT_EQ(io.reserve(9, true), -1);
    // Too large for a 32-bit int. Like "x", it gives -1 and leaves the session already held, 77,
    // in place.
    Answer("CMD.Reserve", "99999999999");
    EXPECT_EQ(io.reserve(9, true), -1);
    EXPECT_EQ(io.session(), 77);
    // Freed: a command right after the release goes outside a session, checked against a fresh status.
    Answer("CMD.Release", "OK");
    ASSERT_TRUE(io.release(false));
    EXPECT_EQ(io.session(), 0);
    // The last status still named 77. The write below passes only because the release makes the
    // transport ask again, as the last two methods show.
    Answer("CMD.GetStatus", std::string(kFree) + ":0");
    EXPECT_EQ(io.write(command, 5, 5000), 5);
    EXPECT_EQ(Methods().back(), "CMD.SendCommand");
    EXPECT_EQ(Methods()[Methods().size() - 2], "CMD.GetStatus");
}

TEST_F(LibKyvernSrvTransport, ReleaseStatusAndStateReadTheirTexts) {
    kyvio::KyvSrvConnectionIo io("kyvern://P");
    // Only the exact text "OK" counts as released; a trailing line break or lower case does not.
    // Forcing changes the method that is called, not how its answer is judged.
    struct ReleaseCase {
        const char* answer;
        bool force;
        bool released;
    } releases[] = {{"OK", false, true}, {"OK\n", false, false}, {"ok", false, false}, {"OK", true, true}};
    for (const ReleaseCase& c : releases) {
        Answer(c.force ? "CMD.ResetCom" : "CMD.Release", c.answer);
        EXPECT_EQ(io.release(c.force), c.released) << c.answer;
        EXPECT_EQ(Methods().back(), c.force ? "CMD.ResetCom" : "CMD.Release");
    }
    // Exactly two names separated by a comma are accepted; one or three fail and set both outputs
    // to 0.
    struct StateCase {
        const char* answer;
        bool ok;
        int severity;
        int state;
    } states[] = {
        {"READY,DEVICE_READY", true, kyvio::severityFromName("READY"), kyvio::stateFromName("DEVICE_READY")},
        {"READY", false, 0, 0},
        {"READY,DEVICE_READY,X", false, 0, 0},
    };
    for (const StateCase& c : states) {
        Answer("SUPERVISION.GetState", c.answer);
        // Starts from a value that no case expects, so the zeros after a failure prove that
        // evaluate() wrote them.
        int severity = -5, state = -5;
        EXPECT_EQ(io.evaluate(&severity, &state, 5000), c.ok) << c.answer;
        EXPECT_EQ(severity, c.severity) << c.answer;
        EXPECT_EQ(state, c.state) << c.answer;
    }
    Answer("CMD.GetStatus", std::string(kFree) + ":12");
    ASSERT_TRUE(io.readStatus(5000));
    EXPECT_EQ(io.status().sessionId, 12);
    // Without ":" the whole text is both the status and the session: 32 digits are no session number.
    Answer("CMD.GetStatus", kFree);
    io.readStatus(5000);
    EXPECT_EQ(io.status().sessionId, 0);
    Answer("CMD.GetStatus", "zz");
    EXPECT_FALSE(io.readStatus(5000));
}

} // namespace
