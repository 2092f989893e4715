// The automatic layout of an imported model in one UV set: charts by the
// dominant axis of the face normals, each projected onto its axis plane,
// faces that fold over the rest of their chart split off, one scale for
// all, packed into the unit square. The model ends with one UV set and one
// render target listing all of its materials.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "comms/core/log.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/islands.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_layout_ops.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/mesh/uv_overlap.h"
#include "scene/model/paint_scene.h"

namespace retopo {

using comms::cVec3;

namespace {

// The plane of each axis index: U and V axes.
const cVec3 kAxisU[6] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}};
// Entries 3 to 5 negate both axes of entries 0 to 2, so they project onto the same planes turned
// by half a turn, not mirrored.
const cVec3 kAxisV[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};

// An index outside 0 to 5 falls back to 0, which keeps the two table lookups in bounds.
int AxisIndex(int axis) { return axis >= 0 && axis < 6 ? axis : 0; }

// A zero, infinite or NaN length gives the zero vector, so callers can test the result's length
// instead of meeting NaN later.
cVec3 UnitOrZero(const cVec3& v) {
    const float len = v.Length();
    return len > 0 && std::isfinite(len) ? v * (1.0f / len) : cVec3(0, 0, 0);
}

// The bounds start inverted so that the first point sets all four. Until then the spans are
// negative.
struct Extent {
    float minU = 1e30f, maxU = -1e30f, minV = 1e30f, maxV = -1e30f;
    void Add(float u, float v) {
        minU = std::min(minU, u), maxU = std::max(maxU, u);
        minV = std::min(minV, v), maxV = std::max(maxV, v);
    }
};

}  // namespace

