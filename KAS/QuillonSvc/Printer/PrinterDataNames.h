#pragma once
// The spooler per-printer data the centre service keeps for each printer it supervises, under the key
// "DsUser". The other programs of the suite read the same values.
namespace quillon {

constexpr const char16_t* kPrinterDataKey = u"DsUser";
constexpr const char16_t* kPrinterIdValue = u"PrinterID";             // REG_SZ, 40 hexadecimal digits
constexpr const char16_t* kPrinterTypeValue = u"PrinterType";         // REG_DWORD, the driver type
constexpr const char16_t* kPrinterPortTypeValue = u"PrinterPortType"; // REG_DWORD, kPortTypeUsb or kPortTypeTcpIp

} // namespace quillon
