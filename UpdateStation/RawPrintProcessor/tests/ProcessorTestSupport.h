#pragma once
// What the processor's tests share: a private machine root per test with the trace switch set or not, and the
// lines the trace wrote to the root's debug log.
#include "TempMachineRoot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rawtest {

class ProcessorRoot {
public:
    // trace < 0: no "KASDRVK" value; otherwise the DWORD. The switch is read again at the next trace.
    explicit ProcessorRoot(int64_t trace = 1);
    ~ProcessorRoot();

    // The lines of <root>/log/debug.log so far (line ends removed).
    std::vector<std::string> debugLines() const;
    // Whether a line of the log contains text.
    bool logged(const std::string& text) const;
    const std::string& path() const { return root_.Path(); }

private:
    kyvtest::TempMachineRoot root_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

} // namespace rawtest
