/*
 * Checks the services registry through its life, from the refused calls before Initialize() to the
 * log line of its destructor, and the factories that build communication objects. Recorded log
 * lines show which path the code took. The factories return raw pointers, which the tests put into
 * unique_ptr so that they are freed.
 */
#include "Factories.h"
#include "IMCommLayer.h"
#include "IQLComGlobal.h"
#include "PortmemCommLayer.h"
#include "QLSCommLayer.h"
#include "../ResourceManager.h"
#include "../TransversalServicesProvider.h"

#include "RecordingLogger.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Static, so that the address stays valid and the same over calls; the registry test compares it
// with what GetResourceManager() returns. The object has empty paths and is not initialised here.
ResourceManager* SomeResources() {
    static ResourceManager resources(nullptr, "", "", "", "", "", "en", "en", {});
    return &resources;
}

TEST(WzServices, RegistryBeforeAndAfterInitialize) {
    RecordingLogger logger;
    // These two lend distinct addresses to register; their values play no part.
    int waitManager = 0;
    int other = 0;
    {
        // The inner scope ends the registry's life before the lines are read, so its destructor's
        // line is the last one.
        TransversalServicesProvider registry(&logger, SomeResources());
        EXPECT_EQ(registry.GetService("WaitDialogHelper"), nullptr);
        EXPECT_FALSE(registry.AddService("WaitDialogHelper", &waitManager));
        EXPECT_EQ(registry.GetLogger(), nullptr);
        ASSERT_TRUE(registry.Initialize());
        EXPECT_EQ(registry.GetService("WaitDialogHelper"), nullptr); // the early add registered nothing
        EXPECT_TRUE(registry.AddService("WaitDialogHelper", &waitManager));
        // A name that is taken is refused and keeps its first address.
        EXPECT_FALSE(registry.AddService("WaitDialogHelper", &other));
        EXPECT_EQ(registry.GetService("WaitDialogHelper"), &waitManager);
        EXPECT_FALSE(registry.RemoveService("Other"));
        EXPECT_EQ(registry.GetService("WaitDialogHelper"), &waitManager);
        EXPECT_EQ(registry.GetLogger(), &logger);
        EXPECT_EQ(registry.GetResourceManager(), SomeResources());
        EXPECT_TRUE(registry.RemoveService("WaitDialogHelper"));
        EXPECT_EQ(registry.GetService("WaitDialogHelper"), nullptr);
    }
    const auto lines = logger.Lines();
    // Guards the index below, as lines[2] must exist.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "[INFO   ] [TransversalServicesProvider] [Creating] "
                             "{TransversalServicesProvider::TransversalServicesProvider}");
    EXPECT_EQ(lines[2],
              "[INFO   ] [TransversalServicesProvider] [Initialize] [pass] {TransversalServicesProvider::Initialize}");
    EXPECT_EQ(lines.back(), "[INFO   ] [TransversalServicesProvider] [Destructing] "
                            "{TransversalServicesProvider::~TransversalServicesProvider}");
}

TEST(WzServices, RegistryWithoutResourcesStaysClosed) {
    RecordingLogger logger;
    TransversalServicesProvider registry(&logger, nullptr);
    // Without a resource manager Initialize() fails, and the registry goes on withholding the
    // logger it was given, although that logger receives the failure line.
    EXPECT_FALSE(registry.Initialize());
    EXPECT_EQ(registry.GetLogger(), nullptr);
    EXPECT_TRUE(logger.Contains(
        "[ERROR  ] [TransversalServicesProvider] [Initialize] [fail] {TransversalServicesProvider::Initialize}"));
    TransversalServicesProvider silent(nullptr, nullptr); // no logger: no line, no fault
    EXPECT_FALSE(silent.Initialize());
}

TEST(WzServices, CommLayerFactoryByType) {
    RecordingLogger logger;
    // The second argument chooses the class: 0 gives PortmemCommLayer, 1 QLSCommLayer and 2 a null
    // pointer.
    std::unique_ptr<wizard::IMCommLayer> direct(wizard::FactoryCommLayer::Build(&logger, 0, "x", 1, 0, 0, 0, 0));
    EXPECT_NE(dynamic_cast<wizard::PortmemCommLayer*>(direct.get()), nullptr);
    EXPECT_TRUE(logger.Contains("[DEBUG  ] [FactoryCommLayer] [PortmemCommLayer] {wizard::FactoryCommLayer::Build}"));
    std::unique_ptr<wizard::IMCommLayer> centre(wizard::FactoryCommLayer::Build(&logger, 1, "", 1, 0, 0, 0, 0));
    EXPECT_NE(dynamic_cast<wizard::QLSCommLayer*>(centre.get()), nullptr);
    EXPECT_TRUE(logger.Contains("[DEBUG  ] [FactoryCommLayer] [QLSCommLayer] {wizard::FactoryCommLayer::Build}"));
    // An unknown type is refused silently, so the number of lines must not change.
    const size_t before = logger.Lines().size();
    EXPECT_EQ(wizard::FactoryCommLayer::Build(&logger, 2, "", 1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(logger.Lines().size(), before);
    std::unique_ptr<wizard::IQLComGlobal> global(wizard::FactoryQLComGlobal::Build(&logger));
    EXPECT_NE(global, nullptr);
    EXPECT_TRUE(logger.Contains("[INFO   ] Building QLComGlobal {wizard::FactoryQLComGlobal::Build}"));
}

} // namespace
