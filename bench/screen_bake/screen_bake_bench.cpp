// The screen bake of the projection exchange: a 1920 x 1080 view of a grid
// of 45 x 45 quads of 32 x 32 patch points (2.07 M texels) filling the view
// (items: pixels), one layer's image as the bake saw it, and the write-back
// of an edited image that differs at every pixel into one layer (items:
// texels); the same bake and write-back with a shown voxel volume in front
// of the grid, 45 x 45 cell meshes of 8 x 8 vertices (0.2 M triangles;
// items: pixels, vertices).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "paint/layers/layers.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/screen_bake.h"
#include "tests/scene/patched_grid_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/voxel_tool.h"

namespace {

// 45 x 45 x 32 x 32 texels is 2,073,600, exactly the pixel count of 1920 x 1080, so the per-item
// rates of the bake and the layer write-back compare directly.
constexpr int kFaces = 45, kPatch = 32, kWidth = 1920, kHeight = 1080;

struct Fixture {
    scene::PaintScene s;
    paint::ScreenProjection view;
    int layer = 0;
    Fixture() {
        scene::RegisterPaintSceneClasses();
        scene_testing::BuildPatchedGrid(s, kFaces, kPatch, kPatch);
        layer = paint::AddLayer(s, true, -1, -1);
        const float k = 2.0f / float(kFaces);
        // The last four values are the translation. x and y from 0 to 45 map to -1..1, so the grid
        // fills the view, and depth becomes 10 - z: the grid at z = 0 gets 10 and the volume at z
        // = 0.5 gets 9.5, which is nearer. w stays 1.
        const float m[16] = {k, 0, 0, 0, 0, k, 0, 0, 0, 0, -1, 0, -1, -1, 10, 1};
        for (int i = 0; i < 16; ++i) view.viewProjection.m[i] = m[i];
        view.width = kWidth;
        view.height = kHeight;
        view.orthographic = true;
        // Points at a member, so the fixture must outlive its use; the destructor withdraws the
        // override.
        paint::SetScreenProjectionOverride(&view);
        ui::opt::ProjScaleFactor = 100;
        ui::opt::ProjectionThrough = false;
    }
    ~Fixture() { paint::SetScreenProjectionOverride(nullptr); }
};

Fixture& Scene() {
    // Created by whichever benchmark runs first and shared by the rest, so what the write-backs
    // paint into the layer remains for later ones.
    static Fixture f;
    return f;
}

void BakeScreen(benchmark::State& state) {
    Fixture& f = Scene();
    for (auto _ : state) {
        // Declared inside the loop so that each pass fills a fresh bake; its destruction is timed
        // as well.
        scene::ScreenBake bake;
        f.s.BakeScreen(bake, 0, 0, kWidth, kHeight, kWidth, kHeight);
        benchmark::DoNotOptimize(bake.refs);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BakeScreen)->Unit(benchmark::kMillisecond);

void BakeLayerImage(benchmark::State& state) {
    Fixture& f = Scene();
    scene::ScreenBake bake;
    f.s.BakeScreen(bake, 0, 0, kWidth, kHeight, kWidth, kHeight);
    for (auto _ : state) {
        uint32_t* image = f.s.BakeLayerImage(bake, f.layer);
        benchmark::DoNotOptimize(image);
        // The image is a new[] array owned by the caller, and without this each iteration would
        // leak about 8 MB.
        delete[] image;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BakeLayerImage)->Unit(benchmark::kMillisecond);

void WriteBackOneLayer(benchmark::State& state) {
    Fixture& f = Scene();
    scene::ScreenBake bake;
    // One untimed bake supplies the view and depth for every write-back.
    f.s.BakeScreen(bake, 0, 0, kWidth, kHeight, kWidth, kHeight);
    // Both images must hold width x height pixels, as only bare pointers are passed on. Their
    // constant values differ, so no pixel counts as unedited.
    const std::vector<uint32_t> before(size_t(kWidth) * kHeight, 0x00808080u);
    const std::vector<uint32_t> after(before.size(), 0xFF20A040u);
    for (auto _ : state) {
        f.s.ProjectImageToLayer(f.layer, kWidth, kHeight, bake.view, bake.depth, after.data(), before.data());
        // Emptied so that faces marked by one pass do not carry over into the next.
        f.s.DirtyFaces.Clear();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kFaces) * kFaces * kPatch * kPatch);
}
BENCHMARK(WriteBackOneLayer)->Unit(benchmark::kMillisecond);

// Eight vertices per side make 7 x 7 quads, or 98 triangles per cell and 198,450 over all cells.
constexpr int kCellSide = 8;

// The volume over the grid at z = 0.5, shown while the case runs.
struct VolumeInFront {
    // The initialiser saves the option before the constructor body overwrites it.
    bool beta = ui::opt::ShowBetaTools;
    VolumeInFront() {
        ui::opt::ShowBetaTools = true;
        // The volume stays listed after this object is destroyed, and only the option is restored.
        // The second benchmark therefore finds it here and must not add another copy.
        if (voxel::VisibleInstances.Count() > 0) return;
        auto* volume = new voxel::VolumeObject();
        voxel::VolumeList.Add(volume);
        voxel::VolumeInstance e;
        e.volume = volume;
        // With both matrices the identity, cell positions are world positions and line up with the
        // grid.
        e.transform = e.inverse = comms::cMat4::Identity;
        voxel::VisibleInstances.Add(e);
        // Dividing by one less than the vertex count puts the last vertex on the cell's far edge,
        // where the next cell starts, leaving no gaps.
        const float step = 1.0f / float(kCellSide - 1);
        for (int cy = 0; cy < kFaces; ++cy)
            for (int cx = 0; cx < kFaces; ++cx) {
                voxel::VoxelCell* cell = volume->GetCell(cx, cy, 0, true);
                cell->EnsureMesh();
                voxel::CellMesh& m = *cell->mesh;
                for (int j = 0; j < kCellSide; ++j)
                    for (int i = 0; i < kCellSide; ++i)
                        m.vertices.Add(voxel::CellVertex{
                            {float(cx) + float(i) * step, float(cy) + float(j) * step, 0.5f}, {0, 0, -1}, 0xFFFF, 0});
                for (int j = 0; j + 1 < kCellSide; ++j)
                    for (int i = 0; i + 1 < kCellSide; ++i) {
                        // Splits each quad along its a-c diagonal. The first gives triangles 0, 1,
                        // 9 and 0, 9, 8; the highest index is 63, well within 16 bits.
                        const int a = j * kCellSide + i, b = a + 1, c = a + kCellSide + 1, d = a + kCellSide;
                        for (int k : {a, b, c, a, c, d}) m.indices.Add(uint16_t(k));
                    }
                // Needs the finished vertices, since the bounds come from them.
                cell->UpdateMeshBounds(m.vertices);
            }
    }
    ~VolumeInFront() { ui::opt::ShowBetaTools = beta; }
};

void BakeScreenWithVolume(benchmark::State& state) {
    Fixture& f = Scene();
    VolumeInFront shown;
    for (auto _ : state) {
        scene::ScreenBake bake;
        f.s.BakeScreen(bake, 0, 0, kWidth, kHeight, kWidth, kHeight);
        benchmark::DoNotOptimize(bake.refs);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
BENCHMARK(BakeScreenWithVolume)->Unit(benchmark::kMillisecond);

void WriteBackVolume(benchmark::State& state) {
    Fixture& f = Scene();
    // Must precede the bake, so that the view and depth used for the write-back include the
    // volume.
    VolumeInFront shown;
    scene::ScreenBake bake;
    f.s.BakeScreen(bake, 0, 0, kWidth, kHeight, kWidth, kHeight);
    const std::vector<uint32_t> before(size_t(kWidth) * kHeight, 0x00808080u);
    const std::vector<uint32_t> after(before.size(), 0xFF20A040u);
    for (auto _ : state) {
        f.s.ProjectImageToLayer(f.layer, kWidth, kHeight, bake.view, bake.depth, after.data(), before.data());
        f.s.DirtyFaces.Clear();
    }
    // Items are the volume's 129,600 vertices, so this rate does not compare with the per-texel
    // rate of the layer write-back.
    state.SetItemsProcessed(state.iterations() * int64_t(kFaces) * kFaces * kCellSide * kCellSide);
}
BENCHMARK(WriteBackVolume)->Unit(benchmark::kMillisecond);

}  // namespace
