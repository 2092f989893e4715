// The paint model on the GPU, per frame and per rebuild, through the
// Direct3D back end on the stand-in device with the shipped view shaders:
// the draw walk over 50k cell meshes of the three kinds, and CreateMeshes
// building every cell mesh of a model of 1M quads (1000 x 1000, one render
// target painted per face patch).

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/scene_bench_device.h"
#include "comms/core/cio.h"
#include "comms/render/vertexformat.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_draw.h"

namespace {

using Device = render_bench::SceneBenchDevice;

// A renderer that does nothing: the walk's own cost.
class NullRenderer : public comms::cRender::Stub {
public:
    // What the walk needs: vertex formats with their strides, shaders that
    // declare the mesh stages' samplers, buffers, and a count of the draws.
    int RegisterVertexFormat(const comms::VertexFormatDesc* d) override {
        // A format's id is its index in strides, so the first is 0 and GetVertexSize can look the
        // stride up again. Ids outside the list give 0 there.
        strides.push_back(d->Stride());
        return int(strides.size()) - 1;
    }
    int GetVertexSize(int f) override { return f >= 0 && size_t(f) < strides.size() ? strides[size_t(f)] : 0; }
    // Every request gets a new id counted up from 0, so a shader never appears to be missing,
    // which a negative id would suggest.
    int GetShader(const char*, int, const char*) override { return shaders++; }
    int CompileShader(const char*, int, const char*) override { return shaders++; }
    int GetShaderSampler(int, const char* name) override {
        // "s_Sampler3" gives 3, while "s_Sampler7" and names of another form give -1. Reading
        // name[9] stays within the string: nine matching characters mean that it is at worst the
        // terminator.
        return std::strncmp(name, "s_Sampler", 9) == 0 && name[9] >= '0' && name[9] <= '4' ? name[9] - '0' : -1;
    }
    // Vertex and index buffers draw on one counter, so no two buffers of either sort share an id.
    int CreateVertexBuffer(const void*, int) override { return buffers++; }
    int CreateIndexBuffer(const void*, int, int) override { return buffers++; }
    // The one draw call that is counted; the other draw methods below do nothing and leave no
    // trace in the figure.
    void DrawIndexedBuffers(int, int, int) override { ++draws; }
    int GetMaxRenderTargets() override { return 4; }
    int GetTexture(const char*) override { return -1; }
    int CreateSamplerState(int, int, int, int) override { return 0; }
    int CreateDepthState(bool, bool, int) override { return 0; }
    int CreateBlendState(int, int, int, int) override { return 0; }

    std::vector<int> strides;
    int shaders = 0, buffers = 0;
    // Wide because it adds up over all walks: at 50,000 draws each, a 32-bit int would overflow
    // after about 43,000 walks.
    long long draws = 0;

