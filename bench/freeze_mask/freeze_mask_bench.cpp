// The freeze mask commands over a million micro-vertices (64 x 64 quads, each
// with a 16 x 16 patch, the mask half frozen with a soft edge in every face
// so that each face is a border face), and the load of a freeze store file
// whose texel section holds 4M texels (a 2048 x 2048 texel store, every
// tile frozen).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "paint/tools/freeze_tool.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

// Times inverting and blurring a freeze mask held in patch points, and loading a freeze file into
// a texel store. All three work on the global scene::AppScene: each clears it, builds its own
// content, runs, and clears it again, so none depends on another having run. The undo store is
// emptied with the clock stopped after every pass, which keeps undo data from piling up across
// iterations.
constexpr int kQuads = 64;
constexpr int kSide = 16;
constexpr int kStoreSide = 2048;

void ResetUndo() { scene::UndoStore() = scene::UndoStoreState{}; }

// A soft mask: frozen on the left of each face, free on the right.
void PaintMask(scene::PaintScene& s) {
    for (int i = 0; i < s.Faces.NValues; ++i) {
        scene::FacePatch& f = s.Faces[i];
        // With a side of 16 the value is 1.5 - x / 8, clamped to 0..1. Columns 0 to 4 come out as
        // 1, column 8 as 0.5, and columns 12 to 15 as 0, so the soft edge lies in columns 5 to 11.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                f.MicroVertices[y * kSide + x].Freeze = std::clamp(1.5f - float(x) / (kSide / 2), 0.0f, 1.0f);
        // The face's freeze state is refreshed once all its points are written, since it has to
        // reflect the whole patch.
        s.UpdateFreezeState(i);
    }
}

// Gives 64 x 64 faces 256 points each, 1,048,576 in all. Clearing the scene first drops whatever
// an earlier benchmark left in it.
void BuildMillionPoints() {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    scene_testing::BuildQuadGrid(s, kQuads);
    const size_t n = size_t(kSide) * kSide;
    for (int i = 0; i < s.Faces.NValues; ++i) {
        scene::FacePatch& f = s.Faces[i];
        f.Width = f.Height = int16_t(kSide);
        // The points are raw storage with no constructor run, so the memset below is what gives
        // their fields a defined starting value.
        f.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(n * sizeof(scene::PatchMicroVertex)));
        std::memset(static_cast<void*>(f.MicroVertices), 0, n * sizeof(scene::PatchMicroVertex));
    }
    PaintMask(s);
}

// The mask is not repainted between passes: an inverted mask is still half frozen with a soft
// edge, and the next pass turns it back.
void InvertOn1MMicroVertices(benchmark::State& state) {
    BuildMillionPoints();
    paint::FreezeTool& tool = paint::GetFreezeTool();
    for (auto _ : state) {
        tool.Invert();
        state.PauseTiming();
        ResetUndo();
        state.ResumeTiming();
    }
    state.counters["points"] = double(kQuads) * kQuads * kSide * kSide;
    scene::AppScene.Clear(false);
}
BENCHMARK(InvertOn1MMicroVertices)->Unit(benchmark::kMillisecond)->UseRealTime();

void BlurOn1MMicroVertices(benchmark::State& state) {
    BuildMillionPoints();
    paint::FreezeTool& tool = paint::GetFreezeTool();
    for (auto _ : state) {
        tool.BlurFreeze(1.0f);
        state.PauseTiming();
        ResetUndo();
        // Blurring changes the mask for good, so it is painted afresh outside the timed part;
        // otherwise later passes would work on an ever softer edge.
        PaintMask(scene::AppScene);
        state.ResumeTiming();
    }
    state.counters["points"] = double(kQuads) * kQuads * kSide * kSide;
    scene::AppScene.Clear(false);
}
BENCHMARK(BlurOn1MMicroVertices)->Unit(benchmark::kMillisecond)->UseRealTime();

void Load4MTexelFreezeFile(benchmark::State& state) {
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);
    auto* rt = new scene::MRenderTarget();
    auto* grid = new scene::MicroVertexGrid();
    grid->Init(kStoreSide, kStoreSide);
    grid->Scene = &s;
    rt->Grid = grid;
    s.RenderTargets.Add(rt);
    // Steps by 16 because a tile is filled as 256 texels, so each tile is asked for once: 128 x
    // 128 tiles for the 2048 side.
    for (int y = 0; y < kStoreSide; y += 16)
        for (int x = 0; x < kStoreSide; x += 16) {
            scene::TileCursor cursor;
            if (!grid->GetTile(cursor, x, y, true, false, false)) continue;
            // The cast wraps modulo 65536, giving varied values rather than one constant. The
            // largest sum, 2032 + 2032 + 255 = 4319, times 31 is 133889 and is stored as 2817.
            for (int k = 0; k < 256; ++k) cursor.Tile->Texels[k].Freeze = uint16_t((x + y + k) * 31);
        }
    const std::string path = (std::filesystem::temp_directory_path() / "bench_freeze_mask.friz").string();
    paint::SaveFreezeFile(s, path.c_str());
    for (auto _ : state) {
        // The file is loaded into the same scene that wrote it, so the store it describes matches
        // the one present.
        if (!paint::LoadFreezeFile(s, path.c_str())) state.SkipWithError("the file was refused");
        state.PauseTiming();
        ResetUndo();
        state.ResumeTiming();
    }
    state.counters["texels"] = double(kStoreSide) * kStoreSide;
    std::remove(path.c_str());
    s.Clear(false);
}
BENCHMARK(Load4MTexelFreezeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
