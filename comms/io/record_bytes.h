#pragma once
// Reading and writing the plain records that carry the program's own data
// between its processes: little-endian words, counted texts and counted
// lists of trivially copyable elements. The reader checks every count
// against the bytes left.

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "comms/core/list.h"
#include "comms/core/str.h"

namespace comms::record_bytes {

class Out {
public:
    explicit Out(std::string& s) : s_(s) {}
    void U32(uint32_t v) { Raw(&v, 4); }
    void F32(float v) { Raw(&v, 4); }
    void Raw(const void* p, size_t n) { s_.append(static_cast<const char*>(p), n); }
    void Text(const cStr& t) {
        const uint32_t n = t.text ? uint32_t(std::strlen(t.text)) : 0u;
        U32(n);
        Raw(t.text, n);
    }
    template <class T>
    void Plain(const cList<T>& list) {
        static_assert(std::is_trivially_copyable_v<T>);
        U32(uint32_t(list.count));
        if (list.count > 0) Raw(list.items, sizeof(T) * size_t(list.count));
    }

private:
    std::string& s_;
};

class In {
public:
    In(const void* p, size_t n) : p_(static_cast<const uint8_t*>(p)), left_(n) {}
    bool U32(uint32_t& v) { return Raw(&v, 4); }
    bool I32(int32_t& v) { return Raw(&v, 4); }
    bool F32(float& v) { return Raw(&v, 4); }
    bool Raw(void* out, size_t n) {
        if (n > left_) return false;
        if (n) std::memcpy(out, p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    // A count of elements of `each` bytes that the bytes left can hold.
    bool Count(uint32_t& n, size_t each) {
        return U32(n) && n <= uint32_t(INT32_MAX) && uint64_t(n) * (each ? each : 1) <= left_;
    }
    bool Text(cStr& t) {
        uint32_t n = 0;
        if (!Count(n, 1)) return false;
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        t = s.c_str();
        return true;
    }
    template <class T>
    bool Plain(cList<T>& list) {
        uint32_t n = 0;
        if (!Count(n, sizeof(T))) return false;
        list.Reset();
        if (n == 0) return true;
        list.GrowIfNeeded(int(n));
        std::memcpy(static_cast<void*>(list.items), p_, sizeof(T) * n);
        list.count = int(n);
        p_ += sizeof(T) * n;
        left_ -= sizeof(T) * n;
        return true;
    }
    size_t Left() const { return left_; }

private:
    const uint8_t* p_;
    size_t left_;
};

}  // namespace comms::record_bytes
