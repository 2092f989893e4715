// The per-frame surface refresh: the full or incremental decision, the
// re-polygonisation of changed cells (device batches or the CPU loop), the
// octree and block-mesh upkeep and the screen area an incremental frame
// redraws.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/brush_modes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/pens/texel_paint.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/option_values.h"
#include "ui/commands/background.h"
#include "ui/panels/panels.h"
#include "voxel/core/block_meshes.h"
#include "voxel/core/parallel.h"
#include "voxel/settings/render_params.h"
#include "voxel/core/surface_dab.h"
#include "voxel/render/surface_frame.h"
#include "voxel/render/tool_frame.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

bool BoundsDeferredByStroke() {
    return paint::PenDown && paint::GetActiveTool() == &GetVoxelTool() && !paint::VoxelModeIsAirbrush();
}

uint8_t FullRedraw = 0;

void RequestFullSurfaceRefresh() {
    ++VoxelChangeCounter;
    FullRedraw = 1;
}
uint8_t IncrementalFrame = 0;
bool IncrementalDrawingAllowed = true;
bool IncrementalRender = true;
bool WireframeView = false;
int SurfaceViewMode = 0;
comms::cVec3 ViewLightDirection{-0.3f, 0.5f, 1.0f};
bool HighlightCurrentVolume = true;
bool SuppressSurfaceBake = false;
SurfaceTarget IncrementalTarget;
SurfaceRefreshStats LastRefreshStats;

namespace {

uint32_t EngineClock() { return app::Ticks(); }

constexpr int kDeviceListLimit = 1024;
constexpr int kDeviceBatchCells = 3584;
constexpr int kDeviceBatchSpan = 30;  // maximum minus minimum on an axis
constexpr int kF8 = 0x77;
const comms::cRect kEmptyRect(10000, 10000, -20000, -20000);

// The render facade's scene matrix (the view-projection, times a volume's
// placement while one is drawn).
comms::cMat4 SceneMatrix() {
    const comms::cMat4* m = comms::RenderSystem::GetSceneParams();
    return m ? *m : comms::cMat4::Identity;
}

// Six probe points scaled by 50 map more than 1e-6 apart.
bool SceneMoved(const comms::cMat4& a, const comms::cMat4& b) {
    static const comms::cVec3 probes[6] = {{50, 0, 0}, {-50, 0, 0}, {0, 50, 0}, {0, -50, 0}, {0, 0, 50}, {0, 0, -50}};
    for (const comms::cVec3& p : probes) {
        comms::cVec3 pa = p, pb = p;
        TransformPoint(a, pa);
        TransformPoint(b, pb);
        if ((pa - pb).Length() > 1e-6f) return true;
    }
    return false;
}

void SetSceneMatrix(const comms::cMat4& m) { comms::RenderSystem::SetSceneParams(m); }

// A block merged on a worker, waiting for its upload.
struct BlockBuild {
    comms::StaticMesh* mesh = nullptr;
    comms::cRect rect;
    VolumeBox box;
};

bool Crossed(const VoxelCell* c) { return (c->flags & kCellOutside) && (c->flags & kCellInside) && c->samples; }

VoxelCell* PolygoniseBody(VolumeObject* v, int32_t x, int32_t y, int32_t z) { return v->PolygoniseCell(x, y, z); }

// The cell's mesh bounds (brought up to date before), or none: the octree
// node of level 0.
void StoreCellBounds(VolumeObject& v, const CellKey& k) {
    VoxelCell* c = v.FindCell(k.x, k.y, k.z);
    if (!c) return;
    if (c->mesh) {
        v.octree.SetNode(0, k.x, k.y, k.z, c->mesh->bounds);
    } else {
        VolumeBox none;
        for (int a = 0; a < 3; ++a) none.min[a] = 100000, none.max[a] = -100000;
        v.octree.SetNode(0, k.x, k.y, k.z, none);
    }
}

void AddToRedrawRect(const CellMesh& mesh) {
    const int16_t* r = mesh.screenRect;
    if (r[2] > 0 && r[3] > 0) RedrawRect.Union(comms::cRect(float(r[0]), float(r[1]), float(r[2]), float(r[3])));
}

template <class Fn>
void ForEachKey(VolumeObject::DirtyGrid& grid, Fn fn) {
    VolumeObject::DirtyGrid::Iterator it;
    grid.Begin(it);
    for (int i = grid.NextIndex(it); i >= 0; i = grid.NextIndex(it))
        if (VolumeObject::DirtyGrid::Node* n = grid.NodeAt(i))
            fn(CellKey{int32_t(n->key.k1), int32_t(n->key.k2), int32_t(n->key.k3)}, n->value);
}

// The incremental target at the power-of-two size of the viewport.
void EnsureIncrementalTarget() {
    if (!comms::cRender::GetRenderer()) return;
    int w = 0, h = 0;
    ViewportSize(w, h);
    const int W = PowerOfTwoAtLeast(w), H = PowerOfTwoAtLeast(h);
    SurfaceTarget& t = IncrementalTarget;
    if (t.texture >= 0 && t.depth >= 0 && t.width == W && t.height == H) return;
    EnsureSurfaceTarget(t, W, H);
    if (t.texture < 0) return;
    comms::cRender::PushRenderTargets(&t.texture, 1, t.depth, nullptr, false);
    const comms::cColor clear(0, 0, 0, 0);
    comms::cRender::ClearBuffers(true, true, &clear, 1.0f);
    comms::cRender::PopRenderTargets();
}

// The viewport background painted into the redraw area of the incremental
// target (which is taller than the viewport by H - height).
void PaintIncrementalBackground() {
    if (!comms::cRender::GetRenderer() || IncrementalTarget.texture < 0) return;
    int w = 0, h = 0;
    ViewportSize(w, h);
    comms::RenderSystem::FlushAll();
    comms::RenderSystem::ResetShaderOverride();
    comms::cRender::PushRenderTargets(&IncrementalTarget.texture, 1, IncrementalTarget.depth, nullptr, false);
    comms::cRender::SetVertexBuffer(-1, 0);
    comms::cRender::SetIndexBuffer(-1);
    const float rect[4] = {RedrawRect.x, RedrawRect.y, RedrawRect.width, RedrawRect.height};
    ui::RenderBackground(rect, float(IncrementalTarget.height - h));
    comms::RenderSystem::SetDepthTest(true);
    comms::cRender::PopRenderTargets();
}

}  // namespace

