// The rectangle transform: the write-back of a picture over a 1024 x 1024
// view region into a paint model of 32 x 32 faces with 32 x 32 micro-vertices
// each (one sample per view pixel), and the two 256 x 256 preview pictures.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "app/startup/app_main.h"
#include "paint/layers/layers.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/transform/rect_transform_tool.h"
#include "paint/tools/stroke_shapes.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/scene/patched_grid_fixture.h"

namespace {

constexpr int kFaces = 32, kSide = 32;

struct Model {
    // This is the application's global scene, not a copy. The constructor and the destructor both
    // clear it, so only one Model may exist at a time.
    scene::PaintScene& s = scene::AppScene;
    paint::ScreenProjection view;
    std::string folder;

    Model() {
        // The process id in the name keeps two runs at the same time out of each other's undo
        // files.
        folder = std::filesystem::temp_directory_path().string() + "/rect_apply_bench_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::RegisterPaintSceneClasses();
        // Makers and store are emptied before registering, so a Model built after another one
        // starts from the same state as the first.
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        s.Clear(false);
        scene_testing::BuildPatchedGrid(s, kFaces, kSide, kSide);
        s.DisplayScale = 1;
        paint::AddLayer(s, false, -1, 0);
        paint::AddLayer(s, false, -1, 1);
        paint::SetCurrentLayer(s, 1);
        for (int f = 0; f < s.Faces.NValues; ++f) {
            scene::FaceLayerBlock* b = paint::GetFaceLayerData(s, f, 0, true);
            // The base layer, 0, gets the micro-vertex positions as they stand, while layer 1
            // stays the current one.
            for (int i = 0; i < kSide * kSide; ++i) b->Data[i].Displacement = s.Faces[f].MicroVertices[i].Position;
        }
        // World (x, y) on window (32 x, 32 y) of a 1024 x 1024 view.
        view.viewProjection.At(0, 0) = 2.0f / kFaces;
        // The translation sits in row 3. World x = 8 gives 8 * 2 / 32 - 1 = -0.5, a quarter of the
        // way across, which is window x 256. The y scale is negative because window y grows
        // downwards, so world y = 8 gives 0.5 and also window 256.
        view.viewProjection.At(3, 0) = -1;
        view.viewProjection.At(1, 1) = -2.0f / kFaces;
        view.viewProjection.At(3, 1) = 1;
        view.viewProjection.At(3, 2) = 1;
        view.width = view.height = 1024;
        // The override is given the address of a member, so it must be taken back before this
        // Model goes; the destructor does that.
        paint::SetScreenProjectionOverride(&view);
        paint::Stroke.Scene = &s;
        paint::Stroke.ViewDir = comms::cVec3(0, 0, -1);
        paint::IgnoreBackfaces = false;
        paint::BorderWidth = 0;
        // A 1024 x 1024 picture of relief and colour, shown one to one.
        std::vector<uint8_t> bgra(size_t(1024) * 1024 * 4);
        // The product wraps at 256, giving a varied pattern: byte 36 is 252 and byte 37 is 3.
        for (size_t i = 0; i < bgra.size(); ++i) bgra[i] = uint8_t(i * 7);
        paint::TakePictureAsCapture(bgra.data(), 1024, 1024, 512, 512);
        paint::RectState().store.GetTexel(100, 100)->Height = 0.01f;
    }
    // The order matters: pending writes may still be going to files in the folder, so they are
    // waited for before the undo store is emptied, and the folder is deleted last.
    ~Model() {
        paint::ClearCapturedRegion();
        paint::SetScreenProjectionOverride(nullptr);
        WaitForAsyncWrites();
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        s.Clear(false);
        app::SetUserDataFolderForTesting("");
        std::filesystem::remove_all(folder);
    }
};

void BM_RectWriteBack1024(benchmark::State& state) {
    Model m;
    for (auto _ : state) {
        benchmark::DoNotOptimize(paint::ApplyRectTransform());
        // Between rounds, with the clock stopped, pending writes are finished and the undo store
        // is emptied, so no write-back is timed against the undo steps or disk work of the one
        // before.
        state.PauseTiming();
        WaitForAsyncWrites();
        scene::UndoStore() = scene::UndoStoreState{};
        state.ResumeTiming();
    }
    // 32 faces of 32 samples make 1024 a side, or 1,048,576 samples in all.
    state.counters["samples"] = double(kFaces * kSide) * double(kFaces * kSide);
}
BENCHMARK(BM_RectWriteBack1024)->Unit(benchmark::kMillisecond)->Iterations(5);

// No Model is needed here: the function captures a picture of its own, with every byte 90, and
// clears it at the end so that no later benchmark finds it.
void BM_RectPreviewImages(benchmark::State& state) {
    std::vector<uint8_t> bgra(size_t(1024) * 1024 * 4, 90);
    paint::TakePictureAsCapture(bgra.data(), 1024, 1024, 512, 512);
    std::vector<uint32_t> colour(256 * 256), normal(256 * 256);
    for (auto _ : state) {
        paint::BuildRectPreviewImages(colour.data(), normal.data());
        benchmark::DoNotOptimize(colour.data());
    }
    paint::ClearCapturedRegion();
}
BENCHMARK(BM_RectPreviewImages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
