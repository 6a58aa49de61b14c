#pragma once
// The server of the software-update control pipe "\\.\pipe\ChkSwUpdExtCom" + the unique ID. A client writes
// its flow type (4 bytes, 6), then one 12-byte request (command, argument, result; 32-bit little-endian) and
// reads the same record back with its result; the server then ends the connection.
#include "ChkSwUpd/IChkSwUpdManager.h"

namespace quillon {

class IChkSwUpdExtComManager {
public:
    // Starts serving the pipe for the check manager (not owned; it outlives this object). True when the
    // first instance listens; false when it cannot be made or when called twice.
    virtual bool Initialize(IChkSwUpdManager* manager) = 0;

    // Ends every connection and joins every thread of the server.
    virtual ~IChkSwUpdExtComManager() = default;
};

} // namespace quillon
