#pragma once
// String-keyed hash with dense insertion indices, and NameSet.
//
// Hash gives every distinct string a stable index 0, 1, 2, ... in insertion
// order. Its entries live in one array, so an index is a position in it; the
// bucket chains link entries of that array. NameSet is the name list of member
// tables and enumerators: a plain list up to 15 names, a Hash from the 16th on,
// the index of a name being its insertion position either way.

#include <cstdint>
#include <cstring>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/hooks.h"

struct Str_for_hash {
    int32_t owned = 0;           // 1 when the hash made the copy and frees it
    const char* text = nullptr;  // zero-terminated
};

namespace khash_detail {

// Sum of the bytes as signed 8-bit values.
inline uint32_t HashText(const char* s) {
    int32_t sum = 0;
    for (; *s; ++s) sum += static_cast<signed char>(*s);
    return uint32_t(sum);
}

inline char* CopyText(const char* s) {
    size_t n = std::strlen(s) + 1;
    char* c = new char[n];
    std::memcpy(c, s, n);
    return c;
}

}  // namespace khash_detail

template <class Key, int NBuckets, int NEntries>
class Hash {
public:
    struct Entry {
        Key key;
        Entry* next;  // next entry of the bucket; FreeMark() when not in use
    };

    static Entry* FreeMark() { return reinterpret_cast<Entry*>(intptr_t(-1)); }

    Hash() : entries(new Entry[NEntries]), capacity(NEntries) {
        MarkFree(entries, capacity);
        for (auto& h : heads) h = nullptr;
    }
    // Frees the texts the hash still owns and the entry array.
    virtual ~Hash() {
        for (int i = 0; i < m_NEntries; ++i)
            if (entries[i].key.owned) delete[] entries[i].key.text;
        delete[] entries;
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    int Count() const { return m_NEntries; }
    int Capacity() const { return capacity; }

    // Index of the entry with the key's text; a new entry (holding a copy of
    // the text) when there is none.
    int Add(const Key& key) {
        uint32_t bucket = khash_detail::HashText(key.text) % uint32_t(NBuckets);
        int found = FindIn(bucket, key.text);
        if (found >= 0) return found;
        if (m_NEntries == capacity) Grow();
        Entry& e = entries[m_NEntries];
        e.key.text = khash_detail::CopyText(key.text);
        e.key.owned = 1;
        e.next = heads[bucket];
        heads[bucket] = &e;
        return m_NEntries++;
    }

    int Find(const Key& key) const {
        if (!key.text) return -1;
        return FindIn(khash_detail::HashText(key.text) % uint32_t(NBuckets), key.text);
    }

    // Text of entry i; null for an index out of range.
    const char* GetKey(int i) const {
        if (i < 0 || i >= m_NEntries) return nullptr;
        return EntryAt(i).key.text;
    }

    // Entry i; an index out of range is reported (and entry 0 comes back).
    Entry& EntryAt(int idx) {
        QUIL_CHECK_AT("classengine\\khash", 73, idx >= 0 && idx < m_NEntries);
        return entries[idx >= 0 && idx < capacity ? idx : 0];
    }
    const Entry& EntryAt(int idx) const { return const_cast<Hash*>(this)->EntryAt(idx); }

    // Forgets every entry; the texts are not freed (owners free them first)
    // and the array keeps its size.
    void Clear() {
        m_NEntries = 0;
        for (auto& h : heads) h = nullptr;
        MarkFree(entries, capacity);
    }

private:
    static void MarkFree(Entry* e, int n) {
        for (int i = 0; i < n; ++i) {
            e[i].key = Key{};
            e[i].next = FreeMark();
        }
    }

    int FindIn(uint32_t bucket, const char* text) const {
        for (const Entry* e = heads[bucket]; e; e = e->next)
            if (std::strcmp(e->key.text, text) == 0) return int(e - entries);
        return -1;
    }

    // Grows by half; chains are re-pointed at the same positions, so indices
    // stay.
    void Grow() {
        int newCap = capacity + capacity / 2;
        Entry* fresh = new Entry[newCap];
        MarkFree(fresh, newCap);
        auto moved = [&](Entry* p) { return p ? fresh + (p - entries) : nullptr; };
        for (int i = 0; i < m_NEntries; ++i) {
            fresh[i].key = entries[i].key;
            fresh[i].next = moved(entries[i].next);
        }
        for (auto& h : heads) h = moved(h);
        delete[] entries;
        entries = fresh;
        capacity = newCap;
    }

    Entry* entries;
    int capacity;
    int m_NEntries = 0;
    Entry* heads[NBuckets];
};

class NameSet {
public:
    NameSet() = default;
    ~NameSet();
    NameSet(const NameSet&) = delete;
    NameSet& operator=(const NameSet&) = delete;

    // Appends a name (null does nothing). In list mode a name already present
    // is appended again (callers look it up first); in hash mode it is not.
    void Add(const char* name);
    int IndexOf(const char* name) const;
    // Null for an index out of range.
    const char* GetName(int i) const;
    int Count() const;
    bool IsHashed() const { return hash != nullptr; }
    void Clear();

    // Names kept in a list up to this many; the next one moves the set to a hash.
    static constexpr int MaxListNames = 15;

private:
    Hash<Str_for_hash, 257, 256>* hash = nullptr;
    DynArray<char*>* list = nullptr;
};
