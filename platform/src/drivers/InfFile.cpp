/*
 * Reads an INF text into sections of lines, each line a key and its comma-separated fields, and
 * answers queries on driver models, dates and versions. Load hands the file's bytes to Parse,
 * which turns them into UTF-8, joins continued lines, splits them with SplitLine and, in a second
 * pass, replaces %name% references through Substitute. Section and string names are stored in
 * lower case, so lookups ignore case. The queries read what the last Parse stored, so Load or
 * Parse has to come first. InfDriverDate and InfDriverVersion stand apart and need no parsed file.
 */
#include "platform/InfFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::string Lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for the negative values that bytes
    // above 0x7F have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// UTF-16LE with a byte-order mark to UTF-8; other text as it stands (a UTF-8 mark dropped).
std::string Utf8Text(const std::string& bytes) {
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        return bytes.substr(3);
    }
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') {
        return bytes;
    }
    std::string out;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        uint32_t c = static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const uint32_t low = static_cast<uint8_t>(bytes[i + 2]) | (static_cast<uint8_t>(bytes[i + 3]) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half of a surrogate pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D
                // << 10) + 0x200 = 0x1F600. The extra step of i skips the second half, which would
                // otherwise be written again as a character of its own.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

struct RawField {
    std::string text;
    // Set once a quote opens in the field. Such a field keeps its inner blanks and counts even
    // when its text is empty.
    bool quoted = false;
};

// Splits one logical line into its key (when an "=" stands outside quotes) and fields, with the comment cut.
bool SplitLine(const std::string& line, std::string* key, std::vector<RawField>* fields, bool* hasKey) {
    // Walks the line once, with inQuotes deciding whether a character is text or syntax. For
    // example, Key = a, "b; ""c""" ; note gives the key Key and the fields a and b; "c".
    fields->clear();
    *hasKey = false;
    RawField current;
    bool inQuotes = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    current.text.push_back('"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                current.text.push_back(c);
            }
            continue;
        }
        if (c == '"') {
            if (!current.quoted && Trim(current.text).empty()) {
                current.text.clear(); // blanks before a quoted field are no part of it
            }
            inQuotes = true;
            current.quoted = true;
        } else if ((c == ' ' || c == '\t') && current.quoted) {
            // blanks after a quoted field: dropped
        } else if (c == ';') {
            break;
        } else if (c == '=' && !*hasKey && fields->empty()) {
            *key = Trim(current.text);
            *hasKey = true;
            // Only the first = before any comma ends a key, so a=b=c gives the key a and the field
            // b=c. Starting afresh keeps quotes around the key from marking the first field as
            // quoted.
            current = RawField();
        } else if (c == ',') {
            current.text = current.quoted ? current.text : Trim(current.text);
            fields->push_back(current);
            current = RawField();
        } else {
            current.text.push_back(c);
        }
    }
    if (inQuotes) {
        return false;
    }
    current.text = current.quoted ? current.text : Trim(current.text);
    // An empty last field counts only if it was quoted or follows a comma: a= gives no fields,
    // a=b, gives b and an empty one.
    if (!current.text.empty() || current.quoted || !fields->empty()) {
        fields->push_back(current);
    }
    return true;
}

} // namespace

bool InfFile::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return Parse(bytes.str(), error);
}

bool InfFile::Parse(const std::string& bytes, std::string* error) {
    // A failed parse leaves the section names and strings read so far, but no lines, since those
    // are added only after the whole text has been split.
    sections_.clear();
    strings_.clear();
    std::istringstream in(Utf8Text(bytes));
    std::string physical;
    std::string logical;
    std::string section;
    int lineNumber = 0;
    int firstLine = 0;
    struct Pending {
        std::string section;
        std::string key;
        bool hasKey;
        std::vector<RawField> fields;
        int line;
    };
    std::vector<Pending> pending;
    while (std::getline(in, physical)) {
        ++lineNumber;
        // Messages and InfLine name the physical line on which a continued line began.
        if (logical.empty()) {
            firstLine = lineNumber;
        }
        std::string trimmed = Trim(physical);
        if (!trimmed.empty() && trimmed.back() == '\\') {
            // Continued: the backslash joins this line with the next one.
            trimmed.pop_back();
            logical += trimmed;
            continue;
        }
        logical += trimmed;
        const std::string text = Trim(logical);
        logical.clear();
        if (text.empty() || text[0] == ';') {
            continue;
        }
        if (text[0] == '[') {
            const size_t close = text.find(']');
            if (close == std::string::npos) {
                *error = "line " + std::to_string(firstLine) + ": section name without \"]\"";
                return false;
            }
            section = Lower(Trim(text.substr(1, close - 1)));
            // Creates the entry even if no line follows, so that HasSection finds an empty
            // section. A section that appears twice goes on collecting lines under the one name.
            sections_[section];
            continue;
        }
        if (section.empty()) {
            continue; // lines before the first section belong to none
        }
        Pending p{section, std::string(), false, {}, firstLine};
        if (!SplitLine(text, &p.key, &p.fields, &p.hasKey)) {
            *error = "line " + std::to_string(firstLine) + ": quote without its end";
            return false;
        }
        if (section == "strings" && p.hasKey && !p.fields.empty()) {
            // Stored raw, without replacing references in it; of two entries with the same name
            // the later one counts.
            strings_[Lower(p.key)] = p.fields[0].text;
        }
        pending.push_back(std::move(p));
    }
    // Substituted once all strings are known: [Strings] may stand anywhere in the file.
    for (const Pending& p : pending) {
        InfLine line;
        line.key = Substitute(p.key);
        line.lineNumber = p.line;
        for (const RawField& field : p.fields) {
            line.fields.push_back(p.section == "strings" ? field.text : Substitute(field.text));
        }
        sections_[p.section].push_back(std::move(line));
    }
    return true;
}

