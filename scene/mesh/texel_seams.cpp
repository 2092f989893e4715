// The seam half of a texel store's build: the island border edges of a
// texture set's faces (directed corner edges without their reverse), the map
// of each seam edge's UV side onto its twin's (an edge of another face over
// the same two vertices, the other way round), an index of the border edges
// by texel box (wrapped copies for edges across the texture's edge), and the
// margin-link pass over 32 x 32 blocks that reads them.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>

#include "ClassEngine/intbox.h"
#include "comms/core/log.h"
#include "scene/model/face_loop.h"
#include "scene/mesh/margin_links.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/raster_op.h"
#include "voxel/extensions/int_box_tree.h"

namespace scene {

namespace {

UniKey2 Pair(int a, int b) { return UniKey2(uint32_t(a), uint32_t(b)); }

uint32_t BucketsFor(int n) { return n > 0 ? uint32_t(n) + 1 : 32u; }

// k with v + k n inside 0..n-1 for the centre v.
int WrapShift(int v, int n) {
    if (v < 0) return ((-int64_t(v) + n - 1) / n) * n;
    if (v >= n) return -(v / n) * n;
    return 0;
}

// Texel cell of a texture coordinate; false when it is not usable.
bool CellOfCoordinate(float t, int size, int& out) {
    const float s = float(size) * t;
    if (!(std::fabs(s) < 1e8f)) return false;
    out = CellOf(s);
    return true;
}

}  // namespace

bool SeamEdgeTransform(const PaintScene& scene, int faceA, int a, int b, int faceB, int twinA, int twinB,
                       SeamTransform& out) {
    comms::cMat4 F, G, inverse;
    // Without a frame on either side (no corner spans a triangle with the
    // edge) the matrix would map texels through a frame that was never
    // written: no map across is made and the edge is linked like a border,
    // to covered neighbours only.
    if (!FaceUVFrame(scene, faceA, a, b, F)) return false;
    if (!FaceUVFrame(scene, faceB, twinA, twinB, G)) return false;
    if (!comms::cMat4::Invert(G, inverse)) return false;
    F.MulAssign(inverse);
    for (int k = 0; k < 16; ++k) out.Matrix[k] = F.m[k];
    out.TwinA = int32_t(twinA);
    out.TwinB = int32_t(twinB);
    return true;
}

void MicroVertexGrid::BuildSeams(int uvSet, const int* ownerMap) {
    if (!Scene || !ownerMap || Width <= 0 || Height <= 0) return;
    PaintScene& scene = *Scene;
    const int faceCount = scene.Faces.NValues;
    const int cornerCount = scene.Corners.NValues;
    const auto vertexOf = [&](int corner) {
        return corner >= 0 && corner < cornerCount ? scene.Corners[corner].VertexIndex : 0xFFFFFFFFu;
    };

    MarginLinkInputs in;
    in.OwnerMap = ownerMap;
    in.Width = Width;
    in.Height = Height;
    in.Grid = this;
    in.Scene = &scene;

    UniHash<UniKey2, int> edges(BucketsFor(faceCount));
    for (int f = 0; f < faceCount; ++f) {
        if (scene.Faces[f].TextureSet != uvSet) continue;
        ForEachLoopPair(scene, f, [&](int a, int b) {
            if (a != b) edges.AddIfMissing(Pair(a, b), f);
        });
    }

    UniHash<UniKey2, int> seams(BucketsFor(faceCount / 2));
    UniHash<UniKey2, UniKey2> byVertices(BucketsFor(faceCount / 4));
    DynArray<UniKey2> seamOrder;
    {
        decltype(edges)::Iterator it;
        edges.Begin(it);
        while (const auto* node = edges.NextNode(it)) {
            const UniKey2 ab = node->key;
            if (edges.Get(UniKey2(ab.k2, ab.k1))) continue;  // inner edge
            seams.AddIfMissing(ab, node->value);
            byVertices.AddIfMissing(UniKey2(vertexOf(int(ab.k1)), vertexOf(int(ab.k2))), ab);
            seamOrder.Add(ab);
        }
    }
    edges.Free();

    SeamTransformTable.Free();
    SeamTransformTable.Rehash(seamOrder.NValues + 1);
    for (const UniKey2& ab : seamOrder) {
        const UniKey2* twin = byVertices.Get(UniKey2(vertexOf(int(ab.k2)), vertexOf(int(ab.k1))));
        if (!twin) continue;  // a border of the mesh
        const int* faceA = seams.Get(ab);
        const int* faceB = seams.Get(*twin);
        if (!faceA || !faceB) continue;
        SeamTransform t;
        if (SeamEdgeTransform(scene, *faceA, int(ab.k1), int(ab.k2), *faceB, int(twin->k1), int(twin->k2), t))
            SeamTransformTable.Replace(ab, t);
    }

    // Texel boxes of the seam edges, each moved so that its centre lies in
    // the texture, with wrapped copies where it reaches past an edge.
    DynArray<UniKey2> seamEdges;
    BoxEntryArray boxes;
    for (const UniKey2& ab : seamOrder) {
        const int a = int(ab.k1), b = int(ab.k2);
        if (a < 0 || a >= cornerCount || b < 0 || b >= cornerCount) continue;
        int xa, ya, xb, yb;
        if (!CellOfCoordinate(scene.Corners[a].U, Width, xa) || !CellOfCoordinate(scene.Corners[a].V, Height, ya) ||
            !CellOfCoordinate(scene.Corners[b].U, Width, xb) || !CellOfCoordinate(scene.Corners[b].V, Height, yb))
            continue;
        IntBox3 box;
        box.Extend(IntVec3(xa, ya, 0));
        box.Extend(IntVec3(xb, yb, 0));
        const int dx = WrapShift((box.Min.x + box.Max.x) / 2, Width);
        const int dy = WrapShift((box.Min.y + box.Max.y) / 2, Height);
        box.Min.x += dx, box.Max.x += dx;
        box.Min.y += dy, box.Max.y += dy;
        const int index = seamEdges.Add(ab);
        BoxEntry entry;
        entry.Box = box;
        entry.Value = index;
        boxes.Add(entry);
        if (box.Min.x >= 0 && box.Max.x < Width && box.Min.y >= 0 && box.Max.y < Height) continue;
        for (int sy = -1; sy <= 1; ++sy)
            for (int sx = -1; sx <= 1; ++sx) {
                if (sx == 0 && sy == 0) continue;
                BoxEntry copy = entry;
                IntBox3& c = copy.Box;
                if (sx == -1 && c.Min.x < 0) c.Min.x += Width, c.Max.x += Width;
                if (sy == -1 && c.Min.y < 0) c.Min.y += Height, c.Max.y += Height;
                if (sx == 1 && c.Max.x >= Width) c.Min.x -= Width, c.Max.x -= Width;
                if (sy == 1 && c.Max.y >= Height) c.Min.y -= Height, c.Max.y -= Height;
                boxes.Add(copy);
            }
    }

    voxel::IntBoxTree tree;
    if (boxes.NValues) tree.Build(&tree.Root, boxes.begin(), boxes.NValues, 0);
    in.EdgeIndex = &tree.Root;
    in.BorderEdges = seamEdges.begin();
    in.BorderEdgeCount = seamEdges.NValues;
    in.TwinEdges = &SeamTransformTable;
    if (seamEdges.NValues) {
        tbb::parallel_for(tbb::blocked_range<int>(0, in.BlockCount()), [&](const tbb::blocked_range<int>& range) {
            for (int block = range.begin(); block != range.end(); ++block) MarginLinkJob(in, block);
        });
    }
    tree.Release();
    SeamTransformTable.Free();

    ForEachTile([](int, int, MicroVertexTile* tile) {
        for (GridTexel& t : tile->Texels) t.MapNormalX = t.MapNormalY = 128;
    });
}

}  // namespace scene
