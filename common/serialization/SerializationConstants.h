#pragma once
// The vocabulary of the in-house XML serialization format: element and attribute names, the kind names and
// the texts of flags. Every document of the suite (description files, item lists, profiles, the configuration
// map) is written with these names, compared byte for byte.

namespace serialization {

// Attributes of every typed element, in the order they are written.
inline constexpr const char kTypeAttribute[] = "type";
inline constexpr const char kVersionAttribute[] = "version";

// The XML declaration.
inline constexpr const char kEncodingAttribute[] = "encoding";
inline constexpr const char kUtf8[] = "utf-8";

// The one format version of every kind.
inline constexpr const char kVersion10[] = "1.0";

// The root element the writers create (the readers accept any root name).
inline constexpr const char kRootElement[] = "Data";

// A list entry, and the two halves of a pair.
inline constexpr const char kItemElement[] = "item";
inline constexpr const char kKeyElement[] = "key";
inline constexpr const char kValueElement[] = "value";

// Kinds of the "type" attribute.
inline constexpr const char kStringKind[] = "String";
inline constexpr const char kListKind[] = "List";
inline constexpr const char kPairKind[] = "Pair";

// Flags are written as these texts; only kTrue reads as true.
inline constexpr const char kTrue[] = "true";
inline constexpr const char kFalse[] = "false";

} // namespace serialization
