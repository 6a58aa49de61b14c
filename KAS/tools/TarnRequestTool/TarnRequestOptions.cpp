/*
 * Turns the argument list into a TarnRequestOptions in one pass from left to right, then checks
 * what only the whole line can show: that a transport, an input file and an output file were
 * given. The options may come in any order, and a repeated one replaces the earlier value. Each
 * rejection prints its own text before kError is returned, so the caller only has to choose the
 * exit code. *options is filled as the scan goes and may be half filled after kError.
 */
#include "TarnRequestOptions.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tarnrequest {

namespace {

// An unsigned number in C notation (decimal, 0x hexadecimal, 0 octal), the whole text, within 32 bits.
bool ParseSize(const std::string& text, uint32_t* value) {
    // strtoull on its own would skip leading blanks and take a sign, so " 10" and "+10" would
    // pass; the digit test refuses them.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the notation: "0x2000" gives 8192, "010" gives 8.
    const unsigned long long result = std::strtoull(text.c_str(), &end, 0);
    // Each check has its own case: errno a number beyond 64 bits, *end trailing text as in "10k",
    // and the comparison a number that fits 64 bits but not 32, such as 4294967296.
    if (errno != 0 || end == nullptr || *end != '\0' || result > 0xFFFFFFFFull) {
        return false;
    }
    *value = static_cast<uint32_t>(result);
    return true;
}

const char* MissingValueText(char letter) {
    switch (letter) {
    case 'i':
        return "WARNING: missing argment (-input filename)\n";
    case 's':
        return "WARNING: missing argment (-s address)\n";
    case 'p':
        return "WARNING: missing argment (-p pipe)\n";
    case 'a':
        return "WARNING: missing argment (-a size)\n";
    default:
        return "WARNING: missing argment (-o filename)\n";
    }
}

} // namespace

void PrintTarnRequestUsage(const std::string& toolName) {
    std::printf("Kyvern Tarn Request Tool - ");
    std::printf("Usage: %s -i file1 {-s ip|-p pipe} [-a size] -o file2\n", toolName.c_str());
    std::printf("\n -i  : input filename");
    std::printf("\n -s  : server address (eg 127.0.0.1:18000)");
    std::printf("\n -p  : pipe name (eg \\\\.\\pipe\\TarnServer00)");
    std::printf("\n -a  : size in bytes to replace default answer buffer size (4096 bytes)");
    std::printf("\n -o  : output filename\n");
    std::printf("\n Example :  TarnRequestTool.exe -i test.txt -s 127.0.0.1:18000 -o output.txt\n");
    // What the lines above leave out on this machine: where the framework service answers, and where its
    // methods are described.
    std::printf("\n On this machine the framework service (TarnSvc) answers on TCP 127.0.0.1:9000 (its setting"
                "\n \"TarnServerManager.port\") and on the pipe \\\\.\\pipe\\TarnServer00, for root and the members"
                "\n of the group kyvern. The request file holds one JSON-RPC 2.0 request, for example:"
                "\n   {\"jsonrpc\":\"2.0\",\"method\":\"ECHO.Echo\",\"params\":{\"data\":\"hello\"},\"id\":\"1\"}"
                "\n and the answer file gets the service's answer as it came. An error answer is also shown on the"
                "\n error output. The methods, their parameters and errors: docs/sdk.md of the suite."
                "\n\n   TarnRequestTool -i request.json -s 127.0.0.1:9000 -o answer.json"
                "\n   TarnRequestTool -i request.json -p '\\\\.\\pipe\\TarnServer00' -o answer.json\n"
                "\n Exit codes: 0 answer written, 1 command-line error, 2 file or transport failure.\n");
    std::fflush(stdout);
}

bool IsHelpRequest(const std::vector<std::string>& args) {
    return args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "-?" || args[0] == "/?");
}

ParseStatus ParseTarnRequestArguments(const std::vector<std::string>& args, const std::string& programPath,
                                      TarnRequestOptions* options) {
    // Names and values are counted together. Five arguments pass although a full line has six, so
    // "-i f -s a -o" reaches the loop and gets the warning about its missing file name.
    if (args.size() <= 4) {
        std::printf("WARNING: invalid argument length\n\n");
        PrintTarnRequestUsage("TarnRequestTool");
        return ParseStatus::kError;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty() || arg[0] != '-') {
            std::printf("Unknown argument type\n");
            return ParseStatus::kError;
        }
        // Only the first letter after the dash counts, in either case, so "-I" and "-input" both
        // mean -i. A lone "-" gives 0 and is treated as an unknown option.
        const char letter = arg.size() > 1 ? static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1]))) : 0;
        if (letter != 'i' && letter != 's' && letter != 'p' && letter != 'a' && letter != 'o') {
            PrintTarnRequestUsage(programPath);
            continue;
        }
        if (i + 1 >= args.size()) {
            std::printf("%s", MissingValueText(letter));
            return ParseStatus::kError;
        }
        // Moving i past the value keeps the loop from reading it as an option, and lets a value
        // begin with a dash.
        const std::string& value = args[++i];
        if (value.size() > kMaxArgumentText) {
            std::printf("WARNING: argument longer than %zu characters (-%c)\n", kMaxArgumentText, letter);
            return ParseStatus::kError;
        }
        switch (letter) {
        case 'i':
            options->inputFile = value;
            break;
        case 's':
            options->serverAddress = value;
            options->transport = Transport::kTcp;
            break;
        case 'p':
            options->pipeName = value;
            options->transport = Transport::kPipe;
            break;
        case 'a':
            // ParseSize accepts 0 as a number, so it is refused here: a buffer of no bytes could
            // not take an answer.
            if (!ParseSize(value, &options->answerSize) || options->answerSize == 0) {
                std::printf("WARNING: incorrect argment value (-a size)\n");
                return ParseStatus::kError;
            }
            break;
        case 'o':
            options->outputFile = value;
            break;
        }
    }
    if (options->transport == Transport::kNone) {
        std::fprintf(stderr, "at least one parameter : '-s ip' or '-p pipe' should be used\n");
        return ParseStatus::kError;
    }
    // Without an input or an output file the request could not be read or its answer would be lost.
    if (options->inputFile.empty()) {
        // An empty value given with -i ends here too, because it leaves the same empty text as no
        // option at all.
        std::printf("%s", MissingValueText('i'));
        return ParseStatus::kError;
    }
    if (options->outputFile.empty()) {
        std::printf("%s", MissingValueText('o'));
        return ParseStatus::kError;
    }
    return ParseStatus::kOk;
}

} // namespace tarnrequest
