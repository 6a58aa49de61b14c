#pragma once
// The printer-model ids that select the processor's default tables. The values are the ids of the printer-model
// table of the device access library; they stand here until the processor reads them from that table.
#include <cstdint>

namespace kyvprn {
namespace processor {
namespace raw {
namespace model {

constexpr int32_t kKestra = 2;
constexpr int32_t kOravin = 3;
constexpr int32_t kDumaro = 4;
constexpr int32_t kLunetra = 17;
constexpr int32_t kSelbor = 18;
constexpr int32_t kSelborSecond = 19;
constexpr int32_t kModel20 = 20;
constexpr int32_t kPimko = 21;
constexpr int32_t kPimkoSecond = 22;

} // namespace model
} // namespace raw
} // namespace processor
} // namespace kyvprn
