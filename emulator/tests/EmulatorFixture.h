#pragma once
// A running emulator on an ephemeral loopback port with its control channel connected, in a private
// machine root; stopped when the test ends.
#include "StatusReaders.h"
#include "TempMachineRoot.h"
#include "TestLink.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include <gtest/gtest.h>

#include <memory>

namespace emutest {

class EmulatorFixture : public ::testing::Test {
protected:
    void SetUp() override { StartEmulator(kyvemu::EmulatorProcessOptions()); }

    void StartEmulator(kyvemu::EmulatorProcessOptions options) {
        emulator_ = std::make_unique<kyvemu::EmulatorProcess>(std::move(options));
        ASSERT_TRUE(emulator_->Start()) << emulator_->LastError();
        ASSERT_TRUE(control_.Connect(emulator_->ControlPath())) << control_.LastError();
    }

    std::unique_ptr<TestLink> Link() {
        auto link = std::make_unique<TestLink>();
        EXPECT_TRUE(link->Connect(emulator_->Host(), emulator_->Port()));
        return link;
    }

    // Sends one command on a new link and returns the whole answer.
    std::string Exchange(const std::string& command) {
        auto link = Link();
        EXPECT_TRUE(link->SendCommand(command));
        return link->ReadAnswer();
    }

    // A status read as the suite's TCP transport does it: new connection, half-close, read.
    std::string StatusByHalfClose() {
        auto link = Link();
        link->HalfClose();
        return link->ReadAnswer();
    }

    kyvtest::TempMachineRoot root_;
    std::unique_ptr<kyvemu::EmulatorProcess> emulator_;
    kyvemu::EmulatorControl control_;
};

} // namespace emutest
