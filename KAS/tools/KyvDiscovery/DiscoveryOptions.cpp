#include "DiscoveryOptions.h"

#include <cerrno>
#include <cstdlib>

namespace kyvdiscovery {

namespace {

enum class Option { kHelp, kList, kInterface, kAwake, kPort, kUport, kTtl, kDelay, kRefresh, kGroup, kLog, kVerbose };

struct OptionRow {
    Option option;
    const char* name;         // compared with the argument without its first character
    const char* letters;      // compared with the argument's second character; empty: no letter form
    const char* missingValue; // message when the value is missing; null: the option takes no value
};

// In the order in which an argument is compared with them.
const OptionRow kOptions[] = {
    {Option::kHelp, "-help", "h?", nullptr},
    {Option::kList, "-list", "l", nullptr},
    {Option::kInterface, "-interface", "i", "WARNING: missing argment (--interface IPAddress)"},
    {Option::kAwake, "-awake", "a", "WARNING: missing argment (--awake hostname)"},
    {Option::kPort, "-port", "p", "WARNING: missing argment (--port portNumber)"},
    {Option::kUport, "-uport", "u", "WARNING: missing argment (--uport portNumber)"},
    {Option::kTtl, "-ttl", "", "WARNING: missing argment (--ttl number)"},
    {Option::kDelay, "-delay", "d", "WARNING: missing argment (--delay milliseconds)"},
    {Option::kRefresh, "-refresh", "r", nullptr},
    {Option::kGroup, "-group", "g", "WARNING: missing argment (--group IPAdress)"},
    {Option::kLog, "-log", "", ""}, // takes a value, but is ignored without one
    {Option::kVerbose, "-verbose", "v", nullptr},
};

const char* const kInvalidLength = "WARNING: invalid argment length";
const char* const kAllPrinters = "all";
constexpr long kMaxPort = 65535;

const OptionRow* SelectOption(const std::string& arg) {
    const std::string name = arg.substr(1);
    for (const OptionRow& row : kOptions) {
        const std::string letters = row.letters;
        if (letters.find(arg[1]) != std::string::npos || name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

// Decimal, as far as digits go; text that is no number reads as 0.
int ReadNumber(const std::string& text) {
    return std::atoi(text.c_str());
}

// A TCP or UDP port: decimal as far as digits go, from 1 to 65535. Anything else (no number, 0, 65536 and up,
// which the socket would take modulo 65536) is refused rather than listened on or sent to.
bool ReadPort(const std::string& text, int* port) {
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno != 0 || value < 1 || value > kMaxPort) {
        return false;
    }
    *port = static_cast<int>(value);
    return true;
}

bool Fail(const std::string& message, const std::string& programPath, std::ostream& out) {
    out << message << "\n";
    PrintDiscoveryUsage(programPath, out);
    return false;
}

} // namespace

bool ParseDiscoveryArguments(const std::vector<std::string>& args, const std::string& programPath,
                             DiscoveryOptions* options, std::ostream& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A value without its leading "-" ("5" after an option that takes none) is named as such, even when
        // it is a single character; only "-" alone and the empty argument are too short.
        if (!arg.empty() && arg[0] != '-') {
            return Fail("Unknown argument type (arg:" + arg + ")", programPath, out);
        }
        if (arg.size() < 2) {
            return Fail(kInvalidLength, programPath, out);
        }
        const OptionRow* row = SelectOption(arg);
        if (row == nullptr) {
            continue; // an option of no known name is ignored
        }
        std::string value;
        if (row->missingValue != nullptr) {
            if (i + 1 >= args.size()) {
                if (row->option == Option::kLog) {
                    continue;
                }
                return Fail(row->missingValue, programPath, out);
            }
            value = args[++i];
        }
        switch (row->option) {
        case Option::kHelp:
            PrintDiscoveryUsage(programPath, out);
            return false;
        case Option::kList:
            options->list = true;
            break;
        case Option::kInterface:
            options->interface = value;
            break;
        case Option::kAwake:
            options->awake = true;
            options->awakeHost = value == kAllPrinters ? std::string() : value;
            break;
        case Option::kPort:
            if (!ReadPort(value, &options->tcpPort)) {
                return Fail("ERROR: invalid port number (--port " + value + "), expected 1 to 65535", programPath, out);
            }
            break;
        case Option::kUport:
            if (!ReadPort(value, &options->udpPort)) {
                return Fail("ERROR: invalid port number (--uport " + value + "), expected 1 to 65535", programPath,
                            out);
            }
            break;
        case Option::kTtl:
            options->ttl = ReadNumber(value);
            break;
        case Option::kDelay:
            options->delay = ReadNumber(value);
            break;
        case Option::kRefresh:
            options->refresh = true;
            break;
        case Option::kGroup:
            options->group = value;
            break;
        case Option::kLog:
            options->logName = value;
            break;
        case Option::kVerbose:
            options->logName = "-";
            break;
        }
    }
    if (options->group.empty()) {
        options->group = kDefaultGroup;
    }
    return true;
}

void PrintDiscoveryUsage(const std::string& programPath, std::ostream& out) {
    static const char* const kLines[] = {
        "",
        "\t--list         : list network interface then quit",
        "\t                 (default:feature disable)",
        "",
        "\t--awake host   : only send a waking up multicast socket",
        "\t                 if host is 'all' awake all printers",
        "\t                 (default:feature disable)",
        "",
        "\t--refresh      : only send a multicast socket",
        "\t                 (default:feature disable)",
        "",
        "\t--interface ip : define the prefered network interface ",
        "\t                 (default:feature disable)",
        "",
        "\t--port port    : define the TCP server port ",
        "\t                 (default:9100)",
        "",
        "\t--uport port   : define the UDP port ",
        "\t                 (default:9100)",
        "",
        "\t--group ip     : define the ip address for the multicast group",
        "\t                 (default:224.75.89.86)",
        "",
        "\t--ttl ttlvalue : define the TimeToLive value for the multicast socket ",
        "\t                 (default:32)",
        "",
        "\t--delay time   : define how many tme the server is listening (0 for user interaction)",
        "\t                 (default:0)",
        "",
        "\t--log filename : log operations into the specified file ",
        "\t                 (default:feature disable).",
        "",
        "\t--verbose      : send log to console (equivalent to '--log -') ",
        "\t                 (default:feature disable).",
    };
    out << "Kyvern Ethernet Discovery Tools - "
        << "Revision: 1.13.7.52"
        << "\n";
    out << "\n";
    out << "USAGE : " << programPath << " [args]"
        << "\n";
    for (const char* line : kLines) {
        out << line << "\n";
    }
    out.flush();
}

} // namespace kyvdiscovery
