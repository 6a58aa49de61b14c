#pragma once
// The centre window program's application object: created by the entry point, initialised once, then run.
namespace quillonUI1 {

class IAppManager {
public:
    virtual ~IAppManager() = default;

    // Reads the settings, resources and single-instance role and builds the window; true at once when done
    // already. False (after the user was told) when the program cannot start.
    virtual bool Initialize() = 0;
    // Runs the program and returns its exit code: 1 when not initialised, 0 after handing over to a running
    // instance, else the event loop's result.
    virtual int Execute() = 0;
};

} // namespace quillonUI1
