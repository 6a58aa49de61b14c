/*
 * Converts between descriptor texts such as "DRV" or "REG,UISettings" and a kind number with a
 * qualifier, both directions going through one name table.
 */
#include "ConnectorDescriptor.h"

namespace KyvSettingInternal {

namespace {

// Indexed by Kind, so the order must follow the enum, with "UNDEFINED" last at index 8.
const char* const kKindNames[] = {"PRN", "DRV", "QL1", "REG", "DEV", "DEVG", "DRVP", "VAR", "UNDEFINED"};

} // namespace

ConnectorDescriptor::ConnectorDescriptor(const std::string& text) {
    size_t comma = text.find(',');
    kind_ = KindOf(comma == std::string::npos ? text : text.substr(0, comma));
    if (comma != std::string::npos) {
        qualifier_ = text.substr(comma + 1);
    }
}

ConnectorDescriptor::ConnectorDescriptor(int kind, const std::string& qualifier)
    : kind_(kind >= kPrinter && kind <= kUndefined ? kind : kUndefined), qualifier_(qualifier) {}

std::string ConnectorDescriptor::ToString() const {
    // An undefined kind drops its qualifier here: a descriptor made from "XYZ,abc" is written as
    // "UNDEFINED".
    if (kind_ == kUndefined || qualifier_.empty()) {
        return KindName(kind_);
    }
    return std::string(KindName(kind_)) + "," + qualifier_;
}

const char* ConnectorDescriptor::KindName(int kind) {
    if (kind < kPrinter || kind > kUndefined) {
        return kKindNames[kUndefined];
    }
    return kKindNames[kind];
}

int ConnectorDescriptor::KindOf(const std::string& name) {
    // "UNDEFINED" itself is not compared; it reaches kUndefined through the fallback.
    for (int kind = kPrinter; kind < kUndefined; ++kind) {
        if (name == kKindNames[kind]) {
            return kind;
        }
    }
    return kUndefined;
}

} // namespace KyvSettingInternal
