// Layer stack commands on a paint model of 1,000,000 faces (one micro-vertex
// each) and 8 layers, every face holding blocks of three of them: the copy of
// a layer, a move to another place in the list, and the restore of the list
// from its text with the blocks brought back in order.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "app/startup/app_main.h"
#include "paint/layers/layers.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"

namespace {

using scene::PaintScene;

constexpr int kFaces = 1000000;
constexpr int kLayers = 8;

PaintScene& Model() {
    static PaintScene& s = [&]() -> PaintScene& {
        const std::string folder = std::filesystem::temp_directory_path().string() + "/bench_layer_commands";
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        PaintScene& p = scene::AppScene;
        for (int l = 0; l < kLayers; ++l) paint::AddLayer(p, false, -1, -1);
        p.Faces.AddCopies(scene::FacePatch(), kFaces);
        for (int f = 0; f < kFaces; ++f) {
            scene::FacePatch& face = p.Faces[f];
            face.Width = face.Height = 1;
            face.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(sizeof(scene::PatchMicroVertex)));
            std::memset(static_cast<void*>(face.MicroVertices), 0, sizeof(scene::PatchMicroVertex));
            for (int l : {0, 1 + f % 3, 4 + f % 4}) paint::GetFaceLayerData(p, f, l, true)->Data[0].Opacity = 0.5f;
        }
        return p;
    }();
    return s;
}

// What the next frame does after a command: the dirty faces are redrawn
// (and the set emptied); the undo steps are dropped to keep the disk free.
void Settle(PaintScene& s) {
    s.DirtyFaces.Reset();
    scene::ClearUndoStore();
}

void DuplicateLayer(benchmark::State& state) {
    PaintScene& s = Model();
    for (auto _ : state) {
        const int copy = paint::DuplicateLayer(s, 2);
        state.PauseTiming();
        paint::DeleteLayer(s, copy, false);
        Settle(s);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(DuplicateLayer)->Unit(benchmark::kMillisecond);

void MoveLayerTo(benchmark::State& state) {
    PaintScene& s = Model();
    bool down = true;
    for (auto _ : state) {
        // Layer 5 between the bottom and the top, turn about.
        paint::MoveLayerTo(s, 5, down ? 0 : 7, true);
        down = !down;
        state.PauseTiming();
        Settle(s);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(MoveLayerTo)->Unit(benchmark::kMillisecond);

void RestoreLayerListXml(benchmark::State& state) {
    PaintScene& s = Model();
    _str before, after;
    paint::SaveLayerListXml(s, before);
    paint::MoveLayerTo(s, 6, -1, false);
    paint::SaveLayerListXml(s, after);
    Settle(s);
    bool back = true;
    for (auto _ : state) {
        paint::RestoreLayerListXml(s, back ? before.c_str() : after.c_str());
        back = !back;
    }
    state.SetItemsProcessed(state.iterations() * kFaces);
}
BENCHMARK(RestoreLayerListXml)->Unit(benchmark::kMillisecond);

}  // namespace
