#pragma once
// The printer's identifier as the centre service stored it in the spooler's printer data (it names the
// printer's broker pipe after it), and the named events with which another process can stop a printer
// exchange.
#include "platform/Event.h"

#include <cstddef>

namespace coreservices {

// 40 characters and the terminator.
inline constexpr size_t kPrinterIdUnits = 41;
// A stop-event name suffix is shorter than this.
inline constexpr size_t kStopEventSuffixLimit = 32;
inline constexpr const char16_t kDeviceCommunicationEventPrefix[] = u"Global\\KyvDeviceCommunication";

// Reads the "PrinterID" value under "DsUser" of the printer into id (kPrinterIdUnits units). True only when the
// stored value is exactly 82 bytes (40 characters and the terminator); the buffer is not to be used otherwise.
bool ReadPrinterId(const char16_t* printerName, char16_t* id);

// Creates (or opens) the manual-reset event prefix + suffix, not signalled. Null for a suffix of
// kStopEventSuffixLimit characters or more, or when the event cannot be made. Any process of the machine may
// wait on, set and reset it. Closed with CloseNamedEvent.
platform::Event* CreateNamedStopEvent(const char16_t* suffix, const char16_t* prefix);

// False for null; otherwise closes the handle and returns true.
bool CloseNamedEvent(platform::Event* event);

} // namespace coreservices
