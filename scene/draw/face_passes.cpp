// Per-face functions run over a face set of a scene on several workers: all
// faces and the dirty faces are dealt round-robin to the workers of the
// parallel runs (the caller being worker 0, the others short-lived threads),
// the stroke's face list goes through a TBB loop.
#include <atomic>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include "app/services/threader.h"
#include "paint/tools/progress_box.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"

namespace scene {

namespace {

constexpr int kProgressSteps = 30;

std::atomic<int> RunningFacePasses{0};

struct RunningFacePass {
    RunningFacePass() { RunningFacePasses.fetch_add(1, std::memory_order_relaxed); }
    ~RunningFacePass() { RunningFacePasses.fetch_sub(1, std::memory_order_relaxed); }
};

// One pass over kind 0 or 1 on the workers; the dirty faces run at
// time-critical priority where the system allows it.
class FacePass : public app::Threader {
public:
    FacePass(PaintScene& scene, int kind, void (*fn)(int), float start, float span)
        : scene_(scene), kind_(kind), fn_(fn), start_(start), span_(span) {}

    void Run(int worker, int count) override {
        if (kind_ == 1) {
            UniHash<int, int>::Iterator it;
            scene_.DirtyFaces.Begin(it);
            int position = 0;
            for (int n = scene_.DirtyFaces.NextIndex(it); n >= 0; n = scene_.DirtyFaces.NextIndex(it), ++position)
                if (position % count == worker) fn_(scene_.DirtyFaces.NodeAt(n)->key);
            return;
        }
        const int faces = scene_.Faces.NValues;
        const int step = faces / kProgressSteps;
        // Only the calling worker shows progress: showing it draws a frame.
        const float span = worker == 0 ? span_ : 0.0f;
        int counter = 0;
        for (int j = worker; j < faces; j += count) {
            if (span > 0.0f) {
                counter += count;
                if (counter > step) {
                    counter -= step;
                    paint::ShowProgress(int(float(j) * span / float(faces) + start_), 100, "");
                }
            }
            fn_(j);
        }
    }

    comms::ThreadHandle StartWorker(comms::ThreadFunction function, void* slot) override {
        return comms::ThreadStart(function, slot, kind_ == 1);
    }

private:
    PaintScene& scene_;
    int kind_;
    void (*fn_)(int);
    float start_, span_;
};

}  // namespace

bool PaintScene::FacePassRunning() { return RunningFacePasses.load(std::memory_order_relaxed) > 0; }

void PaintScene::ForEachFaceParallel(int kind, void (*fn)(int face), float progressStart, float progressSpan) {
    if (!fn || kind < 0 || kind > 2) return;
    const RunningFacePass running;
    CurrentPaintScene = this;
    RefreshFaceIndexMaps();
    const int workers = app::WorkerCount;
    const bool multiCore = ui::opt::UseMultiCore;

    if (kind == 2) {
        const int count = paint::DabFaceCount();
        if (workers != 1 && multiCore) {
            tbb::task_group_context context;
            tbb::parallel_for(
                tbb::blocked_range<int>(0, count),
                [fn](const tbb::blocked_range<int>& r) {
                    for (int i = r.begin(); i != r.end(); ++i) fn(paint::DabFace(i));
                },
                context);
        } else {
            for (int i = 0; i < count; ++i) fn(paint::DabFace(i));
        }
    } else if (workers < 2 || !multiCore) {
        if (kind == 0) {
            const int faces = Faces.NValues;
            const int step = faces / kProgressSteps;
            for (int j = 0; j < faces; ++j) {
                if (progressSpan > 0.0f && j % (step + 1) == step)
                    paint::ShowProgress(int(float(j) * progressSpan / float(faces) + progressStart), 100,
                                        ui::GetLocalizedText("LOAD_PROGRESS"));
                fn(j);
            }
        } else {
            UniHash<int, int>::Iterator it;
            DirtyFaces.Begin(it);
            for (int n = DirtyFaces.NextIndex(it); n >= 0; n = DirtyFaces.NextIndex(it)) fn(DirtyFaces.NodeAt(n)->key);
        }
    } else {
        // RunParallel deals to at most 32 workers, the size of its slot table.
        FacePass pass(*this, kind, fn, progressStart, progressSpan);
        pass.RunParallel();
    }
    CurrentPaintScene = &AppScene;
}

}  // namespace scene
