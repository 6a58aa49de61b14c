// The service's narrow key/value buffer against a spooler printer of a private machine root: load and store,
// the absent value told apart from one that cannot be read, the capacity edges, and the list edits.
#include "OfflinePrinter.h"

#include "Setting/PrinterSettingsSync.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using quillontest::MultiString;
using quillontest::OfflinePrinter;

class ServiceSettingsSync : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(printer_.Ready()); }
    // The list's bytes as stored after a Save under "Probe".
    std::string Stored(intersettings::IPrinterSettingsSync& buffer) {
        OfflinePrinter::Handle full(platform::PRINTER_ALL_ACCESS);
        EXPECT_TRUE(buffer.Save(full.handle, "Probe"));
        std::string bytes;
        EXPECT_EQ(printer_.Read("Probe", &bytes), 0u);
        return bytes;
    }

    OfflinePrinter printer_;
    intersettings::PrinterSettingsSync buffer_;
};

TEST_F(ServiceSettingsSync, AbsentAndUnreadableValuesFailTheLoadWithTheirOwnError) {
    OfflinePrinter::Handle use(platform::PRINTER_ACCESS_USE);
    EXPECT_FALSE(buffer_.Load(use.handle, "QLSettings"));
    EXPECT_EQ(buffer_.GetUsedSize(), 0);
    EXPECT_EQ(buffer_.LastLoadError(), platform::kErrorFileNotFound);
    // An invalid buffer takes nothing and stores nothing.
    EXPECT_TRUE(buffer_.AddValue("Key", "Value"));
    EXPECT_EQ(buffer_.GetUsedSize(), 0);
    OfflinePrinter::Handle full(platform::PRINTER_ALL_ACCESS);
    EXPECT_FALSE(buffer_.Save(full.handle, "QLSettings"));

    // A value of the buffer's capacity is there but cannot be read.
    ASSERT_EQ(printer_.Write("QLSettings", MultiString({"Big", std::string(16256 - 6, 'x')})), 0u);
    EXPECT_FALSE(buffer_.Load(use.handle, "QLSettings"));
    EXPECT_NE(buffer_.LastLoadError(), platform::kErrorFileNotFound);
    EXPECT_NE(buffer_.LastLoadError(), platform::kErrorSuccess);

    ASSERT_EQ(printer_.Write("QLSettings", MultiString({"GRibbonType", "YMCKO", "Duplex", "NONE"})), 0u);
    ASSERT_TRUE(buffer_.Load(use.handle, "QLSettings"));
    EXPECT_EQ(buffer_.LastLoadError(), 0u);
    ASSERT_NE(buffer_.GetValue("Duplex"), nullptr);
    EXPECT_STREQ(buffer_.GetValue("Duplex"), "NONE");
    EXPECT_EQ(buffer_.GetValue("duplex"), nullptr);
}

TEST_F(ServiceSettingsSync, EditsKeepTheOtherPairsInOrder) {
    ASSERT_TRUE(buffer_.AddValue("UIStandbyInfo1", "UIStandbyInfo2"));
    ASSERT_TRUE(buffer_.AddValue("A", "1"));
    ASSERT_TRUE(buffer_.AddValue("B", "2"));
    // Only keys are compared: a value equal to the key asked for is not a match.
    EXPECT_EQ(buffer_.GetValue("UIStandbyInfo2"), nullptr);
    EXPECT_TRUE(buffer_.RemoveValue("Absent"));
    ASSERT_TRUE(buffer_.SetValue("A", "3"));
    EXPECT_EQ(Stored(buffer_), MultiString({"UIStandbyInfo1", "UIStandbyInfo2", "B", "2", "A", "3"}));
    ASSERT_TRUE(buffer_.RemoveValue("UIStandbyInfo1"));
    EXPECT_EQ(Stored(buffer_), MultiString({"B", "2", "A", "3"}));
    buffer_.Clear();
    EXPECT_EQ(Stored(buffer_), std::string(1, '\0'));
}

TEST_F(ServiceSettingsSync, APairThatDoesNotFitIsRefusedAndTheOldPairKept) {
    // "K", NUL, value, NUL after the final NUL of an empty list: used = 1 + 1 + 1 + v + 1.
    ASSERT_TRUE(buffer_.AddValue("K", std::string(16255 - 4, 'v').c_str()));
    EXPECT_EQ(buffer_.GetUsedSize(), 16255);
    buffer_.Clear();
    ASSERT_TRUE(buffer_.AddValue("K", "old"));
    EXPECT_FALSE(buffer_.SetValue("K", std::string(16256 - 4, 'v').c_str()));
    EXPECT_FALSE(buffer_.AddValue("L", std::string(16256 - 4 - 6, 'v').c_str()));
    EXPECT_STREQ(buffer_.GetValue("K"), "old");
    EXPECT_EQ(buffer_.GetUsedSize(), 7);
}

TEST_F(ServiceSettingsSync, SaveReplacesAValueOfAnotherKind) {
    ASSERT_EQ(printer_.Write("QLSettings", std::string("text", 5), platform::REG_SZ), 0u);
    ASSERT_TRUE(buffer_.AddValue("GRibbonType", "KO"));
    OfflinePrinter::Handle full(platform::PRINTER_ALL_ACCESS);
    ASSERT_TRUE(buffer_.Save(full.handle, "QLSettings"));
    std::string bytes;
    uint32_t type = 0;
    ASSERT_EQ(printer_.Read("QLSettings", &bytes, &type), 0u);
    EXPECT_EQ(type, platform::REG_MULTI_SZ);
    EXPECT_EQ(bytes, MultiString({"GRibbonType", "KO"}));
    // A handle without full access stores nothing.
    OfflinePrinter::Handle use(platform::PRINTER_ACCESS_USE);
    EXPECT_FALSE(buffer_.Save(use.handle, "Other"));
}

} // namespace
