#pragma once
// What the enumeration learns of a supervised printer (driver type, port, supervision flag), completed by
// Printer::Initialize with its driver's files and the settings-library descriptions.
#include <cstdint>
#include <string>

namespace quillon {

// Port types.
constexpr int32_t kPortTypeUsb = 1;   // a port whose name begins with "USB"
constexpr int32_t kPortTypeTcpIp = 2; // a standard TCP/IP port

// Room of the port name (UTF-16 units with the terminator).
constexpr size_t kPortNameCapacity = 512;

struct PrinterInfo {
    int32_t driverType = 0;       // the type configured for the printer's driver name
    std::u16string portName;      // the spooler port name
    int32_t portType = 0;         // kPortTypeUsb or kPortTypeTcpIp
    uint32_t supervisionFlag = 0; // the bidi attribute as enumerated: 0 or 0x800; not 0 means supervised
    std::u16string ribbonFilePath;
    std::u16string modelPath;
    std::u16string modelName;
    std::string connectorsDescription;
    std::string writerDescription;
    std::string readerDescription;
};

} // namespace quillon
