// A whole job through the processor: the Oravin driver's printer made in the platform's spooler, its DEVMODE
// as the spooler gives it, the job's features converted over the model's defaults, and the queued command
// blocks compared byte for byte (with cmp) to what the printer is to receive.
#include "ChildProcess.h"
#include "ConversionRig.h"
#include "ProcessorTestSupport.h"

#include "kyvprn/processor/raw/Allocator.h"
#include "kyvprn/processor/raw/DefaultTables.h"
#include "kyvprn/processor/raw/ModelIds.h"

#include "platform/DevMode.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kyvprn::processor::raw;

namespace {

constexpr const char* kDriver = "Kyvern Oravin"; // the driver of printer model 3
constexpr const char16_t* kPrinter = u"Duvo Oravin";

// The bytes of a slot, entry after entry, as the consumer emits them.
std::string flatten(const InternalBufferAggregator* slot) {
    std::string bytes;
    for (const AggregatorNode* n = slot->head(); n != nullptr; n = n->next) {
        bytes.append(reinterpret_cast<const char*>(n->data), n->length);
    }
    return bytes;
}

TEST(RawProcessorEndToEnd, OravinJobBecomesOptionsAndCommandBlocks) {
    rawtest::ProcessorRoot root(1);
    using namespace platform::spooler;
    DriverRecord driver;
    driver.name = kDriver;
    driver.manufacturer = "Kyvern";
    driver.privateDevModeSize = 4;
    ASSERT_EQ(AddDriverRecord(driver), platform::kErrorSuccess);
    ASSERT_EQ(AddPortRecord(PortRecord{"FILE1:", kMonitorLocal, root.path() + "/port.out", ""}),
              platform::kErrorSuccess);
    PrinterRecord printer;
    printer.name = "Duvo Oravin";
    printer.driver = kDriver;
    printer.port = "FILE1:";
    printer.attributes = kAttributeQueued | kAttributeLocal | kAttributeWorkOffline;
    ASSERT_EQ(AddPrinterRecord(printer), platform::kErrorSuccess);

    const int32_t size = platform::DocumentPropertiesW(nullptr, nullptr, kPrinter, nullptr, nullptr, 0);
    ASSERT_GE(size, static_cast<int32_t>(sizeof(platform::DEVMODEW)));
    std::vector<uint8_t> memory(static_cast<size_t>(size));
    auto* devMode = reinterpret_cast<platform::DEVMODEW*>(memory.data());
    ASSERT_EQ(platform::DocumentPropertiesW(nullptr, nullptr, kPrinter, devMode, nullptr, platform::DM_OUT_BUFFER),
              platform::IDOK);

    buildDefaultTables();
    {
        rawtest::ConversionRig rig(0, defaultTableOf(model::kOravin), devMode);
        rig.features.values = {{"passthrough", "[FH,10,O]Pem;1|Sr;2"},
                               {"Track2Data", "12345"},
                               {"GMagT2Encoding", "ISO2"},
                               {"IFTextRegion", "100x50x400x90"},
                               {"FBlackManagement", "TEXTINBLACK"}};
        rig.converter->convert();

        // The DEVMODE's 300 dpi, the card of the form it names (CR80: the family's card), Oravin's defaults.
        EXPECT_EQ(rig.front.getOption(2), 300);
        EXPECT_EQ(rig.front.getOption(3), 300);
        EXPECT_EQ(rig.back.getOption(5), 1016);
        EXPECT_EQ(rig.back.getOption(6), 648);
        EXPECT_EQ(rig.front.getOption(7), 5);    // "GHighQualityMode" ON
        EXPECT_EQ(rig.front.getOption(12), 253); // "IFBlackLevelValue" VAL253
        EXPECT_EQ(rig.back.getOption(13), 200);  // "IBDarkLevelValue" VAL200
        EXPECT_EQ(rig.front.getOption(19), 12);  // the job's own keyword
        EXPECT_EQ(rig.back.getOption(19), 11);   // "BBlackManagement" ALLBLACKPOINT
        EXPECT_EQ(rig.front.getOption(24), 16);  // "FHalftoning" THRESHOLD
        EXPECT_EQ(rig.document.getOption(53), 2);
        EXPECT_FALSE(rig.card.hasOption(48)); // a simplex DEVMODE and "Duplex" NONE
        ASSERT_EQ(rig.frontRects.size(), 1u);
        EXPECT_EQ(rig.frontRects.at(0)->bottom, 90);

        // What the printer is to receive at the front head and the document head.
        const std::string frontHead = flatten(rig.slots[3].get());
        const std::string documentHead = flatten(rig.slots[7].get());
        const std::string handFront = std::string("\x1bPsync;7;1\r<MAG Size=23>\x1bPsync;7;0\r") +
                                      "\x1b"
                                      "Dm;2;12345\r" +
                                      "</MAG>" +
                                      "\x1b"
                                      "Pem;1\r";
        const std::string handDocument = "\x1b"
                                         "Sr;2\r";
        const std::string folder = root.path();
        rawtest::writeFile(folder + "/front.bin", frontHead);
        rawtest::writeFile(folder + "/front.expected", handFront);
        rawtest::writeFile(folder + "/document.bin", documentHead);
        rawtest::writeFile(folder + "/document.expected", handDocument);
        std::string output;
        EXPECT_EQ(
            kyvtest::RunProgram("/usr/bin/cmp", {folder + "/front.bin", folder + "/front.expected"}, 10000, &output), 0)
            << output;
        EXPECT_EQ(kyvtest::RunProgram("/usr/bin/cmp", {folder + "/document.bin", folder + "/document.expected"}, 10000,
                                      &output),
                  0)
            << output;
        for (int slot : {0, 1, 2, 4, 5, 6, 8}) {
            EXPECT_EQ(rig.slots[slot]->head(), nullptr) << slot;
        }
    }
    releaseDefaultTables();
    EXPECT_EQ(Allocator::liveCount(), 0u);
    EXPECT_TRUE(root.logged("[RAWPROCESSOR] [OptionsConverter::convert] [document option 53: 2]"));
}

} // namespace
