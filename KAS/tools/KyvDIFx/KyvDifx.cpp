/*
 * Runs one driver-package command: it checks the arguments, makes the INF path absolute, calls one
 * of the four operations it was given and turns the result into messages and an exit code. All
 * checks of arguments and path come before the operation, so a refused command line changes
 * nothing in the store. Failed operations go through one table that maps a result to an exit code
 * for each option. A few results that are not zero count as done and are sorted out before that
 * table is asked.
 */
#include "KyvDifx.h"

#include "platform/DriverStore.h"

#include <cctype>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace kyvdifx {

namespace {

constexpr size_t kMaxPath = 260;
constexpr uint32_t kErrorFilenameTooLong = 206;
constexpr const char* kPathFile = "KyvDIFx.dat";

// Codes 0 to 2 are kept apart from the table's, which start at 3. A failure whose result is not
// listed for the option also ends with kExitUsage.
enum ExitCode : int { kExitDone = 0, kExitReboot = 1, kExitUsage = 2 };

// Flags are read as decimal numbers, so the values to type are those in brackets, not the
// hexadecimal ones.
const char* const kUsage[] = {
    "\nUSAGE: KyvDIFx.exe /p /i /u /g /f <inf-filename> [Flag(s)]\n",
    "\nOptions:\n",
    "/p : preinstall driver package.\n",
    "/i : install driver package.\n",
    "/u : uninstall driver package.\n",
    "/g : get driver package path.\n",
    "/f : get driver package path in file KyvDIFx.dat.\n",
    "\nFlags:\n",
    "DRIVER_PACKAGE_REPAIR:                 0x00000001 ( 1)\n",
    "DRIVER_PACKAGE_SILENT:                 0x00000002 ( 2)\n",
    "DRIVER_PACKAGE_FORCE:                  0x00000004 ( 4)\n",
    "DRIVER_PACKAGE_ONLY_IF_DEVICE_PRESENT: 0x00000008 ( 8)\n",
    "DRIVER_PACKAGE_LEGACY:                 0x00000010 (16)\n",
    "DRIVER_PACKAGE_DELETE_FILES:           0x00000020 (32)\n",
};

// result, exit code, and the operations whose failures map so: p, i, u, g/f.
struct CodeRow {
    uint32_t result;
    int exitCode;
    // The last column serves both 'g' and 'f'.
    bool p, i, u, g;
};

// Results and exit codes each appear once. The search stops at the first row with the result, so a
// second row for the same result would never be reached; a new option for a result belongs in its
// existing row.
const CodeRow kCodes[] = {
    {0x800B0101, 3, true, true, false, false},
    {0x800B0109, 4, true, true, false, false},
    {0x800B0110, 5, true, true, false, false},
    {0x80092003, 6, true, true, true, true},
    {5, 7, true, true, true, true},
    {10, 8, true, true, true, true},
    {82, 9, true, false, false, false},
    {1920, 10, true, true, true, true},
    {2, 11, true, true, true, true},
    {206, 12, true, true, true, true},
    {0xE0000235, 13, true, true, true, true},
    {0xE0000304, 14, true, true, false, false},
    {1, 15, true, false, false, false},
    {123, 16, true, true, true, true},
    {87, 17, true, true, true, true},
    {0xE0000303, 18, true, false, false, false},
    {259, 19, true, false, false, false},
    {0xE000020B, 20, true, false, false, false},
    {14, 21, true, true, true, true},
    {32, 22, true, true, true, false},
    {0xE0000244, 23, true, true, false, false},
    {0x800B0100, 24, true, true, false, false},
    {1603, 25, false, true, true, false},
    {0xE0000301, 26, false, true, false, false},
    {1630, 27, false, true, true, true},
    {0xE0000300, 28, false, false, true, false},
    {0xE0000302, 29, false, false, true, true},
    {122, 30, false, false, false, true},
};

// The attribute lets the compiler check the arguments against the format text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer text is cut at 1023 characters. That is why paths and log texts are streamed beside
    // the formatted part and not passed through here.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A decimal number that is not 0; "0x1" and other text read as 0.
uint32_t ReadFlag(const std::string& text) {
    // Reading stops at the first character that is no digit: "0x1" gives 0 and is refused by the
    // caller, "16x" gives 16.
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// The path is joined, not tidied: "../a.inf" in /tmp becomes "/tmp/../a.inf", and those extra
// characters count towards the limit. A path that is too long is still stored, so the caller can
// show it.
bool FullPath(const std::string& path, std::string* full) {
    if (!path.empty() && path[0] == '/') {
        *full = path;
    } else {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) {
            return false;
        }
        *full = std::string(cwd) + "/" + path;
    }
    // Exactly 260 characters are still accepted.
    return full->size() <= kMaxPath;
}

// Prints the raw result but returns the mapped code: result 5 shows as 0x5 and, for every option,
// exits with 7.
int Failure(std::ostream& out, char option, uint32_t result) {
    out << Format("ERROR: failed with error code 0x%X\n", result);
    return DifxExitCode(option, result);
}

} // namespace

int DifxExitCode(char option, uint32_t result) {
    for (const CodeRow& row : kCodes) {
        if (row.result != result) {
            continue;
        }
        // Any option other than 'p', 'i' and 'u' is looked up in the last column.
        const bool listed = option == 'p' ? row.p : option == 'i' ? row.i : option == 'u' ? row.u : row.g;
        // Result 82 gives 9 for 'p', but 2 for 'i', whose column is false in that row.
        return listed ? row.exitCode : kExitUsage;
    }
    return kExitUsage;
}

