#pragma once
// An object that owns one worker thread, started and stopped by its owner.
namespace quillonUI1 {

class IThreadManager {
public:
    // Starts the worker; false when it was started before.
    virtual bool StartThread() = 0;
    // Asks the worker to stop and returns at once.
    virtual void StopThread() = 0;
    // Asks the worker to stop and waits until it has ended.
    virtual void TerminateThread() = 0;
    virtual ~IThreadManager() = default;
};

} // namespace quillonUI1
