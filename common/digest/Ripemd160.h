#pragma once
// RIPEMD-160, as published by its authors (160-bit digest, 64-byte blocks, little-endian words), computed by
// OpenSSL. Printer IDs are this digest of the queue name and a time.
#include <array>
#include <cstddef>
#include <cstdint>

namespace digest {

constexpr size_t kRipemd160Size = 20;
using Ripemd160Digest = std::array<uint8_t, kRipemd160Size>;

// The digest of size bytes at data (data may be null when size is 0), returned by value. False when the
// digest cannot be computed (the crypto library lacks the algorithm); *out is then all zeros. Thread-safe.
bool Ripemd160(const void* data, size_t size, Ripemd160Digest* out);

} // namespace digest
