#pragma once
// The Scanlet scanner module's four entry points, held process-wide. Nothing in the library loads the module:
// whoever provides it binds the entry points; while one is not bound, its uses are skipped or fail.
#include <cstdint>

namespace kyvern {
namespace scanlet {

using OpenFn = int (*)(int, int, int, int, int);
using SendFn = int (*)(const uint8_t* cmd, int length);
// Fills buffer with up to *size bytes; returns the count and writes the size back.
using ReceiveFn = int (*)(uint8_t* buffer, int* size);
using CloseFn = void (*)();

struct EntryPoints {
    OpenFn open = nullptr;
    SendFn send = nullptr;
    ReceiveFn receive = nullptr;
    CloseFn close = nullptr;
};

// Binds (or, with an empty record, unbinds) the entry points. Meant for program start, before sessions exist.
void bind(const EntryPoints& entryPoints);
const EntryPoints& entryPoints();

} // namespace scanlet
} // namespace kyvern
