#pragma once
// One instance of the host's services pipe, kept by its own thread. Other threads move whole pipe messages
// through Read and Write, which transfer on the calling thread; at most one Read or Write runs on a listener
// at a time (a second waits for the first).
#include <cstddef>
#include <cstdint>

class IServicesProviderListener {
public:
    // Starts the thread (state 0 only); true when it runs.
    virtual bool StartListener() = 0;
    // Asks the thread to close the instance; does not wait. The disconnection callback follows.
    virtual void StopListener() = 0;
    // Closes the instance and waits (up to 15000 ms) for the thread; no callback follows. Not from the
    // listener's own thread.
    virtual void TerminateListener() = 0;
    // Writes size bytes as one message; true when all were written (*written then size, else 0). A failure
    // stops the listener, so later calls fail at once.
    virtual bool Write(const void* data, size_t size, size_t* written) = 0;
    // Reads one message of exactly size bytes; true when it came whole (*read then size, else 0). A message
    // of another length is a failure and stops the listener.
    virtual bool Read(void* buffer, size_t size, size_t* read) = 0;
    // The client's 4-byte type code (1 request client, 2 notification client); 0 before it arrived.
    virtual int32_t GetClientType() = 0;
    // Waits until the thread has ended (the owner's last step before deleting it). Not from the listener's
    // own thread.
    virtual ~IServicesProviderListener() = default;
};
