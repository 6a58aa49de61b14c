// The tests' entry: a Qt application object on the main thread (the "GUI thread" of the behaviours), so that
// queued signals and the transports' event processing work as in the host.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
