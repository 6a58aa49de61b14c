// kyvreg: reads and writes the machine's registry from a shell, for users, scripts and tests.
//   kyvreg set KEY NAME TYPE VALUE...   TYPE: sz, expand_sz, multi_sz, dword, qword, binary (hex bytes)
//   kyvreg get KEY NAME
//   kyvreg delete KEY [NAME]            without NAME the key and everything below it
//   kyvreg list KEY
// KEY is ROOT\path, e.g. "HKLM\Software\Kyvern Duvo Printer". Exit code 0, 1 on failure (reason on stderr),
// 2 for a wrong command line.
#include "platform/Registry.h"
#include "platform/Security.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace platform::registry;

namespace {

// Returns 2, the exit code for a wrong command line, so callers can write "return Usage();". Set
// also comes here when TYPE is unknown or has the wrong number of values.
int Usage() {
    std::cerr << "usage: kyvreg set KEY NAME TYPE VALUE...   (TYPE: sz, expand_sz, multi_sz, dword, qword, binary)\n"
                 "       kyvreg get KEY NAME\n"
                 "       kyvreg delete KEY [NAME]\n"
                 "       kyvreg list KEY\n"
                 "KEY is ROOT\\path, ROOT one of HKLM, HKCU, HKCR, HKU, HKCC (or their long names).\n";
    return 2;
}

// Cuts KEY at its first separator, which may be a backslash or a slash; later separators stay in
// the path as typed. "HKLM\Software\X" gives the root name "HKLM" and the path "Software\X", while
// a bare "HKLM" gives an empty path. On an unknown root it prints the reason itself, so the caller
// only has to return 2.
bool SplitKey(const std::string& key, Root* root, std::string* path) {
    size_t pos = key.find_first_of("\\/");
    std::string rootName = pos == std::string::npos ? key : key.substr(0, pos);
    *path = pos == std::string::npos ? std::string() : key.substr(pos + 1);
    if (!ParseRoot(rootName, root)) {
        std::cerr << "kyvreg: unknown registry root \"" << rootName << "\"\n";
        return false;
    }
    return true;
}

// Prints the reason for a failed registry call and returns 1, so callers can return its result
// directly. The platform's error number appears only in the message, never in the exit code.
int Fail(const std::string& what, uint32_t error) {
    std::cerr << "kyvreg: " << what << ": " << ErrorText(error) << " (" << error << ")\n";
    // Access denied has a known cure when the process lacks the machine group, so the hint is
    // printed only then. A new group membership reaches only later login sessions, hence the
    // advice to log in again.
    if (error == kErrorAccessDenied && !platform::ProcessInMachineGroup()) {
        const std::string user = platform::CurrentUserName();
        std::cerr << "kyvreg: the user " << user << " is not in the group " << platform::kMachineGroup
                  << ", whose members use the machine's registry (sudo usermod -aG " << platform::kMachineGroup << " "
                  << user << ", then log in again)\n";
    }
    return 1;
}

// Accepts text only if all of it is one number no greater than max; *value is written only on
// success. Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, but "010" is
// octal and gives 8.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t* value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtoull reports overflow only through errno and never clears it, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    // strtoull accepts a minus sign and wraps the result: "-1" would become 18446744073709551615,
    // which fits a qword, hence the test of the first character. For a qword, max is the largest
    // 64-bit value, so overflow shows only in errno.
    if (errno != 0 || end == nullptr || *end != '\0' || parsed > max || text[0] == '-') {
        return false;
    }
    *value = parsed;
    return true;
}

