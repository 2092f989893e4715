// The refinement rounds and edge passes of the working mesh. Each walks the
// directed edges in node-slot order while the splits, flips and collapses it
// calls add and remove entries; an entry added during the walk may be met
// by the same walk. Every visit copies its edge and face first, since the
// operation may remove the node it came from.
#include <algorithm>

#include "paint/pens/brush_dabs.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/flips.h"
#include "voxel/surface/splits.h"

namespace voxel {

namespace {

using comms::cVec3;
using EdgeTable = UniHash<UniKey2, FaceRef>;

// body(a, b, face) for every directed edge, on copies of the entry.
template <class Body>
void ForEachEdge(SurfaceEditMesh& mesh, const Body& body) {
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const EdgeTable::Node* node = mesh.edgeFaces.NextNode(it)) {
        const VertexId a = VertexId(node->key.k1), b = VertexId(node->key.k2);
        const FaceRef face = node->value;
        body(a, b, face);
    }
}

bool Boundary(VertexId id) { return SurfaceVertexTable::At(id).Boundary(); }
const cVec3& PositionOf(VertexId id) { return SurfaceVertexTable::At(id).position; }


bool RunRefineRound(SurfaceEditMesh& mesh, uint32_t rimFlags) {
    ForEachEdge(mesh, [&](VertexId a, VertexId b, const FaceRef& face) {
        SurfaceVertex& ra = SurfaceVertexTable::At(a);
        if (face.quality > 1.0f && !ra.Boundary()) ra.AddFlags(kStateSplitMark);
        for (VertexId end : {a, b}) {
            SurfaceVertex& r = SurfaceVertexTable::At(end);
            if (r.Boundary()) r.SetFlags(rimFlags);
        }
    });
    bool split = false;
    ForEachEdge(mesh, [&](VertexId a, VertexId b, const FaceRef& face) {
        VertexId ids[3];
        if (!FaceCornerIds(face, ids)) return;
        int marked = 0;
        for (const VertexId id : ids) marked += SurfaceVertexTable::At(id).Has(kStateSplitMark);
        if (marked == 3)
            split |= SplitTriangleInFour(mesh, a, b);
        else if (marked == 2)
            split |= SplitTriangleInTwo(mesh, a, b);
    });
    return split;
}

}  // namespace

bool SurfaceEditMesh::RefineRound(int step) { return step <= 6 && RunRefineRound(*this, 0); }

bool SurfaceEditMesh::RefineRoundKeepRim(int step) { return step <= 8 && RunRefineRound(*this, kStateAccepted); }

void SurfaceEditMesh::CollapseShortEdges(float length) {
    ForEachEdge(*this, [&](VertexId a, VertexId b, const FaceRef&) {
        if (!(b < a)) return;
        const cVec3 d = PositionOf(b) - PositionOf(a);
        const cVec3 middle = PositionOf(a) + d * 0.5f;
        const float l = d.FastLength();
        const float f = paint::DabList.MaxSquareFalloff(middle, l * 0.25f);
        const float e = l * std::max(1.0f, 4.0f * (1.0f - f));
        if (length > e && !Boundary(a) && !Boundary(b) && paint::DabList.IsNearTipColumn(middle, e * 0.5f, 1.1f))
            CollapseEdge(a, b);
    });
}

void SurfaceEditMesh::EqualizeEdges(bool allowCollapse) {
    ForEachEdge(*this, [&](VertexId a, VertexId b, const FaceRef& face) {
        if (!(a < b) || (Boundary(a) && Boundary(b))) return;
        VertexId s[3];
        if (!FaceCornerIds(face, s)) return;
        std::sort(s, s + 3);
        if (s[0] != a) {
            FlipEdge(*this, a, b, true, false);
            return;
        }
        // The face's first visit: its long side flipped or its short side
        // collapsed, measured against 1.3 times its mean side.
        float l[3];
        for (int k = 0; k < 3; ++k) l[k] = (PositionOf(s[k]) - PositionOf(s[(k + 1) % 3])).FastLength();
        const float reference = (l[0] + l[1] + l[2]) * 0.43333334f;
        for (int k = 0; k < 3; ++k) {
            if (l[k] > 1.5f * reference) {
                FlipEdge(*this, s[k], s[(k + 1) % 3], true, false);
                return;
            }
            if (allowCollapse && l[k] < 0.5f * reference) {
                CollapseEdge(s[k], s[(k + 1) % 3]);
                return;
            }
        }
    });
}

void SurfaceEditMesh::FlipPass(bool allowCollapse) {
    ForEachEdge(*this, [&](VertexId a, VertexId b, const FaceRef&) {
        if (!(a < b) || Boundary(a) || Boundary(b)) return;
        const SurfaceVertex &ra = SurfaceVertexTable::At(a), &rb = SurfaceVertexTable::At(b);
        if (allowCollapse && ra.valence + rb.valence == 10)
            CollapseEdge(a, b);
        else
            FlipEdge(*this, a, b, true, false);
    });
}

}  // namespace voxel
