// Re-laying the UV islands of an imported paint model: every texture set
// whose uvs overlap or leave the unit square is cut into islands (faces
// sharing a corner record), packed into a 512 x 512 atlas and written back
// into the unit square.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "retopo/uv/islands.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace retopo {
namespace {

// Finds the representative of i, the entry that is its own parent. Each step also links i to its
// grandparent, which shortens the chain for later lookups.
int Root(std::vector<int>& parent, int i) {
    while (parent[size_t(i)] != i) {
        parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        i = parent[size_t(i)];
    }
    return i;
}

// The islands of one texture set: faces joined through shared corner
// records, each labelled by its smallest face; -1 for faces of other sets.
std::vector<int> IslandLabels(const scene::PaintScene& scene, int uvSet) {
    const int F = scene.Faces.Count();
    std::vector<int> parent(static_cast<size_t>(F));
    std::iota(parent.begin(), parent.end(), 0);
    // Remembers the first face seen at each corner record; every later face using that record is
    // joined to it, so no face pairs need comparing.
    std::vector<int> cornerOwner(static_cast<size_t>(scene.Corners.Count()), -1);
    for (int f = 0; f < F; ++f) {
        if (scene.Faces[f].TextureSet != uvSet) continue;
        scene::ForEachLoopEntry(scene, f, [&](int c) {
            if (c < 0 || c >= scene.Corners.Count()) return;
            int& owner = cornerOwner[size_t(c)];
            if (owner < 0) {
                owner = f;
                return;
            }
            const int a = Root(parent, owner), b = Root(parent, f);
            // The larger root always hangs under the smaller, which is what makes the label the
            // smallest face. If face 3 shares corners with faces 0 and 2, it first joins 0, then
            // root 2 is hung under 0 and all three are labelled 0.
            if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
        });
    }
    std::vector<int> label(size_t(F), -1);
    for (int f = 0; f < F; ++f)
        if (scene.Faces[f].TextureSet == uvSet) label[size_t(f)] = Root(parent, f);
    return label;
}

// Builds the islands of the set; returns the doubled uv area of their
// triangles.
double BuildSetIslands(IslandSet& set, scene::PaintScene& scene, int uvSet) {
    const std::vector<int> label = IslandLabels(scene, uvSet);
    const int F = scene.Faces.Count();
    // Indexed by label, so the entries of faces that are not the smallest of their island stay
    // empty and are skipped below.
    std::vector<std::vector<int>> members(static_cast<size_t>(F));
    for (int f = 0; f < F; ++f)
        if (label[size_t(f)] >= 0) members[size_t(label[size_t(f)])].push_back(f);

    double area = 0;
    std::vector<int> indexOf(static_cast<size_t>(scene.Corners.Count()), -1), touched, loop;
    for (int L = 0; L < F; ++L) {
        if (members[size_t(L)].empty()) continue;
        OneCluster* island = new OneCluster();
        set.islands.push_back(island);
        // The indices in indexOf are local to one island. Resetting just the touched corners
        // avoids clearing the whole array for every island.
        for (int c : touched) indexOf[size_t(c)] = -1;
        touched.clear();
        for (int f : members[size_t(L)]) {
            // Brings UVs of materials with different texture sizes to one scale: a 512 wide
            // texture in a scene width of 1024 gives rx = 0.5. Without usable sizes the factors
            // stay 1.
            float rx = 1, ry = 1;
            const int m = scene.Faces[f].Material;
            if (m < scene.Materials.Count() && scene.Materials[m] && scene.Materials[m]->TexWidth > 0 &&
                scene.TextureWidth > 0 && scene.TextureHeight > 0) {
                rx = float(scene.Materials[m]->TexWidth) / float(scene.TextureWidth);
                ry = float(scene.Materials[m]->TexHeight) / float(scene.TextureHeight);
            }
            loop.clear();
            scene::ForEachLoopEntry(scene, f, [&](int c) {
                if (c >= 0 && c < scene.Corners.Count()) loop.push_back(c);
            });
            std::vector<int> corner;  // island vertex of every loop entry
            for (int c : loop) {
                // A corner record shared by several faces becomes one island vertex, scaled by the
                // material of the first face that reaches it.
                if (indexOf[size_t(c)] < 0) {
                    const scene::FaceCorner& fc = scene.Corners[c];
                    IslandVertex v;
                    // The corner's index travels with the vertex; it is the route by which the
                    // packed position is written back.
                    v.uvVertex = c;
                    v.sourceVertex = int32_t(fc.VertexIndex);
                    v.callerId = int32_t(fc.NormalIndex);
                    v.sourceU = fc.U, v.sourceV = fc.V;
                    v.u = fc.U * rx, v.v = fc.V * ry;
                    v.packedX = v.u, v.packedY = v.v;
                    if (fc.VertexIndex < uint32_t(scene.Vertices.Count()))
                        v.position = scene.Vertices[int(fc.VertexIndex)].Position;
                    indexOf[size_t(c)] = int(island->vertices.size());
                    touched.push_back(c);
                    island->AddVertex(v);
                }
                corner.push_back(indexOf[size_t(c)]);
            }
            // A fan from the first corner; a loop closing on its first
            // corner gives n - 2 triangles.
            for (size_t k = 2; k < corner.size(); ++k) {
                const int c0 = corner[0], back = corner[k - 2], prev = corner[k - 1];
                // The fan skips the degenerate triangles at the closing corner. A quad loop a b c
                // d a has five entries: k = 2 is skipped because back is a, k = 3 gives a b c and
                // k = 4 gives a c d.
                if (back == c0 || prev == c0) continue;
                IslandTriangle t;
                t.Corner[0] = c0, t.Corner[1] = back, t.Corner[2] = prev;
                t.SourceFace = f;
                island->AddTriangle(t);
                const IslandVertex &p0 = island->vertices[size_t(c0)], &p1 = island->vertices[size_t(back)],
                                   &p2 = island->vertices[size_t(prev)];
                const double z = double(p2.u - p0.u) * double(p1.v - p0.v) - double(p2.v - p0.v) * double(p1.u - p0.u);
                // Absolute values keep mirrored triangles from cancelling the others, and a
                // non-finite triangle is left out so that it cannot spoil the total.
                if (std::isfinite(z)) area += std::fabs(z);
            }
        }
    }
    return area;
}

}  // namespace

