#pragma once
// The printer the driver renders for, as far as the engine reads it: the printer data values of the spooler.
// A driver build implements it over the spooler; DriverBench runs without a printer (none).
#include <cstdint>
#include <string>

namespace kyvgdi {

class IPrinterHandle {
public:
    // Keyless driver data (the 8-bit call): up to size bytes of the value into buffer, *needed its size.
    // 0 on success, else a platform error code (234 more data when size is too small, 2 absent).
    virtual uint32_t getPrinterDataA(const std::string& valueName, uint8_t* buffer, uint32_t size,
                                     uint32_t* needed) = 0;
    // A value under a key (the wide call): the stored bytes (UTF-16LE for strings).
    virtual uint32_t getPrinterDataExW(const std::string& key, const std::string& valueName, uint8_t* buffer,
                                       uint32_t size, uint32_t* needed) = 0;
    virtual ~IPrinterHandle() = default;
};

} // namespace kyvgdi
