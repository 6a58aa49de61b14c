// The context registry and the print and setting contexts.
#include "PrintingContextManager.h"
#include "SettingContextManager.h"
#include "TransversalContextProvider.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tarn;

namespace {

TEST(TarnContextTest, RegistryStoresByNameOnlyWhenReady) {
    auto registry = TransversalContextProvider::Create();
    int first = 1, second = 2;
    EXPECT_FALSE(registry->AddContext("tcp", &first)); // not ready yet
    EXPECT_EQ(nullptr, registry->GetContext("tcp"));
    ASSERT_TRUE(registry->Initialize());
    // The add refused before Initialize was not kept for later, so the name is still unknown here.
    EXPECT_EQ(nullptr, registry->GetContext("tcp"));
    EXPECT_TRUE(registry->AddContext("tcp", &first));
    EXPECT_FALSE(registry->AddContext("tcp", &second)); // never replaced
    EXPECT_EQ(&first, registry->GetContext("tcp"));
    // Names are matched by exact case: "TCP" does not find the entry stored as "tcp".
    EXPECT_EQ(nullptr, registry->GetContext("TCP"));
    EXPECT_TRUE(registry->RemoveContext("tcp"));
    EXPECT_FALSE(registry->RemoveContext("tcp"));
    EXPECT_EQ(nullptr, registry->GetContext("tcp"));
}

TEST(TarnContextTest, PrintContextChecksFacesAndPanels) {
    // The two lists pair up by position, so "target" gets "Printer A"; a name left out, such as
    // the job name, reads back as an empty string.
    auto context = PrintingContextManager::Create({"target"}, {"Printer A"});
    ASSERT_TRUE(context);
    EXPECT_EQ("Printer A", context->GetTarget());
    EXPECT_EQ("", context->GetJobName());
    for (int face = 1; face <= 2; ++face) {
        for (int panel = 1; panel <= 3; ++panel) {
            EXPECT_FALSE(context->HasBitmapFile(face, panel));
        }
    }
    EXPECT_FALSE(context->HasSettingsFile());
    // Each call breaks one bound: face 3 is above 2, panel 4 is above 3, and face 0 fails because
    // counting starts at 1.
    EXPECT_FALSE(context->SetBitmapFile(3, 1, "x"));
    EXPECT_FALSE(context->SetBitmapFile(1, 4, "x"));
    EXPECT_FALSE(context->SetBitmapFile(0, 1, "x"));
    EXPECT_TRUE(context->SetBitmapFile(2, 3, "/tmp/back-varnish.bmp"));
    // A refused read must leave the caller's string alone, which a non-empty start value makes
    // visible.
    std::string path = "unchanged";
    EXPECT_FALSE(context->GetBitmapFile(1, 4, path));
    EXPECT_EQ("unchanged", path);
    EXPECT_TRUE(context->GetBitmapFile(2, 3, path));
    EXPECT_EQ("/tmp/back-varnish.bmp", path);
    EXPECT_TRUE(context->HasBitmapFile(2, 3));
    // Same panel on the other face: a path belongs to one face and panel pair.
    EXPECT_FALSE(context->HasBitmapFile(1, 3));
}

TEST(TarnContextTest, ContextLocksAreTakenWithoutWaiting) {
    auto print = PrintingContextManager::Create({"target", "jobname"}, {"P", "J1"});
    SettingContextManager setting({"device", "sessionname"}, {"D", "S1"});
    EXPECT_EQ("J1", print->GetJobName());
    EXPECT_EQ("D", setting.GetDevice());
    EXPECT_EQ("S1", setting.GetSessionName());
    EXPECT_FALSE(setting.IsImportDone());
    setting.SetImportDone(true);
    EXPECT_TRUE(setting.IsImportDone());

    ASSERT_TRUE(print->TryLock());
    ASSERT_TRUE(setting.TryLock());
    // Both start as true, so a false afterwards can only come from the other thread's attempts.
    bool printTaken = true, settingTaken = true;
    std::thread other([&] {
        printTaken = print->TryLock();
        settingTaken = setting.TryLock();
    });
    // This thread still holds both locks, so a TryLock that waited would hang the join; joining
    // also makes the plain bools ready to read.
    other.join();
    EXPECT_FALSE(printTaken);
    EXPECT_FALSE(settingTaken);
    print->Unlock();
    setting.Unlock();
    std::thread again([&] {
        printTaken = print->TryLock();
        settingTaken = setting.TryLock();
        // Whichever lock was obtained is released by the thread that took it, before that thread
        // ends.
        if (printTaken)
            print->Unlock();
        if (settingTaken)
            setting.Unlock();
    });
    again.join();
    EXPECT_TRUE(printTaken);
    EXPECT_TRUE(settingTaken);
}

} // namespace
