// The engine tests run in a private machine root (the trace switch is read from its registry) with the trace
// switch off.
#include "TempMachineRoot.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
class MachineRootEnvironment : public ::testing::Environment {
public:
    void SetUp() override { root_ = std::make_unique<kyvtest::TempMachineRoot>(); }
    void TearDown() override { root_.reset(); }

private:
    std::unique_ptr<kyvtest::TempMachineRoot> root_;
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new MachineRootEnvironment);
} // namespace
