// Relaxing, moving and re-snapping the selected vertices of the retopology
// mesh, and the one-pass smooth of the whole mesh.

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/snapping.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/mesh_symmetry.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/picks/ray_tests.h"
#include "ui/options/option_values.h"

namespace retopo {

using comms::cVec3;

namespace {

// The work mode in which the user's own vertex selection is smoothed.
constexpr int kSelectAndOperateMode = 13;

bool Finite(const cVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool IsBorderEdge(const ClusteredMesh& m, int a, int b) { return m.EdgeFaces.Count(EdgeKey(a, b)) == 1; }

// The relax target of v from the current positions.
cVec3 RelaxTarget(const ClusteredMesh& m, int v, bool fixBorders) {
    // A border vertex is averaged over its border neighbours alone, so an open edge is smoothed
    // along itself and not pulled inwards: with three neighbours, two of them over border edges,
    // the target is the middle of those two.
    const cVec3 own = m.Positions[v];
    cVec3 all(0, 0, 0), border(0, 0, 0);
    int nAll = 0, nBorder = 0;
    UniHash<int, int>::Iterator it;
    m.VertNeighbours.BeginKey(v, it);
    while (const int* w = m.VertNeighbours.NextValue(it)) {
        if (uint32_t(*w) >= uint32_t(m.Positions.NValues)) continue;
        const cVec3 p = m.Positions[*w];
        all += p, ++nAll;
        if (IsBorderEdge(m, v, *w)) border += p, ++nBorder;
    }
    // These stay put: a vertex without neighbours, a border vertex when borders are fixed, and one
    // with border edges only, such as the corner of an open patch.
    if (nAll == 0 || (fixBorders && nBorder > 0) || nBorder == nAll) return own;
    const cVec3 t = nBorder > 0 ? border * (1.0f / float(nBorder)) : all * (1.0f / float(nAll));
    return Finite(t) ? t : own;
}

// The shared context of one snapping pass; one pass runs at a time.
struct SnapPass {
    ClusteredMesh* mesh = nullptr;
    bool guarded = false;
    bool flip = false;
    cVec3 singleDirection{0, 0, 0};
    bool single = false;
    std::vector<cVec3> before;  // positions before the pass
    std::vector<cVec3> result;  // per selection index
};
SnapPass g_pass;

// Runs in parallel: positions are read from the copy in before, and each task writes only its own
// entry of result, so the outcome does not depend on the order.
void SnapOne(int a) {
    SnapPass& s = g_pass;
    ClusteredMesh& m = *s.mesh;
    const int v = m.SelVerts[a];
    const cVec3 old = s.before[size_t(v)];
    const cVec3 dir = s.single ? s.singleDirection : m.Normals[v];
    int face = -1;
    cVec3 snapped = m.SnapToSurface(old, dir, &face, s.flip);
    if (!Finite(snapped)) snapped = old, face = -1;
    float reach = 5.0f;
    UniHash<int, int>::Iterator it;
    m.VertNeighbours.BeginKey(v, it);
    while (const int* w = m.VertNeighbours.NextValue(it))
        if (uint32_t(*w) < s.before.size()) reach = std::max(reach, (s.before[size_t(*w)] - snapped).Length());
    // The guard takes a snapped point only when a face was hit and the jump is no longer than
    // reach: 5, or the distance to the farthest neighbour if that is larger. A jump of 9 passes
    // with a neighbour 12 away and fails when the farthest is 7. A refused vertex returns to its
    // entry in SelVertPositions, if it has one.
    if (s.guarded && !(face != -1 && (snapped - old).Length() <= reach))
        snapped = a < m.SelVertPositions.NValues ? m.SelVertPositions[a] : old;
    s.result[size_t(a)] = snapped;
}

}  // namespace

void SnapSelectedVertices(ClusteredMesh& m, bool guarded, bool flipTowardsView) {
    if (m.Positions.NValues != m.Normals.NValues) return;
    const int n = m.SelVerts.NValues;
    if (n == 0) return;
    // SnapOne indexes without checks, so one index out of range gives up the whole pass before
    // anything is snapped.
    for (int a = 0; a < n; ++a)
        if (uint32_t(m.SelVerts[a]) >= uint32_t(m.Positions.NValues)) return;
    SnapPass& s = g_pass;
    s.mesh = &m;
    s.guarded = guarded;
    s.flip = flipTowardsView;
    s.single = n == 1;
    s.singleDirection = paint::Stroke.ViewDir * -1.0f;
    s.before.assign(m.Positions.begin(), m.Positions.end());
    s.result.assign(size_t(n), cVec3(0, 0, 0));
    const bool bothSides = scene::PickBothSides;
    // Set before the box tree is built and put back once it is freed, so the change to this shared
    // flag lasts for the pass only.
    if (ui::opt::SnappingMethod2 == kSnapToOuter) scene::PickBothSides = false;
    scene::BuildSurfaceBoxTree();
    tbb::parallel_for(0, n, [](int a) { SnapOne(a); });
    scene::FreeSurfaceBoxTree();
    scene::PickBothSides = bothSides;
    for (int a = 0; a < n; ++a) m.Positions[m.SelVerts[a]] = s.result[size_t(a)];
    // Mirror partners after every own position: where both partners are
    // selected the one on the positive side leads.
    std::vector<uint8_t> selected(size_t(m.Positions.NValues), 0);
    for (int a = 0; a < n; ++a) selected[size_t(m.SelVerts[a])] = 1;
    const cVec3 positive(10000, 10000, 10000);
    // Of two selected partners the one off the positive side is skipped, since mirroring it too
    // would overwrite the position of the leading one.
    for (int a = 0; a < n; ++a) {
        const int v = m.SelVerts[a];
        const int r = m.GetMirrorVert(v);
        if (r >= 0 && r != v && r < m.Positions.NValues && selected[size_t(r)] &&
            !SameSymmetrySide(m.Positions[v], positive))
            continue;
        m.MirrorVertPosition(v);
    }
    s.mesh = nullptr;
    s.before.clear();
    s.result.clear();
}

void RelaxSelectedVertices(ClusteredMesh& m, bool fixBorders, bool flipTowardsView) {
    const int n = m.SelVerts.NValues;
    if (n == 0) return;
    // Must come before the move: the guarded snap falls back on these positions.
    m.SaveSelPositions();
    // Every target is worked out before the first vertex moves, so the result does not depend on
    // the order of the selection.
    std::vector<cVec3> targets(size_t(n), cVec3(0, 0, 0));
    for (int i = 0; i < n; ++i) {
        const int v = m.SelVerts[i];
        targets[size_t(i)] = uint32_t(v) < uint32_t(m.Positions.NValues) ? RelaxTarget(m, v, fixBorders) : cVec3(0, 0, 0);
    }
    for (int i = 0; i < n; ++i) {
        const int v = m.SelVerts[i];
        if (uint32_t(v) >= uint32_t(m.Positions.NValues)) continue;
        const float w = i < m.SelWeights.NValues ? m.SelWeights[i] : 1.0f;
        // A vertex goes at most 70 percent of the way: weight 0.5 and degree 2 give 1, which is
        // cut to 0.7.
        float d = std::min(w * paint::SmoothDegree, 0.7f);
        if (!std::isfinite(d)) continue;
        m.Positions[v] = m.Positions[v] * (1 - d) + targets[size_t(i)] * d;
    }
    SnapSelectedVertices(m, true, flipTowardsView);
    m.Changed = true;
}

void MoveSelectedVertices(ClusteredMesh& m, const cVec3& delta) {
    const int n = m.SelVerts.NValues;
    if (n == 0 || !Finite(delta)) return;
    m.SaveSelPositions();
    for (int i = 0; i < n; ++i) {
        const int v = m.SelVerts[i];
        if (uint32_t(v) >= uint32_t(m.Positions.NValues)) continue;
        const float w = i < m.SelWeights.NValues ? m.SelWeights[i] : 1.0f;
        m.Positions[v] += delta * w;
        m.MirrorVertPosition(v);
    }
    // Unguarded, so a finite snap result is taken however far it lies from the moved vertex.
    SnapSelectedVertices(m, false, true);
    m.Changed = true;
}

void SmoothMesh(ClusteredMesh& m) {
    UV_map_Tool* tool = GetRetopoTool();
    const bool ownSelection = tool && tool->GetWorkMode() == kSelectAndOperateMode && tool->TweakVerts;
    // With no selection of the user's own to work on, every visible vertex is selected with weight
    // 1 for the relax.
    if (!(ownSelection && m.SelVerts.NValues > 0)) {
        m.SelVerts.NValues = 0;
        m.SelWeights.NValues = 0;
        m.UpdateVisibleVerts();
        for (int v = 0; v < m.Positions.NValues; ++v)
            if (m.VisibleVerts.Test(v)) m.SelVerts.Add(v), m.SelWeights.Add(1.0f);
    }
    RelaxSelectedVertices(m, false, false);
    if (!ownSelection) {
        m.SelVerts.NValues = 0;
        m.SelWeights.NValues = 0;
    }
    // Done last, so the snapping inside the relax still uses the normals from before the
    // smoothing.
    m.UpdateNormals(true);
}

}  // namespace retopo
