#pragma once
// What the host's tests share: a private machine root with a program folder of its own (KYVERN_PROGRAM_DIR)
// into which a test writes the data files it needs, and a logger that keeps its lines.
#include "../../Include/ILogger.h"
#include "TempMachineRoot.h"
#include "TestLogger.h"
#include "platform/MachineRoot.h"
#include "platform/Text.h"

#include <cstdlib>
#include <filesystem>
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

// Lays the program's data from build/bin into the program folder: the data and language files, the main-UI
// description, the services file unless the test writes its own, the texts, images and models.
inline void LayProgramData(const ProgramFolder& folder, bool withServicesFile = true) {
    namespace fs = std::filesystem;
    const fs::path bin = kyvtest::BinDir();
    const fs::path program = folder.Path();
    for (const char* file : {"DKyvUIP.dat", "QluiLng.xml", "DKyvUIPMainUI.xml", "DKyvUIPServices.xml"}) {
        if (withServicesFile || std::string(file) != "DKyvUIPServices.xml") {
            fs::copy_file(bin / file, program / file);
        }
    }
    for (const char* folder : {"Texts", "Images", "Models"}) {
        fs::copy(bin / folder, program / folder, fs::copy_options::recursive);
    }
}

// A data file of the host's format from key/value pairs.
inline std::string DataFile(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = "<?xml version=\"1.0\"?>\n<Config>\n";
    for (const auto& entry : entries) {
        text += "  <Data name=\"" + entry.first + "\"><Value>" + entry.second + "</Value></Data>\n";
    }
    return text + "</Config>\n";
}

// A logger that keeps every line it is given, formatted (the service plug-in's test logger).
using RecordingLogger = coreservicestest::TestLogger;

} // namespace hosttest
