// Pipe names: the "\\.\pipe\" prefix in any case, the name after it compared exactly.
#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "platform/WinError.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

using namespace platform;

// Serves one pipe instance and opens it under four spellings, comparing the error each open
// leaves. A different case in the prefix still connects; a different case in the name itself gives
// kErrorFileNotFound and no client. The cases share the single instance, so after a successful
// open the client must close and the server must disconnect and listen again before the next case
// can connect.
TEST(PipeNameTest, NamesAreCaseSensitiveThePrefixIsNot) {
    kyvtest::TempMachineRoot root;
    PipeServerOptions options;
    uint32_t error = 0;
    std::unique_ptr<PipeServer> server = PipeServer::Create("\\\\.\\pipe\\KyvCaseProbe", options, &error);
    ASSERT_TRUE(server) << error;
    const struct {
        const char* name;
        uint32_t error;
    } cases[] = {
        {"\\\\.\\pipe\\KyvCaseProbe", kErrorSuccess},
        {"\\\\.\\PIPE\\KyvCaseProbe", kErrorSuccess},
        {"\\\\.\\pipe\\kyvcaseprobe", kErrorFileNotFound},
        {"\\\\.\\pipe\\KYVCASEPROBE", kErrorFileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PipeClient> client = PipeClient::Open(c.name, 2000, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(client != nullptr, c.error == kErrorSuccess);
        if (client) {
            client.reset();
            ASSERT_TRUE(server->Disconnect());
            ASSERT_TRUE(server->ConnectNotify([] {})); // listens for the next case
        }
    }
}