// Copies text and replaces each %name% by its string, looked up in lower case. With disk for Name,
// 100%% of %Name% becomes 100% of disk. The inserted string isn't searched for further references,
// so strings that name each other can't cause a loop.
std::string InfFile::Substitute(const std::string& text) const {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        const size_t close = text.find('%', i + 1);
        if (close == std::string::npos) {
            out += text.substr(i);
            break;
        }
        const std::string name = text.substr(i + 1, close - i - 1);
        if (name.empty()) {
            out.push_back('%');
        } else {
            const auto found = strings_.find(Lower(name));
            // An unknown name stays in the output with both its percent signs.
            out += found != strings_.end() ? found->second : text.substr(i, close - i + 1);
        }
        i = close;
    }
    return out;
}

bool InfFile::HasSection(const std::string& section) const {
    return sections_.count(Lower(section)) != 0;
}

std::vector<InfLine> InfFile::Lines(const std::string& section) const {
    const auto found = sections_.find(Lower(section));
    return found != sections_.end() ? found->second : std::vector<InfLine>();
}

// Returns the first field of the first line that has the key, ignoring case, and at least one
// field. Keys are compared after substitution. A missing key and an empty first field both come
// back as an empty string.
std::string InfFile::Value(const std::string& section, const std::string& key) const {
    for (const InfLine& line : Lines(section)) {
        if (Lower(line.key) == Lower(key) && !line.fields.empty()) {
            return line.fields[0];
        }
    }
    return std::string();
}

std::vector<std::string> InfFile::ModelIds() const {
    std::vector<std::string> ids;
    for (const InfModel& model : Models()) {
        ids.insert(ids.end(), model.ids.begin(), model.ids.end());
    }
    return ids;
}

// Follows each manufacturer line to its model sections and makes one InfModel per line there. The
// line %Mfg% = Models, NTamd64 leads to the sections Models and Models.NTamd64; Lines gives an
// empty list for one that doesn't exist, so that needs no check.
std::vector<InfModel> InfFile::Models() const {
    std::vector<InfModel> models;
    for (const InfLine& manufacturer : Lines("Manufacturer")) {
        if (manufacturer.fields.empty()) {
            continue;
        }
        // "models, NTamd64, ...": the undecorated section and each decorated one that exists.
        const std::string section = manufacturer.fields[0];
        std::vector<std::string> sections = {section};
        for (size_t i = 1; i < manufacturer.fields.size(); ++i) {
            sections.push_back(section + "." + manufacturer.fields[i]);
        }
        for (const std::string& name : sections) {
            for (const InfLine& line : Lines(name)) {
                InfModel model;
                model.manufacturer = manufacturer.key;
                model.description = line.key;
                model.installSection = line.fields.empty() ? "" : line.fields[0];
                for (size_t i = 1; i < line.fields.size(); ++i) {
                    if (!line.fields[i].empty()) {
                        model.ids.push_back(line.fields[i]);
                    }
                }
                models.push_back(model);
            }
        }
    }
    return models;
}

// Turns month, day and year, with a single character of any kind between them, into 100-nanosecond
// units since 1601-01-01, as in a Windows FILETIME. Text that doesn't fit the pattern and figures
// out of range give 0.
uint64_t InfDriverDate(const std::string& text) {
    unsigned month = 0;
    unsigned day = 0;
    unsigned year = 0;
    if (std::sscanf(text.c_str(), "%u%*c%u%*c%u", &month, &day, &year) != 3 || month < 1 || month > 12 || day < 1 ||
        day > 31 || year < 1601 || year > 30827) {
        return 0;
    }
    // Days since 1970-01-01 of a proleptic Gregorian date (the year is positive here).
    const int y = static_cast<int>(year) - (month <= 2 ? 1 : 0);
    // Years are counted from March, so a leap day is the last day of its year. For 01/01/1970: y =
    // 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    const int era = y / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = static_cast<int64_t>(era) * 146097 + static_cast<int64_t>(doe) - 719468;
    // 11644473600 is the number of seconds from 1601 to 1970; 01/01/1970 thus becomes
    // 116444736000000000.
    return static_cast<uint64_t>((days * 86400 + 11644473600LL) * 10000000LL);
}

// Packs four parts into 16 bits each, the first one highest, so versions compare as plain numbers:
// 10.0.19041.1 becomes 0x000A00004A610001. Fewer than four parts give 0.
uint64_t InfDriverVersion(const std::string& text) {
    unsigned part[4] = {0, 0, 0, 0};
    if (std::sscanf(text.c_str(), "%u%*c%u%*c%u%*c%u", &part[0], &part[1], &part[2], &part[3]) != 4) {
        return 0;
    }
    uint64_t version = 0;
    for (unsigned value : part) {
        version = (version << 16) | (value & 0xFFFFu);
    }
    return version;
}

} // namespace platform
