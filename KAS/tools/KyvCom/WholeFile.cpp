/*
 * Loads a regular file into a string in one read, sized beforehand from fstat. Each way it can
 * fail maps to its own status, and the file is closed on every return.
 */
#include "WholeFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>

namespace kyvcom {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A printer-link write carries at most 32 bits of length; the block adds a header and a trailer of its own.
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull - 64;

} // namespace

FileReadStatus ReadWholeFile(const std::string& path, std::string* data) {
    data->clear();
    // The "e" sets close-on-exec, so a child process does not inherit the file.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file) {
        return FileReadStatus::kCannotOpen;
    }
    struct stat info {};
    // fopen can open a directory, a pipe or a device for reading, but their st_size does not tell
    // how many bytes would come.
    if (::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        return FileReadStatus::kCannotOpen;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size == 0) {
        return FileReadStatus::kEmpty;
    }
    if (size > kMaxFileSize) {
        return FileReadStatus::kNoMemory;
    }
    try {
        data->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return FileReadStatus::kNoMemory;
    } catch (const std::length_error&) {
        return FileReadStatus::kNoMemory;
    }
    const size_t got = std::fread(&(*data)[0], 1, data->size(), file.get());
    if (got != data->size()) {
        // Cuts the zero filling left by resize, so only bytes really read remain.
        data->resize(got);
        return FileReadStatus::kShortRead;
    }
    return FileReadStatus::kOk;
}

} // namespace kyvcom
