// The morph from a mesh file: an OBJ of 1M quads (a 1000 x 1000 sheet)
// rendered into a 4096 x 4096 render target and sampled at the 1M
// micro-vertices of a 256 x 256 quad model (4 x 4 each), load and
// recompositing included.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/startup/app_main.h"
#include "bench/quad_sheet_obj.h"
#include "comms/io/meshio.h"
#include "paint/layers/layers.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"

namespace {

// 256 quads of 4 micro-vertices give 1024 along a side, 1,048,576 in all.
constexpr int kModelSide = 256, kPatch = 4, kFileSide = 1000, kTarget = 4096;

void BuildModel(scene::PaintScene& s) {
    const int n = kModelSide;
    // Vertices go in row by row, 257 to a row, spaced 1000 / 256 = 3.90625 apart, so the last one
    // lands exactly on kFileSide. The corner indices below rely on this order.
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) s.AddVertex(float(x) * kFileSide / n, float(y) * kFileSide / n, 0.0f);
    s.AddNormal(0, 0, 1);
    auto* rt = new scene::MRenderTarget();
    rt->Name.Set("default");
    rt->rtSizeX = rt->rtSizeY = kTarget;
    s.RenderTargets.Add(rt);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int r = 0; r < n; ++r)
        for (int q = 0; q < n; ++q) {
            const int face = r * n + q;
            // Corners run around the quad: for r = 1 and q = 2 they are vertices 259, 260, 517 and
            // 516.
            const int vs[4] = {r * (n + 1) + q, r * (n + 1) + q + 1, (r + 1) * (n + 1) + q + 1, (r + 1) * (n + 1) + q};
            int first = -1;
            for (int k = 0; k < 4; ++k) {
                scene::FaceCorner c{};
                c.VertexIndex = uint32_t(vs[k]);
                // Each quad covers 1/256 of the uv range per side, which is 16 x 16 pixels of the
                // 4096 target. The quads do not overlap in uv space.
                c.U = c.SourceU = (float(q) + uv[k][0]) / float(n);
                c.V = c.SourceV = (float(r) + uv[k][1]) / float(n);
                const int corner = s.AddCorner(c);
                if (k == 0) first = corner;
                s.AddFaceCorner(face, corner);
            }
            // The first corner is listed again at the end, so the loop is closed and a quad has
            // five entries.
            s.AddFaceCorner(face, first);
            scene::FacePatch& f = s.Faces[face];
            f.Width = f.Height = kPatch;
            // This is raw storage on which no constructor runs. The zero fill below gives every
            // field a defined value before BaseNormal is set.
            f.MicroVertices = static_cast<scene::PatchMicroVertex*>(
                ::operator new(size_t(kPatch * kPatch) * sizeof(scene::PatchMicroVertex)));
            std::memset(static_cast<void*>(f.MicroVertices), 0, size_t(kPatch * kPatch) * sizeof(scene::PatchMicroVertex));
            for (int k = 0; k < kPatch * kPatch; ++k) f.MicroVertices[k].BaseNormal = comms::cVec3(0, 0, 1);
        }
    paint::AddLayer(s, true, -1, 0);
    paint::AddLayer(s, false, -1, 1);
    s.CurrentLayerId = 1;
}

void BM_Morph1MPolygonsInto4096(benchmark::State& state) {
    const std::string folder = std::filesystem::temp_directory_path().string() + "/quil_morph_bench";
    std::filesystem::create_directories(folder);
    app::SetUserDataFolderForTesting(folder.c_str());
    comms::cMeshIO::Init();
    const std::string obj = bench_support::WriteQuadSheetObj(folder + "/sheet.obj", kFileSide, 5);
    scene::PaintScene& s = scene::AppScene;
    // The scene is a global, so it is emptied before the model is built and again after the run;
    // otherwise faces and layers would mix with what other code left in it.
    s.Clear(false);
    BuildModel(s);
    // The model is built once, outside the loop, so the second morph works on the scene as the
    // first one left it. Reading the OBJ is part of each timed pass.
    for (auto _ : state)
        if (!s.MorphFromMeshFile(obj.c_str())) state.SkipWithError("the sheet did not load");
    s.Clear(false);
    // The user data folder is pointed elsewhere before the directory is deleted, so the
    // application is not left with a path that no longer exists.
    app::SetUserDataFolderForTesting("");
    std::filesystem::remove_all(folder);
}
// The count is fixed at two because one pass is long; the library would otherwise pick its own
// number of iterations.
BENCHMARK(BM_Morph1MPolygonsInto4096)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
