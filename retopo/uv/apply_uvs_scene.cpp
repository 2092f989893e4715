// Writing the mesh's UV layout back into the paint object it was built from.

#include <algorithm>
#include <vector>

#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace retopo {
namespace {

// Face i of the scene is polygon i, corner for corner at its start.
bool FacesArePolygons(const scene::PaintScene& scene) {
    const int F = scene.Faces.Count();
    if (scene.CountPolygons() != F) return false;
    for (int f = 0; f < F; ++f) {
        const int* a = scene.FaceCorners.Get(f);
        const int* b = scene.PolygonCorners.Get(f);
        if (!a != !b || (a && *a != *b)) return false;
    }
    return true;
}

}  // namespace

bool ClusteredMesh::ApplyUVsToScene(scene::PaintScene& scene) const {
    if (!FacesArePolygons(scene)) return false;
    const int F = scene.Faces.Count();
    const int cornerCount = scene.Corners.Count();
    DynArray<scene::FaceCorner> records;
    // One entry per distinct corner of the layout: the table is sized for
    // the model's corners and grows past them, so that its chains stay short
    // whatever the model's size (a fixed count made a large model's write-back
    // grow with the square of its corners).
    UniHash<UniKey4, int> shared(uint32_t(std::max(cornerCount, 0) / 2 + 3517));
    std::vector<std::pair<int, int>> pairs;  // (mesh vertex, UV vertex) of the UV ring
    std::vector<int> uvRing, loop, fresh;
    for (int i = 0; i < F; ++i) {
        pairs.clear();
        uvRing.clear();
        if (i < Faces.NValues) ForEachRingEntry(FaceUVs, i, [&](int t) { uvRing.push_back(t); });
        for (int t : uvRing)
            if (t >= 0 && t < UVVerts.NValues) pairs.emplace_back(UVVerts[t].Vert, t);

        double sum = 0;
        if (!pairs.empty()) {
            const comms::cVec2 p0 = UVOf(UVVerts, pairs[0].second);
            for (size_t j = 2; j < pairs.size(); ++j) {
                const comms::cVec2 a = UVOf(UVVerts, pairs[j].second) - p0;
                const comms::cVec2 b = UVOf(UVVerts, pairs[j - 1].second) - p0;
                sum += double(a.x) * b.y - double(a.y) * b.x;
            }
        }
        const uint32_t flag = sum > 0 ? 0u : 1u;

        loop.clear();
        ForEachRingEntry(scene.PolygonCorners, i, [&](int c) { loop.push_back(c); });
        fresh.clear();
        for (int c : loop) {
            if (c < 0 || c >= cornerCount) continue;
            const scene::FaceCorner& r = scene.Corners[c];
            const std::pair<int, int>* match = nullptr;
            for (const auto& p : pairs)
                if (uint32_t(p.first) == r.VertexIndex) {
                    match = &p;
                    break;
                }
            if (!match) continue;
            const UniKey4 key(r.VertexIndex, r.NormalIndex, uint32_t(match->second), flag);
            int index;
            if (const int* found = shared.Get(key)) {
                index = *found;
            } else {
                scene::FaceCorner copy = r;
                copy.U = UVVerts[match->second].TexU;
                copy.V = 1.0f - UVVerts[match->second].TexV;  // the mesh keeps v flipped
                index = records.Add(copy);
                shared.Add(key, index);
                shared.GrowIfLoaded();
            }
            fresh.push_back(index);
        }
        scene.FaceCorners.RemoveNth(i, -1);
        scene.PolygonCorners.RemoveNth(i, -1);
        for (int c : fresh) scene.PolygonCorners.Add(i, c);
        for (int c : fresh) scene.FaceCorners.Add(i, c);
        // The face loop is closed.
        if (!fresh.empty() && fresh.front() != fresh.back()) scene.FaceCorners.Add(i, fresh.front());
    }
    scene.Corners.Free();
    for (const scene::FaceCorner& c : records) scene.Corners.Add(c);
    scene.EdgeFaces.Clear();
    for (int f = 0; f < F; ++f) scene.AddFaceEdges(f);
    return true;
}

}  // namespace retopo