int RunKyvDifx(const std::vector<std::string>& args, std::ostream& out, const DriverPackageOperations& operations) {
    out << "KyvDIFx\n";
    if (args.size() < 2) {
        for (const char* line : kUsage) {
            out << line;
        }
        return kExitUsage;
    }
    // Only the second character counts, in either case: "/p", "-P" and "/preinstall" all mean 'p'.
    // The cast to unsigned char is needed because tolower is undefined for negative values.
    const char option =
        args[0].size() >= 2 ? static_cast<char>(std::tolower(static_cast<unsigned char>(args[0][1]))) : '\0';
    uint32_t flags = 0;
    for (size_t i = 2; i < args.size(); ++i) {
        const uint32_t flag = ReadFlag(args[i]);
        // Zero doubles as the sign of unreadable text, so a flag written as "0" is refused as
        // well.
        if (flag == 0) {
            out << "An invalid flag was specified.\n";
            return kExitUsage;
        }
        // Several flags add up bit by bit: "1 32" gives 0x21.
        flags |= flag;
    }
    std::string path;
    const bool pathOk = FullPath(args[1], &path);
    out << Format("INFO: Option \"/%c\"\n", option);
    out << "INFO: Input file \"" << path << "\"\n";
    out << Format("INFO: Flags 0x%X (%u)\n\n", flags, flags);
    // Only a known option reports the path failure; 206 is listed for all of them and exits with
    // 12. An unknown option goes on to the switch and is reported as such.
    if (!pathOk && option != '\0' && std::string("piugf").find(option) != std::string::npos) {
        return Failure(out, option, kErrorFilenameTooLong);
    }

    // Holds the output stream by reference, so an operation may use it only while this call runs.
    const platform::drivers::DriverLog log = [&out](uint32_t type, uint32_t error, const std::string& text) {
        if (error != 0) {
            out << Format("LOG Event KyvDIFx: %u, Error = %u, ", type, error) << text << "\n";
        } else {
            out << Format("LOG Event KyvDIFx: %u, ", type) << text << "\n";
        }
    };
    bool reboot = false;
    switch (option) {
    case 'p': {
        out << "KyvDIFx: preinstalling driver package.\n";
        const uint32_t result = operations.preinstall(path, flags, log);
        if (result == 0) {
            // A package that is already in the store is no failure either; both ways end with 0.
            out << "INFO: preinstalled package.\n";
        } else if (result == platform::drivers::kErrorAlreadyExists) {
            out << "INFO: package was already in store.\n";
        } else {
            return Failure(out, option, result);
        }
        return kExitDone;
    }
    case 'i': {
        out << "KyvDIFx: installing driver package.\n";
        const uint32_t result = operations.install(path, flags, &reboot, log);
        if (result == 0) {
            out << "SUCCESS: installed package " << path << ".\n";
        } else if (result == platform::drivers::kErrorNoMoreItems) {
            out << "INFO: All devices found already have a better driver than what is contained in the specified "
                   "inf file. To force an install, use the Force flag.\n";
        } else if (result == platform::drivers::kErrorNoSuchDevinst) {
            out << "INFO: There aren't any live devnodes with the DeviceId contained in the INF.\n";
        } else {
            return Failure(out, option, result);
        }
        // Reached by all three results that count as done, since real failures have returned
        // above. A restart request can therefore never replace a failure code.
        if (reboot) {
            out << "INFO: Machine will have to be rebooted to complete install.";
            return kExitReboot;
        }
        return kExitDone;
    }
    case 'u': {
        out << "KyvDIFx: uninstalling driver package.\n";
        const uint32_t result = operations.uninstall(path, flags, &reboot, log);
        // Tested before the restart flag, so a failed removal keeps its own code even if the
        // operation asked for a restart.
        if (result != 0) {
            return Failure(out, option, result);
        }
        out << "SUCCESS: uninstalled driver package " << path << ".\n";
        if (reboot) {
            out << "INFO: Machine will have to be rebooted to complete uninstall.";
            return kExitReboot;
        }
        return kExitDone;
    }
    case 'g':
    case 'f': {
        out << "KyvDIFx: getting driver package path.\n";
        std::string storePath;
        const uint32_t result = operations.getPath(path, &storePath);
        if (result != 0) {
            return Failure(out, option, result);
        }
        // 259 characters is the longest path given out; from 260 on the command fails with 122,
        // which exits with 30.
        if (storePath.size() >= kMaxPath) {
            return Failure(out, option, 122); // longer than the 260-character answer
        }
        out << "INFO: INF path is " << storePath << "\n";
        if (option == 'f') {
            out << "INFO: Write the INF path in KyvDIFx.dat\n";
            // Opened in the current folder, and any earlier content is dropped, so the file never
            // holds more than one path.
            std::ofstream file(kPathFile, std::ios::binary | std::ios::trunc);
            if (file) {
                file << storePath; // the path alone, no line end
            }
        }
        return kExitDone;
    }
    default:
        out << Format("ERROR: invalid command line option /%c.\n", option);
        return kExitUsage;
    }
}

} // namespace kyvdifx
