#pragma once
// A logger that appends each line to a text file, opened and closed for every line so that other programs
// may read, move or delete the file between lines. The output path is shared by every FileLogger of the
// process (an empty path means standard output). A new logger is disabled.
#include "../Include/ILogger.h"
#include "qtkit/DebugLines.h"

#include <cstdint>

namespace quillonUI1 {

class FileLogger : public ILogger {
public:
    // The path buffer holds 255 characters and its terminator; a longer path leaves the path empty.
    static constexpr size_t kPathCapacity = qtkit::kFileLogPathCapacity;

    // path (may be null: the shared path stays) becomes the shared output path. With mode 'w' and a
    // non-empty path the file is created or emptied at once; any other mode leaves it as it is.
    FileLogger(const char16_t* path, char16_t mode);
    ~FileLogger() override = default;

    // Sets the shared output path and enables output.
    void SetOutputFile(const char16_t* path) override;
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override;
    void Enable() override { enabled_ = true; }
    void Disable() override { enabled_ = false; }
    bool IsEnabled() override { return enabled_; }

    int32_t GetNumber() const { return number_; }

private:
    int32_t number_;
    bool enabled_ = false;
};

} // namespace quillonUI1
