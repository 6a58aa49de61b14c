// The PC/SC card access against the real stack: pcscd with the vpcd driver and the emulator's virtual card.
#include "PCSCDuvo.h"
#include "PcscStack.h"
#include "VirtualCard.h"
#include "WizardSleep.h"

#include <platform/SystemFunctions.h>

#include <gtest/gtest.h>

namespace {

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
    {
        wizard::PCSCDuvo pcsc;
        ASSERT_TRUE(pcsc.Initialize());
        EXPECT_EQ(pcsc.readerNames, (std::vector<std::string>{"Virtual PCD 00 00", "Virtual PCD 00 01"}));
        EXPECT_FALSE(pcsc.Connect("Virtual PCD 00 00")); // no card in the station
    }
    kyvemu::VirtualCard card;
    ASSERT_TRUE(card.Insert("127.0.0.1", stack.Port(), true));
    ASSERT_TRUE(card.WaitAtrRequested(10000));
    wizard::PCSCDuvo pcsc;
    ASSERT_TRUE(pcsc.Initialize());
    EXPECT_TRUE(pcsc.Connect("Virtual PCD 00 00"));
    wizard::PCSCDuvo other;
    ASSERT_TRUE(other.Initialize());
    EXPECT_FALSE(other.Connect("Virtual PCD 00 01"));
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
    ASSERT_TRUE(wizard::PCSCDuvo().Initialize());
    // One entry point missing, or the whole library.
    platform::HideSystemFunction("winscard.dll", "SCardBeginTransaction");
    EXPECT_FALSE(wizard::PCSCDuvo().Initialize());
    platform::UnhideAll();
    platform::HideSystemFunction("winscard", "");
    EXPECT_FALSE(wizard::PCSCDuvo().Initialize());
}

} // namespace
