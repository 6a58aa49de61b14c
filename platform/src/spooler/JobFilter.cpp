/*
 * Runs a driver's filter program as a child process and turns the way it ended into a platform
 * error and a message. Run resolves and checks the program, opens the stream, log and null
 * descriptors and starts the child on them. It then hands over to StartFailed when no process came
 * up, or to Outcome, which waits for the end. The driver and job records are held by value, so the
 * path, the arguments and the environment all derive from the same state.
 */
#include "JobFilter.h"

#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/UniqueFd.h"
#include "platform/WinError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace spooler {

JobFilter::JobFilter(DriverRecord driver, JobRecord job, std::string jobFolder, std::string outputPath)
    : driver_(std::move(driver)), job_(std::move(job)), jobFolder_(std::move(jobFolder)),
      outputPath_(std::move(outputPath)) {}

std::string JobFilter::ProgramPath(const std::string& filter) {
    // A path that is absolute after normalizing is returned as it is. Any other name gets ".exe"
    // unless it already ends so, and is then placed by ProgramFile: "render" and "render.exe" both
    // lead to ProgramFile("render.exe").
    std::string normalized = NormalizePath(filter);
    if (!normalized.empty() && normalized.front() == '/') {
        return normalized;
    }
    std::string name = normalized;
    // The length is tested first because size() - 4 would wrap round for a shorter name, and
    // compare would then throw.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".exe") != 0) {
        name += ".exe";
    }
    return ProgramFile(name);
}

std::vector<std::string> JobFilter::Arguments(const std::string& program) const {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), driver_.filterArguments.begin(), driver_.filterArguments.end());
    argv.push_back(jobFolder_);
    return argv;
}

std::map<std::string, std::string> JobFilter::Environment() const {
    return {{"KYVERN_JOB_ID", std::to_string(job_.id)},
            {"KYVERN_PRINTER", job_.printer},
            {"KYVERN_DOCUMENT", job_.document},
            {"KYVERN_USER", job_.user},
            {"KYVERN_DEVMODE", JoinPath(jobFolder_, "devmode.bin")}};
}

bool JobFilter::Run(uint32_t* error, std::string* message) {
    const std::string program = ProgramPath(driver_.filter);
    // Emptiness is tested on the record itself, since ProgramPath makes a path even out of an
    // empty name.
    if (driver_.filter.empty() || ::access(program.c_str(), X_OK) != 0) {
        *error = kErrorFileNotFound;
        *message = "the filter program \"" + program + "\" of driver \"" + driver_.name + "\" cannot be run";
        return false;
    }
    // O_TRUNC drops what an earlier run left in the file, so the stream holds the output of this
    // run alone.
    UniqueFd out(::open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660));
    if (!out.Valid()) {
        *error = kErrorCantWrite;
        *message = "cannot create the job stream file \"" + outputPath_ + "\": " + std::strerror(errno);
        return false;
    }
    UniqueFd log(
        ::open(JoinPath(LogFolder(), "spooler-filter.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660));
    ShareMachineFile(log.Get());
    UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC));

    ProcessOptions options;
    options.environment = Environment();
    options.standardInput = null.Get();
    options.standardOutput = out.Get();
    options.standardError = log.Valid() ? log.Get() : out.Get();
    options.ownProcessGroup = true;
    ProcessStartFailure failure;
    std::unique_ptr<Process> filter = Process::Start(Arguments(program), options, &failure);
    // These are closed before Outcome blocks, so this process does not hold them open for the
    // whole run of the filter.
    out.Reset();
    log.Reset();
    null.Reset();
    if (!filter) {
        return StartFailed(program, failure, error, message);
    }
    return Outcome(program, *filter, error, message);
}

bool JobFilter::StartFailed(const std::string& program, const ProcessStartFailure& failure, uint32_t* error,
                            std::string* message) const {
    if (failure.programRefused) {
        // As a filter that ended at once with the exit code of a program that cannot be run.
        *error = kErrorFileNotFound;
        *message = "the filter \"" + program + "\" ended with exit code 127";
        return false;
    }
    *error = kErrorNoSystemResources;
    *message = std::string("cannot start the filter: ") + std::strerror(failure.systemError);
    return false;
}

bool JobFilter::Outcome(const std::string& program, Process& filter, uint32_t* error, std::string* message) const {
    int code = 0;
    if (filter.Wait(driver_.filterTimeoutMs, &code) != WaitResult::Exited) {
        ::kill(-filter.Pid(), SIGKILL); // the filter leads its process group: it and what it started go
        // SIGKILL cannot be caught or ignored, so this wait needs no limit. It collects the killed
        // leader, which would otherwise stay behind as a zombie.
        filter.Wait(kInfinite);
        *error = kErrorTimeout;
        *message = "the filter \"" + program + "\" did not finish within " + std::to_string(driver_.filterTimeoutMs) +
                   " ms and was stopped";
        return false;
    }
    if (code == 0) {
        return true;
    }
    // By shell convention 127 means that the command was not found. It counts only when no signal
    // ended the filter, and gives the same error as a refused start in StartFailed.
    const int signal = filter.EndSignal();
    *error = signal == 0 && code == 127 ? kErrorFileNotFound : kErrorGenFailure;
    *message = signal == 0 ? "the filter \"" + program + "\" ended with exit code " + std::to_string(code)
                           : "the filter \"" + program + "\" was ended by signal " + std::to_string(signal);
    return false;
}

} // namespace spooler
} // namespace platform
