#include "TarnRequestTool.h"

#include "PipeRequestTransport.h"
#include "TarnRequestOptions.h"
#include "TcpRequestTransport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace tarnrequest {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads the whole request file; false after printing why (nothing read at all is a failure too).
bool ReadRequest(const std::string& path, std::string* request) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    struct stat info {};
    if (!file || ::fstat(::fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
        const char* why = !file ? std::strerror(errno) : "a folder, not a file";
        std::fprintf(stderr, "Unable to open input file: %s (%s)\n", path.c_str(), why);
        return false;
    }
    const unsigned long size = static_cast<unsigned long>(info.st_size);
    try {
        request->resize(size);
    } catch (const std::exception&) {
        std::fputs("Error memory allocation\n", stderr);
        return false;
    }
    const size_t got = size == 0 ? 0 : std::fread(&(*request)[0], 1, size, file.get());
    if (got != size) {
        std::fprintf(stderr, "Incomplete reading (file size: %lu, buffer size:%lu)\n", size,
                     static_cast<unsigned long>(got));
        request->resize(got);
    }
    if (request->empty()) {
        std::fprintf(stderr, "Empty input file: nothing to send (%s)\n", path.c_str());
        return false;
    }
    return true;
}

bool WriteAnswer(const std::string& path, const std::string& answer) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wbe"));
    if (!file) {
        std::fprintf(stderr, "Unable to open output file: %s (%s)\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const size_t written = std::fwrite(answer.data(), 1, answer.size(), file.get());
    const bool closed = std::fclose(file.release()) == 0;
    if (written != answer.size() || !closed) {
        std::fprintf(stderr, "Incomplete writing (file size: %lu, buffer size:%lu)\n",
                     static_cast<unsigned long>(answer.size()), static_cast<unsigned long>(closed ? written : 0));
        return false;
    }
    return true;
}

// An error answer is written to the answer file as it came; its code and message are shown on the error output
// too (a request the service could not parse, a method or parameter it refused), so that a person who looks
// only at the terminal sees the request failed. The answer is not parsed: the two members are found as the
// service writes them.
void ShowErrorAnswer(const std::string& answer) {
    const size_t error = answer.find("\"error\":{");
    if (error == std::string::npos) {
        return;
    }
    // The object up to its closing brace, braces inside its texts skipped.
    size_t end = error + 8;
    bool inText = false;
    for (int depth = 0; end < answer.size(); ++end) {
        const char c = answer[end];
        if (inText) {
            end += c == '\\' ? 1 : 0;
            inText = c != '"';
        } else if (c == '"') {
            inText = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            break;
        }
    }
    std::string shown = answer.substr(error + 8, end - error - 7);
    if (shown.size() > 2000) {
        shown = shown.substr(0, 2000) + "...";
    }
    std::fprintf(stderr, "The service answered an error: %s\n", shown.c_str());
}

} // namespace

int TarnRequestTool::Run(const std::string& programPath, const std::vector<std::string>& args) {
    try {
        if (IsHelpRequest(args)) {
            PrintTarnRequestUsage("TarnRequestTool");
            return kExitDone;
        }
        TarnRequestOptions options;
        if (ParseTarnRequestArguments(args, programPath, &options) != ParseStatus::kOk) {
            return kExitCommandLine;
        }
        std::string request;
        if (!ReadRequest(options.inputFile, &request)) {
            return kExitFailure;
        }
        std::string answer;
        TransportStatus status;
        if (options.transport == Transport::kTcp) {
            status = TcpRequestTransport(options.serverAddress).Exchange(request, options.answerSize, &answer);
        } else {
            status = PipeRequestTransport(options.pipeName).Exchange(request, options.answerSize, &answer);
        }
        if (status != TransportStatus::kOk) {
            return status == TransportStatus::kNotMember ? kExitNotMember : kExitFailure;
        }
        if (!WriteAnswer(options.outputFile, answer)) {
            return kExitFailure;
        }
        ShowErrorAnswer(answer);
        return kExitDone;
    } catch (const std::bad_alloc&) {
        std::fputs("Error memory allocation\n", stderr);
        return kExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        return kExitFailure;
    }
}

} // namespace tarnrequest