uint32_t (*SurfaceClock)() = EngineClock;

void EnsureSurfaceTarget(SurfaceTarget& t, int width, int height) {
    if (t.texture >= 0 && t.depth >= 0 && t.width == width && t.height == height) return;
    namespace R = comms::cRender;
    if (t.texture >= 0) R::DeleteTexture(t.texture);
    if (t.depth >= 0) R::DeleteTexture(t.depth);
    // A render texture without a sampler state of its own cannot be bound
    // for sampling: the copy-back and the passes reading the depth and
    // shadow targets would read whatever texture was bound last.
    t.texture = R::CreateRenderTexture(width, height, comms::cImage::Rgba8, comms::RenderSystem::GetSamplerLinearClamp(),
                                       false, 0);
    t.depth = t.texture >= 0 ? R::CreateDepthBuffer(t.texture) : -1;
    t.width = width, t.height = height;
}

int PowerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

void ViewportSize(int& width, int& height) {
    width = 640, height = 480;
    if (comms::cViewer* cam = comms::cRender::GetCurrentCamera()) {
        width = int(cam->ViewportWidth());
        height = int(cam->ViewportHeight());
    }
}

void SplitIntoDeviceBatches(const DynArray<CellKey>& cells, DynArray<int>& starts) {
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    int inBatch = 0;
    for (int i = 0; i < cells.Count(); ++i) {
        const int32_t c[3] = {cells[i].x, cells[i].y, cells[i].z};
        bool fits = inBatch > 0 && inBatch < kDeviceBatchCells;
        for (int a = 0; fits && a < 3; ++a)
            fits = int64_t(std::max(hi[a], c[a])) - int64_t(std::min(lo[a], c[a])) <= kDeviceBatchSpan;
        if (!fits) {
            starts.Add(i);
            inBatch = 0;
            for (int a = 0; a < 3; ++a) lo[a] = hi[a] = c[a];
        }
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
        ++inBatch;
    }
}

