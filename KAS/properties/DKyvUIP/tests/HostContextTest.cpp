// The host context, its helper registry and the host's printer helpers.
#include "ChildProcess.h"
#include "HostTestSupport.h"
#include "PrinterItemHelperManager.h"
#include "PrinterItemManager.h"
#include "../../Host/PrinterUserRightHelperManager.h"
#include "../../Host/TransversalServicesProvider.h"

#include "IAppConfigManager.h"
#include "../../Include/IResourceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

// Stand-ins: the context only stores and hands out the pointers.
IAppConfigManager* const kConfig = reinterpret_cast<IAppConfigManager*>(0x10);
IResourceManager* const kResources = reinterpret_cast<IResourceManager*>(0x20);

} // namespace

// The pointers handed to the constructor stay hidden until Initialize succeeds: before that each
// getter answers null, and the registry refuses both adding and removing a helper.
TEST(TransversalServicesProviderTest, RegistryBeforeAndAfterInitialize) {
    hosttest::RecordingLogger logger;
    int first = 1;
    int second = 2;
    TransversalServicesProvider context(&logger, kConfig, kResources);
    EXPECT_FALSE(context.RegisterHelper("WaitDialogHelper", &first));
    EXPECT_FALSE(context.UnregisterHelper("WaitDialogHelper"));
    EXPECT_EQ(context.GetHelper("WaitDialogHelper"), nullptr);
    EXPECT_EQ(context.GetLogger(), nullptr);
    EXPECT_EQ(context.GetAppConfigManager(), nullptr);
    EXPECT_EQ(context.GetResourceManager(), nullptr);

    ASSERT_TRUE(context.Initialize());
    // Repeating Initialize is harmless: it reports success again but does not redo the work, which
    // the single pass line in the log shows.
    EXPECT_TRUE(context.Initialize());
    EXPECT_EQ(logger.Count("[TransversalServicesProvider] [Initialize] [pass]"), 1u);
    EXPECT_EQ(context.GetLogger(), &logger);
    EXPECT_EQ(context.GetAppConfigManager(), kConfig);
    EXPECT_EQ(context.GetResourceManager(), kResources);
    EXPECT_EQ(context.GetHelper("WaitDialogHelper"), nullptr);
    EXPECT_TRUE(context.RegisterHelper("WaitDialogHelper", &first));
    // A taken name is refused rather than overwritten, so the first pointer stays registered until
    // it is removed.
    EXPECT_FALSE(context.RegisterHelper("WaitDialogHelper", &second));
    EXPECT_EQ(context.GetHelper("WaitDialogHelper"), &first);
    // Names are matched with their case, so a different spelling finds nothing.
    EXPECT_EQ(context.GetHelper("waitdialoghelper"), nullptr);
    // A null pointer is stored as a real entry. The name then counts as taken and the next
    // registration fails, although GetHelper gives null for such an entry just as for an unknown
    // name.
    EXPECT_TRUE(context.RegisterHelper("Null", nullptr));
    EXPECT_FALSE(context.RegisterHelper("Null", &second));
    EXPECT_TRUE(context.UnregisterHelper("WaitDialogHelper"));
    EXPECT_FALSE(context.UnregisterHelper("WaitDialogHelper"));
    EXPECT_EQ(context.GetHelper("WaitDialogHelper"), nullptr);
    EXPECT_EQ(first, 1); // not deleted, still the owner's
}

// The configuration and resource managers are required, and Initialize fails without either. The
// logger is optional: with none, the registry works as usual and GetLogger simply gives null.
TEST(TransversalServicesProviderTest, MissingServicesFailANullLoggerDoesNot) {
    hosttest::RecordingLogger logger;
    TransversalServicesProvider noResources(&logger, kConfig, nullptr);
    EXPECT_FALSE(noResources.Initialize());
    EXPECT_TRUE(logger.Has(
        "[ERROR  ] [TransversalServicesProvider] [Initialize] [fail] {TransversalServicesProvider::Initialize}"));
    TransversalServicesProvider noConfig(&logger, nullptr, kResources);
    EXPECT_FALSE(noConfig.Initialize());
    TransversalServicesProvider quiet(nullptr, kConfig, kResources);
    EXPECT_TRUE(quiet.Initialize());
    EXPECT_EQ(quiet.GetLogger(), nullptr);
    int helper = 0;
    EXPECT_TRUE(quiet.RegisterHelper("PrinterItemHelper", &helper));
}

