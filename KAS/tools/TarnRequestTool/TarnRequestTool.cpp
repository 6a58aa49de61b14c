#include "TarnRequestTool.h"

#include "PipeRequestTransport.h"
#include "TarnRequestOptions.h"
#include "TcpRequestTransport.h"

#include <cstdio>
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
        std::fputs("Unable to open input file\n", stderr);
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
        std::fputs("Empty input file: nothing to send\n", stderr);
        return false;
    }
    return true;
}

bool WriteAnswer(const std::string& path, const std::string& answer) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wbe"));
    if (!file) {
        std::fputs("Unable to open output file\n", stderr);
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

} // namespace

int TarnRequestTool::Run(const std::string& programPath, const std::vector<std::string>& args) {
    try {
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
            return kExitFailure;
        }
        return WriteAnswer(options.outputFile, answer) ? kExitDone : kExitFailure;
    } catch (const std::bad_alloc&) {
        std::fputs("Error memory allocation\n", stderr);
        return kExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        return kExitFailure;
    }
}

} // namespace tarnrequest
