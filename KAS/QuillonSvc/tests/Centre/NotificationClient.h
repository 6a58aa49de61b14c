#pragma once
// The Python notification client (notification_client.py) connected to a running centre service as a client
// of one kind, once it reported its connection.
#include "TestPaths.h"
#include "LineChild.h"

#include "process_support/CentreProcess.h"
#include "TestSupport.h"

#include "platform/NamedPipe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace centretest {

inline std::unique_ptr<LineChild> ConnectNotificationClient(const CentreService& centre, int kind) {
    EXPECT_TRUE(quillontest::WaitUntil([&] { return platform::WaitNamedPipe(centre.NotificationPipe(), 1); }, 10000));
    std::string socketPath;
    EXPECT_TRUE(platform::PipeSocketPath(centre.NotificationPipe(), &socketPath));
    auto client = std::make_unique<LineChild>(
        "/usr/bin/python3",
        std::vector<std::string>{kyvtest::TestPath("CENTRE_TESTS_SOURCE_DIR") + "/notification_client.py", "--socket",
                                 socketPath, "--first", std::to_string(kind)});
    EXPECT_NE(client->Take("\"connected\"", 10000), "") << client->Transcript();
    return client;
}

} // namespace centretest
