// The internal pipe servers as their factories give them: the listener hands a printer's request to the
// notification manager it was started with, the notifier tells an announced printer client of a new
// notification client.
#include "ExtCom/FactoryComFlowSupervisor.h"
#include "GloNot/FactoryGloNotIntComListener.h"
#include "GloNot/FactoryGloNotIntComNotifier.h"
#include "Notification/NotificationRequest.h"
#include "TempMachineRoot.h"
#include "tests/TestSupport.h"
#include "centrepipes/LittleEndian.h"
#include "platform/Event.h"
#include "platform/PipeClient.h"
#include "tests/FixedAppParams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using quillontest::WaitUntil;

namespace {

// Takes every request and answers 1, remembering the last kind.
class RecordingManager : public quillon::IGloNotExtComManager {
public:
    int Initialize() override { return 1; }
    int SendNotification(int32_t kind, const uint8_t*, int requestSize) override {
        lastKind = requestSize == static_cast<int>(quillon::kNotificationRequestSize) ? kind : -1;
        return 1;
    }
    std::atomic<int32_t> lastKind{0};
};

// Opens the pipe and writes value as the first 4 bytes, as a printer's client does.
std::unique_ptr<platform::PipeClient> Connect(const std::string& pipe, int32_t value) {
    std::unique_ptr<platform::PipeClient> client;
    WaitUntil([&]() { return (client = platform::PipeClient::Open(pipe, 500)) != nullptr; }, 5000);
    if (client) {
        client->SetReadMode(platform::PipeReadMode::Message);
        const auto bytes = centrepipes::Le32Bytes(value);
        size_t moved = 0;
        client->Write(bytes.data(), bytes.size(), &moved, 2000);
    }
    return client;
}

class QuillonGloNotIntComFactories : public ::testing::Test {
protected:
    kyvtest::TempMachineRoot root_;
    quillontest::CapturingLogger logger_;
    quillontest::FixedAppParams params_{u"QF"};
};

TEST_F(QuillonGloNotIntComFactories, TheListenerPassesARequestToItsManager) {
    std::unique_ptr<quillon::IGloNotIntComListener> listener = quillon::FactoryGloNotIntComListener::Build(
        &logger_, u"\\\\.\\pipe\\GloNotIntComListenerQF", &quillon::FactoryComFlowSupervisor::Build);
    ASSERT_TRUE(listener);
    RecordingManager manager;
    ASSERT_EQ(listener->Initialize(&manager), 1);
    EXPECT_EQ(listener->Initialize(&manager), 0); // started once only

    auto client = Connect("\\\\.\\pipe\\GloNotIntComListenerQF", 3);
    ASSERT_TRUE(client);
    quillon::NotificationRequest request;
    request.kind = 2026;
    const auto bytes = request.Encode();
    size_t moved = 0;
    ASSERT_TRUE(client->Write(bytes.data(), bytes.size(), &moved, 2000));
    uint8_t answer[4] = {};
    ASSERT_TRUE(client->Read(answer, sizeof(answer), &moved, 10000));
    EXPECT_EQ(moved, 4u);
    EXPECT_EQ(answer[0], 1);
    EXPECT_EQ(manager.lastKind.load(), 2026);
}

TEST_F(QuillonGloNotIntComFactories, TheNotifierTellsAnAnnouncedPrinterOfANewClient) {
    std::unique_ptr<quillon::IGloNotIntComNotifier> notifier =
        quillon::FactoryGloNotIntComNotifier::Build(&logger_, u"\\\\.\\pipe\\GloNotIntComNotifierQF", &params_);
    ASSERT_TRUE(notifier);
    ASSERT_EQ(notifier->Initialize(), 1);
    EXPECT_EQ(notifier->Initialize(), 0);
    std::unique_ptr<platform::Event> newClient = platform::Event::Open("Global\\GloNotECMNewClientQF");
    ASSERT_TRUE(newClient);

    auto client = Connect("\\\\.\\pipe\\GloNotIntComNotifierQF", 4);
    ASSERT_TRUE(client);
    // The client counts once its kind has arrived: signal until it hears the 1.
    uint8_t message[4] = {};
    size_t moved = 0;
    EXPECT_TRUE(WaitUntil(
        [&]() {
            newClient->Set();
            return client->Read(message, sizeof(message), &moved, 200) && moved == 4;
        },
        10000));
    EXPECT_EQ(message[0], 1);
}

} // namespace
