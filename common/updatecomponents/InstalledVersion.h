#pragma once
// The installed suite's version: the value "DisplayVersion" of its setup entry, a key under
// HKEY_LOCAL_MACHINE. The programs read it into buffers of different sizes; a reader names its buffer with an
// InstalledVersionRule. Callers write #include "updatecomponents/InstalledVersion.h".
#include "platform/Registry.h"

#include <cstddef>
#include <string>

namespace updatecomponents {

constexpr const char* kDisplayVersionValue = "DisplayVersion";

struct InstalledVersionRule {
    enum class Form {
        kNarrow, // 8-bit text: the room counts UTF-8 bytes
        kWide,   // UTF-16 text: the room counts two bytes a unit
    };
    enum class Types {
        kSz,      // REG_SZ only
        kStrings, // REG_SZ or REG_EXPAND_SZ (expanded)
        kAny,     // the stored bytes as UTF-16 text, whatever the type
    };
    Form form;
    // The reader's buffer in bytes, terminator included; a value that does not fit counts as absent. 0: no
    // limit.
    size_t roomBytes;
    Types types;
};

// The centre service: 8-bit text into 256 bytes, REG_SZ.
constexpr InstalledVersionRule kCentreVersionRule{InstalledVersionRule::Form::kNarrow, 256,
                                                  InstalledVersionRule::Types::kSz};
// The centre window and the properties plug-in: UTF-16 into 512 bytes, the type not checked.
constexpr InstalledVersionRule kWindowVersionRule{InstalledVersionRule::Form::kWide, 512,
                                                  InstalledVersionRule::Types::kAny};
// The wizards: UTF-16 into 512 bytes, a string value.
constexpr InstalledVersionRule kWizardVersionRule{InstalledVersionRule::Form::kWide, 512,
                                                  InstalledVersionRule::Types::kStrings};
// The update tool: a string value of any length.
constexpr InstalledVersionRule kUpdateToolVersionRule{InstalledVersionRule::Form::kWide, 0,
                                                      InstalledVersionRule::Types::kStrings};

// "DisplayVersion" of HKEY_LOCAL_MACHINE\keyPath in the given registry view, as UTF-8 text up to its first
// zero; empty when the key or the value is missing, of a type the rule refuses, or does not fit its room.
std::string ReadInstalledVersion(const std::string& keyPath, const InstalledVersionRule& rule,
                                 platform::registry::View view = platform::registry::View::Default);

} // namespace updatecomponents
