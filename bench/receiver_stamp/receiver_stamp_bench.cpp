// A flat paint receiver over a 2048 x 2048 picture: one frame of 20 dabs of
// 64 pixels stamped along a line and uploaded (only the changed rectangles
// reach the renderer, here the recording stand-in), and the undo of a change
// of every byte of a 4096 x 4096 picture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/paint_receiver.h"
#include "tests/comms/render/recording_renderer.h"

namespace {

class FlatPicture : public paint::PaintAcceptor2D_RGBA {
public:
    int texture = -1;
    explicit FlatPicture(int side) {
        Width = Height = side;
        OwnsPixels = true;
        Pixels = new uint32_t[size_t(side) * size_t(side)]();
        ResetDirtyRects();
    }
    bool ScreenToPicture(const float s[2], float p[2], float d[3]) override {
        p[0] = s[0], p[1] = s[1];
        d[0] = d[1] = 0, d[2] = 1;
        return true;
    }
    bool PictureToScreen(const float p[2], float s[2]) override {
        s[0] = p[0], s[1] = p[1];
        return true;
    }
    bool TakesUndoWhenIdle() const override { return true; }
    void UploadTexture() override { texture = UploadPicture(texture); }
};

class UpdateCounter : public render_testing::RecordingRenderer {
public:
    int64_t uploadedTexels = 0;
    int CreateTextureFromImage(const comms::cImage* image) override { return AddTexture(image->width, image->height); }
    void UpdateTexture(int, const comms::cList<comms::cImage*>& images, const comms::cList<comms::cBounds2>&) override {
        for (int i = 0; i < images.count; ++i) uploadedTexels += int64_t(images[i]->width) * images[i]->height;
    }
};

void StampFrameOf20Dabs(benchmark::State& state) {
    UpdateCounter renderer;
    FlatPicture picture(2048);
    picture.UploadTexture();  // the texture exists before the stroke
    paint::BrushDabList list;
    int frame = 0;
    for (auto _ : state) {
        list.Dabs.Clear();
        const float y0 = 100.0f + float(frame % 30) * 60.0f;
        for (int i = 0; i < 20; ++i) {
            paint::BrushDab d;
            d.Center = comms::cVec3(200.0f + float(i) * 16.0f, y0 + float(i) * 4.0f, 0);
            d.Radius = 32;  // 64 pixels across
            d.Color[0] = float(frame % 7) / 7.0f, d.Color[3] = 0.5f;
            list.AddDab(d);
        }
        picture.StampDabList(list, false, false);
        picture.UploadTexture();
        ++frame;
    }
    state.counters["uploaded_texels_per_frame"] =
        benchmark::Counter(double(renderer.uploadedTexels) / double(state.iterations()));
}
BENCHMARK(StampFrameOf20Dabs)->Unit(benchmark::kMillisecond)->UseRealTime();

void UndoOfAFull4096Change(benchmark::State& state) {
    // The inverse steps go to an undo folder of the run's own.
    char folder[] = "/tmp/quil_bench_undo_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    app::SetUserDataFolderForTesting(folder);
    FlatPicture picture(4096);
    const size_t n = size_t(4096) * 4096;
    std::vector<uint32_t> previous(n, 0x01010101u);
    std::memset(picture.Pixels, 0, n * 4);
    for (auto _ : state) {
        state.PauseTiming();
        MemoryBinStream step;
        step.WriteDWORD(int(picture.Identity()));
        paint::WritePictureDiff(step, picture.Pixels, previous.data(), 4096, 4096);
        step.SetReadPos(0);
        state.ResumeTiming();
        paint::ApplyPictureUndo(step);  // pushes its inverse into the undo store
    }
    WaitForAsyncWrites();
    std::filesystem::remove_all(folder);
}
BENCHMARK(UndoOfAFull4096Change)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
