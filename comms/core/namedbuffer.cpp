#include "comms/core/namedbuffer.h"

namespace comms {

void NamedBuffer::Set(const void* data, int n, const char* newName) {
    if (n > 0 && data) {
        // The source may lie inside this buffer: copy before any growth. The
        // list grows by its own rule (n + capacity / 2 + 32 slots).
        if (bytes.capacity < n) {
            const int64_t grown = int64_t(n) + bytes.capacity / 2 + 32;
            const int slots = grown > 0x7FFFFFFF ? 0x7FFFFFFF : int(grown);
            char* fresh = new char[slots];
            std::memcpy(fresh, data, static_cast<size_t>(n));
            delete[] bytes.items;
            bytes.items = fresh;
            bytes.capacity = slots;
        } else {
            std::memmove(bytes.items, data, static_cast<size_t>(n));
        }
        bytes.count = n;
    } else {
        bytes.count = 0;
    }
    position = 0;
    name.Set(newName);
}

void NamedBuffer::Adopt(char* block, int n, const char* newName) {
    bytes.Free();
    if (block && n > 0) {
        bytes.items = block;
        bytes.capacity = n;
        bytes.count = n;
    } else {
        delete[] block;
    }
    position = 0;
    name.Set(newName);
}

void NamedBuffer::Reset() {
    bytes.count = 0;
    position = 0;
    name.Set("");
}

int NamedBuffer::Read(void* dst, int n) {
    if (position >= bytes.count) return -1;
    int take = bytes.count - position;
    if (n < take) take = n < 0 ? 0 : n;
    if (take > 0) std::memcpy(dst, bytes.items + position, static_cast<size_t>(take));
    position += take;
    return take;
}

void NamedBuffer::Write(const void* data, int n) {
    if (n <= 0 || !data || n > 0x7FFFFFFF - bytes.count) return;  // the size stays a signed 32-bit count
    if (position > bytes.count) position = bytes.count;
    int at = position;
    int oldCount = bytes.count;
    // The source may be part of this buffer: keep a copy across the move.
    const char* src = static_cast<const char*>(data);
    bool inside = bytes.items && src >= bytes.items && src < bytes.items + bytes.capacity;
    char* tmp = nullptr;
    if (inside) {
        tmp = new char[n];
        std::memcpy(tmp, src, static_cast<size_t>(n));
        src = tmp;
    }
    char* old = bytes.GrowIfNeeded(oldCount + n, true);
    if (old) delete[] old;
    std::memmove(bytes.items + at + n, bytes.items + at, static_cast<size_t>(oldCount - at));
    std::memcpy(bytes.items + at, src, static_cast<size_t>(n));
    bytes.count = oldCount + n;
    position = at + n;
    delete[] tmp;
}

void NamedBuffer::WriteString(const char* text) {
    if (text) Write(text, static_cast<int>(std::strlen(text)));
}

bool NamedBuffer::ReadToken(cStr& out, const char* separators) {
    out.Set("");
    if (position >= bytes.count) return false;
    auto isSep = [&](char c) { return separators && c != 0 && std::strchr(separators, c) != nullptr; };
    while (position < bytes.count && isSep(bytes.items[position])) ++position;
    int start = position;
    while (position < bytes.count && !isSep(bytes.items[position])) ++position;
    out.AssignRange(bytes.items, start, position - start);
    if (position < bytes.count) ++position;  // the one separator that ended it
    return true;
}

}  // namespace comms
