#pragma once
// What a program embedding the library changes of its logging: the level, from the library's scale, and the
// log file. Both act on the root Log and so on the whole library. Meant for program start.
namespace kyvcore {

// Library levels to POCO priorities: 0 trace (8), 1 debug (7), 2 information (6), 3 warning (4), 4 error (3),
// any other value fatal (1).
int priorityOfLibraryLevel(int level);

// Sets the root Log's level from a library level.
void setLibraryLogLevel(int level);

// A path switches file output on into that file; null switches it off.
void setLibraryLogPath(const char* path);

} // namespace kyvcore
