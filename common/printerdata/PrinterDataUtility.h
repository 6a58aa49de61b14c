#pragma once
// Helpers between the printer's raw status and its published printer data. Stateless; they run on the
// caller's thread and block on spooler calls.
#include <cstddef>
#include <cstdint>

namespace utility {

// Bytes of the printer's raw status.
constexpr size_t kRawStatusBytes = 32;

// Publishes the option group of printerName from the raw status (kRawStatusBytes bytes): each option "1"
// when its status bit is set, "0" when clear (option 9 the other way round). Nothing when rawStatus is null.
// Errors of the load and save are not reported.
void UpdateOptionInfoFromStatus(const char16_t* printerName, const uint8_t* rawStatus);

// Whether the published ribbon group of printerName shows no known ribbon: true when the group has no
// "UIRibbonBrand" item or it holds "0" (also when the group was never written).
bool IsRibbonUnknown(const char16_t* printerName);

} // namespace utility
