/*
 * Computes the digest with one OpenSSL call into a local buffer large enough for its digests, and
 * copies it to the zeroed output when exactly 20 bytes came back.
 */
#include "digest/Ripemd160.h"

#include <openssl/evp.h>

namespace digest {

bool Ripemd160(const void* data, size_t size, Ripemd160Digest* out) {
    out->fill(0);
    static const unsigned char kEmpty = 0;
    unsigned char result[EVP_MAX_MD_SIZE];
    unsigned int resultSize = 0;
    if (EVP_Digest(size == 0 ? &kEmpty : data, size, result, &resultSize, EVP_ripemd160(), nullptr) != 1 ||
        resultSize != kRipemd160Size) {
        return false;
    }
    for (size_t i = 0; i < kRipemd160Size; ++i) {
        (*out)[i] = result[i];
    }
    return true;
}

} // namespace digest
