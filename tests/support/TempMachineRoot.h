#pragma once
// A fresh machine root for one test: a temporary folder that KYVERN_ROOT points at for the life of the object
// (and for every process the test starts), removed with everything in it afterwards.
#include <string>

namespace kyvtest {

class TempMachineRoot {
public:
    TempMachineRoot();
    ~TempMachineRoot();
    TempMachineRoot(const TempMachineRoot&) = delete;
    TempMachineRoot& operator=(const TempMachineRoot&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// build/bin: the built programs, libraries, plug-ins and data files.
std::string BinDir();
// build/tests: the test programs and their helper programs.
std::string TestsDir();

// Removes a folder and everything below it; true when it is gone.
bool RemoveTree(const std::string& path);

// A fresh temporary folder (not a machine root); the caller removes it.
std::string MakeTempFolder(const std::string& prefix);

} // namespace kyvtest
