// Writing the mesh's UV layout and UV-set assignment into the paint model
// it mirrors (its base mesh when the model is subdivided): every paint face
// takes the UVs of its base face, through the subdivision weights for the
// subdivided ones, moves to the UV set and render target of its base face's
// set, and the painted texels are resampled into the new layout. The undo
// history is cleared: the change cannot be undone.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "comms/core/log.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/faces/ptex_occupancy.h"
#include "scene/file/undo_store.h"
#include "scene/mesh/surface_frames.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/modal_dialog.h"

namespace retopo {
namespace {

using scene::FaceCorner;
using scene::PaintScene;

struct WeightEntry {
    float w;
    int base;  // base vertex
};

// The key of a corner that faces may share: vertex, second word and the
// face's orientation in UV.
uint64_t CornerKey(uint32_t vertex, uint32_t second, bool positive) {
    return (uint64_t(vertex) << 33) ^ (uint64_t(second) << 1) ^ uint64_t(positive ? 1 : 0);
}

int LargestKey(const UniHash<int, int>& table) {
    int largest = -1;
    UniHash<int, int>::Iterator it;
    table.Begin(it);
    while (auto* node = table.NextNode(it)) largest = std::max(largest, node->key);
    return largest;
}

void ReadList(const UniHash<int, int>& table, int key, std::vector<int>& out) {
    out.clear();
    ForEachRingEntry(table, key, [&](int v) { out.push_back(v); });
}


// Vertex-level subdivision records.
struct VertexWeight {
    int fine, base;
    float w;
};

// The paint model's corners, face and base face lists built anew from the
// mesh's layout, and what that takes.
struct UVSetApplication {
    UVSetApplication(PaintScene& scene, const ClusteredMesh& from) : s(scene), mesh(from) {}

    PaintScene& s;
    const ClusteredMesh& mesh;
    const int F = s.Faces.NValues, C = s.Corners.NValues;
    std::vector<int> baseOf;
    std::unordered_map<int, std::vector<WeightEntry>> weights;
    std::vector<FaceCorner> fresh;
    std::vector<char> marked;
    std::unordered_map<uint64_t, std::vector<int>> byKey;
    std::vector<std::vector<int>> lists = std::vector<std::vector<int>>(static_cast<size_t>(F));
    int largest = -1;
    std::vector<std::vector<int>> baseLists;
    std::vector<int> renumber;

    int VertexOfCorner(int c) const { return c >= 0 && c < C ? int(s.Corners[c].VertexIndex) : -1; }

    // The first record of each vertex pair.
    std::vector<VertexWeight> FirstWeightOfEachVertexPair() const {
        std::vector<VertexWeight> vertexWeights;
        std::unordered_set<uint64_t> seen;
        for (const scene::SubdivisionWeight& r : s.SubdivisionWeights) {
            const int fine = VertexOfCorner(r.TargetCorner), base = VertexOfCorner(r.SourceCorner);
            if (fine < 0 || base < 0) continue;
            if (seen.insert((uint64_t(uint32_t(fine)) << 32) | uint32_t(base)).second)
                vertexWeights.push_back({fine, base, r.Weight});
        }
        return vertexWeights;
    }

    void MapFacesToBaseFaces() {
        s.FaceIndexMap.Free();
        s.FaceIndexUnmap.Free();
        s.RefreshFaceIndexMaps();
        baseOf.assign(size_t(F), -1);
        for (int f = 0; f < F && f < s.FaceIndexMap.NValues; ++f) baseOf[size_t(f)] = s.FaceIndexMap[f];
    }

