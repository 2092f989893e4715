// The cloth simulation step: the pen drag, then rounds of the vertex pass
// (gravity and collision) and of the constraint pass on the cloth's own
// worker threads, which live for one step. The calling thread is worker 0
// and the coordinator; a barrier (every slot done) follows every pass.
#include <atomic>
#include <cmath>
#include <immintrin.h>

#include "app/input/input_queries.h"
#include "app/services/threader.h"
#include "comms/core/threads.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/draw2d.h"
#include "voxel/brush/cloth.h"
#include "voxel/core/scene_probes.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

int ClothWorkerOverride = 0;

using ClothTask = void (*)(ClothWorkerSlot&);

struct ClothWorkerSlot {
    std::atomic<ClothTask> task{nullptr};
    std::atomic<uint8_t> stop{0};
    std::atomic<uint8_t> done{0};
    ClothRecord* cloth = nullptr;
    cVec3* positions = nullptr;
    comms::PolyMesh* mesh = nullptr;
    VolumeObject* volume = nullptr;
    int index = 0, workers = 1;
    int vertexBegin = 0, vertexEnd = 0;
    // The constraint run being relaxed: this slot's share of it.
    int runBegin = 0, runEnd = 0;
    comms::ThreadHandle thread = nullptr;
};

int ClothConstraintJob(ClothWorkerSlot& s) {
    const int n = s.runEnd - s.runBegin;
    const int workers = s.workers > 0 ? s.workers : 1;
    const int begin = s.runBegin + int(int64_t(n) * s.index / workers);
    const int end = s.runBegin + int(int64_t(n) * (s.index + 1) / workers);
    return RelaxClothConstraints(*s.cloth, s.positions, begin, end);
}

namespace {

constexpr int kMaxClothWorkers = 32;
constexpr int kRounds = 5;
constexpr int kConstraintPasses = 5;

void ConstraintPass(ClothWorkerSlot& s) { ClothConstraintJob(s); }

// Runs the slot's task when one is set; until stopped, otherwise polls: a
// short spin after a task, then every 3 ms. The constraints are relaxed in
// runs without shared vertices (two workers would otherwise lose each
// other's moves of a shared vertex), so a step has a barrier per run and
// pass: 155 on a 100 x 100 sheet of 6 runs. A worker that slept 3 ms at
// each of them made that step take 482 ms on 8 workers against 2.2 ms on
// the calling thread alone (1.4 ms with the spin): the workers would slow
// the step they are there to speed up. Slot 0 runs on the coordinator with
// its stop flag set and returns after one task.
void ClothWorkerLoop(ClothWorkerSlot& s) {
    int idle = 0;
    for (;;) {
        if (ClothTask t = s.task.load(std::memory_order_acquire)) {
            t(s);
            s.task.store(nullptr, std::memory_order_relaxed);
            s.done.store(1, std::memory_order_release);
            idle = 0;
        }
        if (s.stop.load(std::memory_order_acquire)) return;
        if (++idle < 200000)
            _mm_pause();
        else
            comms::SleepMs(3);
    }
}

uint32_t ClothThreadMain(void* parameter) {
    ClothWorkerLoop(*static_cast<ClothWorkerSlot*>(parameter));
    return 0;
}

// Every slot runs the task once; returns when all are done.
void RunOnAllSlots(ClothWorkerSlot* slots, int n, ClothTask task) {
    for (int k = 0; k < n; ++k) {
        slots[k].done.store(0, std::memory_order_relaxed);
        slots[k].task.store(task, std::memory_order_release);
    }
    ClothWorkerLoop(slots[0]);
    for (int k = 1; k < n; ++k)
        while (!slots[k].done.load(std::memory_order_acquire)) {
        }
}

// The pen drag: the pointer's view ray meets the plane through the anchor
// that faces the camera.
void DragCloth(ClothRecord& cloth, comms::PolyMesh& mesh) {
    float pointer[2] = {0, 0};
    if (!app::GetCursorPos2D(pointer)) return;
    const comms::cVec2 at = ui::PointerToScreen(pointer[0], pointer[1]);
    cVec3 nearPoint(at.x, at.y, 0), farPoint(at.x, at.y, 1);
    paint::ScreenToWorld(nearPoint);
    paint::ScreenToWorld(farPoint);
    const cVec3 ray = farPoint - nearPoint;
    const cVec3 normal = paint::Stroke.ViewDir;
    const float den = ray.Dot(normal);
    if (!(std::fabs(den) > 1e-12f)) return;
    const float t = (cloth.dragAnchor - nearPoint).Dot(normal) / den;
    if (!std::isfinite(t)) return;
    const cVec3 hit = nearPoint + ray * t;
    const cVec3 delta = hit - cloth.dragAnchor;
    cloth.dragDelta = delta;
    cloth.dragAnchor = hit;
    for (int i = 0; i < cloth.dragged.count; ++i) {
        const ClothDragEntry& e = cloth.dragged[i];
        if (e.vertex >= 0 && e.vertex < mesh.positions.count)
            mesh.positions[e.vertex] += delta * (float(e.weight) / 65536.0f);
    }
}

}  // namespace

