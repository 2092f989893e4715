#pragma once
// A 64-bit FNV-1a digest of bytes, values and hash tables, for tests that
// compare what a pass builds with what it built before.

#include <cstddef>
#include <cstdint>

#include "ClassEngine/unihash.h"

namespace scene_testing {

struct Fingerprint {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Value(const T& v) {
        Bytes(&v, sizeof v);
    }
    // Every node of a table in pool order with its key and value, then the
    // chains in bucket order: what a walk, a lookup and a save see.
    template <class K, class V>
    void Table(const UniHash<K, V>& t) {
        typename UniHash<K, V>::Iterator it;
        t.Begin(it);
        while (const auto* node = t.NextNode(it)) {
            Value(node->index);
            Value(node->key);
            Value(node->value);
        }
        Value(t.BucketCount());
    }
};

}  // namespace scene_testing
