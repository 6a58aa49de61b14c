#pragma once
// The prefix both loggers put in front of every line: the tag, the logger's number and the local time,
// "[KYVERN][PGUI] (ID:%03x) %04d/%02d/%02d %02d:%02d:%02d.%03d : ".
#include <cstdint>
#include <string>

namespace quillonUI1 {

// The prefix for logger `number` at the local time of the call.
std::u16string LinePrefix(int32_t number);

} // namespace quillonUI1