void ClothVertexPass(ClothWorkerSlot& s) {
    ClothRecord& cloth = *s.cloth;
    comms::PolyMesh& mesh = *s.mesh;
    VolumeObject* volume = s.volume;
    const cVec3 fall = GizmoFrame.axisY * (0.05f * ClothGravity);
    for (int i = s.vertexBegin; i < s.vertexEnd; ++i) {
        if (i < cloth.states.count) cloth.states[i] = 0;
        cVec3& p = s.positions[i];
        const cVec3 n = i < mesh.normals.count ? mesh.normals[i] : cVec3(0, 0, 0);
        const cVec3 probe = p - n;
        const float f = ProbeInstancesMax(probe.x, probe.y, probe.z, false);
        if (!(f > 16384)) {
            p -= fall;
            continue;
        }
        bool held = true;
        if (InfiniteFriction && volume) {
            cVec3 q = probe;
            volume->WorldToVolume(q);
            if (volume->SampleTrilinear(q.x, q.y, q.z, false) > 16384) {
                held = false;
                if (i < cloth.states.count) cloth.states[i] = 2;
            }
        }
        if (f > 32768) {
            p -= n;
            if (volume) volume->FindSurfaceAlongGradient(p, n);
            p += n;
            if (held && i < cloth.states.count) cloth.states[i] = n.y > 1 - ClothFriction ? 1 : 0;
        }
    }
}

void VolumeObject::ClothStep(ClothRecord& cloth) {
    comms::PolyMesh* mesh = cloth.mesh;
    if (!mesh) return;
    if (!paint::PenDown) cloth.dragging = 0;
    if (cloth.dragging) DragCloth(cloth, *mesh);
    mesh->ComputeNormals();
    if (cloth.paused) return;

    const int V = mesh->positions.count;
    if (cloth.states.count != V) {
        cloth.states.SetCount(V);
        for (int i = 0; i < V; ++i) cloth.states[i] = 0;
    }
    // Runs of constraints without shared vertices: a run's constraints may
    // be relaxed at once, the runs one after the other.
    if (cloth.batchStarts.count < 2 || cloth.batchStarts[cloth.batchStarts.count - 1] != cloth.constraints.count)
        ColourClothConstraints(cloth);

    int n = ClothWorkerOverride > 0 ? ClothWorkerOverride : app::WorkerCount;
    if (n < 1) n = 1;
    if (n > kMaxClothWorkers) n = kMaxClothWorkers;
    ClothWorkerSlot slots[kMaxClothWorkers];
    auto setUp = [&](int k) {
        ClothWorkerSlot& s = slots[k];
        s.cloth = &cloth;
        s.positions = mesh->positions.items;
        s.mesh = mesh;
        s.volume = this;
        s.index = k;
        s.workers = n;
        s.vertexBegin = int(int64_t(V) * k / n);
        s.vertexEnd = int(int64_t(V) * (k + 1) / n);
        s.stop.store(k == 0 ? 1 : 0);
        s.done.store(0);
    };
    for (int k = 0; k < n; ++k) setUp(k);
    for (int k = 1; k < n; ++k) {
        slots[k].thread = comms::ThreadStart(ClothThreadMain, &slots[k], false);
        if (slots[k].thread) continue;
        // Without every worker the step runs on the calling thread alone.
        for (int j = 1; j < k; ++j) slots[j].stop.store(1, std::memory_order_release);
        for (int j = 1; j < k; ++j) comms::ThreadJoin(&slots[j].thread);
        n = 1;
        setUp(0);
        break;
    }

    for (int round = 0; round < kRounds; ++round) {
        RunOnAllSlots(slots, n, ClothVertexPass);
        for (int pass = 0; pass < kConstraintPasses; ++pass)
            for (int r = 0; r + 1 < cloth.batchStarts.count; ++r) {
                for (int k = 0; k < n; ++k) slots[k].runBegin = cloth.batchStarts[r], slots[k].runEnd = cloth.batchStarts[r + 1];
                RunOnAllSlots(slots, n, ConstraintPass);
            }
    }

    for (int k = 1; k < n; ++k) slots[k].stop.store(1, std::memory_order_release);
    for (int k = 1; k < n; ++k) comms::ThreadJoin(&slots[k].thread);
}

void RunClothStep() {
    if (ClothState.mesh && CurrentVolume) CurrentVolume->ClothStep(ClothState);
}

}  // namespace voxel
