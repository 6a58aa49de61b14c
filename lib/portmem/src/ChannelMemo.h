#pragma once
// What the links to a one-channel printer device (a device node without a status node) share beside its
// exchange lock, in <root>/run/lock/portmem-<device>.status: the status frame that came last on the device,
// and a mark that the link whose command waits for its reply holds until the exchange ends. On one channel the
// printer answers nothing else before that reply, so a status reading meanwhile, in this process or another,
// is answered from the last frame instead of waiting for the exchange (every answer carries a frame).
//
// The mark is an open-file-description read lock on a byte past the frame: each link has its own descriptor,
// so links of one process see each other's marks as other processes do, and a process that dies drops its
// mark with its descriptors. The frame is kept with the machine's boot id, so a frame of an earlier boot is
// never taken for the device's status.
//
// Not thread-safe: its owner (the link's ExchangeLock) serialises the calls.
#include <cstdint>
#include <string>
#include <vector>

namespace portmem {

class ChannelMemo {
public:
    // The frame lies in [0, kMarkOffset) of the file; the mark is the byte at kMarkOffset.
    static constexpr long kMarkOffset = 1L << 20;

    // lockPath: the exchange lock's file; the memo is the file beside it with ".status" for ".lock".
    explicit ChannelMemo(const std::string& lockPath);
    ~ChannelMemo();
    ChannelMemo(const ChannelMemo&) = delete;
    ChannelMemo& operator=(const ChannelMemo&) = delete;

    // This link's command waits for its reply / no longer does. Mark is false when the file cannot be used.
    bool Mark();
    void Unmark();
    bool Marked() const { return marked_; }
    // True when another link, of this process or another, holds the mark.
    bool MarkedByAnother();

    // Keeps the trailer as the device's last status frame (an empty trailer is not kept).
    void Remember(const std::vector<uint8_t>& trailer);
    // The last status frame of this boot; false when none is known.
    bool Recall(std::vector<uint8_t>* trailer);

    const std::string& Path() const { return path_; }

private:
    bool Open();

    std::string path_;
    int fd_ = -1;
    bool failed_ = false; // the file cannot be opened: nothing is shared
    bool writable_ = false;
    bool marked_ = false;
};

} // namespace portmem
