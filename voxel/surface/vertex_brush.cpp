// The vertex move of a clay brush dab (see vertex_brush.h).
#include "voxel/surface/vertex_brush.h"

#include <cmath>

#include "app/input/input_queries.h"
#include "paint/pens/dab_queries.h"
#include "paint/pens/general_pen.h"
#include "voxel/extensions/noise.h"
#include "voxel/core/parallel.h"
#include "voxel/surface/edit_primitives.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

VertexBrushSettings VertexBrushRule;

namespace {

// The job context: written by the pass before its loop starts, read by the
// workers.
struct VertexBrushContext {
    SurfaceEditMesh* mesh = nullptr;
    int32_t kind = 0;
    const uint32_t* words = nullptr;  // words 1 to 12 of the action record
    float strength = 0;
};
VertexBrushContext Context;

DynArray<VertexId>& AffectedList() {
    static DynArray<VertexId> list;
    return list;
}

// A move this short leaves the vertex where it is.
constexpr float kLeastMoveSq = 1e-7f;

cVec3 PositionOf(const CellVertex& v) { return cVec3(v.position[0], v.position[1], v.position[2]); }
cVec3 NormalOf(const CellVertex& v) { return cVec3(v.normal[0], v.normal[1], v.normal[2]); }

float WordFloat(const uint32_t* words, int i) {
    float f;
    std::memcpy(&f, &words[i - 1], sizeof f);
    return f;
}
int32_t WordInt(const uint32_t* words, int i) { return int32_t(words[i - 1]); }

}  // namespace

float VertexBrushStrength(float penDepth, float penRadius, float volumeScale, bool modeInverted, bool ctrlHeld) {
    const float scale = std::isfinite(volumeScale) && volumeScale > 0 ? volumeScale : 1.0f;
    const float s = 0.5f * penDepth * penRadius / scale;
    return modeInverted != ctrlHeld ? -s : s;
}

cVec3 VertexRuleTarget(int kind, const cVec3& p, const cVec3& t, const cVec3& n, float w) {
    const VertexBrushSettings& b = VertexBrushRule;
    switch (kind) {
        case 1: return paint::ClayLive(p, t, n, w);
        case 2: return paint::ClaySnake(p, t, n, w, b.snakeSharpness);
        case 3: return paint::ClayWrinkle(p, t, n, 0.25f * w);
        case 5: return paint::ClayTube(p, t, n, 0.2f * w);
        case 6: return paint::ClayCrease(p, t, n, 0.15f * w);
        case 7: return paint::ClaySmudge(p, t, n, 0.05f * w);
        case 9: return paint::ClaySwirl(p, t, n, 0.05f * w);
        case 10: return paint::ClayInflate(p, t, n, 0.1f * w, b.useFalloff);
        case 12: return paint::ClayFlatten(p, t, n, w, b.pullfaces);
        case 13: return paint::ClayRipple(p, t, n, 0.2f * w, b.frecuency);
        case 14: return paint::ClayBuild(p, t, n, 0.5f * w);
        case 15: return paint::ClayExtrude(p, t, n, w, b.extrudeDirection);
        default: return p;  // kinds 4, 8 and 11 have no rule here
    }
}

void DisplaceVertexJob(int listPosition) {
    const VertexBrushContext& c = Context;
    SurfaceEditMesh& mesh = *c.mesh;
    const VertexId id = AffectedList()[listPosition];
    const SurfaceVertex& record = SurfaceVertexTable::At(id);
    const VertexCellRef* first = mesh.vertexCells.Get(id);
    if (!first || !first->mesh || first->localIndex >= first->mesh->vertices.Count()) return;
    CellMesh& cell = *first->mesh;
    CellVertex& v = cell.vertices[first->localIndex];
    // The stroke-start copy; a cell without one measures from the vertex itself.
    const bool hasBase = cell.baseVertices.Count() == cell.vertices.Count();
    const CellVertex& base = hasBase ? cell.baseVertices[first->localIndex] : v;

    const cVec3 r = record.position;
    const cVec3 bn = NormalOf(base);
    cVec3 t = r;
    const float nn = bn.Dot(bn);
    if (nn > 0 && std::isfinite(nn)) {
        const cVec3 d = r - PositionOf(base);
        t = r - bn * (d.Dot(bn) / nn);
    }

    cVec3 q = VertexRuleTarget(c.kind, r, t, bn, c.strength);
    const cVec3 move = q - r;
    const float moveSq = move.Dot(move);
    if (!(moveSq > kLeastMoveSq)) return;  // also refuses a NaN target

    const float hold = float(v.freeze) / 65535.0f;
    const float noiseFactor = WordFloat(c.words, 1);
    if (noiseFactor > 0) {
        const float b = noiseFactor * NoiseTurbulence(WordFloat(c.words, 2), r.x, r.y, r.z, WordInt(c.words, 9),
                                                      (c.words[2] & 0xFFu) != 0, WordInt(c.words, 12));
        if (std::isfinite(b)) q = q * b + r * (1.0f - b);
        else q = r;
    }
    const cVec3 f = r * hold + q * (1.0f - hold);
    SetVertexPosition(mesh, id, f.x, f.y, f.z);
    v.normal[0] = v.normal[1] = v.normal[2] = 0;
}

void SurfaceEditMesh::ApplyVertexBrush(VertexBrushAction action) {
    float depth = 0, radius = 0;
    paint::GetPenParam("GeneralPen::DeepDegree", &depth);
    if (depth == 0) return;
    paint::GetPenParam("GeneralPen::PenRadius", &radius);
    const float strength = VertexBrushStrength(depth, radius, volume ? volume->scale : 1.0f,
                                               InvertActionOfMode(VoxelToolMode()), app::IsCtrlPressed());

    DynArray<VertexId>& list = AffectedList();
    list.RemoveRange(0, list.Count());  // keeps the storage
    if (volume) SurfaceVertexTable::Cover(volume->vertexIdPool.lastIssued + 1);

    UniHash<UniKey2, FaceRef>::Iterator it;
    edgeFaces.Begin(it);
    while (const UniHash<UniKey2, FaceRef>::Node* n = edgeFaces.NextNode(it)) {
        for (const uint32_t raw : {n->key.k1, n->key.k2}) {
            const VertexId id = StoredVertexId(raw);
            SurfaceVertex& r = SurfaceVertexTable::At(id);
            if (r.Boundary() || r.Has(kStateListed)) continue;
            r.AddFlags(kStateListed);
            list.Add(id);
        }
    }

    Context = VertexBrushContext{this, action.Kind(), &action.words[1], strength};
    ParallelForRange(0, list.Count(), DisplaceVertexJob);
    Context = VertexBrushContext{};
}

}  // namespace voxel