bool IncrementalRenderCondition() {
    if (ui::CurrentRoom() != 0) return false;
    if (!IncrementalRender || CastShadows) return false;
    switch (VoxelToolMode()) {
    case 21: case 22: case 23: case 24: case 33: case 38: case 39: case 40:
        return false;
    default:
        return true;
    }
}

float DrawingStateSignature() {
    float s = float(paint::SymmetryFlags);
    s += paint::SymmetryCentre.x + paint::SymmetryCentre.y + paint::SymmetryCentre.z;
    s += ui::opt::LightAmbient;
    s += ViewLightDirection.x + ViewLightDirection.y + ViewLightDirection.z;
    s += IncrementalRender ? 1.0f : 0.0f;
    // A placed model held still by the model-placing modes.
    s += ModelPlacing.fixed ? 1.0f : 0.0f;
    s += CastShadows ? 1.0f : 0.0f;
    paint::BasicTool* tool = paint::GetActiveTool();
    const bool highlight = HighlightCurrentVolume && tool && std::string(tool->name.c_str()) == "Voxels";
    s += highlight ? 1.0f : 0.0f;
    s += paint::CurrentColor[0] + paint::CurrentColor[1] + paint::CurrentColor[2];
    s += ui::opt::ShowAxis ? 1.0f : 0.0f;
    s += ui::opt::ShowGrid ? 1.0f : 0.0f;
    s += WireframeView ? 1.0f : 0.0f;
    return s;
}