// Writes two lowercase digits per byte with a space between bytes, so 0x0A 0xFF becomes "0a ff".
// Those pieces are in the form that "set ... binary" takes as separate arguments.
std::string Hex(const std::vector<uint8_t>& data) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : data) {
        if (!out.empty()) {
            out.push_back(' ');
        }
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Picks the typed setter from TYPE and the number of values. Text that does not parse returns 2
// before any setter is called; an error from the setter itself goes through Fail and returns 1.
int Set(Root root, const std::string& path, const std::string& name, const std::string& type,
        const std::vector<std::string>& values) {
    uint32_t error = kErrorInvalidParameter;
    if (type == "sz" && values.size() == 1) {
        error = SetString(root, path, name, values[0]);
    } else if (type == "expand_sz" && values.size() == 1) {
        error = SetExpandString(root, path, name, values[0]);
    } else if (type == "multi_sz") {
        error = SetMultiString(root, path, name, values);
    } else if ((type == "dword" || type == "qword") && values.size() == 1) {
        uint64_t number = 0;
        if (!ParseNumber(values[0], type == "dword" ? 0xFFFFFFFFull : ~0ull, &number)) {
            std::cerr << "kyvreg: \"" << values[0] << "\" is not a " << type << "\n";
            return 2;
        }
        error = type == "dword" ? SetDword(root, path, name, static_cast<uint32_t>(number))
                                : SetQword(root, path, name, number);
    } else if (type == "binary") {
        std::vector<uint8_t> bytes;
        for (const std::string& v : values) {
            uint64_t byte = 0;
            // The added prefix makes the digits hexadecimal, so "10" is 16. "1ff" is 511 and
            // exceeds 0xFF; an empty argument leaves just "0x", where parsing stops at the "x" and
            // is refused.
            if (!ParseNumber("0x" + v, 0xFF, &byte)) {
                std::cerr << "kyvreg: \"" << v << "\" is not a hex byte\n";
                return 2;
            }
            bytes.push_back(static_cast<uint8_t>(byte));
        }
        // Reached only when every argument has parsed, so one bad byte means that nothing is
        // written.
        error = SetBinary(root, path, name, bytes);
    } else {
        return Usage();
    }
    return error == kErrorSuccess ? 0 : Fail("cannot set \"" + name + "\"", error);
}

// Reads the value once to learn its type, then lets the getter for that type decode it. The raw
// bytes from the first read are used only in the default case. Each output line starts with the
// type name that "set" takes.
int Get(Root root, const std::string& path, const std::string& name) {
    ValueType type = ValueType::None;
    std::vector<uint8_t> data;
    uint32_t error = GetValue(root, path, name, &type, &data);
    if (error != kErrorSuccess) {
        return Fail("cannot read \"" + name + "\"", error);
    }
    switch (type) {
    case ValueType::String:
    case ValueType::ExpandString: {
        std::string text;
        error = GetString(root, path, name, &text);
        if (error != kErrorSuccess) {
            return Fail("cannot read \"" + name + "\"", error);
        }
        std::cout << (type == ValueType::String ? "sz " : "expand_sz ") << text << "\n";
        break;
    }
    case ValueType::MultiString: {
        std::vector<std::string> texts;
        GetMultiString(root, path, name, &texts);
        std::cout << "multi_sz";
        for (const std::string& t : texts) {
            std::cout << " \"" << t << "\"";
        }
        std::cout << "\n";
        break;
    }
    case ValueType::Dword: {
        uint32_t value = 0;
        GetDword(root, path, name, &value);
        std::cout << "dword " << value << "\n";
        break;
    }
    case ValueType::Qword: {
        uint64_t value = 0;
        GetQword(root, path, name, &value);
        std::cout << "qword " << value << "\n";
        break;
    }
    // Every type without a case above is shown as raw bytes under the name "binary", whatever its
    // stored type is.
    default:
        std::cout << "binary " << Hex(data) << "\n";
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) {
        return Usage();
    }
    Root root;
    std::string path;
    // The key is parsed before the command is looked at, so an unknown root is reported even when
    // the command is wrong too.
    if (!SplitKey(args[1], &root, &path)) {
        return 2;
    }
    const std::string& command = args[0];
    if (command == "set" && args.size() >= 5) {
        return Set(root, path, args[2], args[3], std::vector<std::string>(args.begin() + 4, args.end()));
    }
    if (command == "get" && args.size() == 3) {
        return Get(root, path, args[2]);
    }
    if (command == "delete" && (args.size() == 2 || args.size() == 3)) {
        // The argument count alone decides between one value and the whole key. A quoted empty
        // NAME still counts as an argument and so goes to DeleteValue.
        uint32_t error = args.size() == 3 ? DeleteValue(root, path, args[2]) : DeleteKey(root, path);
        return error == kErrorSuccess ? 0 : Fail("cannot delete", error);
    }
    if (command == "list" && args.size() == 2) {
        std::vector<std::string> keys;
        std::vector<std::string> values;
        // Both lists are read before anything is printed, so a failure leaves standard output
        // empty.
        uint32_t error = EnumSubKeys(root, path, &keys);
        if (error == kErrorSuccess) {
            error = EnumValues(root, path, &values);
        }
        if (error != kErrorSuccess) {
            return Fail("cannot list \"" + args[1] + "\"", error);
        }
        for (const std::string& k : keys) {
            // The trailing backslash tells a subkey from a value of the same name.
            std::cout << k << "\\\n";
        }
        for (const std::string& v : values) {
            std::cout << v << "\n";
        }
        return 0;
    }
    return Usage();
}
