/*
 * Keeps a mesh's vertices and indices in CPU arrays and hands them to the renderer, either afresh
 * at each draw or once through buffers. Create fixes the format and capacities, the Get functions
 * give out arrays to fill, the counts say how much of them is in use, and SetShader resolves the
 * sampler slots that both Draw versions bind. Uploading frees the arrays, so a non-null array
 * pointer means data that has not been moved yet.
 */
#include "comms/render/mesh.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

#include "comms/render/render.h"

namespace comms {

namespace {

int Clamp(int n, int limit) { return n < 0 ? 0 : n > limit ? limit : n; }

// Blocks from 2 MB up start on a 2 MB boundary with huge pages asked for,
// so filling, uploading and freeing a large mesh walks a few dozen pages
// rather than one per 4 KB.
constexpr size_t kHugePage = size_t(2) << 20;

// The size is rounded up because aligned_alloc wants a multiple of the alignment: 3 MB becomes 4
// MB. The huge page request covers the whole 2 MB parts of the asked size, here 2 MB, and its
// result is ignored because it is only a hint. Memory from either branch is released with
// std::free. Failure throws, so callers get no null from here.
void* AllocateBytes(size_t bytes) {
    void* p = nullptr;
    if (bytes >= kHugePage) {
        p = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) & ~(kHugePage - 1));
        if (p) madvise(p, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
    } else {
        p = std::malloc(bytes);
    }
    if (!p) throw std::bad_alloc();
    return p;
}

// Gives null for a count of zero or less, so callers have to cope with an absent array. No
// constructor runs and the memory is uninitialised, hence the demand for a trivial type.
template <class T>
T* Allocate(int64_t n) {
    static_assert(std::is_trivial_v<T>);
    return n > 0 ? static_cast<T*>(AllocateBytes(size_t(n) * sizeof(T))) : nullptr;
}

// The pointer is cleared as well, since the mesh code takes non-null to mean that the array
// exists.
template <class T>
void Free(T*& p) {
    std::free(p);
    p = nullptr;
}

}  // namespace

// May run after the renderer is gone, because the cRender delete functions then do nothing.
BaseMesh::~BaseMesh() {
    Free(vertexData);
    Free(indexData16);
    Free(indexData32);
    vertexCount = indexCount = vertexCapacity = 0;
    for (int i = 0; i < kStages; ++i) textures[i] = samplerIndices[i] = -1;
    if (!indexBuffersShared) {
        if (indexBuffer16 != -1) cRender::DeleteIndexBuffer(indexBuffer16);
        if (indexBuffer32 != -1) cRender::DeleteIndexBuffer(indexBuffer32);
    }
    if (!vertexBufferShared && vertexBuffer != -1) cRender::DeleteVertexBuffer(vertexBuffer);
    vertexBuffer = indexBuffer16 = indexBuffer32 = -1;
}

// The shared flags travel with the handles they describe. A field added to the class has to be
// added here too, or it stays behind with the wrong mesh.
void BaseMesh::SwapContents(BaseMesh& o) {
    using std::swap;
    swap(primitiveType, o.primitiveType);
    swap(vertexBufferShared, o.vertexBufferShared);
    swap(indexBuffersShared, o.indexBuffersShared);
    swap(stride, o.stride);
    swap(vertexBuffer, o.vertexBuffer);
    swap(indexBuffer16, o.indexBuffer16);
    swap(indexBuffer32, o.indexBuffer32);
    swap(vertexFormat, o.vertexFormat);
    swap(vertexCapacity, o.vertexCapacity);
    swap(indexCapacity, o.indexCapacity);
    swap(indexCount, o.indexCount);
    swap(vertexCount, o.vertexCount);
    swap(primitiveCount, o.primitiveCount);
    swap(vertexData, o.vertexData);
    swap(indexData16, o.indexData16);
    swap(indexData32, o.indexData32);
    swap(shader, o.shader);
    swap(textures, o.textures);
    swap(samplerIndices, o.samplerIndices);
    swap(samplerStates, o.samplerStates);
}

void BaseMesh::Create(int vertexCapacityIn, int indexCapacityIn, int format) {
    // Without a renderer the vertex size cannot be asked for; the stride becomes 0 and no vertex
    // memory is allocated.
    stride = cRender::GetRenderer() ? cRender::GetVertexSize(format) : 0;
    if (stride < 0) stride = 0;
    vertexCapacity = vertexCapacityIn < 0 ? 0 : vertexCapacityIn;
    indexCapacity = indexCapacityIn < 0 ? 0 : indexCapacityIn;
    vertexFormat = format;
    // Widened before multiplying: 50,000,000 vertices of 56 bytes make 2.8 billion bytes, more
    // than an int holds.
    const int64_t bytes = int64_t(vertexCapacity) * stride;
    vertexData = vertexCapacity != 0 ? Allocate<uint8_t>(bytes) : nullptr;
    if (vertexData) std::memset(vertexData, 0xCD, size_t(bytes));
    indexData16 = nullptr;
    indexData32 = nullptr;
    indexCount = vertexCount = 0;
    vertexBuffer = indexBuffer16 = indexBuffer32 = -1;
    shader = -1;
}

// After an upload this hands out a new array with undefined contents, so every vertex in use must
// be written again. Null when the capacity or the stride is 0.
void* BaseMesh::GetVertices() {
    if (!vertexData) vertexData = Allocate<uint8_t>(int64_t(vertexCapacity) * stride);
    return vertexData;
}

uint16_t* BaseMesh::GetIndices16() {
    if (!indexData16) indexData16 = Allocate<uint16_t>(indexCapacity);
    return indexData16;
}

