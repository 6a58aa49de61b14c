#pragma once
// Reading a whole file into memory, with the reasons KyvCom tells apart.
#include <string>

namespace kyvcom {

enum class FileReadStatus {
    kOk,
    kCannotOpen,
    kEmpty,     // the file holds no byte
    kNoMemory,  // the file is larger than memory (or than one printer-link write) allows
    kShortRead, // fewer bytes could be read than the file's size
};

// Reads the file at path in binary. *data receives what was read (also on kShortRead). Never throws.
FileReadStatus ReadWholeFile(const std::string& path, std::string* data);

} // namespace kyvcom
