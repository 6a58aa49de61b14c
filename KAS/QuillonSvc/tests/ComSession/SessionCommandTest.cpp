// The session command as the session manager sends it, over a link that records what it is asked and can
// swallow the acknowledgement: the write time-out of the command, and a reply lost in time-out that counts
// only when the printer's status shows the session.
#include "../BidiCom/PrinterLinkFixture.h"

#include "ComSession/ComSessionManager.h"
#include "StatusReader/FactoryStatusReaderManager.h"

#include <cstring>

using quillon::ComRequest;
using quillon::PrinterStatus;

namespace {

// A real link that records the time-out of every write and, when told, turns the reply of the session command
// into a read that timed out (the printer still got the command).
class RecordingLink : public quillon::IBidiCom {
public:
    RecordingLink(quillon::PrinterInstance* printer, std::vector<std::pair<std::string, uint32_t>>* writes,
                  bool* loseSessionReply)
        : inner_(printer, nullptr), writes_(writes), loseSessionReply_(loseSessionReply) {}

    int32_t EnableCommunication(ComRequest* r, int32_t e) override { return inner_.EnableCommunication(r, e); }
    int32_t Open(ComRequest* r) override { return inner_.Open(r); }
    int32_t Close(ComRequest* r) override { return inner_.Close(r); }
    int32_t Write(ComRequest* r, const uint8_t* bytes, uint32_t count) override {
        last_.assign(reinterpret_cast<const char*>(bytes), count);
        writes_->emplace_back(last_, inner_.GetTimeout());
        return inner_.Write(r, bytes, count);
    }
    int32_t Read(ComRequest* r, uint8_t* b, uint32_t s, uint32_t* n) override { return inner_.Read(r, b, s, n); }
    int32_t ReadWithStatus(ComRequest* r, uint8_t* b, uint32_t s, uint32_t* n, PrinterStatus* st) override {
        const int32_t result = inner_.ReadWithStatus(r, b, s, n, st);
        if (*loseSessionReply_ && last_.compare(0, 5, "\x1bPsid") == 0) {
            std::memset(b, 0, s);
            std::memcpy(b, "Time out", 9);
            *n = 8;
            st->ResetForReading();
            st->noStatus = 1;
            return 0;
        }
        return result;
    }
    int32_t ReadStatus(ComRequest* r, PrinterStatus* st, int32_t a, int32_t f, int32_t t) override {
        return inner_.ReadStatus(r, st, a, f, t);
    }
    void SetTimeout(uint32_t ms) override { inner_.SetTimeout(ms); }
    uint32_t GetTimeout() override { return inner_.GetTimeout(); }

private:
    quillon::LowComLayer inner_;
    std::string last_;
    std::vector<std::pair<std::string, uint32_t>>* writes_;
    bool* loseSessionReply_;
};

class QuillonSessionCommand : public quillontest::PrinterLinkFixture {
protected:
    void SetUp() override {
        PrinterLinkFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        SetTuning(10, 5, 1);
        reader_ = quillon::FactoryStatusReaderManager::Build(&logger_, &params_);
        ASSERT_EQ(reader_->Initialize(instance_.get()), 1);
        manager_ = std::make_unique<quillon::ComSessionManager>(
            &logger_, std::make_unique<RecordingLink>(instance_.get(), &writes_, &loseSessionReply_), instance_.get(),
            reader_.get());
        manager_->EnableCommunication(nullptr, 1);
    }
    void TearDown() override {
        manager_.reset();
        reader_.reset();
    }

    uint32_t WriteTimeout(const std::string& command) const {
        for (const auto& write : writes_) {
            if (write.first == command) {
                return write.second;
            }
        }
        return 0;
    }

    std::vector<std::pair<std::string, uint32_t>> writes_;
    bool loseSessionReply_ = false;
    std::unique_ptr<quillon::IStatusReaderManager> reader_;
    std::unique_ptr<quillon::ComSessionManager> manager_;
};

// Taking a session writes with 6000 ms whatever the link's time-out; freeing it in Close keeps a longer link
// time-out and raises a shorter one to 6000 ms. The link's own time-out is back afterwards.
TEST_F(QuillonSessionCommand, TheSessionCommandIsWrittenWithAtLeastSixSeconds) {
    const struct {
        uint32_t linkTimeout;
        uint32_t openWrite;
        uint32_t closeWrite;
    } cases[] = {{30000, 6000, 30000}, {2000, 6000, 6000}};
    for (const auto& c : cases) {
        writes_.clear();
        manager_->SetTimeout(c.linkTimeout);
        ComRequest request;
        ASSERT_EQ(manager_->Open(&request), 1);
        const std::string take = "\x1bPsid;" + std::to_string(request.session) + "\r";
        ASSERT_NE(manager_->Close(&request), 0);
        EXPECT_EQ(WriteTimeout(take), c.openWrite);
        EXPECT_EQ(WriteTimeout("\x1bPsid;0\r"), c.closeWrite);
        EXPECT_EQ(manager_->GetTimeout(), c.linkTimeout);
    }
}

TEST_F(QuillonSessionCommand, ALostAcknowledgementCountsWhenTheStatusShowsTheSession) {
    loseSessionReply_ = true;
    ComRequest request;
    ASSERT_EQ(manager_->Open(&request), 1) << quillontest::Dump(logger_);
    EXPECT_EQ(request.session, 3);
    EXPECT_EQ(PrinterSession(), 3);
    EXPECT_TRUE(logger_.Contains("[SetSessionID] [3] [READ] [timeout] [status shows session]"));
    loseSessionReply_ = false;
    EXPECT_NE(manager_->Close(&request), 0);
}

} // namespace