namespace {

// 1. The view and the drawing state: whether this frame may redraw only what
// changed, and the full redraw after the view or the state moved.
void DecideIncrementalFrame() {
    static bool started = false;
    static comms::cMat4 lastMatrix;
    static int lastViewMode = 0;
    static float lastSignature = 0;
    static uint16_t lastStamp = 0;
    static uint32_t lastChange = 0;
    static bool lastRecent = true;
    static uint8_t lastIncremental = 0;
    const uint32_t now = SurfaceClock();
    const comms::cMat4 scene = SceneMatrix();
    const float signature = DrawingStateSignature();
    if (!started) {
        started = true;
        lastMatrix = scene;
        lastViewMode = SurfaceViewMode;
        lastSignature = signature;
        lastStamp = VoxelChangeCounter;
        lastChange = now;
    }
    if (SceneMoved(scene, lastMatrix)) lastChange = now;
    const bool recent = now - lastChange < 300u;
    IncrementalFrame = uint8_t(!recent && SurfaceViewMode == lastViewMode && IncrementalDrawingAllowed &&
                               IncrementalTarget.texture >= 0 && IncrementalTarget.depth >= 0 &&
                               IncrementalRenderCondition());
    if (IncrementalFrame != lastIncremental) ++VoxelChangeCounter;
    lastViewMode = SurfaceViewMode;
    lastIncremental = IncrementalFrame;
    if (recent != lastRecent || recent || signature != lastSignature || VoxelChangeCounter != lastStamp) {
        lastMatrix = scene;
        lastSignature = signature;
        for (int i = 0; i < VolumeList.Count(); ++i) {
            FullRedraw = 1;
            ++VoxelChangeCounter;
        }
        if (VolumeList.Count() == 0) FullRedraw = 1;
        lastStamp = VoxelChangeCounter;
        lastRecent = recent;
    }
}

// 4. The cell lists: the cells to re-polygonise and those whose bounds alone
// are brought up to date.
void ListChangedCells(VolumeObject& v, DynArray<CellKey>& polygonise, DynArray<CellKey>& boundsOnly) {
    polygonise.NValues = 0;
    boundsOnly.NValues = 0;
    ForEachKey(v.cellDirty, [&](const CellKey& k, uint32_t kind) {
        VoxelCell* c = v.FindCell(k.x, k.y, k.z);
        if (c && kind == 1) {
            if (Crossed(c)) c->EnsureMesh();
            polygonise.Add(k);
        } else {
            boundsOnly.Add(k);
        }
    });
    LastRefreshStats.polygonisedCells = polygonise.Count();
    LastRefreshStats.boundsOnlyCells = boundsOnly.Count();
}

// 5. The screen area the old meshes covered; a full redraw takes the whole
// viewport.
void AddOldMeshArea(VolumeObject& v, const comms::cMat4& saved) {
    if (IncrementalFrame && !FullRedraw) {
        SetSceneMatrix(v.volumeToWorld * saved);
        ForEachKey(v.redrawGrid, [&](const CellKey& k, uint32_t) {
            VoxelCell* c = v.FindCell(k.x, k.y, k.z);
            if (!c || !c->mesh) return;
            c->UpdateScreenRect(VoxelChangeCounter);
            AddToRedrawRect(*c->mesh);
        });
        SetSceneMatrix(saved);
    }
    if (FullRedraw) {
        int w = 0, h = 0;
        ViewportSize(w, h);
        RedrawRect = comms::cRect(0, 0, float(w), float(h));
    }
}

// 6a. The crossed cells of the list polygonised in device batches; a batch
// the device does not take runs on the CPU.
void PolygoniseInDeviceBatches(VolumeObject& v, const DynArray<CellKey>& polygonise) {
    static DynArray<CellKey> batchCells;
    batchCells.NValues = 0;
    for (int i = 0; i < polygonise.Count(); ++i) {
        const CellKey& k = polygonise[i];
        VoxelCell* c = v.FindCell(k.x, k.y, k.z);
        if (!c) continue;
        c->flags |= kCellChanged;
        if (c->mesh) {
            if (c->mesh->auxiliary.Count() > 0) {
                c->mesh->vertices.Free();
                c->mesh->indices.Free();
            } else {
                c->FreeMesh();
            }
        }
        if (Crossed(c)) batchCells.Add(k);
    }
    static DynArray<int> starts;
    starts.NValues = 0;
    SplitIntoDeviceBatches(batchCells, starts);
    for (int b = 0; b < starts.Count(); ++b) {
        const int first = starts[b], end = b + 1 < starts.Count() ? starts[b + 1] : batchCells.Count();
        ++LastRefreshStats.gpuBatches;
        if (PolygoniseBatchOnDevice(v, &batchCells[first], end - first)) continue;
        // Without the device the batch runs on the CPU all the same.
        for (int i = first; i < end; ++i) {
            VoxelCell* c = v.FindCell(batchCells[i].x, batchCells[i].y, batchCells[i].z);
            if (c) c->EnsureMesh();
        }
        static DynArray<CellKey> part;
        part.NValues = 0;
        for (int i = first; i < end; ++i) part.Add(batchCells[i]);
        v.RunCellPass(part, PolygoniseBody);
        LastRefreshStats.cpuCells += end - first;
    }
}

// 6. Polygonisation: small lists in device batches, the rest on the CPU.
void PolygoniseCells(VolumeObject& v, const DynArray<CellKey>& polygonise) {
    if (UseCUDA && polygonise.Count() < kDeviceListLimit) {
        PolygoniseInDeviceBatches(v, polygonise);
    } else {
        v.RunCellPass(polygonise, PolygoniseBody);
        LastRefreshStats.cpuCells = polygonise.Count();
    }
}

// 7. Bounds at octree level 0, unless a stroke defers them: the meshes'
// bounds on the workers, the octree's nodes on this thread.
void StoreLevelZeroBounds(VolumeObject& v, const DynArray<CellKey>& polygonise, const DynArray<CellKey>& boundsOnly) {
    if (BoundsDeferredByStroke()) return;
    const int n = polygonise.Count(), total = n + boundsOnly.Count();
    ParallelForRange(0, total, [&](int i) {
        const CellKey& k = i < n ? polygonise[i] : boundsOnly[i - n];
        if (VoxelCell* c = v.FindCell(k.x, k.y, k.z); c && c->mesh) c->UpdateMeshBounds(c->mesh->vertices);
    });
    for (int i = 0; i < n; ++i) StoreCellBounds(v, polygonise[i]);
    for (int i = 0; i < boundsOnly.Count(); ++i) StoreCellBounds(v, boundsOnly[i]);
}

// 8. The screen area of the new meshes, painted with the background.
void PaintNewMeshArea(VolumeObject& v, const comms::cMat4& saved) {
    if (!IncrementalFrame) return;
    SetSceneMatrix(v.volumeToWorld * saved);
    ForEachKey(v.redrawGrid, [&](const CellKey& k, uint32_t) {
        VoxelCell* c = v.FindCell(k.x, k.y, k.z);
        if (!c || !c->mesh) return;
        const VolumeBox stored = c->mesh->bounds;
        c->UpdateMeshBounds(c->mesh->vertices);
        c->stamp = int16_t(VoxelChangeCounter + 1);
        c->UpdateScreenRect(VoxelChangeCounter);
        c->mesh->bounds = stored;
        AddToRedrawRect(*c->mesh);
    });
    SetSceneMatrix(saved);
    if (RedrawRect.width > 0) PaintIncrementalBackground();
}

// 9. The block meshes of the touched blocks: the old ones freed and the
// new ones uploaded here, the cell meshes merged on the workers.
void RebuildTouchedBlocks(VolumeObject& v) {
    static DynArray<CellKey> blocks;
    static std::vector<BlockBuild> built;
    blocks.NValues = 0;
    ForEachKey(v.coarseDirty, [&](const CellKey& k, uint32_t) { blocks.Add(k); });
    for (int i = 0; i < blocks.Count(); ++i) {
        const UniKey3 key = KeyOf(blocks[i].x, blocks[i].y, blocks[i].z);
        UniHash<UniKey3, BlockMeshEntry>::Iterator it;
        v.blockMeshes.BeginKey(key, it);
        while (BlockMeshEntry* old = v.blockMeshes.NextValue(it)) {
            delete old->mesh;
            old->mesh = nullptr;
        }
        v.blockMeshes.RemoveNth(key, -1);
    }
    built.assign(size_t(blocks.Count()), BlockBuild());
    VoxelSurfaceVertexFormat();
    ParallelForRange(0, blocks.Count(), [&](int i) {
        BlockBuild& b = built[i];
        b.rect = kEmptyRect;
        for (int a = 0; a < 3; ++a) b.box.min[a] = 1e30f, b.box.max[a] = -1e30f;
        b.mesh = v.MergeBlockMesh(blocks[i].x, blocks[i].y, blocks[i].z, b.rect, b.box);
    });
    for (int i = 0; i < blocks.Count(); ++i) {
        BlockBuild& b = built[i];
        if (!b.mesh) continue;
        VolumeObject::UploadBlockMesh(b.mesh);
        BlockMeshEntry entry;
        entry.mesh = b.mesh;
        entry.rect[0] = b.rect.x, entry.rect[1] = b.rect.y, entry.rect[2] = b.rect.width, entry.rect[3] = b.rect.height;
        entry.box = b.box;
        entry.stamp = uint16_t(VoxelChangeCounter - 1234u);
        v.blockMeshes.PushFront(KeyOf(blocks[i].x, blocks[i].y, blocks[i].z), entry);
        b.mesh = nullptr;
        ++LastRefreshStats.rebuiltBlocks;
    }
}

}  // namespace