    // Face assignment.
    void MoveFacesToTheirBaseFacesSets() {
        int unmatchedSets = 0;
        for (int i = 0; i < F; ++i) {
            const int j = s.MapFaceIndex(i);
            scene::FacePatch& face = s.Faces[i];
            if (j == -1 || j < 0 || j >= mesh.Faces.NValues || face.RenderTarget < 0) continue;
            const int set = mesh.Faces[j].UVSet;
            if (set == face.RenderTarget) continue;
            if (set < 0 || set >= s.UVSets.NValues || set >= s.RenderTargets.NValues || !s.UVSets[set]) {
                ++unmatchedSets;
                continue;
            }
            face.TextureSet = face.RenderTarget = int16_t(set);
            const scene::RTUVSet& uvSet = *s.UVSets[set];
            if (uvSet.MtlsList.NValues > 0 && uvSet.MtlsList[0]) face.Material = uint16_t(uvSet.MtlsList[0]->MtlIndex);
        }
        if (unmatchedSets > 0)
            comms::LogMessage("Apply UV: %d faces name a UV set the model does not have; they keep theirs\n",
                              unmatchedSets);
    }

    // Weights on base vertices, composed over the subdivision levels.
    void ComposeWeightsOverLevels(const std::vector<VertexWeight>& vertexWeights) {
        for (const VertexWeight& r : vertexWeights) {
            auto b = weights.find(r.base);
            if (b != weights.end() && !b->second.empty()) {
                const std::vector<WeightEntry> of = b->second;
                std::vector<WeightEntry>& mine = weights[r.fine];
                for (const WeightEntry& e : of) {
                    auto at = std::find_if(mine.begin(), mine.end(), [&](const WeightEntry& m) { return m.base == e.base; });
                    if (at != mine.end())
                        at->w += r.w * e.w;
                    else
                        mine.push_back({r.w * e.w, e.base});
                }
            } else {
                weights[r.fine].push_back({r.w, r.base});
            }
        }
    }

    bool UVOfBase(int m, int vertex, comms::cVec2& out) const {
        bool found = false;
        ForEachRingEntry(mesh.FaceUVs, m, [&](int t) {
            if (found || t < 0 || t >= mesh.UVVerts.NValues || mesh.UVVerts[t].Vert != vertex) return;
            out = comms::cVec2(mesh.UVVerts[t].TexU, mesh.UVVerts[t].TexV);
            found = true;
        });
        return found;
    }

    // The face's corners with the UVs of base face m, through the weights
    // for subdivided vertices.
    void CornersFromBaseFace(int m, const std::vector<int>& loop, std::vector<FaceCorner>& candidates) const {
        candidates.clear();
        for (int c : loop) {
            if (c < 0 || c >= C) continue;
            FaceCorner k = s.Corners[c];
            const int v = int(k.VertexIndex);
            comms::cVec2 sum(0, 0), uv(0, 0);
            float total = 0;
            auto w = weights.find(v);
            if (w != weights.end() && !w->second.empty()) {
                for (const WeightEntry& e : w->second)
                    if (UVOfBase(m, e.base, uv)) {
                        sum += uv * e.w;
                        total += e.w;
                    }
            } else if (UVOfBase(m, v, uv)) {
                sum = uv;
                total = 1;
            }
            if (total != 0) sum = sum / total;
            k.U = sum.x;
            k.V = sum.y;
            candidates.push_back(k);
        }
    }

    // The face's closed list of new corners; faces of the same orientation
    // in UV share a corner of the same vertex, second word and UV.
    void ShareOrAddCorners(const std::vector<FaceCorner>& candidates, std::vector<int>& list) {
        const int n = int(candidates.size());
        double area = 0;
        for (int k = 2; k + 1 < n; ++k) {
            const double ax = candidates[size_t(k)].U - candidates[0].U, ay = candidates[size_t(k)].V - candidates[0].V;
            const double bx = candidates[size_t(k + 1)].U - candidates[0].U;
            const double by = candidates[size_t(k + 1)].V - candidates[0].V;
            area += ax * by - ay * bx;
        }
        const bool positive = area > 0;
        for (int k = 0; k + 1 < n; ++k) {
            const FaceCorner& cand = candidates[size_t(k)];
            std::vector<int>& same = byKey[CornerKey(cand.VertexIndex, cand.NormalIndex, positive)];
            int index = -1;
            for (int e : same) {
                const double du = fresh[size_t(e)].U - cand.U, dv = fresh[size_t(e)].V - cand.V;
                if (du * du + dv * dv < 1e-10) {
                    index = e;
                    break;
                }
            }
            if (index < 0) {
                index = int(fresh.size());
                fresh.push_back(cand);
                marked.push_back(0);
                same.push_back(index);
            }
            list.push_back(index);
        }
        if (!list.empty()) list.push_back(list.front());
    }

