// One refinement step of a dab: edges or faces too long or too large for the
// wanted edge length near the dabs mark their corners, then every face with
// a marked edge is split.
#include <cmath>
#include <vector>

#include "paint/pens/brush_dabs.h"
#include "ui/options/option_values.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/splits.h"

namespace voxel {

namespace {

using comms::cVec3;
using EdgeTable = UniHash<UniKey2, FaceRef>;

// A cell mesh this large is left alone.
constexpr int kMaxRefinedCellVertices = 20000;

SurfaceVertex& Record(VertexId id) { return SurfaceVertexTable::At(id); }


// The limit is strict, so a cell mesh of exactly 20000 vertices is still refined. The mesh pointer
// is read unchecked; MarkLongEdges tests it for null first.
bool Crowded(const FaceRef& f) { return f.mesh->vertices.Count() > kMaxRefinedCellVertices; }

// Marks both ends of an edge that is long for its place. With plain the raw length must exceed 8 *
// edgeLength; otherwise the length is first scaled by the dab falloff and 0.25. At edgeLength 1
// and a falloff of 1 an edge must be longer than 4, at a falloff of 0.5 longer than 8.
void MarkLongEdges(SurfaceEditMesh& mesh, float edgeLength, bool plain) {
    const float threshold = plain ? 8.0f * edgeLength : edgeLength;
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (EdgeTable::Node* node = mesh.edgeFaces.NextNode(it)) {
        const uint32_t from = node->key.k1, to = node->key.k2;
        // An edge between two faces is stored once per direction. Taking only the entry whose
        // second id is the smaller measures it once.
        if (!(to < from)) continue;
        SurfaceVertex &a = Record(VertexId(from)), &b = Record(VertexId(to));
        if (a.Boundary() || b.Boundary() || !node->value.mesh) continue;
        if (Crowded(node->value)) {
            // A vertex shared with a smaller cell mesh also loses a mark set earlier in this walk,
            // though a later edge can set it again.
            a.ClearFlags(kStateSplitMark);
            b.ClearFlags(kStateSplitMark);
            continue;
        }
        const cVec3 d = b.position - a.position;
        const cVec3 middle = a.position + d * 0.5f;
        float length = comms::ApproxSqrt(d.Dot(d));
        // From here on length is the weighted value, so the reach passed to IsNearTipColumn
        // shrinks with the falloff too.
        if (!plain) length = paint::DabList.MaxSquareFalloff(middle, 0.25f * length) * 0.25f * length;
        if (!(length > threshold) || !paint::DabList.IsNearTipColumn(middle, 0.5f * length, 1.1f)) continue;
        a.AddFlags(kStateSplitMark);
        b.AddFlags(kStateSplitMark);
        // A corner with too many edges gets its whole face split.
        VertexId ids[3];
        if (!FaceCornerIds(node->value, ids)) continue;
        for (const VertexId id : ids)
            if (Record(id).valence > 9) {
                // Three marked corners give three edges with both ends marked, which
                // SplitMarkedTriangle cuts into four triangles.
                for (const VertexId c : ids) Record(c).AddFlags(kStateSplitMark);
                break;
            }
    }
}

// Judges each face by its inradius, so a long but thin face counts as small. shapeLimit also
// rejects slivers by their shape.
void MarkLargeFaces(SurfaceEditMesh& mesh, float edgeLength, bool plain, bool shapeLimit) {
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (EdgeTable::Node* node = mesh.edgeFaces.NextNode(it)) {
        const uint32_t from = node->key.k1, to = node->key.k2;
        VertexId ids[3];
        if (!(from < to) || !FaceCornerIds(node->value, ids)) continue;
        // A face is stored under three directed edges; only the one leaving its smallest corner id
        // for a larger one passes. Of 4->7, 7->9 and 9->4 that is 4->7.
        if (uint32_t(ids[0]) < from || uint32_t(ids[1]) < from || uint32_t(ids[2]) < from) continue;
        if (Crowded(node->value)) {
            for (const VertexId id : ids) Record(id).ClearFlags(kStateSplitMark);
            continue;
        }
        if (Record(ids[0]).Boundary() || Record(ids[1]).Boundary() || Record(ids[2]).Boundary()) continue;
        const cVec3 &p0 = Record(ids[0]).position, &p1 = Record(ids[1]).position, &p2 = Record(ids[2]).position;
        const float a = (p1 - p0).Length(), b = (p2 - p1).Length(), c = (p0 - p2).Length();
        const cVec3 centroid = (p0 + p1 + p2) * 0.3333333f;
        const float s = (a + b + c) * 0.5f;
        float r;
        float shape = 1.0f;  // inradius over twice the circumradius
        if (!shapeLimit) {
            // Sides 3, 4 and 5 give s = 6 and r = sqrt(3 * 2 * 1 / 6) = 1.
            r = std::sqrt((s - a) * (s - b) * (s - c) / s);
        } else {
            const float area = std::sqrt((s - c) * (s - b) * (s - a) * s);
            r = area / s;
            // The 3-4-5 triangle has area 6 and gives 1 / (30 / 6) = 0.2; an equilateral one gives
            // 0.25, the largest value possible.
            shape = r / (a * 0.5f * b * c / area);
        }
        if (!plain) r = paint::DabList.MaxSquareFalloff(centroid, 0.5f * r) * 0.25f * r;
        // NaN sizes of degenerate faces fail every comparison.
        if (!(r > edgeLength) || !paint::DabList.IsNearTipColumn(centroid, r, 1.1f)) continue;
        if (shapeLimit && !(shape > 0.01f)) continue;
        node->value.quality = r / edgeLength;
        for (const VertexId id : ids) Record(id).AddFlags(kStateSplitMark);
    }
}

// The queue of the split stage; keeps its storage from step to step.
std::vector<UniKey2> SplitQueue;

}  // namespace

// Marks, queues, then splits. The step limit ends a caller's loop after step 6 even if faces stay
// too large. A mode other than 0, 1 or 2 adds no marks, and the faces are then chosen by the marks
// already present.
bool SurfaceEditMesh::SplitStep(int step, float edgeLength, int mode, bool plain) {
    if (step > 6) return false;
    const float least = 0.01f * ui::opt::GeneralPen.PenRadius;
    if (edgeLength < least) edgeLength = least;
    if (mode == 0)
        MarkLongEdges(*this, edgeLength, plain);
    else if (mode == 1 || mode == 2)
        MarkLargeFaces(*this, edgeLength, plain, mode == 2);

    // Keys are collected first because splitting adds to and removes from edgeFaces, which must
    // not happen while it is being walked.
    SplitQueue.clear();
    EdgeTable::Iterator it;
    edgeFaces.Begin(it);
    while (const EdgeTable::Node* node = edgeFaces.NextNode(it)) {
        VertexId ids[3];
        if (!FaceCornerIds(node->value, ids)) continue;
        for (int k = 0; k < 3; ++k) {
            SurfaceVertex &r = Record(ids[k]), &next = Record(ids[(k + 1) % 3]);
            if (r.Has(kStateSplitMark) && next.Has(kStateSplitMark) && !(r.Boundary() && next.Boundary())) {
                SplitQueue.push_back(node->key);
                break;
            }
            // Reached only for an edge that is not to be split, so a face without any such edge
            // gets all three corners accepted.
            r.AddFlags(kStateAccepted);
        }
    }
    // A face is queued under each of its directed edges. Once the first entry has split it, the
    // keys of its cut edges no longer exist and are refused.
    for (size_t p = 0; p < SplitQueue.size(); ++p) {
        // Runs at entries 127, 383, 639 and so on, between two splits, when no node pointer into
        // the tables is in use.
        if (p % 256 == 127) {
            edgeSplitVertices.GrowIfLoaded();
            vertexCellCoords.GrowIfLoaded();
            edgeFaces.GrowIfLoaded();
            vertexCells.GrowIfLoaded();
        }
        SplitMarkedTriangle(*this, VertexId(SplitQueue[p].k1), VertexId(SplitQueue[p].k2));
    }
    // Tells that faces were queued; refusals by SplitMarkedTriangle do not change the result.
    return !SplitQueue.empty();
}

}  // namespace voxel
