#pragma once
// Named pipes with the instance model of the designed platform, over Unix stream sockets.
//
// "\\.\pipe\NAME" is the socket <root>/run/pipe/NAME; a NAME whose path would not fit a socket address is
// stored under a stable hash of it. A socket file that no server answers on is an absent pipe. The server
// side is PipeServer (one object an instance), the client side PipeClient; the wire is in PipeWire.h.
#include "platform/NamedPipeTypes.h"
#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "platform/WinError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Waitable;

// The socket file of a pipe name ("\\.\pipe\NAME", the prefix in any case, or a bare NAME). False with
// kErrorBadPathname (and *path untouched) when NAME is empty, holds "/", ".." or NUL, is longer than
// kPipeMaxNameUnits UTF-16 units, or the name has another prefix ("\\host\pipe\x", "\\.\other\x"). Names are
// compared as bytes. A NAME whose path would not fit a socket address maps to "..h" + 16 hex digits of its
// FNV-1a hash (no valid name holds "..", so a hashed file never meets a plain one). Does not touch the disk.
bool PipeSocketPath(const std::string& name, std::string* path, uint32_t* error = nullptr);

// Waits until an instance of the pipe listens (WaitNamedPipe). timeoutMs: kPipeWaitDefault for the server's
// default time-out, kInfinite for no limit. True when one listens (another client may still take it before
// this one opens). False with kErrorFileNotFound at once when the pipe is absent (also when its server goes
// away during the wait), kErrorSemTimeout when the time passed, kErrorBadPathname, kErrorOperationAborted.
// Sets platform::SetLastError. Thread-safe.
bool WaitNamedPipe(const std::string& name, uint32_t timeoutMs, const std::vector<Waitable*>& stopEvents = {});

} // namespace platform
