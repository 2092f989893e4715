#include "scene/draw/cell_draw_entry.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace scene {

CellDrawEntry::~CellDrawEntry() {
    if (Buffer) ::operator delete(Buffer);
    Buffer = nullptr;
}

uint8_t* CellDrawEntry::PrepareVertexMemory() {
    const bool fresh = vertexData == nullptr;
    auto* memory = static_cast<uint8_t*>(GetVertices());
    if (!fresh || !memory) return memory;
    const size_t bytes = size_t(GetVertexCapacity()) * size_t(stride);
    if (Buffer) {
        std::memcpy(memory, Buffer, std::min(bytes, size_t(BufferBytes)));
        if (bytes > size_t(BufferBytes)) std::memset(memory + BufferBytes, 0, bytes - size_t(BufferBytes));
    } else {
        std::memset(memory, 0, bytes);
    }
    return memory;
}

void CellDrawEntry::KeepVertexCopy() {
    const int bytes = GetVertexCapacity() * stride;
    if (!vertexData || bytes <= 0 || VertexCodes.NValues == 0) {
        if (Buffer) ::operator delete(Buffer);
        Buffer = nullptr;
        BufferBytes = 0;
        return;
    }
    if (!Buffer || BufferBytes != bytes) {
        if (Buffer) ::operator delete(Buffer);
        Buffer = ::operator new(size_t(bytes));
        BufferBytes = bytes;
    }
    std::memcpy(Buffer, vertexData, size_t(bytes));
}

}  // namespace scene
