// Building the submeshes of a 1,000,000-triangle model, and uploading a
// 1,000,000-vertex static mesh to the stand-in device.

#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/render_bench_device.h"
#include "comms/render/mesh.h"
#include "comms/render/model_submesh.h"
#include "comms/render/vertexformat.h"

namespace {

using namespace comms;

// A grid of quads split into triangles, with a uv and a normal per position,
// the way a smooth OBJ model comes in.
void MakeGrid(ModelGeometry& g, int columns, int rows) {
    // A row has one more vertex than it has quads, so vertex (x, y) sits at y * w + x. With 1000
    // columns and 500 rows, w is 1001 and there are 1001 * 501 = 501,501 positions.
    const int w = columns + 1;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x) {
            // The height cycles through 0 to 0.15 in steps of 0.01, so the triangles are not
            // coplanar. Positions, uvs, normals and tangents are filled in step, which lets one
            // index address them all.
            g.positions.Add(cVec3{float(x), float(y), float((x * 7 + y * 3) & 15) * 0.01f});
            g.uvs.Add(cVec2{float(x) / columns, float(y) / rows});
            g.normals.Add(cVec3{0, 0, 1});
            g.tangents.Add({cVec3{1, 0, 0}, cVec3{0, 1, 0}});
        }
    // Each quad takes 8 entries: two triangles of one header and three corners. 1000 x 500 quads
    // need 4,000,000.
    g.polygons.GrowIfNeeded(columns * rows * 8);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            // Corners run around the quad. With w = 1001, x = 2 and y = 1 they are a = 1003, b =
            // 1004, c = 2005 and d = 2004; both triangles share the diagonal a-c and wind the same
            // way.
            const int a = y * w + x, b = a + 1, c = a + w + 1, d = a + w;
            const int tris[2][3] = {{a, b, c}, {a, c, d}};
            for (const auto& t : tris) {
                g.polygons.Add({3, 0, 0});
                for (int k = 0; k < 3; ++k) g.polygons.Add({t[k], t[k], t[k]});
            }
        }
}

void BM_BuildModelSubmeshes(benchmark::State& state) {
    ModelGeometry g;
    MakeGrid(g, 1000, 500);  // 1,000,000 triangles
    // Kept outside the loop, so every build after the first is handed the list that the one before
    // it filled.
    cList<ModelSubmesh> out;
    for (auto _ : state) {
        BuildModelSubmeshes(g, out);
        benchmark::DoNotOptimize(out[0].indices.items);
    }
    state.counters["triangles"] = double(out[0].indices.count / 3);
    state.counters["vertices"] = double(out[0].vertices.count);
}
BENCHMARK(BM_BuildModelSubmeshes)->Unit(benchmark::kMillisecond);

void BM_StaticMeshUpload(benchmark::State& state) {
    render_bench::BenchDevice bench;
    if (!bench.ok()) {
        state.SkipWithError("no device");
        return;
    }
    cRender::SetRenderer(&bench.renderer);
    // Argument 0: the 56-byte tangent format; 1: the 16-byte position-colour one.
    VertexFormatDesc desc;
    if (state.range(0) == 0)
        BuildTangentVertexFormat(desc);
    else
        GetStandardVertexFormatBuilder(0)(desc);
    const int format = bench.renderer.RegisterVertexFormat(&desc);
    constexpr int kVertices = 1000000;
    for (auto _ : state) {
        // Creating and filling the mesh stays off the clock; only the upload is timed.
        state.PauseTiming();
        {
            StaticMesh mesh;
            mesh.Create(kVertices, kVertices, format);
            std::memset(mesh.GetVertices(), 0, size_t(kVertices) * mesh.stride);
            uint32_t* indices = mesh.GetIndices32();
            // A million vertices do not fit 16-bit indices, which end at 65,535, hence the 32-bit
            // accessor.
            for (int i = 0; i < kVertices; ++i) indices[i] = uint32_t(i);
            mesh.SetNumVertices(kVertices);
            mesh.SetNumIndices(kVertices);
            state.ResumeTiming();
            mesh.UploadBuffers();
            benchmark::DoNotOptimize(mesh.vertexBuffer);
            // Stopped before the brace so that the mesh is destroyed outside the measured time.
            state.PauseTiming();
        }
        // The clock has to be running when the next iteration calls PauseTiming, or when the loop
        // ends.
        state.ResumeTiming();
    }
    // Counts vertex data only: 56,000,000 for the 56-byte format, without the indices.
    state.counters["bytes"] = double(kVertices) * desc.Stride();
    cRender::SetRenderer(nullptr);
}
BENCHMARK(BM_StaticMeshUpload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
