#pragma once
// A smart card in the encoder's station, presented to the PC/SC service through the vpcd reader driver: the
// card connects to vpcd's port and answers it on vpcd's wire (each message a 2-byte big-endian length and its
// bytes; 1-byte requests 0x00 power off, 0x01 power on, 0x02 reset, 0x04 ATR; anything longer an APDU, answered
// 90 00). Taking the card out closes the connection. A silent card never connects. Thread: one of its own,
// started by Insert and joined by Remove or the destructor.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kyvemu {

class VirtualCard {
public:
    VirtualCard() = default;
    ~VirtualCard();
    VirtualCard(const VirtualCard&) = delete;
    VirtualCard& operator=(const VirtualCard&) = delete;

    // Puts a card into the reader at host:port (an answering card connects; a silent one does not). A card
    // already in is taken out first. False when an answering card cannot connect.
    bool Insert(const std::string& host, uint16_t port, bool answering);
    // Waits up to timeoutMs until vpcd asked the card's ATR after powering it (the PC/SC service has taken the
    // card into use); true when it did.
    bool WaitAtrRequested(int timeoutMs);
    // Takes the card out: closes its connection at vpcd's next request (waited for at most 3 s).
    void Remove();
    bool Inserted() const { return inserted_; }

private:
    void Serve(int fd);
    void ServeRequests(int fd);

    std::thread thread_;
    std::atomic<int> fd_{-1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> leaving_{false};
    bool inserted_ = false;
    std::mutex mutex_;
    std::condition_variable atrAsked_;
    bool atrRequested_ = false;
    std::condition_variable left_;
    bool served_ = true;
};

} // namespace kyvemu
