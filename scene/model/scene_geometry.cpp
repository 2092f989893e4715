// Geometry upkeep of the paint model: vertex welding, the start value of the
// cell size, the vertex normals from the faces and the clearing of the
// render targets' GPU textures.

#include <cmath>

#include "io/exchange/model_import.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_render.h"

namespace scene {

using comms::cVec3;

void PaintScene::WeldVertices() {
    const int count = Vertices.Count();
    UniHash<UniPointKey, int> first(uint32_t(count / 2 + 10));
    DynArray<int> map;
    map.ReserveExact(count);
    bool merged = false;
    for (int i = 0; i < count; ++i) {
        const cVec3& p = Vertices[i].Position;
        const UniPointKey key{p.x, p.y, p.z};
        if (const int* earlier = first.Get(key)) {
            map.Add(*earlier);
            merged = true;
        } else {
            first.Add(key, i);
            map.Add(i);
        }
    }
    if (!merged) return;
    for (FaceCorner& c : Corners)
        if (c.VertexIndex < uint32_t(count)) c.VertexIndex = uint32_t(map[int(c.VertexIndex)]);
    EdgeFaces.Clear();
    for (int f = 0; f < Faces.Count(); ++f) AddFaceEdges(f);
}

float PaintScene::ComputeCellSize(const comms::cBounds& box) const {
    const float diagonal = (box.max - box.min).Length();
    return diagonal / (Faces.Count() > 300000 ? 100.0f : 50.0f);
}

bool PaintScene::ComputeVertexNormals(bool full) {
    if (!full) return io::RebuildFromFaceMap(*this, 0, 0);
    // One corner list for every call (main thread only).
    static DynArray<int> corners;
    DynArray<cVec3> sums;
    sums.AddCopies(cVec3(0, 0, 0), Normals.Count());
    const int vertexCount = Vertices.Count();
    auto position = [&](int corner) {
        const uint32_t v = Corners[corner].VertexIndex;
        return v < uint32_t(vertexCount) ? Vertices[int(v)].Position : cVec3(0, 0, 0);
    };
    for (int f = 0; f < Faces.Count(); ++f) {
        corners.NValues = 0;
        const int m = GetFaceCorners(f, corners);
        bool valid = m > 0;
        for (int j = 0; j < m && valid; ++j) valid = corners[j] >= 0 && corners[j] < Corners.Count();
        if (!valid) continue;
        cVec3 normal(0, 0, 0);
        for (int j = 0; j < m; ++j) {
            const cVec3 pj = position(corners[j]);
            const cVec3 prev = position(corners[(j + m - 1) % m]) - pj;
            const cVec3 next = position(corners[(j + 1) % m]) - pj;
            normal += cVec3::Cross(prev, next);
        }
        normal.Normalize();
        // The sum points against the outward normal of a counter-clockwise
        // face: subtracting adds the outward unit normal once per corner.
        for (int j = 0; j < m; ++j) {
            const uint32_t n = Corners[corners[j]].NormalIndex;
            if (n < uint32_t(sums.Count())) sums[int(n)] -= normal;
        }
    }
    for (int n = 0; n < sums.Count(); ++n) {
        sums[n].Normalize();
        if (!LockedNormals.Test(n)) Normals[n] = sums[n];
    }
    return true;
}

void PaintScene::ClearRenderTextures() {
    static const int kOrder[3] = {kNormalTexture, kColourTexture, kSpecularTexture};
    for (int i = 0; i < RenderTargets.Count(); ++i) {
        const MRenderTarget* rt = RenderTargets[i];
        if (!rt || rt->UseExternalTexture) continue;
        for (int slot : kOrder)
            if (rt->Textures[slot] != -1) ClearRenderTexture(rt->Textures[slot]);
    }
}

}  // namespace scene