// One thread takes a hold and keeps using the old helper while another asks to replace it. The two
// promises fix the order: the replacement starts after the hold is in place, and the hold ends
// after the wait has been observed.
TEST(TransversalServicesProviderTest, ReplacedHelperLivesWhileAServiceThreadHoldsIt) {
    TransversalServicesProvider context(nullptr, kConfig, kResources);
    ASSERT_TRUE(context.Initialize());
    ITransversalServicesProvider* shared = &context;
    ASSERT_EQ(TransversalServicesProvider::Of(shared), &context);
    // Counts its own live objects, so the test can tell when the old helper is really deleted.
    struct Helper {
        explicit Helper(std::atomic<int>* alive) : alive_(alive) { ++*alive_; }
        ~Helper() { --*alive_; }
        std::atomic<int>* alive_;
    };
    std::atomic<int> alive{0};
    ASSERT_TRUE(context.RegisterHelper("PrinterUserRightHelper", new Helper(&alive)));

    std::promise<void> held;
    std::promise<void> release;
    std::thread service([&] {
        // The hold lasts until this lambda returns, which keeps the raw pointer fetched on the
        // next line valid for that whole time.
        auto hold = context.HoldHelpers();
        auto* helper = static_cast<Helper*>(context.GetHelper("PrinterUserRightHelper"));
        held.set_value();
        release.get_future().wait();
        EXPECT_EQ(helper->alive_, &alive); // still a live object
    });
    held.get_future().wait();
    auto replaced = std::async(std::launch::async, [&] {
        return context.ReplaceHelper("PrinterUserRightHelper", new Helper(&alive),
                                     [](void* old) { delete static_cast<Helper*>(old); });
    });
    // The timeout is the expected result: ReplaceHelper must still be waiting for the hold. The
    // new helper was built as its argument, before the call, so old and new make 2 live objects.
    EXPECT_EQ(replaced.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(alive.load(), 2);
    // The service thread has to be let go before replaced.get(), or both sides would wait for each
    // other.
    release.set_value();
    service.join();
    EXPECT_TRUE(replaced.get());
    EXPECT_EQ(alive.load(), 1);
    // The registry does not own what it stores, so the replacement has to be deleted here.
    delete static_cast<Helper*>(context.GetHelper("PrinterUserRightHelper"));
}

TEST(PrinterItemTest, ItemAndItsHelper) {
    hosttest::RecordingLogger logger;
    IPrinterItemManager* current = nullptr;
    // The helper receives the address of the current-item pointer, not an item. It therefore
    // follows later changes of current, and with no item it gives empty names and reports a device
    // error.
    std::unique_ptr<IPrinterItemHelperManager> helper(FactoryPrinterItemHelperManager::Build(&logger, &current));
    EXPECT_EQ(helper->GetPrinterName(), QString());
    EXPECT_EQ(helper->GetFullModelPath(), QString());
    EXPECT_TRUE(helper->HasDeviceError());
    std::unique_ptr<IPrinterItemManager> item(
        BuildPrinterItemManager("Duvo 1", "Models\\", "D1", "d1.dat", "ribbons.xml", "", "3"));
    current = item.get();
    // A newly built item starts in the error state until SetDeviceError(false) clears it.
    EXPECT_TRUE(helper->HasDeviceError());
    EXPECT_EQ(helper->GetPrinterName(), "Duvo 1");
    EXPECT_EQ(helper->GetModelPath(), "Models\\");
    EXPECT_EQ(helper->GetModelFileName(), "D1");
    EXPECT_EQ(helper->GetSettingsFileName(), "d1.dat");
    EXPECT_EQ(helper->GetRibbonFileName(), "ribbons.xml");
    EXPECT_EQ(helper->GetFullModelPath(), QString());
    EXPECT_EQ(helper->GetDriverTypeID(), "3");
    item->SetDeviceError(false);
    EXPECT_FALSE(helper->HasDeviceError());
    EXPECT_TRUE(helper->Initialize());
    EXPECT_TRUE(helper->Initialize());
    EXPECT_EQ(logger.Count("[PrinterItemHelperManager] [Initialize] [pass]"), 1u);
}

TEST(PrinterUserRightTest, RightsOfAnAdministratorAndOfAUser) {
    kyvtest::TempMachineRoot root;
    const std::string spool = kyvtest::BinDir() + "/kyvspool";
    // The driver and the port are added first because the printer entry refers to both by name.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"driver", "add", "Kyvern Duvo"},
          std::vector<std::string>{"port", "add", "IP_1", "--monitor", "TCPMON.DLL", "--address", "127.0.0.1"},
          std::vector<std::string>{"printer", "add", "Duvo 1", "--driver", "Kyvern Duvo", "--port", "IP_1"}}) {
        std::string out;
        ASSERT_EQ(kyvtest::RunProgram(spool, args, 20000, &out), 0) << out;
    }
    struct Case {
        bool asUser;
        uint32_t rights;
        std::vector<std::pair<uint32_t, bool>> masks;
    };
    // A mask is granted when all its bits are held. With rights 0x8, the mask 0xF000C fails
    // although one of its bits is present, and the mask 0 passes because it asks for nothing.
    const Case cases[] = {
        {false, 0xF000C, {{0x4, true}, {0x8, true}, {0xC, true}, {0xF000C, true}, {0x10, false}, {0, true}}},
        {true, 0x8, {{0x8, true}, {0x4, false}, {0xF000C, false}, {0, true}}}};
    for (const Case& c : cases) {
        if (c.asUser) {
            ::setenv("KYVERN_AS_USER", "1", 1);
        }
        // Names and values are paired by position, so printerName at index 1 takes "Duvo 1".
        PrinterUserRightHelperManager helper(nullptr, {"other", "printerName"}, {"x", "Duvo 1"});
        EXPECT_TRUE(helper.Initialize());
        ::unsetenv("KYVERN_AS_USER");
        // The variable is already unset here, so a user's 0x8 shows that the rights were
        // determined during Initialize and kept.
        EXPECT_EQ(helper.GetRights(), c.rights);
        for (const auto& mask : c.masks) {
            EXPECT_EQ(helper.HasUserRight(mask.first), mask.second) << std::hex << mask.first;
        }
    }
    hosttest::RecordingLogger logger;
    PrinterUserRightHelperManager unnamed(&logger, {}, {});
    EXPECT_FALSE(unnamed.Initialize());
    EXPECT_TRUE(unnamed.HasUserRight(0));
    EXPECT_FALSE(unnamed.HasUserRight(0x8));
    EXPECT_TRUE(logger.Has("[ERROR  ] [PrinterUserRightHelperManager] [Initialize] [fail] "
                           "{PrinterUserRightHelperManager::Initialize}"));
    // An unknown printer is not a failure, unlike a missing printerName parameter: Initialize
    // succeeds and the rights are zero.
    PrinterUserRightHelperManager absent(nullptr, {"printerName"}, {"No such printer"});
    EXPECT_TRUE(absent.Initialize());
    EXPECT_EQ(absent.GetRights(), 0u);
}
