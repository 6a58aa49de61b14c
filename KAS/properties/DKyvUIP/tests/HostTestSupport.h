#pragma once
// What the host's tests share: a private machine root with a program folder of its own (KYVERN_PROGRAM_DIR)
// into which a test writes the data files it needs, and a logger that keeps its lines.
#include "ILogger.h"
#include "TempMachineRoot.h"
#include "platform/MachineRoot.h"
#include "platform/Text.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace hosttest {

class ProgramFolder {
public:
    ProgramFolder() : path_(root_.Path() + "/program") {
        platform::MakeFolders(path_);
        const char* previous = std::getenv(platform::kProgramDirVariable);
        hadPrevious_ = previous != nullptr;
        previous_ = hadPrevious_ ? previous : "";
        ::setenv(platform::kProgramDirVariable, path_.c_str(), 1);
    }
    ~ProgramFolder() {
        if (hadPrevious_) {
            ::setenv(platform::kProgramDirVariable, previous_.c_str(), 1);
        } else {
            ::unsetenv(platform::kProgramDirVariable);
        }
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // Writes a file beside the program (name may hold sub-folders, which are made).
    void Write(const std::string& name, const std::string& text) const {
        const std::string path = path_ + "/" + name;
        platform::MakeFolders(path.substr(0, path.rfind('/')));
        std::ofstream(path, std::ios::binary) << text;
    }
    const std::string& Path() const { return path_; }
    const kyvtest::TempMachineRoot& Root() const { return root_; }

private:
    kyvtest::TempMachineRoot root_;
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// A data file of the host's format from key/value pairs.
inline std::string DataFile(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = "<?xml version=\"1.0\"?>\n<Config>\n";
    for (const auto& entry : entries) {
        text += "  <Data name=\"" + entry.first + "\"><Value>" + entry.second + "</Value></Data>\n";
    }
    return text + "</Config>\n";
}

class RecordingLogger : public quillonUI1::ILogger {
public:
    void SetOutputFile(const char16_t*) override {}
    void LogArgs(const char16_t* format, const platform::FormatArg* args, size_t count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(platform::Utf16ToUtf8(platform::WinFormatArgsW(format, args, count)));
    }
    void Enable() override {}
    void Disable() override {}
    bool IsEnabled() override { return true; }

    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    bool Has(const std::string& line) {
        for (const std::string& each : Lines()) {
            if (each == line) {
                return true;
            }
        }
        return false;
    }
    size_t Count(const std::string& part) {
        size_t n = 0;
        for (const std::string& each : Lines()) {
            n += each.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace hosttest
