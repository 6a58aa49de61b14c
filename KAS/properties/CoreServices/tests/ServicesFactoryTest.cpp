// The service plug-in's root object built into the test, with the allocations of the managers it makes failing
// on purpose: what it returns when a manager, or only the inner manager of the rules service, cannot be made.
#include "CoreServicesManagerFactory.h"
#include "IServiceManager.h"
#include "TestHostContext.h"
#include "TestLogger.h"

#include "serialization/BehaviorMessageText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>

namespace {

// The n-th allocation without exceptions from now on fails (0: none).
std::atomic<int> gFailingAllocation{0};

} // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gFailingAllocation.load() > 0 && gFailingAllocation.fetch_sub(1) == 1) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using coreservicestest::TestHostContext;
using coreservicestest::TestLogger;

TEST(ServicesFactory, TheRulesServiceIsMadeWithoutTheInnerManagerItCouldNotAllocate) {
    TestLogger logger;
    TestHostContext context{&logger};
    context.Initialize();
    CoreServicesManagerFactory factory;
    const struct {
        const char* name;
        int failing; // which allocation of the factory fails
        bool made;
    } cases[] = {
        {"SvcSingleSettingRules01", 0, true},
        {"SvcSingleSettingRules01", 1, true},  // the inner manager: the rules manager alone
        {"SvcSingleSettingRules01", 2, false}, // the rules manager: nothing, the inner one freed
        {"SvcSingleSetting", 1, false},
        {"SvcInfo01", 1, false},
    };
    for (const auto& c : cases) {
        gFailingAllocation = c.failing;
        std::unique_ptr<IServiceManager> manager(factory.create(&context, "", c.name, {}, {}));
        gFailingAllocation = 0;
        EXPECT_EQ(manager != nullptr, c.made) << c.name << " " << c.failing;
    }

    // Alone, the rules manager initialises and fails every request, as it has nothing to forward them to.
    gFailingAllocation = 1;
    std::unique_ptr<IServiceManager> rules(factory.create(&context, "", "SvcSingleSettingRules01", {}, {}));
    gFailingAllocation = 0;
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(rules->Initialize());
    BehaviorBodyMsg body(BehaviorBodyMsg::kRequest, 5, new QStringList());
    QString answer = "untouched";
    EXPECT_FALSE(
        rules->ExecuteRequest(serialization::WriteBodyText(body).trimmed(), {"SettingKey"}, {"GRibbonType"}, answer));
    EXPECT_EQ(answer, "untouched");
}

} // namespace