int VolumeObject::RefreshSurface(bool forceCpu) {
    const bool savedCuda = UseCUDA;
    if (forceCpu) UseCUDA = false;
    LastRefreshStats = SurfaceRefreshStats();

    DecideIncrementalFrame();
    // 2. Surface edits baked into the samples while F8 is held.
    if (coarseDirty.NodesInUse() > 0 && !SuppressSurfaceBake && app::IsKeyPressed(kF8)) SurfaceToVoxels();
    // 3. The incremental target.
    if (IncrementalDrawingAllowed) EnsureIncrementalTarget();

    static DynArray<CellKey> polygonise, boundsOnly;
    ListChangedCells(*this, polygonise, boundsOnly);
    const comms::cMat4 saved = SceneMatrix();
    AddOldMeshArea(*this, saved);
    PolygoniseCells(*this, polygonise);
    StoreLevelZeroBounds(*this, polygonise, boundsOnly);
    PaintNewMeshArea(*this, saved);
    RebuildTouchedBlocks(*this);

    // 10. The sets emptied, the upper octree levels, "UseCUDA" back.
    coarseDirty.Clear();
    cellDirty.Clear();
    redrawGrid.Clear();
    octree.Update(*this);
    if (forceCpu) UseCUDA = savedCuda;
    return 0;
}

}  // namespace voxel
