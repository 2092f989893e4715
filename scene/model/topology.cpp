// Building and editing the topology tables of the paint model: vertices,
// normals, corners, face corner loops, the edge table, the face index maps
// and the numbering of subdivided faces.

#include <cmath>
#include <cstdint>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>


#include "comms/core/log.h"
#include "scene/model/cell_grid.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace scene {

namespace {

// Walks the whole table; an empty one gives -1, which CountPolygons turns into 0.
int LargestKey(const UniHash<int, int>& table) {
    int largest = -1;
    UniHash<int, int>::Iterator it;
    table.Begin(it);
    for (int i = table.NextIndex(it); i >= 0; i = table.NextIndex(it))
        if (table.NodeAt(i)->key > largest) largest = table.NodeAt(i)->key;
    return largest;
}

}  // namespace

// Bounds only grows here, so moving or dropping a vertex later does not shrink it.
int PaintScene::AddVertex(float x, float y, float z) {
    SceneVertex v{};
    v.Position.Set(x, y, z);
    v.Weight = 1.0f;
    Bounds.Extend(v.Position);
    return Vertices.Add(v);
}

// Normalizes its input, so callers may pass unscaled sums of normals. It always appends, even when
// an equal normal exists.
int PaintScene::AddNormal(float x, float y, float z) {
    comms::cVec3 n(x, y, z);
    n.Normalize();
    return Normals.Add(n);
}

int PaintScene::AddCorner(const FaceCorner& corner) { return Corners.Add(corner); }

void PaintScene::AddFaceCorner(int face, int corner) {
    // A corner may only go to an existing face or start the next one: a loop
    // under any other index would have no face record behind it.
    if (face < 0 || face > Faces.NValues) {
        comms::LogMessage("AddFaceCorner: face %d refused, the scene has %d faces", face, Faces.NValues);
        return;
    }
    FaceCorners.Add(face, corner);
    // The first corner of a new face also creates its record. With 6 faces, index 6 starts a face
    // and 7 is refused.
    if (face == Faces.NValues) {
        FacePatch patch;
        Faces.Add(patch);
    }
}

// Appends to list without clearing it, so a caller that reuses a list must reset it first. A
// stored loop 4,5,6,4 adds 4,5,6 and returns 3; an empty loop adds nothing.
int PaintScene::GetFaceCorners(int face, DynArray<int>& list) const {
    int n = ForEachLoopEntry(*this, face, [&](int corner) { list.Add(corner); });
    if (n == 0) return 0;
    list.NValues -= 1;  // the closing repeat
    return n - 1;
}

// AddUnique makes repeated calls for one face harmless.
void PaintScene::AddFaceEdges(int face) {
    ForEachLoopEdge(*this, face, [&](const UniKey2& key) { EdgeFaces.AddUnique(key, face); });
}

// Looks at the first two faces of the edge only, and gives -1 when there are fewer than two, as on
// an open border.
int PaintScene::FaceAcrossEdge(int f, uint32_t a, uint32_t b) {
    const UniKey2 key(a < b ? a : b, a < b ? b : a);
    const int* first = EdgeFaces.Get(key, 0);
    const int* second = EdgeFaces.Get(key, 1);
    if (!first || !second) return -1;
    return *first == f ? *second : *first;
}

// Needs a filled EdgeFaces. Faces that fail the loop or corner checks keep the links they had.
void PaintScene::LinkQuadNeighbours() {
    for (int f = 0; f < Faces.NValues; ++f) {
        int c[4];
        if (!FirstFourLoopEntries(*this, f, c)) continue;
        uint32_t v[4];
        bool valid = true;
        for (int k = 0; k < 4 && valid; ++k) {
            valid = c[k] >= 0 && c[k] < Corners.NValues;
            if (valid) v[k] = Corners[c[k]].VertexIndex;
        }
        if (!valid) continue;
        FacePatch& face = Faces[f];
        // Sides follow loop order: edge 0-1 is below, 1-2 right, 2-3 above and 3-0 left.
        face.NeighbourBelow = FaceAcrossEdge(f, v[0], v[1]);
        face.NeighbourAbove = FaceAcrossEdge(f, v[2], v[3]);
        face.NeighbourLeft = FaceAcrossEdge(f, v[3], v[0]);
        face.NeighbourRight = FaceAcrossEdge(f, v[1], v[2]);
    }
}

// All faces must be entered before any is linked, because a link is found through the other face's
// entry.
void PaintScene::BuildEdgeTable() {
    EdgeFaces.Clear();
    for (int f = 0; f < Faces.NValues; ++f) AddFaceEdges(f);
    LinkFacesAcrossEdges(EdgeFaces);
}