    // New corners, face by face.
    void MakeCornersFaceByFace() {
        std::vector<int> loop;
        std::vector<FaceCorner> candidates;
        for (int f = 0; f < F; ++f) {
            ReadList(s.FaceCorners, f, loop);
            const scene::FacePatch& face = s.Faces[f];
            const int m = baseOf[size_t(f)];
            // A face outside the layout (no base face, or no set) takes no
            // new corners: it is left with no corner list.
            if (face.TextureSet < 0 || face.RenderTarget < 0 || m < 0) continue;
            CornersFromBaseFace(m, loop, candidates);
            ShareOrAddCorners(candidates, lists[size_t(f)]);
        }
    }

    // Corners of each base face, then the base faces' lists anew.
    void ListBaseFaceCorners() {
        std::unordered_map<int, std::vector<int>> collected;
        for (int f = 0; f < F; ++f) {
            const int m = baseOf[size_t(f)];
            if (m < 0) continue;
            std::vector<int>& into = collected[m];
            const std::vector<int>& list = lists[size_t(f)];
            for (size_t k = 1; k < list.size(); ++k)
                if (std::find(into.begin(), into.end(), list[k]) == into.end()) into.push_back(list[k]);
        }
        largest = LargestKey(s.PolygonCorners);
        baseLists.assign(size_t(largest + 1), {});
        std::vector<int> old;
        for (int t = 0; t <= largest; ++t) {
            ReadList(s.PolygonCorners, t, old);
            // A base face no paint face refers to has no new corner of its
            // vertices: all its old corners are dropped.
            auto into = collected.find(t);
            if (into == collected.end()) continue;
            for (int c : old) {
                const uint32_t v = uint32_t(VertexOfCorner(c));
                for (int k : into->second)
                    if (fresh[size_t(k)].VertexIndex == v) {
                        baseLists[size_t(t)].push_back(k);
                        marked[size_t(k)] = 1;
                        break;
                    }
            }
        }
    }

    // Marked corners first, each group in creation order.
    void WriteCornersMarkedFirst() {
        renumber.assign(fresh.size(), -1);
        int next = 0;
        for (int pass = 1; pass >= 0; --pass)
            for (size_t k = 0; k < fresh.size(); ++k)
                if (marked[k] == pass) renumber[k] = next++;
        s.Corners.NValues = 0;
        s.Corners.AddCopies(FaceCorner{}, int(fresh.size()));
        for (size_t k = 0; k < fresh.size(); ++k) s.Corners[renumber[k]] = fresh[k];
        s.FaceCorners.Clear();
        for (int f = 0; f < F; ++f)
            for (int k : lists[size_t(f)]) s.FaceCorners.Add(f, renumber[size_t(k)]);
        s.PolygonCorners.Clear();
        for (int t = 0; t <= largest; ++t)
            for (int k : baseLists[size_t(t)]) s.PolygonCorners.Add(t, renumber[size_t(k)]);
    }

    // The subdivision weights over the new corners.
    void RebuildSubdivisionWeights() {
        DynArray<scene::SubdivisionWeight> rebuilt;
        std::vector<char> visited(fresh.size(), 0);
        for (int f = 0; f < F; ++f) {
            const int K = baseOf[size_t(f)];
            if (K < 0 || K > largest) continue;
            for (int k : lists[size_t(f)]) {
                const int L = renumber[size_t(k)];
                if (visited[size_t(L)]) continue;
                visited[size_t(L)] = 1;
                auto w = weights.find(int(s.Corners[L].VertexIndex));
                if (w == weights.end()) continue;
                std::vector<std::pair<int, float>> records;
                for (const WeightEntry& e : w->second)
                    for (int c : baseLists[size_t(K)]) {
                        const int S = renumber[size_t(c)];
                        if (int(s.Corners[S].VertexIndex) != e.base) continue;
                        auto at = std::find_if(records.begin(), records.end(), [&](auto& r) { return r.first == S; });
                        if (at != records.end())
                            at->second += e.w;
                        else
                            records.emplace_back(S, e.w);
                        break;
                    }
                for (const auto& r : records) rebuilt.Add(scene::SubdivisionWeight{L, r.first, r.second});
            }
        }
        s.SubdivisionWeights.Free();
        for (const scene::SubdivisionWeight& r : rebuilt) s.SubdivisionWeights.Add(r);
    }

