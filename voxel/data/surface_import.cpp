// A polygon mesh made a volume's surface without voxelising: its polygons
// are filed by the cell of their centroid and become the cell meshes, the
// volume's lattice chosen so that a cell holds a few hundred triangles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/io/polymesh.h"
#include "scene/mesh/half_edge_mesh.h"
#include "scene/mesh/mesh_tools.h"
#include "voxel/brush/polymesh_services.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

constexpr int kDensityRounds = 11;
constexpr int kLocalVertexLimit = 65535;
constexpr const char* kInstancePrefix = "NewInstance|";
constexpr const char* kNegativePart = "_negative";

// floor(v / 8), the floor taken by subtracting 0.49999999999 and rounding.
int32_t CellOfCoordinate(float v) { return int32_t(std::nearbyint(double(v) / 8.0 - 0.49999999999)); }

struct Polygon {
    int header;  // index of the header in the stream
    int corners;
};

// The valid polygons of one group (-1 all): at least three corners, every
// corner inside the mesh.
std::vector<Polygon> GroupPolygons(const comms::PolyMesh& mesh, int group) {
    std::vector<Polygon> out;
    const int stream = mesh.polygons.count, vertices = mesh.positions.count;
    for (int h = 0; h < stream;) {
        const int n = mesh.polygons[h].a;
        if (n < 0 || h + 1 + n > stream) break;
        const int header = h;
        h += 1 + n;
        if (group != -1 && mesh.polygons[header].c != group) continue;
        if (n < 3) continue;
        bool valid = true;
        for (int k = 1; k <= n; ++k) valid &= mesh.polygons[header + k].a >= 0 && mesh.polygons[header + k].a < vertices;
        if (valid) out.push_back({header, n});
    }
    return out;
}

cVec3 Centroid(const comms::PolyMesh& mesh, const Polygon& p, const cMat4& m) {
    cVec3 c(0, 0, 0);
    for (int k = 1; k <= p.corners; ++k) c = c + mesh.positions[mesh.polygons[p.header + k].a];
    return PointThroughMatrix(m, c * (1.0f / float(p.corners)));
}

struct CellOfPolygon {
    int32_t x, y, z;
    bool operator==(const CellOfPolygon&) const = default;
};
struct CellHash {
    size_t operator()(const CellOfPolygon& c) const {
        return size_t(uint32_t(c.x) * 73856093u ^ uint32_t(c.y) * 19349663u ^ uint32_t(c.z) * 83492791u);
    }
};

CellOfPolygon CellOf(const cVec3& p) { return {CellOfCoordinate(p.x), CellOfCoordinate(p.y), CellOfCoordinate(p.z)}; }

