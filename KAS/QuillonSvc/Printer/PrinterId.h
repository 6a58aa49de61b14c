#pragma once
// The printer ID: the persistent identifier of a supervised printer, 40 upper-case hexadecimal digits of the
// RIPEMD-160 digest of the printer's name followed by the decimal Unix time of its making. It is stored in the
// spooler's per-printer data ("DsUser"/"PrinterID") the first time and reused at every later start; the
// printer's broker pipe and named events are keyed by it.
#include <cstdint>
#include <string>

namespace quillon {

constexpr size_t kPrinterIdLength = 40;
// The stored value: 40 UTF-16 digits and the terminator.
constexpr uint32_t kPrinterIdValueSize = 82;

// The ID made from name and time: RIPEMD-160 over the UTF-16LE bytes (no terminator) of name + the decimal
// time (no padding, "-" for a negative time), each digest byte as two upper-case hexadecimal digits. "" when
// the digest cannot be computed. Thread-safe.
std::u16string ComputePrinterId(const std::u16string& printerName, int64_t time);

// True when data holds a stored ID: exactly kPrinterIdValueSize bytes, 40 hexadecimal digits (either case)
// and a zero terminator; *id gets the digits.
bool ParseStoredPrinterId(const uint8_t* data, uint32_t size, std::u16string* id);

// The printer's ID: the stored one when it is valid, otherwise a new one made from the name and now, stored
// as REG_SZ of 82 bytes. False when the printer cannot be opened with administration access or a new ID
// cannot be stored. Blocks on the spooler's database.
bool ObtainPrinterId(const std::u16string& printerName, int64_t now, std::u16string* id);

} // namespace quillon
