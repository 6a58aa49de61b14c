#pragma once
// Lays out spooler records in a caller's buffer as the designed platform does: the fixed-size record structs
// first, then the strings, DEVMODEs and data they point to. The same fill code runs twice: once without a
// buffer to measure the size needed, once to write when it fits.
#include "platform/DevMode.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace spooler {

class RecordPacker {
public:
    // buffer null: measuring only. fixedSize: bytes of the record structs at the start.
    RecordPacker(uint8_t* buffer, size_t fixedSize) : buffer_(buffer), used_(fixedSize) {}

    bool Writing() const { return buffer_ != nullptr; }
    size_t Needed() const { return used_; }

    // Copies a record struct to its slot (index) among the fixed-size records.
    template <class Record> void PutRecord(size_t index, const Record& record) {
        if (buffer_ != nullptr) {
            std::memcpy(buffer_ + index * sizeof(Record), &record, sizeof(Record));
        }
    }

    // Zero-terminated text: UTF-16 for char16_t, UTF-8 for char. Null while measuring.
    char16_t* Text(const std::string& utf8, char16_t* /*tag*/);
    char* Text(const std::string& utf8, char* /*tag*/);
    template <class C> C* Str(const std::string& utf8) { return Text(utf8, static_cast<C*>(nullptr)); }
    // A multi-string (each item zero-terminated, one more zero at the end).
    template <class C> C* MultiStr(const std::vector<std::string>& items) {
        std::string joined;
        for (const std::string& item : items) {
            joined += item;
            joined.push_back('\0');
        }
        return Str<C>(joined);
    }
    DEVMODEW* PutDevMode(const DevMode& devMode);
    uint8_t* Bytes(const std::vector<uint8_t>& bytes, size_t alignment = 4);

private:
    uint8_t* Reserve(size_t size, size_t alignment);

    uint8_t* buffer_;
    size_t used_;
};

} // namespace spooler
} // namespace platform
