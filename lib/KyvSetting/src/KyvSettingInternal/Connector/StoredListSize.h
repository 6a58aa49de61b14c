#pragma once
// The size a settings list takes in the spooler: narrow lists are stored as UTF-16, two bytes a unit.
#include <cstddef>
#include <cstdint>

namespace KyvSettingInternal {

class StoredListSize {
public:
    // Bytes of the UTF-16 form of the usedSize bytes of a narrow (UTF-8) list, terminators included.
    static size_t Utf16Bytes(const uint8_t* list, size_t usedSize);
};

} // namespace KyvSettingInternal
