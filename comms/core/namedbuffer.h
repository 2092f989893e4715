#pragma once
// NamedBuffer: the engine's in-memory file. A name, a growable byte list and
// one position, which is both where the next read starts and where the next
// write goes. Writes insert: the bytes from the position on move up.

#include <cstdint>
#include <cstring>

#include "comms/core/list.h"
#include "comms/core/str.h"

namespace comms {

class NamedBuffer {
public:
    cStr name;
    cList<char> bytes;  // bytes.count is the size
    int position = 0;

    NamedBuffer() = default;
    NamedBuffer(const NamedBuffer&) = delete;
    NamedBuffer& operator=(const NamedBuffer&) = delete;

    int Size() const { return bytes.count; }
    char* Data() { return bytes.items; }
    const char* Data() const { return bytes.items; }

    // Contents become a copy of n bytes (n <= 0 or null: size 0, storage kept).
    void Set(const void* data, int n, const char* newName);
    // Frees the current storage and takes block (made with new char[]) as the
    // storage of size and capacity n; the buffer deletes it later.
    void Adopt(char* block, int n, const char* newName);
    // Size and position 0, storage kept, name emptied.
    void Reset();

    // -1 at or past the end; else copies min(n, size - position) bytes.
    int Read(void* dst, int n);
    // Inserts n bytes at the position and advances past them.
    void Write(const void* data, int n);
    void WriteString(const char* text);
    // Skips separators, takes bytes up to the next separator and steps over
    // that one separator. False only when the position was at the end.
    bool ReadToken(cStr& out, const char* separators);

    void WriteInt(int32_t v) { Write(&v, 4); }
    void WriteFloat(float v) { Write(&v, 4); }
    template <class V>
    void WriteVec3(const V& v) {
        WriteFloat(v.x);
        WriteFloat(v.y);
        WriteFloat(v.z);
    }
    bool ReadInt(int32_t& out) { return ReadFixed(&out); }
    bool ReadFloat(float& out) { return ReadFixed(&out); }
    template <class V>
    bool ReadVec3(V& out) {
        return ReadFloat(out.x) && ReadFloat(out.y) && ReadFloat(out.z);
    }

private:
    template <class T>
    bool ReadFixed(T* out) {
        if (position < 0 || static_cast<int64_t>(position) + 4 > bytes.count) return false;
        std::memcpy(out, bytes.items + position, 4);
        position += 4;
        return true;
    }
};

}  // namespace comms
