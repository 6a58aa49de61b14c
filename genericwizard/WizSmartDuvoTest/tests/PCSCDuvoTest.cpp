// The PC/SC card access against the real stack: pcscd with the vpcd driver and the emulator's virtual card.
#include "PCSCDuvo.h"
#include "PcscStack.h"
#include "VirtualCard.h"
#include "WizardSleep.h"

#include <platform/SystemFunctions.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The local addresses ("0100007F:9C40", as the kernel lists them) of the TCP sockets listening on port.
std::vector<std::string> ListenersOn(uint16_t port) {
    std::vector<std::string> found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the column names
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos &&
                std::stoul(local.substr(colon + 1), nullptr, 16) == port) {
                found.push_back(local);
            }
        }
    }
    return found;
}

// pcscd makes its socket before it has loaded the reader driver: a start with readers is ready once both of
// vpcd's readers are listed (bounded well above what a busy machine takes).
bool ReadersListed() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        wizard::PCSCDuvo pcsc;
        if (pcsc.Initialize() && pcsc.readerNames.size() == 2) {
            break;
        }
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class WzPCSCDuvo : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string reason = PcscStack::SkipReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        wizard::SetSleeper([](int) {});
    }
    void TearDown() override {
        wizard::SetSleeper({});
        platform::UnhideAll();
    }
};

TEST_F(WzPCSCDuvo, ReadersInOrderAndTheCardAnswers) {
    PcscStack stack;
    ASSERT_TRUE(stack.Start());
    ASSERT_TRUE(ReadersListed());
    {
        wizard::PCSCDuvo pcsc;
        ASSERT_TRUE(pcsc.Initialize());
        EXPECT_EQ(pcsc.readerNames, (std::vector<std::string>{"Virtual PCD 00 00", "Virtual PCD 00 01"}));
        EXPECT_FALSE(pcsc.Connect("Virtual PCD 00 00")); // no card in the station
    }
    kyvemu::VirtualCard card;
    ASSERT_TRUE(card.Insert("127.0.0.1", stack.Port(), true));
    ASSERT_TRUE(card.WaitAtrRequested(10000));
    // The daemon tells its clients of the card a moment after it asked for the answer to reset.
    ASSERT_TRUE(PcscStack::WaitCard("Virtual PCD 00 00", true, 10000));
    wizard::PCSCDuvo pcsc;
    ASSERT_TRUE(pcsc.Initialize());
    EXPECT_TRUE(pcsc.Connect("Virtual PCD 00 00"));
    wizard::PCSCDuvo other;
    ASSERT_TRUE(other.Initialize());
    EXPECT_FALSE(other.Connect("Virtual PCD 00 01"));
}

TEST_F(WzPCSCDuvo, CardPortsListenedOnLoopbackOnly) {
    PcscStack stack;
    ASSERT_TRUE(stack.Start());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ListenersOn(stack.Port()).empty() || ListenersOn(stack.Port() + 1).empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "vpcd does not listen on " << stack.Port();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const uint16_t port : {stack.Port(), static_cast<uint16_t>(stack.Port() + 1)}) {
        for (const std::string& local : ListenersOn(port)) {
            const std::string address = local.substr(0, local.rfind(':'));
            EXPECT_TRUE(address == "0100007F" || address == "00000000000000000000000001000000") << local;
        }
    }
}

TEST_F(WzPCSCDuvo, InitializeFailures) {
    PcscStack stack;
    // No service: the context cannot be opened.
    EXPECT_FALSE(wizard::PCSCDuvo().Initialize());
    // A service without readers.
    ASSERT_TRUE(stack.Start(false));
    {
        wizard::PCSCDuvo pcsc;
        EXPECT_FALSE(pcsc.Initialize());
        EXPECT_TRUE(pcsc.readerNames.empty());
    }
    stack.Stop();
    ASSERT_TRUE(stack.Start());
    ASSERT_TRUE(ReadersListed());
    // One entry point missing, or the whole library.
    platform::HideSystemFunction("winscard.dll", "SCardBeginTransaction");
    EXPECT_FALSE(wizard::PCSCDuvo().Initialize());
    platform::UnhideAll();
    platform::HideSystemFunction("winscard", "");
    EXPECT_FALSE(wizard::PCSCDuvo().Initialize());
}

} // namespace
