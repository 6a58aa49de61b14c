#pragma once
// The smart-card test wizard's access to the encoder's reader: loads the PC/SC library ("winscard.dll") for the
// object's lifetime, lists the readers the PC/SC service knows and proves that a card answers by connecting
// to it. One object serves one listing or one connection, on one thread.
#include <string>
#include <vector>

namespace wizard {

class PCSCDuvo {
public:
    PCSCDuvo();
    virtual ~PCSCDuvo();
    PCSCDuvo(const PCSCDuvo&) = delete;
    PCSCDuvo& operator=(const PCSCDuvo&) = delete;

    // Loads the library, resolves its eleven entry points, opens a user context and lists the readers. False
    // at the first step that fails (no library, a missing entry, no service, no reader).
    bool Initialize();
    // Connects to the card in the reader (shared, T=0 or T=1); true when a card answered (then 150 ms pass).
    bool Connect(const std::string& reader);

    // The readers in the order the PC/SC service gave them (after Initialize).
    std::vector<std::string> readerNames;

private:
    struct EntryPoints;

    void* library_ = nullptr;
    long context_ = 0;
    long duvo_ = 0;
    EntryPoints* entries_;
    bool connected_ = false;
};

} // namespace wizard