// Handles one chart at a time: measure it in its plane, split off overlapping faces, and build an
// island in model units. Only when all islands exist is the common scale known; they are then
// scaled, packed and written back as UVs.
void ClusteredMesh::ProjectChartsAndPack() {
    IslandSet set;
    set.width = 512;
    set.height = std::max(1, int(512.0f * UVAspect));
    double area = 0;
    DynArray<int> ring;
    std::vector<int> chartFaces, pointOf(size_t(Positions.NValues), -1), touched;

    // Cluster ids count from 1, hence the inclusive bound, and 0 takes the faces with no record.
    // The bound is read again on each turn, so charts appended by a split below are reached too.
    for (int r = 0; r <= Clusters.NValues; ++r) {
        chartFaces.clear();
        Extent e;
        cVec3 U = kAxisU[0], V = kAxisV[0];
        for (int f = 0; f < Faces.NValues; ++f) {
            if (Faces[f].Cluster != r || GetFaceVertRing(f, ring) < 3) continue;
            const int a = AxisIndex(Faces[f].Axis);
            for (int v : ring) {
                const cVec3 p = PositionOf(v);
                e.Add(p.Dot(kAxisU[a]), p.Dot(kAxisV[a]));
            }
            // The last face taken decides the chart's plane, while the extent above used each
            // face's own axis. The two agree only if the faces of a chart share one axis.
            U = kAxisU[a], V = kAxisV[a];
            chartFaces.push_back(f);
        }
        if (chartFaces.empty() || e.maxU - e.minU == 0 || e.maxV - e.minV == 0) continue;

        if (chartFaces.size() == 1) {
            // A face alone lies in its own plane.
            const int f = chartFaces[0];
            const cVec3 n = UnitOrZero(GetFaceNormalSum(f));
            const cVec3 R = std::fabs(n.Dot(cVec3(1, 0, 0))) < 0.1f ? cVec3(0, 1, 0) : cVec3(1, 0, 0);
            const cVec3 v = UnitOrZero(cVec3::Cross(n, R));
            const cVec3 u = cVec3::Cross(n, v);
            // When the normal is zero or parallel to R the cross products vanish, and the face
            // keeps the axis plane and extent found above.
            if (u.Length() > 0) {
                U = UnitOrZero(u), V = v;
                e = Extent();
                GetFaceVertRing(f, ring);
                for (int k : ring) e.Add(PositionOf(k).Dot(U), PositionOf(k).Dot(V));
            }
        }
        const float spanU = e.maxU - e.minU, spanV = e.maxV - e.minV;
        // Written as negated comparisons so that NaN spans are skipped as well. The plane of a
        // lone face has its own extent, which the earlier test did not cover.
        if (!(spanU > 0) || !(spanV > 0)) continue;
        // Stretches the chart over the full 512 square, each axis by its own factor. This serves
        // the overlap test only; the island's UVs below keep their proportions.
        auto grid = [&](const cVec3& p) {
            return cVec3((p.Dot(U) - e.minU) / spanU * 512.0f, (p.Dot(V) - e.minV) / spanV * 512.0f, 0.0f);
        };

        // Faces that cover the chart's earlier faces move to a chart of
        // their own, taken up later in this pass.
        scene::RastUvIntrs coverage;
        // Counts the faces still in the chart. The last one is never moved, so each split-off
        // chart is smaller than its source and the outer loop ends.
        int remaining = int(chartFaces.size()), split = -1;
        for (int f : chartFaces) {
            // Only the counter restarts for each face; the coverage object lasts for the whole
            // chart, so a face is tested against those before it.
            coverage.overlaps = 0;
            const int n = GetFaceVertRing(f, ring);
            const cVec3 first = grid(PositionOf(ring[0]));
            for (int k = 2; k < n; ++k)
                coverage.RasterizeTriangle(grid(PositionOf(ring[k])), grid(PositionOf(ring[k - 1])), first);
            if (coverage.overlaps > 1 && remaining > 1) {
                if (split < 0) {
                    ClusterRec rec;
                    Clusters.Add(rec);
                    // With 6 records before the Add, the new one sits at index 6 and has id 7.
                    split = Clusters.NValues;  // record k holds id k + 1
                    Clusters[split - 1].Id = split;
                }
                Faces[f].Cluster = split;
                --remaining;
            }
        }

        OneCluster* island = new OneCluster();
        island->active = island->wanted = true;
        // Clears just the entries the previous chart used, not the whole table. A vertex on a seam
        // thus gets a separate point in each chart.
        for (int t : touched) pointOf[size_t(t)] = -1;
        touched.clear();
        for (int f : chartFaces) {
            if (Faces[f].Cluster != r) continue;
            const int n = GetFaceVertRing(f, ring);
            int firstPoint = -1, previous = -1;
            for (int k = 0; k < n; ++k) {
                const int v = ring[k];
                if (v < 0 || v >= Positions.NValues) continue;
                int& index = pointOf[size_t(v)];
                if (index < 0) {
                    IslandVertex iv;
                    iv.sourceVertex = iv.callerId = v;
                    iv.position = Positions[v];
                    iv.u = iv.sourceU = Positions[v].Dot(U) - e.minU;
                    iv.v = iv.sourceV = Positions[v].Dot(V) - e.minV;
                    index = int(island->vertices.size());
                    touched.push_back(v);
                    island->AddVertex(iv);
                }
                // Fans the ring around its first point: a quad 0, 1, 2, 3 gives (2, 1, 0) and (3,
                // 2, 0). If the first vertex is out of range the face adds no triangles.
                if (k >= 2 && firstPoint >= 0 && previous >= 0) {
                    IslandTriangle t;
                    t.Corner[0] = index, t.Corner[1] = previous, t.Corner[2] = firstPoint;
                    t.SourceFace = f;
                    island->AddTriangle(t);
                    const IslandVertex& a = island->vertices[size_t(index)];
                    const IslandVertex& b = island->vertices[size_t(previous)];
                    const IslandVertex& c = island->vertices[size_t(firstPoint)];
                    const double du1 = (b.u - a.u) * 512.0, dv1 = (b.v - a.v) * 512.0;
                    const double du2 = (c.u - a.u) * 512.0, dv2 = (c.v - a.v) * 512.0;
                    const double cross = std::fabs(du1 * dv2 - dv1 * du2);
                    // The cross product is twice the triangle's area, in units scaled by 512. One
                    // non-finite value would spoil the scale shared by all charts, so it is left
                    // out.
                    if (std::isfinite(cross)) area += cross;
                }
                if (k == 0) firstPoint = index;
                previous = index;
            }
        }
        if (island->vertices.empty())
            delete island;
        else
            set.islands.push_back(island);
    }

    // A layout of no area keeps its model units.
    const double factor = area > 0 ? 120.0 / std::sqrt(area) : 1.0;
    for (OneCluster* island : set.islands)
        for (IslandVertex& v : island->vertices) {
            v.u = v.packedX = float(v.u * factor);
            v.v = v.packedY = float(v.v * factor);
        }
    PackFailedIsland = -1;
    // Congruent charts (the faces of a regular model) would otherwise be
    // stacked onto one place and share their texels.
    DuplicateSearchOff = true;
    set.Pack(true);
    DuplicateSearchOff = false;
    ApplyIslandUVs(set, kDefaultUVRect);
    PackFailedIsland = -1;
}

