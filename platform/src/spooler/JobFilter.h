#pragma once
// Runs a driver's filter program over a page job: argv = [program, driver's arguments..., job folder], the
// job stream read from its standard output into the output file, its standard error appended to
// <root>/log/spooler-filter.log, nothing on standard input. The environment adds KYVERN_JOB_ID,
// KYVERN_PRINTER, KYVERN_DOCUMENT, KYVERN_USER and KYVERN_DEVMODE (the job's DEVMODE file). A filter still
// running after the driver's time-out is killed with its process group.
#include "platform/Process.h"
#include "platform/Spooler.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {
namespace spooler {

class JobFilter {
public:
    JobFilter(DriverRecord driver, JobRecord job, std::string jobFolder, std::string outputPath);

    // Runs the filter to its end. True when it exited with 0; else *error (kErrorTimeout on time-out,
    // kErrorFileNotFound when the program cannot be started, kErrorGenFailure for a non-zero exit) and
    // *message. Blocks up to the time-out.
    bool Run(uint32_t* error, std::string* message);

    // The program a filter name stands for: "X.exe" or a bare name is the program X beside the programs, a
    // path is taken as it stands.
    static std::string ProgramPath(const std::string& filter);

private:
    std::vector<std::string> Arguments(const std::string& program) const;
    std::map<std::string, std::string> Environment() const;
    bool StartFailed(const std::string& program, const ProcessStartFailure& failure, uint32_t* error,
                     std::string* message) const;
    bool Outcome(const std::string& program, Process& filter, uint32_t* error, std::string* message) const;

    DriverRecord driver_;
    JobRecord job_;
    std::string jobFolder_;
    std::string outputPath_;
};

} // namespace spooler
} // namespace platform
