/*
 * Converts the pages to BMP images, submits them as one job to the spooler and polls that job's
 * record until there is an outcome. The calling thread is blocked throughout, and the callbacks
 * run on it between polls. Each round looks at the job's state first and asks the callbacks
 * afterwards, so a job that has already printed is reported as printed even if it was cancelled in
 * the meantime.
 */
#include "SpoolerCardJob.h"

#include "CardPage.h"

#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <chrono>
#include <thread>

namespace kyvipp {

using namespace platform::spooler;

SpoolerOutcome RunSpoolerCardJob(const std::string& printer, const std::string& document,
                                 const std::vector<uint8_t>& devMode, const std::vector<CardPage>& pages,
                                 const std::function<bool()>& canceled, const std::function<bool()>& stopping,
                                 const std::function<void()>& eachPoll, int pollMs) {
    SpoolerOutcome outcome;
    std::vector<PageImage> images;
    images.reserve(pages.size());
    for (const CardPage& page : pages) {
        images.push_back(PageImage{page.ToBmp()});
    }
    outcome.error = SubmitPageJob(printer, document, devMode, images, &outcome.jobId);
    if (outcome.error != platform::kErrorSuccess) {
        // Keeps the rule that a job id of 0 means the spooler did not take the job, whatever the
        // call wrote there.
        outcome.jobId = 0;
        outcome.message = outcome.error == platform::kErrorInvalidPrinterName
                              ? "The spooler has no printer \"" + printer + "\""
                              : "The spooler refused the job (error " + std::to_string(outcome.error) + ")";
        return outcome;
    }
    const auto poll = std::chrono::milliseconds(pollMs);
    for (;;) {
        JobRecord record;
        const uint32_t error = GetJobRecord(outcome.jobId, &record);
        if (error != platform::kErrorSuccess) {
            // Gone: cancelled by someone else, or its printer removed.
            outcome.error = error;
            outcome.message = "The spooler's job " + std::to_string(outcome.jobId) + " is gone";
            return outcome;
        }
        if (record.state == JobState::Printed) {
            outcome.printed = true;
            outcome.message = "Printed as job " + std::to_string(outcome.jobId) + " of the spooler";
            return outcome;
        }
        if (record.state == JobState::Error) {
            // A failed job without an error code gets a general one, so error is not 0 for any
            // failed job.
            outcome.error = record.lastError != 0 ? record.lastError : platform::kErrorGenFailure;
            outcome.message = record.message.empty() ? "The spooler's job " + std::to_string(outcome.jobId) +
                                                           " failed (error " + std::to_string(outcome.error) + ")"
                                                     : record.message;
            return outcome;
        }
        if (canceled && canceled()) {
            CancelJob(outcome.jobId);
            outcome.canceled = true;
            outcome.message = "Cancelled with the spooler's job " + std::to_string(outcome.jobId);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // A record that can still be read means the job is not gone yet. The steady clock
            // keeps the 30 s independent of changes to the system time; either way the outcome is
            // reported as cancelled.
            while (GetJobRecord(outcome.jobId, &record) == platform::kErrorSuccess &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(poll);
            }
            return outcome;
        }
        // The spooler's job is left to go on. The caller sees this case as printed and canceled
        // both false with error 0 and the job id kept.
        if (stopping && stopping()) {
            outcome.message = "Stopped while the spooler's job " + std::to_string(outcome.jobId) + " was " +
                              JobStateName(record.state);
            return outcome;
        }
        if (eachPoll) {
            eachPoll();
        }
        std::this_thread::sleep_for(poll);
    }
}

} // namespace kyvipp