// Resets the links of every face and sets them from the given table, which must not change while
// the workers read it.
void PaintScene::LinkFacesAcrossEdges(UniHash<UniKey2, int>& edges) {
    const int nc = Corners.NValues;
    // Each face sets its own links and only reads the table: the faces go
    // to the workers.
    auto link = [&](int f) {
        FacePatch& face = Faces[f];
        face.NeighbourBelow = face.NeighbourAbove = face.NeighbourLeft = face.NeighbourRight = -1;
        int* links[4] = {&face.NeighbourBelow, &face.NeighbourRight, &face.NeighbourAbove, &face.NeighbourLeft};
        int edge = 0;
        ForEachLoopPair(*this, f, [&](int a, int b) {
            // Only the first four edges of a larger polygon have a link to fill.
            if (edge >= 4) return;
            // The side is used up even if the corners prove invalid, so later edges still land on
            // their own side.
            int* target = links[edge++];
            if (a < 0 || b < 0 || a >= nc || b >= nc) return;
            const uint32_t va = Corners[a].VertexIndex, vb = Corners[b].VertexIndex;
            UniHash<UniKey2, int>::Iterator it;
            // Where more than two faces share the edge, the last other face listed wins.
            edges.BeginKey(UniKey2(va < vb ? va : vb, va < vb ? vb : va), it);
            while (const int* other = edges.NextValue(it))
                if (*other != f) *target = *other;
        });
    };
    tbb::parallel_for(tbb::blocked_range<int>(0, Faces.NValues, 4096), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) link(f);
    });
}

// Leaves the record in Faces; only the edge entries and the loop go.
void PaintScene::RemoveFaceTopology(int face) {
    ForEachLoopPair(*this, face, [&](int a, int b) {
        if (a < 0 || b < 0 || a >= Corners.NValues || b >= Corners.NValues) return;
        uint32_t va = Corners[a].VertexIndex, vb = Corners[b].VertexIndex;
        EdgeFaces.Remove(UniKey2(va < vb ? va : vb, va < vb ? vb : va), face);
    });
    // Removed last, since the walk above needs the loop to find the edges.
    FaceCorners.RemoveNth(face, -1);
}

// Fills the maps between faces and polygons. A subdivided scene has its map built from the
// subdivision; an unsubdivided one gets the identity, and only while the map is empty.
void PaintScene::RefreshFaceIndexMaps() {
    const int faceCount = Faces.NValues;
    if (SubdivisionWeights.NValues > 0 && FaceCorners.NodesInUse() > 0) {
        // A map that already covers every face is taken as current, so a change that leaves the
        // face count alone does not rebuild it.
        if (FaceIndexMap.NValues >= faceCount) return;
        if (BuildSubdividedFaceMap(*this)) AppendFaceIndexUnmap();
        return;
    }
    if (PolygonCorners.NodesInUse() > 0 && FaceIndexMap.NValues == 0) {
        FaceIndexMap.NValues = 0;
        FaceIndexUnmap.NValues = 0;
        FaceIndexMap.ReserveExact(faceCount);
        FaceIndexUnmap.ReserveExact(faceCount);
        for (int i = 0; i < faceCount; ++i) {
            FaceIndexMap.Add(i);
            FaceIndexUnmap.Add(i);
        }
    }
}

// Builds the inverse of FaceIndexMap. From an empty unmap, the map [2,0,-1] gives [1,-1,0].
void PaintScene::AppendFaceIndexUnmap() {
    FaceIndexUnmap.AddCopies(-1, FaceIndexMap.NValues);
    for (int i = 0; i < FaceIndexMap.NValues; ++i) {
        int polygon = FaceIndexMap[i];
        if (polygon == -1) continue;
        if (polygon < 0 || polygon >= FaceIndexUnmap.NValues) continue;  // a map value with no slot
        // When several faces map to one polygon, the last one stays.
        FaceIndexUnmap[polygon] = i;
    }
}

// Largest key plus one, so unused polygon numbers below it count as well.
int PaintScene::CountPolygons() const { return LargestKey(PolygonCorners) + 1; }

// Turns a q by q grid of face indices into the 2q by 2q grid after one subdivision. It expects
// face b to have received its three new faces at firstNewFace + 3b, in the order of
// SubdivideFace's quad case.
void ExpandFaceGrid(DynArray<int>& list, int firstNewFace) {
    const int n = list.NValues;
    int q = int(std::lround(std::sqrt(double(n))));
    // A list that is not square is left unchanged.
    if (q * q != n) {
        comms::LogMessage("ExpandFaceGrid: %d faces do not make a square grid", n);
        return;
    }
    DynArray<int> grown;
    grown.ReserveExact(4 * n);
    grown.NValues = 4 * n;
    const int side = 2 * q;
    for (int r = 0; r < q; ++r)
        for (int c = 0; c < q; ++c) {
            const int b = list[r * q + c];
            // With list 0,1,2,3 and firstNewFace 4, face 1 has t = 7, and the first two rows
            // become 0,4,1,7 and 5,6,8,9.
            const int t = firstNewFace + 3 * b;
            grown[(2 * r) * side + 2 * c] = b;
            grown[(2 * r) * side + 2 * c + 1] = t;
            grown[(2 * r + 1) * side + 2 * c] = t + 1;
            grown[(2 * r + 1) * side + 2 * c + 1] = t + 2;
        }
    list = std::move(grown);
}

}  // namespace scene
