#pragma once
// A wake-up flag that poll() can wait on (Linux eventfd), owned for its lifetime. Once signalled it stays
// readable until Clear; used to stop threads that block in poll().
//
// Thread safety: Signal may be called from any thread and from a signal handler.
namespace kyvemu {

class EventFd {
public:
    EventFd();
    ~EventFd();
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;

    // False when the eventfd could not be made (then Fd() is -1).
    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Signal();
    void Clear();
    bool IsSignalled() const;

private:
    int fd_;
};

} // namespace kyvemu
