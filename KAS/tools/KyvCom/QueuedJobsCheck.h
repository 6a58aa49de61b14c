#pragma once
// The busy check before KyvCom writes to a printer: the printer's spooler queue must be empty, so that the
// tool's bytes never land in the middle of a print job.
#include <cstdint>
#include <string>

namespace kyvcom {

enum class QueueStatus {
    kEmpty,
    kJobsQueued, // the printer still had jobs at the last reading
    kUnreadable, // the printer could not be opened or its level-2 information not read (*error)
};

// Opens the printer for use and reads its level-2 information up to `readings` times, pausing pauseMs after
// each reading that still shows a job, and stops at the first reading without one. Blocks at most about
// readings * pauseMs.
QueueStatus CheckQueuedJobs(const std::string& printerName, int readings, int pauseMs, uint32_t* jobs, uint32_t* error);

} // namespace kyvcom
