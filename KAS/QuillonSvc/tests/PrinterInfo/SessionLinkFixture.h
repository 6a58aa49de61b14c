#pragma once
// The printer link as the printer-information callers hold it, over the emulated printer of
// PrinterLinkFixture: the status reader and the session manager built on the fixture's printer instance,
// the session opened with the callers' read time-out of 2000 ms, and at tear-down the earlier time-out
// restored and the session closed.
#include "../BidiCom/PrinterLinkFixture.h"

#include "ComSession/FactoryBidiComManager.h"
#include "StatusReader/FactoryStatusReaderManager.h"

#include <memory>
#include <string>

namespace quillontest {

class SessionLinkFixture : public PrinterLinkFixture {
protected:
    // Builds the status reader and the session manager over instance_ and enables communication. Call it
    // under ASSERT_NO_FATAL_FAILURE.
    void BuildSession() {
        reader_ = quillon::FactoryStatusReaderManager::Build(&logger_, &params_);
        ASSERT_EQ(reader_->Initialize(instance_.get()), 1);
        com_ = quillon::FactoryBidiComManager::Build(quillon::kBidiComSessionManager, instance_.get(), &logger_,
                                                     reader_.get());
        ASSERT_NE(com_, nullptr);
        com_->EnableCommunication(nullptr, 1);
    }

    // The whole set-up of most tests: the emulated printer (PrinterLinkFixture::SetUp), the tuning
    // SetTuning(10, fr1, 1), and the open session. Call it under ASSERT_NO_FATAL_FAILURE when more set-up
    // follows.
    void SetUpSession(int32_t fr1) {
        ASSERT_NO_FATAL_FAILURE(PrinterLinkFixture::SetUp());
        SetTuning(10, fr1, 1);
        ASSERT_NO_FATAL_FAILURE(OpenSession());
    }

    // BuildSession, then the session opened and the read time-out set to 2000 ms (the earlier one is kept
    // for TearDown). Call it under ASSERT_NO_FATAL_FAILURE.
    void OpenSession() {
        ASSERT_NO_FATAL_FAILURE(BuildSession());
        ASSERT_EQ(com_->Open(&request_), 1) << Dump(logger_);
        savedTimeout_ = com_->GetTimeout();
        com_->SetTimeout(2000);
    }

    void TearDown() override {
        if (com_) {
            com_->SetTimeout(savedTimeout_);
            com_->Close(&request_);
        }
        com_.reset();
        reader_.reset();
    }

    // The emulator's reply to a command from now on.
    void Reply(const std::string& command, const std::string& reply) {
        ASSERT_TRUE(control_.SetReply(command, reply)) << control_.LastError();
    }

    quillon::ComRequest request_{nullptr};
    uint32_t savedTimeout_ = 0;
    std::unique_ptr<quillon::IStatusReaderManager> reader_;
    std::unique_ptr<quillon::IBidiCom> com_;
};

} // namespace quillontest
