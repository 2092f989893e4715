#pragma once
// Render meshes: a vertex array in one of the registered vertex formats, an
// optional index array, a shader, eight texture stages and a primitive type.
// BaseMesh draws straight from its CPU arrays every time; StaticMesh moves
// them into renderer buffers on the next draw and from then on draws from the
// buffers. Owners fill the arrays through the pointers the mesh hands out.

#include <cstdint>

namespace comms {

class BaseMesh {
public:
    static constexpr int kStages = 8;

    int primitiveType = 3;             // PrimitiveType, triangle list by default
    bool vertexBufferShared = false;   // the vertex buffer belongs to someone else
    bool indexBuffersShared = false;   // the same for both index buffers
    int stride = 0;                    // bytes per vertex
    int vertexBuffer = -1;
    int indexBuffer16 = -1;
    int indexBuffer32 = -1;
    int vertexFormat = 0;
    int vertexCapacity = 0;
    int indexCapacity = 0;
    int indexCount = 0;
    int vertexCount = 0;
    int primitiveCount = 0;            // kept for callers, never read here
    uint8_t* vertexData = nullptr;
    uint16_t* indexData16 = nullptr;
    uint32_t* indexData32 = nullptr;
    int shader = -1;
    int textures[kStages] = {0, 0, 0, 0, 0, 0, 0, 0};
    int samplerIndices[kStages] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int samplerStates[kStages] = {-1, -1, -1, -1, -1, -1, -1, -1};  // -1 keeps the texture's own

    BaseMesh() = default;
    BaseMesh(const BaseMesh&) = delete;
    BaseMesh& operator=(const BaseMesh&) = delete;
    // Frees the arrays and releases the buffers the mesh owns (never a shared
    // one, never the shader).
    virtual ~BaseMesh();

    // Exchanges everything the two meshes hold: arrays, buffers, format,
    // counts, shader, textures and samplers.
    void SwapContents(BaseMesh& other);

    // For a mesh that holds no arrays and no buffers yet: vertex memory of the
    // capacity, filled with 0xCD; the index arrays come on first use.
    void Create(int vertexCapacityIn, int indexCapacityIn, int format);

    // The arrays, allocated (not cleared) on first use at the capacities.
    void* GetVertices();
    uint16_t* GetIndices16();
    uint32_t* GetIndices32();

    void SetNumVertices(int n) { vertexCount = n; }
    int GetNumVertices() const { return vertexCount; }
    void SetNumIndices(int n) { indexCount = n; }
    int GetNumIndices() const { return indexCount; }
    // Set before the first GetIndices16 / GetIndices32.
    void SetIndexCapacity(int n) { indexCapacity = n; }
    int GetIndexCapacity() const { return indexCapacity; }
    int GetVertexCapacity() const { return vertexCapacity; }
    void SetDrawParam(int n) { primitiveCount = n; }
    void SetPrimitiveType(int type) { primitiveType = type; }
    int GetVertexBuffer() const { return vertexBuffer; }

    // Looks up "s_Sampler0".."s_Sampler7" in the shader; after the second
    // stage without a sampler the rest count as absent without asking.
    void SetShader(int s);
    void SetTexture(int texture, int stage);

    // Moves the CPU arrays into renderer buffers, replacing the old ones.
    void UploadBuffers();
    // Draws from the CPU arrays.
    virtual void Draw();

protected:
    // Counts limited to what the arrays hold.
    int UsableVertices() const;
    int UsableIndices() const;
};

class StaticMesh : public BaseMesh {
public:
    int GetShader() const { return shader; }
    // Releases the mesh's own vertex buffer and draws from the given one,
    // which the mesh never releases.
    void SetSharedVertexBuffer(int buffer);
    // Uploads, then draws from the buffers.
    void Draw() override;
};

}  // namespace comms