    // The mesh keeps v flipped: every corner's v, in both UV pairs.
    void FlipVOfNewCorners() {
        for (FaceCorner& c : s.Corners) {
            c.V = 1.0f - c.V;
            c.SourceV = 1.0f - c.SourceV;
        }
    }
};

// The derived data of the paint model, the texel stores carried over.
void RebuildDerivedData(PaintScene& s) {
    const int F = s.Faces.NValues;
    s.EdgeFaces.Clear();
    for (int f = 0; f < F; ++f) s.AddFaceEdges(f);
    bool stores = false;
    for (int i = 0; i < s.RenderTargets.NValues; ++i) stores = stores || (s.RenderTargets[i] && s.RenderTargets[i]->Grid);
    if (stores) {
        s.RebuildFromFaceMap(s.FaceCorners, false);
        s.ComputeVertexNormals(false);
        std::vector<scene::MicroVertexGrid*> previous;
        for (int i = 0; i < s.RenderTargets.NValues; ++i) {
            scene::MRenderTarget* rt = s.RenderTargets[i];
            if (!rt || !rt->Grid) continue;
            previous.push_back(rt->Grid);
            s.ResizeTexelGrid(i, false);
        }
        for (scene::MicroVertexGrid* grid : previous) {
            bool kept = false;
            for (int i = 0; i < s.RenderTargets.NValues; ++i) kept = kept || (s.RenderTargets[i] && s.RenderTargets[i]->Grid == grid);
            if (!kept) delete grid;
        }
    } else {
        s.CreateRenderTargets(0);
    }
    s.PutFacesInCells();
    for (scene::SceneVertex& v : s.Vertices) v.Mark = 0;
    for (FaceCorner& c : s.Corners) c.SourceU = c.U, c.SourceV = c.V;
    s.ClearRenderTextures();
    s.SetAllDirty();
    s.RebuildAllCellMeshes();
}

}  // namespace

bool ClusteredMesh::ApplyUVSetsToScene(int, int, int) {
    PaintScene& s = scene::AppScene;
    if (UVVerts.NValues == 0) {
        ui::ShowModalDialog("NO_UV_SET_MSG", "UV_SET_WARN", ui::DialogButtonsOk, 0);
        return false;
    }
    if (ui::ShowModalDialog("UV_NO_UNDO", "UV_SET_WARN", ui::DialogButtonsOkCancel, 0) != 1) return false;
    scene::ClearUndoStore();
    // The texels are resampled from the layout as it is now.
    scene::RecordOldUVTriangles(s);

    UVSetApplication a{s, *this};
    const std::vector<VertexWeight> vertexWeights = a.FirstWeightOfEachVertexPair();
    a.MapFacesToBaseFaces();
    // The texel occupancy a render target kept beside its texel store
    // described the old layout: it goes.
    for (scene::MRenderTarget* rt : s.RenderTargets)
        if (rt) {
            delete rt->PtexOccupancy;
            rt->PtexOccupancy = nullptr;
        }
    a.MoveFacesToTheirBaseFacesSets();
    a.ComposeWeightsOverLevels(vertexWeights);
    a.MakeCornersFaceByFace();
    a.ListBaseFaceCorners();
    a.WriteCornersMarkedFirst();
    if (s.SubdivisionWeights.NValues > 0) a.RebuildSubdivisionWeights();
    a.FlipVOfNewCorners();
    // The scene now follows this mesh: its rebuild leaves the owning tool's
    // mesh and selection alone.
    const ClusteredMesh* writing = MeshWritingScene;
    MeshWritingScene = this;
    RebuildDerivedData(s);
    MeshWritingScene = writing;
    scene::oldUVTriangles.Free();
    return true;
}

}  // namespace retopo
