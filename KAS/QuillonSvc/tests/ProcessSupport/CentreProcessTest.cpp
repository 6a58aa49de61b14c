// The real-process fixtures themselves: an emulated spooler printer is supervised by the centre service in the
// console, and the supervision ends with the service.
#include "process_support/CentreProcess.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

namespace {

TEST(CentreProcess, EmulatedPrinterIsSupervisedUntilTheServiceStops) {
    kyvtest::TempMachineRoot root;
    centretest::EmulatedPrinter printer("Fixture Printer");
    ASSERT_TRUE(printer.Ok()) << printer.Error();
    centretest::CentreService centre;
    ASSERT_TRUE(centre.Start());
    const std::string id = centre.WaitForSupervision(printer.Name(), 10000);
    ASSERT_EQ(id.size(), 40u) << centre.DebugLog();
    EXPECT_EQ(centre.Stop(), 0);
    EXPECT_FALSE(centretest::CentreService::IsSupervised(id));
}

} // namespace
