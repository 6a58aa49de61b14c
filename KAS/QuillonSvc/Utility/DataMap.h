#pragma once
// The ".dat" settings files: XML whose "Data" elements carry a key in their "name" attribute and a value in
// their "Value" child, read into a key/value map. The reader walks the element and text nodes in document
// order and relies on one white-space text node between "<Data ...>" and "<Value>", as the files are written
// (indented, one element a line); for an empty "Value" it takes the white space that follows instead, which in
// the tab-indented files is "\n\t" (kValueNotSet: "not set"). A file is read in one pass, in chunks that grow
// twice as large each time, so the time of a read grows with the file's size only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace utility {

// Wide key -> wide value, keys compared exactly.
using DataMapW = std::map<std::u16string, std::u16string>;
// Integer key -> narrow value (the message files).
using DataMap = std::map<int32_t, std::string>;

// How a read of a settings file may be stopped, and what it did.
struct DataFileRead {
    // Asked before each chunk is read; true ends the read (the load then fails with stopped set).
    std::function<bool()> stopRequested;
    bool stopped = false;
    size_t parseCalls = 0;  // chunks handed to the parser
    size_t bytesParsed = 0; // bytes of the file handed to it, each once
};

// Reads the file into map: the first white-space delimited word of each "name" attribute is the key; an
// existing key is overwritten. Returns false, leaving map unchanged, when the file cannot be opened or does
// not parse, or when read->stopRequested ended the read. Thread-safe (no shared state); blocks on the file only.
bool LoadDataMapW(const std::u16string& path, DataMapW* map, DataFileRead* read = nullptr);

// The message-file variant: the "name" attribute read as a decimal integer, the value text stored as it is.
// An entry whose "name" does not start with a decimal integer is skipped.
bool LoadDataMap(DataMap* map, const std::u16string& path);

// The value stored under key as wide text, or "" when the key is absent.
std::u16string GetDataMapValue(const DataMap& map, int32_t key);

} // namespace utility
