// The card commands of jobs: the test card and the magnetic encoding, as the properties dialog's RAW jobs
// send them.
#include "EmulatorFixture.h"

#include <Poco/JSON/Parser.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using emutest::EmulatorFixture;

// The escape byte opens a command and the carriage return ends it: St goes out as ESC, S, t, CR.
std::string Cmd(const std::string& text) {
    return "\033" + text + "\r";
}

// Wraps the commands in a complete one-card job, placing them between Psync;5;0 and Psync;6;1. An
// empty string gives a job whose card has no commands of its own.
std::string FramedCard(const std::string& commands) {
    return Cmd("Psync;1;0") + "<HEADER>" + Cmd("Psmgr;1") + Cmd("Pcla;1") + Cmd("Psid;2") + Cmd("Psync;2") +
           "</HEADER>" + Cmd("Psync;3;1") + "<DOC Duplex=0>" + Cmd("Psync;3;0") + Cmd("Psync;5;1") + "<DUVO>" +
           Cmd("Psync;5;0") + commands + Cmd("Psync;6;1") + "</DUVO>" + Cmd("Psync;6;0") + Cmd("Psync;4;1") + "</DOC>" +
           Cmd("Psync;4;0") + Cmd("Pcla;0") + Cmd("Psid;0") + Cmd("Psync;11;1") + "<END>" + Cmd("Psync;11;0");
}

class EncodingCommands : public EmulatorFixture {
protected:
    // Each call asks the printer anew, so two calls may see different moments of a job.
    Poco::JSON::Object::Ptr State() {
        std::string json;
        EXPECT_TRUE(control_.Request("{\"op\":\"state\"}", &json));
        return Poco::JSON::Parser().parse(json).extract<Poco::JSON::Object::Ptr>();
    }

    // Waits until the state's key reaches the value.
    bool WaitFor(const std::string& key, uint64_t value) {
        // Polls every 20 ms for up to 5 s. The match is exact, so a counter that passes the value
        // between two polls is missed and the result is false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (State()->getValue<uint64_t>(key) == value) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(EncodingCommands, JobsPrintTestCardsAndEncodeTracks) {
    auto link = Link();
    ASSERT_TRUE(link->Send(FramedCard(Cmd("St"))));
    EXPECT_TRUE(WaitFor("test_cards", 1));
    // Only the first field after Dm names the track; the rest is kept whole. Dm;2;ABC;x therefore
    // leaves "ABC;x" at index 1.
    ASSERT_TRUE(link->Send(FramedCard(Cmd("Ss") + Cmd("Dm;2;ABC;x") + Cmd("Se") + Cmd("Sce"))));
    ASSERT_TRUE(WaitFor("encoded_cards", 1));
    Poco::JSON::Array::Ptr tracks = State()->getArray("card_tracks");
    ASSERT_EQ(tracks->size(), 3u);
    EXPECT_EQ(tracks->getElement<std::string>(0), "");
    EXPECT_EQ(tracks->getElement<std::string>(1), "ABC;x");
    EXPECT_EQ(tracks->getElement<std::string>(2), "");
    // An empty card changes nothing.
    ASSERT_TRUE(link->Send(FramedCard("")));
    EXPECT_EQ(State()->getValue<uint64_t>("test_cards"), 1u);
}

TEST_F(EncodingCommands, OutsideAJobTheyAnswer) {
    // The order matters here: Se is refused before any Ss, and the same Se is answered OK once Ss
    // and Dm have gone ahead.
    EXPECT_EQ(emutest::ReplyText(Exchange("Se")), "ERROR CDE");
    EXPECT_EQ(emutest::ReplyText(Exchange("Ss")), "OK");
    EXPECT_EQ(emutest::ReplyText(Exchange("Dm;1;TRACK1")), "OK");
    EXPECT_EQ(emutest::ReplyText(Exchange("Se")), "OK");
    EXPECT_EQ(emutest::ReplyText(Exchange("St")), "OK");
    EXPECT_EQ(State()->getArray("card_tracks")->getElement<std::string>(0), "TRACK1");
}

} // namespace
