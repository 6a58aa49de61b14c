#pragma once
// A pair read from or written as a "Pair" element: two owned values, "key" and "value".
#include <memory>
#include <string>

namespace serialization {

template <typename K, typename V> struct Pair {
    std::unique_ptr<K> key;
    std::unique_ptr<V> value;
};

// The pair of the behaviour messages' parameter lists: two 8-bit texts.
using StringPair = Pair<std::string, std::string>;

} // namespace serialization
