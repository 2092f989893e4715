#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "comms/render/mesh.h"
#include "tests/comms/render/dx/dx_fixture.h"

namespace {

using namespace comms;

// Records the mesh's calls; buffers are the device's own, draws and bindings
// are only written down.
std::vector<std::string> g_calls;
std::map<std::string, int> g_samplers;
void Note(const std::string& s) { g_calls.push_back(s); }
std::string N(int v) { return std::to_string(v); }

class RecordingRenderer : public cRenderDX {
public:
    int GetVertexSize(int) override { return 12; }
    int GetShaderSampler(int shader, const char* name) override {
        Note("sampler " + N(shader) + " " + name);
        auto it = g_samplers.find(name);
        return it == g_samplers.end() ? -1 : it->second;
    }
    void SetShader(int s) override { Note("shader " + N(s)); }
    void SetTexture(int sampler, int texture) override { Note("texture " + N(sampler) + " " + N(texture)); }
    void SetTextureSampler(int texture, int state) override { Note("texsampler " + N(texture) + " " + N(state)); }
    void DrawVertices(int prim, const void*, int n) override { Note("points " + N(prim) + " " + N(n)); }
    void DrawIndexed(int prim, const void*, int nv, const void*, int ni, int size) override {
        Note("indexed " + N(prim) + " " + N(nv) + " " + N(ni) + " " + N(size));
    }
    void DrawVertexBuffer(int prim, int first, int n) override {
        Note("vb draw " + N(prim) + " " + N(first) + " " + N(n));
    }
    void DrawIndexedBuffers(int prim, int first, int n) override {
        Note("ib draw " + N(prim) + " " + N(first) + " " + N(n));
    }
    void SetVertexBuffer(int b, int offset) override { Note("set vb " + N(b) + " " + N(offset)); }
    void SetIndexBuffer(int b) override { Note("set ib " + N(b)); }
    int CreateVertexBuffer(const void* data, int size) override {
        const int h = cRenderDX::CreateVertexBuffer(data, size);
        Note("new vb " + N(h) + " " + N(size));
        return h;
    }
    int CreateIndexBuffer(const void* data, int count, int size) override {
        const int h = cRenderDX::CreateIndexBuffer(data, count, size);
        Note("new ib " + N(h) + " " + N(count) + " " + N(size));
        return h;
    }
    void DeleteVertexBuffer(int b) override {
        Note("del vb " + N(b));
        cRenderDX::DeleteVertexBuffer(b);
    }
    void DeleteIndexBuffer(int b) override {
        Note("del ib " + N(b));
        cRenderDX::DeleteIndexBuffer(b);
    }
};

class Meshes : public dx_testing::DXFixture {
protected:
    void SetUp() override {
        delete renderer;
        renderer = new RecordingRenderer;
        DXFixture::SetUp();
        g_calls.clear();
        g_samplers.clear();
    }
    using V = std::vector<std::string>;
    // The calls since the last Take.
    V Take() {
        V v;
        v.swap(g_calls);
        return v;
    }
    template <class M>
    void Fill(M& m, int vertices, int indices) {
        m.Create(vertices, indices, 0);
        m.GetVertices();
        for (int i = 0; i < indices; ++i) m.GetIndices16()[i] = uint16_t(i % vertices);
        m.SetNumVertices(vertices);
        m.SetNumIndices(indices);
    }
};

TEST_F(Meshes, CreateFillsVertexMemoryAndDefersTheIndexArrays) {
    BaseMesh m;
    EXPECT_EQ(m.primitiveType, PrimTriangles);
    EXPECT_EQ(m.textures[7], 0);
    m.Create(4, 6, 3);
    EXPECT_EQ(m.stride, 12);
    EXPECT_EQ(m.vertexFormat, 3);
    ASSERT_NE(m.vertexData, nullptr);
    for (int i = 0; i < 48; ++i) ASSERT_EQ(m.vertexData[i], 0xCD);
    EXPECT_EQ(m.indexData16, nullptr);
    EXPECT_EQ(m.indexData32, nullptr);
    uint16_t* i16 = m.GetIndices16();
    EXPECT_EQ(m.GetIndices16(), i16) << "allocated once";
    BaseMesh empty;
    empty.Create(0, 0, 3);
    EXPECT_EQ(empty.vertexData, nullptr);
}

TEST_F(Meshes, SamplerLookupStopsAfterTheSecondMiss) {
    auto lookups = [&](const V& calls) {
        int n = 0;
        for (const auto& c : calls) n += c.rfind("sampler ", 0) == 0;
        return n;
    };
    BaseMesh gap;
    g_samplers = {{"s_Sampler0", 10}, {"s_Sampler2", 12}, {"s_Sampler3", 13}};
    gap.SetShader(5);
    EXPECT_EQ(lookups(Take()), 5) << "misses at 1 and 4 stop the loop";
    const int want[8] = {10, -1, 12, 13, -1, -1, -1, -1};
    for (int j = 0; j < 8; ++j) EXPECT_EQ(gap.samplerIndices[j], want[j]) << j;
    EXPECT_EQ(gap.shader, 5);
    gap.SetShader(5);
    EXPECT_TRUE(Take().empty()) << "the same shader asks nothing";

    BaseMesh only;
    g_samplers = {{"s_Sampler0", 3}};
    only.SetShader(2);
    EXPECT_EQ(Take(), (V{"sampler 2 s_Sampler0", "sampler 2 s_Sampler1", "sampler 2 s_Sampler2"}));
    EXPECT_EQ(only.samplerIndices[0], 3);
    for (int j = 1; j < 8; ++j) EXPECT_EQ(only.samplerIndices[j], -1);
}

TEST_F(Meshes, BaseMeshDrawsFromMemory) {
    struct Case {
        const char* what;
        int primitive, shader;
        bool indices16, indices32;
        V draws;
    };
    const Case cases[] = {
        {"points without indices", PrimPoints, 1, false, false, {"shader 1", "texture 3 0", "points 0 4"}},
        {"triangles without indices", PrimTriangles, 1, false, false, {}},
        {"no shader", PrimPoints, -1, false, false, {}},
        {"16-bit indices", PrimTriangles, 1, true, false, {"shader 1", "texture 3 0", "indexed 3 4 6 2"}},
        {"32-bit indices win", PrimLines, 1, true, true, {"shader 1", "texture 3 0", "indexed 1 4 6 4"}},
    };
    g_samplers = {{"s_Sampler0", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BaseMesh m;
        m.Create(4, 6, 0);
        m.GetVertices();
        if (c.indices16) m.GetIndices16();
        if (c.indices32) m.GetIndices32();
        m.SetNumVertices(4);
        m.SetNumIndices(6);
        m.SetPrimitiveType(c.primitive);
        if (c.shader >= 0) m.SetShader(c.shader);
        Take();
        m.Draw();
        V draws;
        for (const auto& s : Take())
            if (s.rfind("texsampler", 0) != 0) draws.push_back(s);
        EXPECT_EQ(draws, c.draws);
        EXPECT_NE(m.vertexData, nullptr) << "a BaseMesh keeps its arrays";
    }
}

TEST_F(Meshes, CountsAboveTheCapacitiesAreClamped) {
    BaseMesh m;
    Fill(m, 4, 6);
    m.SetNumVertices(1000);
    m.SetNumIndices(-5);
    m.SetShader(1);
    Take();
    m.Draw();
    EXPECT_EQ(Take().back(), "indexed 3 4 0 2");

    StaticMesh s;
    Fill(s, 4, 6);
    s.SetNumVertices(50);
    s.SetNumIndices(60);
    s.UploadBuffers();
    const V up = Take();
    EXPECT_EQ(up[0].substr(up[0].size() - 4), " 6 2") << up[0];
    EXPECT_EQ(up[1].substr(up[1].size() - 3), " 48") << up[1];
    s.Draw();
    EXPECT_EQ(Take().back(), "ib draw 3 0 6");
}

TEST_F(Meshes, StaticMeshUploadsOnceAndDrawsFromBuffers) {
    StaticMesh m;
    Fill(m, 4, 6);
    m.GetIndices32();
    for (int i = 0; i < 6; ++i) m.GetIndices32()[i] = uint32_t(i % 4);
    g_samplers = {{"s_Sampler0", 7}};
    m.SetShader(2);
    m.SetTexture(9, 0);
    m.samplerStates[0] = 4;
    Take();
    m.Draw();
    const V first = Take();
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[0].rfind("new ib", 0), 0u);
    EXPECT_EQ(first[1].rfind("new ib", 0), 0u);
    EXPECT_EQ(first[2], "new vb " + N(m.vertexBuffer) + " 48");
    EXPECT_EQ(m.vertexData, nullptr);
    EXPECT_EQ(m.indexData16, nullptr);
    EXPECT_EQ(m.indexData32, nullptr);
    const V draw(first.begin() + 3, first.end());
    EXPECT_EQ(draw, (V{"shader 2", "texsampler 9 4", "texture 7 9", "set vb " + N(m.vertexBuffer) + " 0",
                       "set ib " + N(m.indexBuffer32), "set ib " + N(m.indexBuffer16), "ib draw 3 0 6"}));
    m.Draw();
    EXPECT_EQ(Take(), draw) << "nothing uploaded twice";

    // Line lists ignore the index buffers; so does a mesh without them.
    m.SetPrimitiveType(PrimLines);
    m.Draw();
    EXPECT_EQ(Take().back(), "vb draw 1 0 -1");
    StaticMesh plain;
    plain.Create(3, 0, 0);
    plain.GetVertices();
    plain.SetNumVertices(3);
    plain.Draw();
    EXPECT_EQ(Take(), (V{"new vb " + N(plain.vertexBuffer) + " 36", "set vb " + N(plain.vertexBuffer) + " 0",
                         "vb draw 3 0 -1"}));
}

// Meshes of several megabytes (memory on huge-page boundaries) reach the
// device byte for byte, vertices and 32-bit indices alike.
TEST_F(Meshes, LargeMeshUploadsItsBytesExactly) {
    constexpr int kVertices = 300001, kIndices = 600001;
    StaticMesh m;
    m.Create(kVertices, kIndices, 0);
    auto* v = static_cast<uint8_t*>(m.GetVertices());
    for (int i = 0; i < kVertices * 12; ++i) v[i] = uint8_t(i * 13 + (i >> 11));
    uint32_t* idx = m.GetIndices32();
    for (int i = 0; i < kIndices; ++i) idx[i] = uint32_t(i % kVertices) * 2654435761u;
    m.SetNumVertices(kVertices);
    m.SetNumIndices(kIndices);
    m.UploadBuffers();
    ASSERT_GE(m.vertexBuffer, 0);
    ASSERT_GE(m.indexBuffer32, 0);
    const auto vb = dx::G().vertexBuffers[m.vertexBuffer].buffer->Bytes();
    const auto ib = dx::G().indexBuffers[m.indexBuffer32].buffer->Bytes();
    ASSERT_EQ(vb.size(), size_t(kVertices) * 12);
    ASSERT_EQ(ib.size(), size_t(kIndices) * 4);
    int wrong = 0;
    for (int i = 0; i < kVertices * 12; ++i) wrong += vb[i] != uint8_t(i * 13 + (i >> 11));
    for (int i = 0; i < kIndices; ++i) {
        uint32_t x;
        std::memcpy(&x, ib.data() + size_t(i) * 4, 4);
        wrong += x != uint32_t(i % kVertices) * 2654435761u;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Meshes, ZeroVertexUploadReleasesTheOldBuffer) {
    StaticMesh m;
    Fill(m, 4, 0);
    m.UploadBuffers();
    const int old = m.vertexBuffer;
    ASSERT_NE(old, -1);
    m.GetVertices();
    m.SetNumVertices(0);
    Take();
    m.UploadBuffers();
    EXPECT_EQ(Take(), (V{"del vb " + N(old)}));
    EXPECT_EQ(m.vertexBuffer, -1);
    m.Draw();
    EXPECT_TRUE(Take().empty()) << "no buffer, no draw";
}

TEST_F(Meshes, SharedVertexBufferIsNeverReleasedByTheMesh) {
    const float data[9] = {};
    const int shared = renderer->CreateVertexBuffer(data, sizeof data);
    int ownAfter = -1;
    {
        StaticMesh m;
        Fill(m, 4, 0);
        m.UploadBuffers();
        const int own = m.vertexBuffer;
        Take();
        m.SetSharedVertexBuffer(shared);
        EXPECT_EQ(Take(), (V{"del vb " + N(own)}));
        m.SetSharedVertexBuffer(shared);
        EXPECT_TRUE(Take().empty()) << "a shared buffer is not the mesh's to release";
        m.Draw();
        EXPECT_EQ(Take(), (V{"set vb " + N(shared) + " 0", "vb draw 3 0 -1"}));
        // New vertices over the shared buffer: dropped, not deleted.
        m.GetVertices();
        m.UploadBuffers();
        const V up = Take();
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].rfind("new vb", 0), 0u);
        EXPECT_NE(m.vertexBuffer, shared);
        EXPECT_FALSE(m.vertexBufferShared);
        ownAfter = m.vertexBuffer;
    }
    EXPECT_EQ(Take(), (V{"del vb " + N(ownAfter)})) << "only the mesh's own buffer is released";
    {
        StaticMesh m;
        m.SetSharedVertexBuffer(shared);
    }
    EXPECT_TRUE(Take().empty());
    renderer->DeleteVertexBuffer(shared);
}

TEST_F(Meshes, DestructorReleasesOwnBuffers) {
    int vb = -1, ib = -1;
    {
        StaticMesh m;
        Fill(m, 4, 6);
        m.UploadBuffers();
        vb = m.vertexBuffer;
        ib = m.indexBuffer16;
        Take();
    }
    EXPECT_EQ(Take(), (V{"del ib " + N(ib), "del vb " + N(vb)}));
}

}  // namespace
