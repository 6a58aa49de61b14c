#pragma once
// The printer's session for the life of a scope: reserves it unless the transport already holds one (or
// sessions are not in use) and gives back only what it took. The command sequences use session 9, 5000 ms.
namespace kyvio {

class Connection;
class KyvConnectionIo;

class SessionLocker {
public:
    static constexpr int kSession = 9;
    static constexpr int kWaitMs = 5000;

    // Blocks up to timeoutMs while another session holds the printer.
    SessionLocker(Connection* connection, int session, int timeoutMs);
    // Releases (not forced) the session this locker took; never throws.
    virtual ~SessionLocker();
    SessionLocker(const SessionLocker&) = delete;
    SessionLocker& operator=(const SessionLocker&) = delete;

    // The transport holds a session now (or sessions are not in use).
    bool isLocked() const;

private:
    KyvConnectionIo* io_;
    bool locked_ = false;
};

} // namespace kyvio
