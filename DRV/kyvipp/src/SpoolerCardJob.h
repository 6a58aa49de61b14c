#pragma once
// A card job handed to the suite's spooler as a page job, followed to its end: the spooler's filter renders
// it and its delivery speaks to the centre as for every page job.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kyvipp {

class CardPage;

struct SpoolerOutcome {
    bool printed = false;
    bool canceled = false;
    uint32_t jobId = 0;  // the spooler's job, 0 when it was not taken
    uint32_t error = 0;  // the platform error of a refused or failed job
    std::string message; // what the spooler says of it, for the IPP job and the log
};

// Submits the pages (each a face, in order) with the DEVMODE and waits until the spooler's job is printed or
// failed. canceled is asked every pollMs while it waits: when it says true, the spooler's job is cancelled and
// the wait ends once it is gone (or after 30 s). stopping, also asked, ends the wait without cancelling.
// eachPoll (may be empty) is called every pollMs while the spooler's job is neither printed nor failed.
// Blocks; thread-safe (each call has its own job).
SpoolerOutcome RunSpoolerCardJob(const std::string& printer, const std::string& document,
                                 const std::vector<uint8_t>& devMode, const std::vector<CardPage>& pages,
                                 const std::function<bool()>& canceled, const std::function<bool()>& stopping,
                                 const std::function<void()>& eachPoll = {}, int pollMs = 200);

} // namespace kyvipp
