#pragma once
// A pair read from or written as a "Pair" element: two owned values, "key" and "value".
#include <memory>

namespace serialization {

template <typename K, typename V>
struct Pair {
    std::unique_ptr<K> key;
    std::unique_ptr<V> value;
};

} // namespace serialization