    // From here on the overrides are inert: queries answer with -1, false or null, and commands
    // return at once, so that next to nothing but the walk is timed.
    int GetKind() override { return -1; }
    bool Init(int) override { return false; }
    void Shutdown() override {}
    void SetViewport(const comms::cBounds2*) override {}
    void SetScissor(const comms::cBounds2*) override {}
    const comms::cStr* GetAdapterName() override { return nullptr; }
    bool IsFormatSupported(int) override { return false; }
    bool IsNonPow2Supported() override { return false; }
    bool ReadScreen(comms::cImage*) override { return false; }
    bool WasDeviceReset() override { return false; }
    void ReloadTextures() override {}
    void ReloadTexturesByName(const char*) override {}
    bool ReloadTexture(int) override { return false; }
    void UnloadTextures() override {}
    int CreateTextureFromImage(const comms::cImage*) override { return -1; }
    int LoadTexture(const char*) override { return -1; }
    void UpdateTexture(int, const comms::cList<comms::cImage*>&, const comms::cList<comms::cBounds2>&) override {}
    void DeleteTexture(int) override {}
    const comms::cTextureRecord* GetTextureRecord(int) override { return nullptr; }
    int GetTextureWidth(int) override { return -1; }
    int GetTextureHeight(int) override { return -1; }
    int GetTextureDepth(int) override { return -1; }
    int GetTextureFormat(int) override { return -1; }
    int GetTextureLevels(int) override { return -1; }
    bool IsRenderTexture(int) override { return false; }
    int GetShaderConstant(int, const char*) override { return -1; }
    void SetShader(int) override {}
    void DeleteShader(int) override {}
    void ReloadShaders() override {}
    void DeleteVertexBuffer(int) override {}
    void DeleteIndexBuffer(int) override {}
    void SetVertexBuffer(int, int) override {}
    void SetIndexBuffer(int) override {}
    void DrawVertices(int, const void*, int) override {}
    void DrawVertexBuffer(int, int, int) override {}
    void DrawIndexed(int, const void*, int, const void*, int, int) override {}
    void SetWireframe(bool) override {}
    void SetTextureSampler(int, int) override {}
    void SetTexture(int, int) override {}
    void SetConstantFloat4Array(int, const float*, int) override {}
    void SetConstantFloat3Array(int, const comms::cVec3*, int) override {}
    void SetConstantFloat2Array(int, const comms::cVec2*, int) override {}
    void SetConstantFloatArray(int, const float*, int) override {}
    void SetConstantMatrix(int, const comms::cMat4*) override {}
    void SetConstantMatrix3(int, const float*) override {}
    void SetConstantFloat4(int, const float*) override {}
    void SetConstantFloat3(int, const comms::cVec3*) override {}
    void SetConstantFloat2(int, const comms::cVec2*) override {}
    void SetConstantFloat(int, float) override {}
    void SetConstantInt(int, int) override {}
    void SetStandardConstants() override {}
    void SetBlendState(int) override {}
    void SetDepthState(int) override {}
    void SetCullMode(int) override {}
    void Clear(bool, bool, const comms::cColor*, float) override {}
    void BeginFrame() override {}
    void EndFrame() override {}
    int CreateTexture(int, int, int, bool, int) override { return -1; }
    int CreateDepthBuffer(int, int) override { return -1; }
    void SetRenderTargets(const int*, int, int, const int*) override {}
    void ResizeTexture(int, int, int) override {}
    bool ReadRenderTarget(int, comms::cImage*) override { return false; }
    void BeginStencilVolume(bool) override {}
    void SetStencilTestZero() override {}
    void SetStencilTestNonZero() override {}
    void DisableStencil() override {}
};

// The table holds plain pointers, so each mesh is deleted before Reset empties it. Callers do this
// while the renderer that made the buffers is still set.
void DeleteMeshes(scene::PaintScene& s) {
    UniHash<UniKey3, scene::CellDrawEntry*>::Iterator it;
    s.CellDrawEntries.Begin(it);
    while (scene::CellDrawEntry** m = s.CellDrawEntries.NextValue(it)) delete *m;
    s.CellDrawEntries.Reset();
}

// 50k one-triangle cell meshes, six in ten of kind 0, three of kind 1, one
// of kind 2, each in a cell of its own.
void FillMeshes(scene::PaintScene& s) {
    // Room for all 50,000 entries is made beforehand, with some to spare.
    s.CellDrawEntries.Rehash(60000);
    for (int i = 0; i < 50000; ++i) {
        auto* m = new scene::CellDrawEntry();
        // By the last digit of i: 0 to 5, 6 to 8, and 9. That gives 30,000, 15,000 and 5,000
        // meshes, with the kinds interleaved rather than in three runs.
        m->Kind = i % 10 < 6 ? scene::kCellMeshNormalMap : i % 10 < 9 ? scene::kCellMeshVertexNormals
                                                                       : scene::kCellMeshTangentFrame;
        // The vertex format follows from the kind, and its functions are asked only after the
        // caller has set a renderer and registered the formats.
        const int format =
            m->Kind == scene::kCellMeshTangentFrame ? scene::TangentFrameVertexFormat() : scene::PreviewVertexFormat();
        m->Create(3, 3, format);
        // All three vertices sit at the origin, so the triangle has no area; the walk's cost is
        // wanted, not a picture. The stride is read after Create, which was given the format.
        std::memset(m->GetVertices(), 0, size_t(3 * m->stride));
        uint16_t* idx = m->GetIndices16();
        idx[0] = 0, idx[1] = 1, idx[2] = 2;
        m->SetNumVertices(3);
        m->SetNumIndices(3);
        // The stage number doubles as the texture id; stage 2 is given none.
        for (int stage : {0, 1, 3}) m->SetTexture(stage, stage);
        // Comes last, once vertices, indices and both counts are in place, as these are what goes
        // into the buffers.
        m->UploadBuffers();
        // i alone makes the key unique, so no entry displaces another. From here the table is the
        // only holder of the pointer, until DeleteMeshes.
        s.CellDrawEntries.Add(UniKey3(uint32_t(i), 0, 0), m);
    }
}

void BM_DrawWalk50kMeshes(benchmark::State& state) {
    NullRenderer renderer;
    comms::cRender::SetRenderer(&renderer);
    comms::RegisterVertexFormats();
    // This renderer counts its ids from 0 again, so anything the drawing code kept from an earlier
    // renderer must be forgotten before the first draw.
    scene::ResetSceneDrawState();
    scene::PaintScene s;
    FillMeshes(s);
    s.DrawScene();  // compiles the view shaders
    for (auto _ : state) s.DrawScene();
    // The extra 1 is the untimed draw before the loop, which the renderer counted as well. One
    // draw per mesh would give 50,000.
    state.counters["draws"] = double(renderer.draws) / double(state.iterations() + 1);
    // The order matters: the meshes go while the renderer is set, and the global pointer is
    // cleared before the renderer, a local object, goes out of scope.
    DeleteMeshes(s);
    scene::ResetSceneDrawState();
    comms::cRender::SetRenderer(nullptr);
}
BENCHMARK(BM_DrawWalk50kMeshes)->Unit(benchmark::kMillisecond);

// The same through the Direct3D back end's calls into the stand-in device.
void BM_DrawWalk50kMeshesStandInDevice(benchmark::State& state) {
    Device device;
    if (!device.ok()) {
        state.SkipWithError("no device");
        return;
    }
    // Declared after the device and so destroyed before it; the scene never outlives the renderer
    // it draws with.
    scene::PaintScene s;
    FillMeshes(s);
    s.DrawScene();
    for (auto _ : state) s.DrawScene();
    DeleteMeshes(s);
}
BENCHMARK(BM_DrawWalk50kMeshesStandInDevice)->Unit(benchmark::kMillisecond);


// n x n unit quads sharing their corners, normal +z, one render target.
void BuildQuadModel(scene::PaintScene& s, int n) {
    // Both loops include n, giving (n + 1) * (n + 1) points. Each point gets one vertex and one
    // corner, so a corner has the same index as its vertex.
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            s.AddVertex(float(x), float(y), 0);
            scene::FaceCorner c{};
            c.VertexIndex = uint32_t(y * (n + 1) + x);
            c.U = float(x) / float(n), c.V = float(y) / float(n);
            s.AddCorner(c);
        }
    s.AddNormal(0, 0, 1);
    s.Faces.ReserveExact(n * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int f = y * n + x;
            const int c0 = y * (n + 1) + x;
            // The first corner is given again at the end to close the ring. For n = 1000, face 0
            // gets 0, 1, 1002, 1001, 0, counter-clockwise seen from +z.
            for (int c : {c0, c0 + 1, c0 + n + 2, c0 + n + 1, c0}) s.AddFaceCorner(f, c);
        }
    auto* rt = new scene::MRenderTarget;
    rt->rtSizeX = rt->rtSizeY = 2048;
    s.RenderTargets.Add(rt);
    // Last, when the faces have their corners; CreateMeshes then builds its meshes from the cells.
    s.PutFacesInCells();
}

void BM_CreateMeshes1MQuads(benchmark::State& state) {
    Device device;
    if (!device.ok()) {
        state.SkipWithError("no device");
        return;
    }
    // The model is built once and outlives each run's device, so it must not keep meshes between
    // runs; the loop below deletes them every time.
    static scene::PaintScene* s = [] {
        auto* model = new scene::PaintScene();
        BuildQuadModel(*model, 1000);
        return model;
    }();
    int meshes = 0;
    for (auto _ : state) {
        s->CreateMeshes();
        state.PauseTiming();
        // Read before the deletion, which empties the table. The deletion is off the clock, and it
        // makes each iteration build all meshes from nothing.
        meshes = s->CellDrawEntries.NodesInUse();
        DeleteMeshes(*s);
        state.ResumeTiming();
    }
    state.counters["meshes"] = meshes;
}
BENCHMARK(BM_CreateMeshes1MQuads)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