// The name's parts between runs of "|".
std::vector<std::string> SplitBars(const std::string& name) {
    std::vector<std::string> parts;
    std::string part;
    for (char ch : name) {
        if (ch != '|') {
            part += ch;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// One group (-1 all polygons) made the volume's surface.
void ImportSurfaceGroup(VolumeObject& v, comms::PolyMesh& mesh, const cMat4& meshToVolume, int group) {
    // 1.
    v.Clear();
    mesh.ComputeNormals();
    VoxTreeBranch* branch = FindBranchOfVolume(&VoxLayerTree, &v);
    const std::vector<Polygon> polygons = GroupPolygons(mesh, group);
    if (polygons.empty()) {
        hooks::Log("Surface import: the group holds no polygon; nothing is imported");
        return;
    }
    cMat4 m = meshToVolume;
    // 2.
    if (group >= 0 && group < mesh.objects.count && mesh.objects[group].HasPivot && branch) {
        cVec3 c = PointThroughMatrix(m, mesh.objects[group].Pivot);
        v.VolumeToWorld(c);
        branch->GizmoCenter = c;
        branch->GizmoCenrtified = true;
    }
    // 3. The density: a few hundred triangles a cell.
    double triangles = 0;
    for (const Polygon& p : GroupPolygons(mesh, -1)) triangles += p.corners - 2;
    for (int round = 0; round < kDensityRounds; ++round) {
        std::unordered_map<CellOfPolygon, int, CellHash> cells;
        for (const Polygon& p : polygons) cells[CellOf(Centroid(mesh, p, m))] = 1;
        const double c = double(cells.size());
        if (c == 0) return;
        const double density = triangles / c;
        if ((density > 200 && density < 400) || (c <= 8 && density < 600)) break;
        const float g = float(std::sqrt(density / 300.0));
        if (!(g > 0) || !std::isfinite(g)) break;
        v.SetTransform(cMat4::UniformScaling(1.0f / g) * v.volumeToWorld);
        if (branch) branch->SetBranchTransform(v.volumeToWorld);
        // The mesh keeps its size in the world while it spans g times the
        // voxels.
        m = m * cMat4::UniformScaling(g);
    }
    // 4., 5. The polygons filed by cell, each cell's mesh made of them.
    std::unordered_map<CellOfPolygon, std::vector<int>, CellHash> filed;
    for (int i = 0; i < int(polygons.size()); ++i) filed[CellOf(Centroid(mesh, polygons[size_t(i)], m))].push_back(i);
    const bool colours = mesh.vertexColours.count == mesh.positions.count && mesh.positions.count > 0;
    int dropped = 0;
    for (const auto& [key, list] : filed) {
        VoxelCell* cell = v.GetCell(key.x, key.y, key.z, true, true);
        if (!cell) continue;
        cell->EnsureMesh();
        CellMesh* cm = cell->mesh;
        if (!cm) continue;
        std::unordered_map<int, int> local;
        std::vector<int> sources;
        std::vector<uint16_t> indices;
        auto localOf = [&](int v) {
            auto it = local.find(v);
            if (it != local.end()) return it->second;
            const int i = int(sources.size());
            local.emplace(v, i);
            sources.push_back(v);
            return i;
        };
        for (const int i : list) {
            const Polygon& p = polygons[size_t(i)];
            // A cell past the 16-bit local indices takes no more polygons.
            if (int(sources.size()) + p.corners > kLocalVertexLimit) {
                ++dropped;
                continue;
            }
            int c[64];
            const int n = std::min(p.corners, 64);
            for (int k = 0; k < n; ++k) c[k] = localOf(mesh.polygons[p.header + 1 + k].a);
            for (int k = 2; k < n; ++k) {
                if (c[0] == c[k - 1] || c[k - 1] == c[k] || c[0] == c[k]) continue;
                indices.push_back(uint16_t(c[0]));
                indices.push_back(uint16_t(c[k - 1]));
                indices.push_back(uint16_t(c[k]));
            }
        }
        cm->vertices.Free();
        cm->indices.Free();
        cm->vertexIds.Free();
        for (const int s : sources) {
            const cVec3 p = PointThroughMatrix(m, mesh.positions[s]);
            cVec3 n = s < mesh.normals.count ? mesh.normals[s] : cVec3(0, 0, 1);
            n = VectorThroughMatrix(m, n * -1.0f);
            const float len = n.Length();
            if (len > 0 && std::isfinite(len)) n = n * (1.0f / len);
            CellVertex cv{{p.x, p.y, p.z}, {n.x, n.y, n.z}, kNoLatticeEdge, 0};
            cm->vertices.Add(cv);
            // Ids count from 1: an id of 0 reads as "no id" everywhere, so the
            // mesh's first vertex would lose its shared values.
            cm->vertexIds.Add(uint32_t(s + 1) | kLatticeEdgeIdBit);
        }
        for (const uint16_t i : indices) cm->indices.Add(i);
        // 6.
        if (colours)
            if (CellMeshLayer* layer = cm->GetLayer(0))
                for (int i = 0; i < int(sources.size()) && i < layer->Colors.Count(); ++i)
                    layer->Colors[i] = mesh.vertexColours[sources[size_t(i)]];
        if (colours) cm->SyncColorLayers();
        v.MarkCellChanged(key.x, key.y, key.z, true, false);
    }
    if (dropped) hooks::Log("Surface import: %d polygons left out of cells past 65,535 vertices", dropped);
    // 7.
    DeleteSurfaceCache(v.surfaceCache);
    v.surfaceCache = nullptr;
    v.surfaceMode = 1;
    v.vertexIdPool.Reset();
    v.vertexIdPool.lastIssued = mesh.positions.count;
    // Triangles with a repeated corner and the vertices no triangle uses go.
    for (const auto& [key, list] : filed)
        if (VoxelCell* cell = v.GetCell(key.x, key.y, key.z, false, false)) CompactCellMesh(cell);
}

// The extracted surface as one group of triangles, a share `reduction` of
// them collapsed away by the simplifier first (none for 0).
void SurfaceToPolyMesh(const ExtractedMesh& surface, float reduction, comms::PolyMesh& mesh) {
    if (!(reduction > 0)) {
        AppendToPolyMesh(surface, mesh);
        return;
    }
    ExtractedMesh shown;
    shown.positions = surface.positions;
    const int vertices = surface.positions.count;
    for (int t = 0; 3 * t + 2 < surface.indices.count; ++t) {
        if (surface.hiddenTriangles.Test(t)) continue;
        int32_t c[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            c[k] = surface.indices[3 * t + k] & kCornerIndexMask;
            valid &= c[k] < vertices;
        }
        if (!valid) continue;
        for (const int32_t k : c) shown.indices.Add(k);
    }
    scene::HalfEdgeMesh reduced;
    reduced.AppendTriangles(shown, "mesh");
    reduced.BuildFromCorners();
    float ratio = std::min(reduction, 1.0f);
    reduced.RunSimplification(ratio, false);
    reduced.ExportToPolyMesh(mesh);
}

}  // namespace

bool VolumeObject::ToSurfaceModeScaled(float reduction, bool clearWithUndo, float* ratioOut) {
    // 1. The surface as a mesh in volume space.
    ExtractedMesh surface;
    ExtractSurfaceMesh(surface);
    if (surface.indices.count < 3) return false;
    for (cVec3& p : surface.positions) WorldToVolume(p);
    comms::PolyMesh mesh;
    SurfaceToPolyMesh(surface, reduction, mesh);
    if (mesh.polygons.count == 0) return false;
    // 3.
    if (clearWithUndo) {
        ClearAllCells();
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    } else {
        Clear();
    }
    // 4. - 6. The import keeps the shape where it is in the world; its
    // density rule may change the lattice scale.
    const float before = MatrixScale(volumeToWorld);
    const int group = mesh.objects.count > 0 ? mesh.objects.count - 1 : -1;
    ImportSurfaceGroup(*this, mesh, cMat4::Identity, group);
    const float after = MatrixScale(volumeToWorld);
    if (ratioOut) *ratioOut = before > 0 ? after / before : 1.0f;
    // 7.
    CommitVolumeBackups();
    return true;
}

bool VolumeObject::ToSurfaceMode() { return ToSurfaceModeScaled(0, true, nullptr); }

void VolumeObject::MergeWithoutVoxel(comms::PolyMesh& mesh, const cMat4& meshToVolume, int) {
    // A mesh without vertex colours takes them from its materials' colour
    // textures, else from an "RGBA" vertex map, so the surface keeps them.
    scene::BakeTextureColors(mesh);
    FillVertexColoursFromRgbaMap(mesh);
    VoxTreeBranch* b = FindBranchOfVolume(&VoxLayerTree, this);
    // A mesh without groups is one group.
    const int groups = mesh.objects.count > 0 ? mesh.objects.count : 1;
    auto nameOf = [&](int g) { return g < mesh.objects.count ? std::string(mesh.objects[g].Name.c_str()) : std::string(); };
    int ordinary = 0;
    for (int g = 0; g < groups; ++g) ordinary += nameOf(g).find(kNegativePart) == std::string::npos;
    const bool empty = cells.NodesInUse() == 0;
    for (int g = 0; g < groups; ++g) {
        const std::string name = nameOf(g);
        if (name.find(kInstancePrefix) != std::string::npos) {
            const std::vector<std::string> parts = SplitBars(name);
            if (parts.size() != 3 || !b) continue;
            for (int i = 0; i < b->ChildObjects.Count(); ++i) {
                VoxTreeBranch* c = b->ChildObjects[i];
                if (!c || parts[2] != c->Name.c_str()) continue;
                WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
                c->Duplicate(false, nullptr, true, false, mesh.objects[g].Transform, false, false, false);
                break;
            }
            continue;
        }
        if (name.find(kNegativePart) != std::string::npos) continue;
        const int group = mesh.objects.count > 0 ? g : -1;
        if (ordinary == 1 && empty) {
            ImportSurfaceGroup(*this, mesh, meshToVolume, group);
        } else if (b) {
            VoxTreeBranch* child = b->AddChildVolume(b->transform, name.empty() ? nullptr : name.c_str());
            if (child && child->volume) ImportSurfaceGroup(*child->volume, mesh, meshToVolume, group);
        } else {
            hooks::Log("Surface import: the volume has no layer for the group \"%s\"", name.c_str());
        }
    }
    if (b) SetCurrentBranch(b, false);
}

}  // namespace voxel