// A mesh can hold both index arrays; BaseMesh::Draw then uses this one.
uint32_t* BaseMesh::GetIndices32() {
    if (!indexData32) indexData32 = Allocate<uint32_t>(indexCapacity);
    return indexData32;
}

// The count setters store whatever they are given, so the limit is applied on use: with a capacity
// of 100, a count of 120 gives 100 and -5 gives 0.
int BaseMesh::UsableVertices() const { return Clamp(vertexCount, vertexCapacity); }
int BaseMesh::UsableIndices() const { return Clamp(indexCount, indexCapacity); }

// Misses add up and need not be adjacent: with samplers 0, 2 and 3 present, stages 1 and 4 miss,
// and 5 to 7 become -1 unasked.
void BaseMesh::SetShader(int s) {
    if (s == shader) return;
    char name[] = "s_Sampler0";
    int misses = 0;
    for (int j = 0; j < kStages; ++j) {
        if (misses >= 2) {
            samplerIndices[j] = -1;
            continue;
        }
        name[sizeof name - 2] = char('0' + j);
        samplerIndices[j] = cRender::GetShaderSampler(s, name);
        if (samplerIndices[j] == -1) ++misses;
    }
    shader = s;
}

void BaseMesh::SetTexture(int texture, int stage) {
    if (stage >= 0 && stage < kStages) textures[stage] = texture;
}

// Touches only what has an array waiting, which is why StaticMesh::Draw can call it every time. A
// usable count of 0 still frees the array and leaves the handle at -1.
void BaseMesh::UploadBuffers() {
    const int indices = UsableIndices();
    if (indexData16) {
        if (indexBuffer16 != -1) cRender::DeleteIndexBuffer(indexBuffer16);
        indexBuffer16 = indices > 0 ? cRender::CreateIndexBuffer(indexData16, indices, 2) : -1;
        Free(indexData16);
    }
    if (indexData32) {
        if (indexBuffer32 != -1) cRender::DeleteIndexBuffer(indexBuffer32);
        indexBuffer32 = indices > 0 ? cRender::CreateIndexBuffer(indexData32, indices, 4) : -1;
        Free(indexData32);
    }
    if (vertexData) {
        // A shared buffer is only dropped: its owner may still draw from it,
        // and the renderer would hand its handle out again if it were freed.
        if (vertexBufferShared) {
            vertexBuffer = -1;
            // The buffer created below belongs to this mesh, so the destructor has to release it.
            vertexBufferShared = false;
        } else if (vertexBuffer != -1) {
            cRender::DeleteVertexBuffer(vertexBuffer);
        }
        const int vertices = UsableVertices();
        vertexBuffer = vertices > 0 ? cRender::CreateVertexBuffer(vertexData, vertices * stride) : -1;
        Free(vertexData);
    }
}

void BaseMesh::Draw() {
    const void* indices = indexData32 ? static_cast<const void*>(indexData32) : indexData16;
    // Points need no indices. Once the arrays have been uploaded, this returns without drawing
    // until they are filled again.
    if (shader < 0 || !vertexData || (!indices && primitiveType != PrimPoints)) return;
    cRender::SetShader(shader);
    for (int j = 0; j < kStages; ++j)
        if (samplerIndices[j] >= 0 && textures[j] >= 0) cRender::SetTextureWithSampler(samplerIndices[j], textures[j], -1);
    const int vertices = UsableVertices();
    if (primitiveType == PrimPoints) {
        cRender::DrawVertices(PrimPoints, vertexData, vertices);
        return;
    }
    cRender::DrawIndexed(primitiveType, vertexData, vertices, indices, UsableIndices(), indexData32 ? 4 : 2);
}

// A CPU vertex array still waiting at the next draw is uploaded and takes the place of the buffer
// given here.
void StaticMesh::SetSharedVertexBuffer(int buffer) {
    if (vertexBuffer != -1 && !vertexBufferShared) cRender::DeleteVertexBuffer(vertexBuffer);
    vertexBuffer = buffer;
    vertexBufferShared = true;
}

void StaticMesh::Draw() {
    UploadBuffers();
    if (shader >= 0) cRender::SetShader(shader);
    for (int j = 0; j < kStages; ++j) {
        if (samplerIndices[j] < 0 || textures[j] < 0) continue;
        if (samplerStates[j] != -1) cRender::SetTextureSampler(textures[j], samplerStates[j]);
        cRender::GetRenderer()->SetTexture(samplerIndices[j], textures[j]);
    }
    // Lines are drawn without indices even when an index buffer exists.
    if (primitiveType == PrimLines || (indexBuffer16 == -1 && indexBuffer32 == -1)) {
        // Without a buffer (none uploaded, or its creation failed) nothing is
        // drawn rather than whatever buffer happens to be bound.
        if (vertexBuffer == -1) return;
        cRender::SetVertexBuffer(vertexBuffer, 0);
        // The count merely permits the draw and is not passed on, so a mesh on a shared buffer
        // needs a positive count too.
        if (vertexCount > 0) cRender::DrawVertexBuffer(primitiveType, 0, -1);
        return;
    }
    if (vertexBuffer == -1) return;
    cRender::SetVertexBuffer(vertexBuffer, 0);
    if (indexBuffer32 != -1) cRender::SetIndexBuffer(indexBuffer32);
    if (indexBuffer16 != -1) cRender::SetIndexBuffer(indexBuffer16);
    const int indices = UsableIndices();
    if (indices > 0) cRender::DrawIndexedBuffers(primitiveType, 0, indices);
}

}  // namespace comms
