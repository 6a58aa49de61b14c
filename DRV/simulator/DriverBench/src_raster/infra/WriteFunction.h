#pragma once
// The function that receives the job stream: (handle, data, size) -> number of bytes taken. The handle is
// whatever the caller of flush or endDoc passes (the device record); the function may ignore it.
#include <cstddef>
#include <functional>

namespace kyvgdi {

using WriteFunction = std::function<size_t(void* handle, const void* data, size_t size)>;

} // namespace kyvgdi
