#pragma once
// The service's short spooler operations on print jobs and printer attributes. Each opens the printer, acts
// and closes it; spooler failures are absorbed (0 or empty outputs, nothing logged). Thread-safe: no shared
// state, the calls are made on the caller's thread.
#include <cstdint>
#include <string>

namespace utility {

// Room of each text of GetJobInfo (UTF-16 units with the terminator).
constexpr size_t kJobInfoTextCapacity = 512;

// Deletes the job (job control "delete") with administration access.
void DeleteJob(const std::u16string& printerName, uint32_t jobId);

// 1 when the job's status has the "deleting" bit (0x4), 0 when it has not or cannot be read.
int IsJobDeleting(const std::u16string& printerName, uint32_t jobId);

// The job's machine, user and document names (each cut to 511 units); all three empty when the job cannot be
// read (for example once it has left the spooler).
void GetJobInfo(std::u16string* machineName, std::u16string* userName, std::u16string* documentName,
                const std::u16string& printerName, uint32_t jobId);

// Clears the printer's work-offline attribute (0x400). 1 when the printer information was written back.
int SetPrinterOnline(const std::u16string& printerName);

// Sets (flag not 0) or clears the printer's bidi attribute (0x800), which marks it supervised. 1 when the
// printer information was written back (also when the bit was already as asked).
int SetPrinterBidi(const std::u16string& printerName, int flag);

} // namespace utility