// Handles the sets one at a time, reusing `set` as working space. Corners are written only after a
// set has packed, so a set that is skipped or fails keeps its UVs.
void RepackPaintUVSets(IslandSet& set, scene::PaintScene& scene) {
    for (int s = 0; s < scene.UVSets.Count(); ++s) {
        if (!scene.HasUVProblems(s)) continue;
        set.Clear();
        const double area = BuildSetIslands(set, scene, s);
        // Without uv area there is nothing to scale by: the set stays.
        if (!(area > 0) || !std::isfinite(area)) continue;
        // The coordinates are divided by the doubled area itself: a doubled area of 0.5 doubles
        // every coordinate. The source UVs in the vertices stay unscaled.
        const float A = float(area);
        for (OneCluster* island : set.islands)
            for (IslandVertex& v : island->vertices) v.u /= A, v.v /= A;

        set.width = set.height = 512;
        // These are globals read outside this function, so they are set just before packing and
        // put back straight after it, ahead of the exit for a failed pack.
        DuplicateSearchOff = true;
        PackFailedIsland = -1;
        const bool packed = set.Pack(true);
        DuplicateSearchOff = false;
        PackFailedIsland = -1;
        if (!packed) continue;

        float mx = 0, my = 0;
        for (const OneCluster* island : set.islands)
            for (const IslandVertex& v : island->vertices) {
                if (std::isfinite(v.packedX)) mx = std::max(mx, v.packedX);
                if (std::isfinite(v.packedY)) my = std::max(my, v.packedY);
            }
        // The margin keeps the divisors above zero and the results below 1: a largest packed x of
        // 400 becomes 400 / 400.01. Each axis is divided by its own extent, so the packed layout
        // fills the unit square both ways.
        mx += 0.01f;
        my += 0.01f;
        for (const OneCluster* island : set.islands)
            for (const IslandVertex& v : island->vertices) {
                if (v.uvVertex < 0 || v.uvVertex >= scene.Corners.Count()) continue;
                // A vertex without a finite packed position leaves its corner at the old UV.
                if (!std::isfinite(v.packedX) || !std::isfinite(v.packedY)) continue;
                scene::FaceCorner& c = scene.Corners[v.uvVertex];
                c.U = v.packedX / mx;
                c.V = v.packedY / my;
            }
    }
    // The islands of the last set would otherwise stay behind for the caller.
    set.Clear();
}

void RepackOverlappingUVClusters(scene::PaintScene& scene) {
    IslandSet set;
    RepackPaintUVSets(set, scene);
}

}  // namespace retopo
