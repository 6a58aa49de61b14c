#pragma once
// A setup information (INF) file read as the designed platform reads it: sections "[Name]" (names compared
// without case), lines "key = field, field, ..." or "field, field, ...", fields separated by commas, double
// quotes around a field keep commas, semicolons and spaces ("" is one quote inside), ";" starts a comment
// outside quotes, "\" at a line's end continues it, and %name% is replaced by the [Strings] entry of that name
// (%% is one %). Text is UTF-8; a UTF-16LE file (with its byte-order mark) is converted.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

struct InfLine {
    std::string key;                 // empty for a line without "="
    std::vector<std::string> fields; // after substitution; quotes removed
    int lineNumber = 0;
};

// A model line of a manufacturer's models section: "description = install-section, hardware-id,
// compatible-id ...".
struct InfModel {
    std::string manufacturer; // the [Manufacturer] key
    std::string description;
    std::string installSection;
    std::vector<std::string> ids; // hardware id first, then the compatible ids, as written (empty ones left out)
};

class InfFile {
public:
    // Reads the file; false with *error ("cannot read", or the line of an unterminated quote or section).
    bool Load(const std::string& path, std::string* error);
    // Reads INF text (for tests and callers that hold the bytes).
    bool Parse(const std::string& text, std::string* error);

    bool HasSection(const std::string& section) const;
    // The lines of a section in file order (the lines of a section named twice are joined); empty when absent.
    std::vector<InfLine> Lines(const std::string& section) const;
    // The first field of the first line with that key in the section, "" when there is none.
    std::string Value(const std::string& section, const std::string& key) const;

    // The hardware and compatible ids of every model line of the [Manufacturer] section's model sections
    // (with their decorations such as "NTamd64" when such a section exists), in file order, as written.
    std::vector<std::string> ModelIds() const;
    // The same model lines whole, in the same order.
    std::vector<InfModel> Models() const;

private:
    std::string Substitute(const std::string& text) const;

    std::map<std::string, std::vector<InfLine>> sections_; // key: lower-case name
    std::map<std::string, std::string> strings_;           // key: lower-case name
};

// The two parts of a "DriverVer" line. The date "MM/DD/YYYY" (any single separators) as a file time, 100 ns
// since 1601-01-01 UTC, 0 when it is no valid date; the version "a.b.c.d" as four 16-bit fields, most
// significant first, 0 when it is not four numbers.
uint64_t InfDriverDate(const std::string& text);
uint64_t InfDriverVersion(const std::string& text);

} // namespace platform
