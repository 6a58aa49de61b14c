/*
 * Sorts each argument by its form and stores it in the options, in one pass that stops at the
 * first error and leaves the fields set so far. What does not start with '-' and a letter is
 * command text. For the rest the second character decides: letters that take a value come first,
 * then d and r, and the whole-word flags last. So a new word option can't begin with a letter of
 * the earlier groups, or it would be read as that option's value.
 */
#include "KyvComOptions.h"

#include <cctype>
#include <strings.h>

namespace kyvcom {

namespace {

// tolower is undefined for negative values, which a plain char above 0x7F can have; hence the
// cast.
char LowerAscii(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool EqualsNoCase(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

// A time-out: decimal digits only, within 32 bits.
bool ParseTimeout(const std::string& text, uint32_t* value) {
    // Ten digits make at most 9999999999, so the 64-bit sum below can't overflow. Leading zeros
    // count towards the ten.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + static_cast<uint64_t>(c - '0');
    }
    // "4294967295" is still taken, "4294967296" is not.
    if (result > 0xFFFFFFFFull) {
        return false;
    }
    *value = static_cast<uint32_t>(result);
    return true;
}

// Returns true for the refused case and only then sets *error; a text of exactly kMaxArgumentText
// bytes passes.
bool TooLong(const std::string& text, const std::string& what, std::string* error) {
    if (text.size() <= kMaxArgumentText) {
        return false;
    }
    *error = what + " longer than " + std::to_string(kMaxArgumentText) + " characters";
    return true;
}

} // namespace

ParseStatus ParseKyvComArguments(const std::vector<std::string>& args, KyvComOptions* options, std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument also count as command text, and an empty one clears an
        // earlier text.
        if (arg.size() < 2 || arg[0] != '-') {
            if (TooLong(arg, "command text", error)) {
                return ParseStatus::kBadValue;
            }
            options->commandText = arg;
            continue;
        }
        const char letter = LowerAscii(arg[1]);

        // Options with a value, joined (-pName) or as the next argument (-p Name), tried in this order.
        static const char kValueOptions[] = "pitfob";
        bool valueOption = false;
        for (const char* o = kValueOptions; *o != '\0'; ++o) {
            if (letter == *o) {
                valueOption = true;
            }
        }
        if (valueOption) {
            std::string value;
            // "-pName" and "-p Name" both give "Name". The next argument is taken whatever it
            // looks like, so "-p -status" names a printer "-status"; ++i keeps the loop from
            // reading it again.
            if (arg.size() > 2) {
                value = arg.substr(2);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                return ParseStatus::kUsage; // the value is missing
            }
            if (TooLong(value, std::string("value of -") + letter, error)) {
                return ParseStatus::kBadValue;
            }
            switch (letter) {
            case 'p':
                options->printerName = value;
                break;
            case 'i':
                options->networkHost = value;
                break;
            case 't':
                if (!ParseTimeout(value, &options->timeoutMs)) {
                    *error = "time-out is not a number of milliseconds (" + value + ")";
                    return ParseStatus::kBadValue;
                }
                break;
            case 'f':
                options->firmwareFile = value;
                break;
            case 'o':
                options->firmwareOutputFile = value;
                break;
            case 'b':
                options->printFile = value;
                break;
            }
            continue;
        }

        if (letter == 'd') {
            // -dXfile: the target character, then the firmware file. Shorter forms are ignored.
            if (arg.size() >= 4) {
                if (TooLong(arg.substr(3), "value of -d", error)) {
                    return ParseStatus::kBadValue;
                }
                // "-d2fw.bin" gives the target '2' and the file "fw.bin". A later -f replaces the
                // file but keeps the target.
                options->hasFirmwareTarget = true;
                options->firmwareTarget = arg[2];
                options->firmwareFile = arg.substr(3);
            }
            continue;
        }
        if (letter == 'r') {
            // Only five characters are compared, so "-READY" sets the flag too, and no registry
            // key starting with "ead" can be given. Anything else is the key: "-rsync" gives
            // "sync".
            if (arg.size() >= 5 && ::strncasecmp(arg.c_str(), "-read", 5) == 0) {
                options->readFlag = true;
            } else {
                if (TooLong(arg.substr(2), "registry key", error)) {
                    return ParseStatus::kBadValue;
                }
                options->registryKey = arg.substr(2);
            }
            continue;
        }
        // These flags must match as whole words, in either case; "-status2" ends with the usage.
        if (EqualsNoCase(arg, "-status")) {
            options->statusFlag = true;
        } else if (EqualsNoCase(arg, "-sendblk")) {
            options->blockFlag = true;
        } else if (EqualsNoCase(arg, "-usbprint")) {
            options->usbFlag = true;
        } else {
            return ParseStatus::kUsage;
        }
    }
    return ParseStatus::kOk;
}

} // namespace kyvcom