// Lays out a temporary mesh built from the scene, writes its UVs back, then replaces the sets and
// targets. That replacement happens even when the write-back fails.
void UnwrapPaintSceneUVs(scene::PaintScene& scene, bool smooth, float aspect) {
    std::string name = "Default";
    if (scene.UVSets.NValues > 0 && scene.UVSets[0]) name = scene.UVSets[0]->Name.c_str();
    {
        ClusteredMesh mesh;
        BuildFromPaintScene(mesh, scene, false);
        mesh.UVAspect = std::isfinite(aspect) && aspect > 0 ? aspect : 1.0f;
        if (smooth) mesh.SmoothVerts();
        mesh.UpdateNormals(false);
        mesh.SeamEdges.Clear();
        mesh.FreeClusterCaches();
        mesh.Clusters.Free();
        mesh.AutoSeamsByAxes(true);
        mesh.ProjectChartsAndPack();
        // Faces of charts without extent (degenerate ones) got no island:
        // they take a point of the layout's corner rather than losing their
        // corners in the write-back.
        DynArray<int> ring, uvRing;
        for (int f = 0; f < mesh.Faces.NValues; ++f) {
            if (mesh.GetFaceVertRing(f, ring) < 3 || mesh.FaceUVs.Get(f)) continue;
            uvRing.NValues = 0;
            // Every corner gets its own UV vertex at the same point, so the face has a UV list but
            // no area.
            for (int v : ring) uvRing.Add(mesh.UVVerts.Add(UVVertex{v, 0, kDefaultUVRect[0], kDefaultUVRect[1]}));
            mesh.SetFaceUVs(f, uvRing);
        }
        if (!mesh.ApplyUVsToScene(scene))
            comms::LogMessage("Automatic UV layout: the model's faces are not its polygons; the UVs stay\n");
    }
    for (scene::FaceCorner& c : scene.Corners) c.SourceU = c.U, c.SourceV = c.V;

    int width = scene.TextureWidth, height = scene.TextureHeight;
    for (int i = 0; i < scene.RenderTargets.NValues; ++i) {
        if (!scene.RenderTargets[i]) continue;
        // Width and height grow separately: a 1024 x 1024 scene with a 2048 x 512 target gives
        // 2048 x 1024. This must precede the reset of the targets below.
        width = std::max(width, scene.RenderTargets[i]->rtSizeX);
        height = std::max(height, scene.RenderTargets[i]->rtSizeY);
    }
    scene.TextureWidth = width;
    scene.TextureHeight = height;

    scene.UVSets.ResetMembers(&scene.UVSets);
    scene.RenderTargets.ResetMembers(&scene.RenderTargets);
    auto* set = new scene::RTUVSet();
    set->Name.Set(name.c_str());
    set->TexSizeX = width;
    set->TexSizeY = height;
    for (int m = 0; m < scene.Materials.NValues; ++m) {
        auto* entry = new scene::OneMtlInUVSet();
        entry->MtlIndex = m;
        set->MtlsList.Add(entry);
    }
    scene.UVSets.Add(set);
    auto* target = new scene::MRenderTarget();
    target->Name.Set(name.c_str());
    target->rtSizeX = width;
    target->rtSizeY = height;
    scene.RenderTargets.Add(target);
    // The lists now hold one entry each, so an index kept from the old sets could point past their
    // end.
    for (scene::FacePatch& face : scene.Faces) face.TextureSet = face.RenderTarget = 0;
    scene.FaceIndexMap.Free();
    scene.FaceIndexUnmap.Free();
}

}  // namespace retopo
