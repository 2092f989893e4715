// The run of the cluster quadrangulation on the current volume: the
// intermediate triangle mesh, the clustering cycles until the coverage has
// held twice, the coarse mesh and its finishing, and the hand-off of the quad
// mesh to the retopology mesh as a new group.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ClassEngine/hooks.h"
#include "app/input/input_queries.h"
#include "comms/core/half.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/tools/progress_box.h"
#include "retopo/auto/quad_mesher.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"
#include "ui/options/user_folders.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/core/volume.h"
#include "voxel/layers/layer_commands.h"

namespace retopo {

int QuadCoverageCounter = 0;

namespace {

void EnsureFolderOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
}

// Cycles one clustering may take before it builds from the clusters it has.
constexpr int kMostCycles = 400;
// Clusterings one run may take to reach the polygon count wanted.
constexpr int kCountAttempts = 6;
// The fewest source triangles a cluster is given: fewer make corners of
// single triangles.
constexpr int kFacesPerCluster = 12;

std::unique_ptr<comms::PolyMesh>& IntermediateMesh() {
    static std::unique_ptr<comms::PolyMesh> mesh;
    return mesh;
}

// The welded triangles of a surface in world space, degenerate ones left out.
void AppendTriangles(const comms::cList<comms::cVec3>& positions, const int32_t* corners, int count,
                     int32_t mask, comms::PolyMesh& out) {
    const int base = out.positions.count;
    for (int i = 0; i < positions.count; ++i) out.positions.Add(positions[i]);
    for (int t = 0; t + 2 < count; t += 3) {
        int c[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            c[k] = int(corners[t + k] & mask);
            valid = valid && c[k] >= 0 && c[k] < positions.count;
        }
        if (!valid || c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        out.AddHeader(3, 0, 0);
        for (int k : c) out.AddCorner(base + k, -1, -1);
    }
}

// The intermediate mesh: the volume's surface at about `target` triangles.
// A volume with more is resampled coarser for it (a copy, the volume itself
// stays as it is); one with fewer is taken as it stands.
void ExtractIntermediateMesh(voxel::VolumeObject& volume, int64_t target, comms::PolyMesh& out) {
    int64_t triangles = 0;
    voxel::ForEachVolumeCell(volume, [&](voxel::VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh) triangles += cell->mesh->indices.Count() / 3;
    });
    if (target > 0 && triangles > target) {
        comms::PolyMesh coarse;
        voxel::ExtractMeshAtDensity(&volume, 0, float(target), coarse);
        std::vector<int32_t> corners;
        for (int h = 0; h + 3 < coarse.polygons.count; h += coarse.polygons[h].a + 1) {
            if (coarse.polygons[h].a != 3) continue;
            for (int k = 1; k <= 3; ++k) corners.push_back(coarse.polygons[h + k].a);
        }
        AppendTriangles(coarse.positions, corners.data(), int(corners.size()), -1, out);
        return;
    }
    voxel::ExtractedMesh surface;
    volume.ExtractSurfaceMesh(surface);
    AppendTriangles(surface.positions, surface.indices.items, surface.indices.count, int32_t(voxel::kCornerIndexMask),
                    out);
}

std::vector<std::string> RetopoGroupNames() {
    std::vector<std::string> names;
    UV_map_Tool* tool = GetRetopoTool();
    if (!tool) return names;
    for (int i = 0; i < tool->Mesh.Groups.Count(); ++i)
        if (const RetopoGroup* g = tool->Mesh.Groups[i]) names.emplace_back(g->Name.string.TextOr(""));
    return names;
}

// Reads the hand-off file into the retopology mesh in plain scene units and
// makes the new group current with its faces selected; the reference
// length becomes 32 voxel lengths and keeps that value.
void ImportIntoRetopo(const char* path, const voxel::VolumeObject* volume) {
    scene::PaintScene& s = scene::AppScene;
    const comms::cVec3 shift = s.ModelShift;
    const float scale = s.DisplayScale;
    s.ModelShift = comms::cVec3(0, 0, 0);
    s.DisplayScale = 1.0f;
    if (volume) {
        float length = 32.0f;
        volume->VolumeLengthToWorld(length);
        scene::SceneReferenceLength = length;
    }
    if (UV_map_Tool* tool = GetRetopoTool()) {
        PushRetopoUndo(0);
        tool->Mesh.ImportMeshFile(path, nullptr, false);
        tool->RebuildFaceIndex();
    }
    if (UV_map_Tool* tool = GetRetopoTool(); tool && tool->Mesh.Groups.Count() > 0) {
        tool->Mesh.CurGroup = tool->Mesh.Groups.Count() - 1;
        SelectCurrentGroupFaces();
    }
    s.ModelShift = shift;
    s.DisplayScale = scale;
}

// Every edge of the polygon mesh has two faces and no polygon passes a
// vertex twice.
bool EdgesSound(const comms::PolyMesh& mesh) {
    std::unordered_map<uint64_t, int> uses;
    std::vector<int32_t> corners;
    for (int h = 0; h < mesh.polygons.count;) {
        const int n = mesh.polygons[h].a;
        if (n <= 0 || n > mesh.polygons.count - h - 1) break;
        corners.assign(size_t(n), 0);
        for (int k = 0; k < n; ++k) corners[size_t(k)] = mesh.polygons[h + 1 + k].a;
        std::vector<int32_t> sorted = corners;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
        for (int k = 0; k < n; ++k) {
            const uint32_t a = uint32_t(corners[size_t(k)]), b = uint32_t(corners[size_t((k + 1) % n)]);
            ++uses[uint64_t(std::min(a, b)) << 32 | std::max(a, b)];
        }
        h += n + 1;
    }
    for (const auto& [edge, count] : uses)
        if (count != 2) return false;
    return true;
}

// The polygons that pass a vertex twice go, then the faces on edges of
// three or more and the holes are mended; a sound mesh is left as it is.
void RepairBrokenEdges(comms::PolyMesh& mesh) {
    if (EdgesSound(mesh)) return;
    comms::cList<comms::RawPolyRecord> kept;
    std::vector<int32_t> sorted;
    for (int h = 0; h < mesh.polygons.count;) {
        const int n = mesh.polygons[h].a;
        if (n <= 0 || n > mesh.polygons.count - h - 1) break;
        sorted.clear();
        for (int k = 1; k <= n; ++k) sorted.push_back(mesh.polygons[h + k].a);
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
            for (int k = 0; k <= n; ++k) kept.Add(mesh.polygons[h + k]);
        h += n + 1;
    }
    mesh.polygons.Copy(kept);
    CloseMeshHoles(mesh, false, 1000000);
}

// Names the finished mesh after the first free "QuadMesh<k>", writes it to
// the hand-off file and imports it into the retopology mesh.
void HandOverQuadMesh(comms::PolyMesh& out, const voxel::VolumeObject* volume) {
    if (out.objects.count == 0) out.objects.Add(comms::MeshObjectInfo());
    if (out.materials.count == 0) out.materials.Add(comms::cMeshMaterial());
    const std::string name = NextQuadMeshName(RetopoGroupNames());
    if (!name.empty()) {
        out.objects[out.objects.count - 1].Name = name.c_str();
        out.materials[out.materials.count - 1].Name = name.c_str();
    }
    out.ComputeNormals();
    const std::string handOff = QuadHandOffFile();
    EnsureFolderOf(handOff);
    comms::cMeshIO::SaveMesh(&out, handOff.c_str());
    ImportIntoRetopo(handOff.c_str(), volume);
}

}  // namespace

QuadMesher& GlobalQuadMesher() {
    static QuadMesher* mesher = new QuadMesher();  // lives until exit
    return *mesher;
}

std::string NextQuadMeshName(const std::vector<std::string>& taken) {
    char name[32];
    for (int k = 1; k <= 10000; ++k) {
        std::snprintf(name, sizeof name, "QuadMesh%d", k);
        bool used = false;
        for (const std::string& t : taken) used = used || t == name;
        if (!used) return name;
    }
    return {};
}

void QuadMesher::BuildRepairedCoarseMesh(comms::PolyMesh& out, CoarseLayout& layout) {
    BuildCoarseMesh(out, layout);
    CloseMeshHoles(out, false, 1000000);
    // The hole filling adds no vertex: the hints still match the positions.
    layout.hints.resize(size_t(out.positions.count), 0);
}

void QuadMesher::FinishCoarseMesh(comms::PolyMesh& out, CoarseLayout& layout, bool shift, bool ctrl) {
    // An edge collapse whose two ends share a neighbour outside the faces
    // of the edge, and a quad cut along a diagonal that is an edge of
    // another face already, leave edges with one face or with three: the
    // mesh would have holes and folds. Where a pass did that, its broken
    // faces go and the holes are closed again (no vertex is added, so the
    // projection hints still match).
    CollapseOddFaces(out, layout);
    RepairBrokenEdges(out);
    SplitIntoQuads(out, layout);
    RepairBrokenEdges(out);
    RelaxAndSubdivide(out, layout.hints, shift, ctrl);
}

bool QuadMesher::BuildQuadMesh(comms::PolyMesh& out, bool shift, bool ctrl) {
    const int u = UnclusteredFaces(), c = int(faces.size()) - u;
    if (u > 0)
        QuadCoverageCounter = 0;
    else
        ++QuadCoverageCounter;
    char caption[96];
    std::snprintf(caption, sizeof caption, "Non covered: %d of %d", u, u + c);
    paint::ShowProgress(QuadCoverageCounter, QuadCoverageCounter ? 3 : 0, caption);
    if (QuadCoverageCounter < 2) return false;

    out.objects.Add(comms::MeshObjectInfo());
    out.materials.Add(comms::cMeshMaterial());
    CoarseLayout layout;
    BuildRepairedCoarseMesh(out, layout);
    const std::string coarse = ui::MakeUserDataPath("Temp/coarse.obj");
    EnsureFolderOf(coarse);
    comms::cMeshIO::SaveMesh(&out, coarse.c_str());
    FinishCoarseMesh(out, layout, shift, ctrl);
    return true;
}

void QuadMesher::ClusterIntoQuads(int seeds, comms::PolyMesh& out, bool shift, bool ctrl) {
    // Every clustering starts from the same random sequence and from no
    // cluster, so that a run repeats whatever came before it.
    comms::RandomSeed(100);
    clusters.clear();
    ClearFaceClusters();
    QuadCoverageCounter = 0;
    PlaceSeeds(seeds);
    GrowClusters();
    for (int cycle = 0;; ++cycle) {
        voxel::FreeVoxelTempBuffers();
        RelaxClusters();
        GrowClusters();
        if (cycle >= kMostCycles && !clusters.empty()) {
            hooks::Log("Cluster quadrangulation: no stable coverage after %d cycles; built from the clusters as they are.",
                kMostCycles);
            QuadCoverageCounter = 2;
            for (QuadMesherFace& f : faces)
                if (f.cluster < 0) f.cluster = 0;
        }
        // A cycle that does not build leaves out as it is.
        if (BuildQuadMesh(out, shift, ctrl)) return;
    }
}

int QuadPolygonCount(const comms::PolyMesh& mesh) {
    int count = 0;
    for (int h = 0; h < mesh.polygons.count;) {
        const int n = mesh.polygons[h].a;
        if (n <= 0 || n > mesh.polygons.count - h - 1) break;
        ++count;
        h += n + 1;
    }
    return count;
}

std::string QuadHandOffFile() { return ui::MakeUserDataPath("Temp/temp.obj"); }

int ClusterSeedsFor(int wantedPolygons, int faces) {
    // A cluster becomes a polygon of about six corners, two quads once it is
    // even-sided, eight once they are subdivided; a smooth model gives
    // nearer six quads a cluster, which the calibration then corrects.
    const int most = std::max(1, faces / kFacesPerCluster);
    return std::clamp((std::max(wantedPolygons, 1) + 3) / 6, 1, most);
}

void QuadrangulateByClusters(float intermediateMillions, int smoothingPasses, int wantedPolygons) {
    comms::RandomSeed(100);
    paint::ShowProgressText("ExtractingObject", 0, 0);
    QuadCoverageCounter = 0;
    std::unique_ptr<comms::PolyMesh>& intermediate = IntermediateMesh();
    intermediate = std::make_unique<comms::PolyMesh>();
    voxel::VolumeObject* volume = voxel::CurrentVolume;
    if (volume) ExtractIntermediateMesh(*volume, int64_t(double(intermediateMillions) * 1000000.0), *intermediate);
    QuadMesher& mesher = GlobalQuadMesher();
    mesher.volume = volume;
    mesher.ResetLists();
    mesher.SetSourceMesh(*intermediate);
    mesher.SmoothFaceNormals(smoothingPasses);
    const bool shift = app::IsShiftPressed(), ctrl = app::IsCtrlPressed();
    // The clusters' size sets the polygon count: the seeds are counted from
    // the count wanted, and a result that misses it by more than a twentieth
    // is clustered again, with the seeds scaled by what it missed or, once
    // one try fell short and one went over, taken between the two; the
    // nearest of a few tries is kept. (Shift and Ctrl take halves of the
    // finishing away, and with them the count: one try.)
    const int faces = int(mesher.faces.size());
    const int most = std::max(1, faces / kFacesPerCluster);
    int seeds = ClusterSeedsFor(wantedPolygons, faces);
    std::unique_ptr<comms::PolyMesh> best;
    int bestMiss = -1;
    int under = 0, underGot = 0, over = 0, overGot = 0;  // seeds of the nearest tries below and above
    for (int attempt = 0; attempt < kCountAttempts; ++attempt) {
        auto out = std::make_unique<comms::PolyMesh>();
        mesher.ClusterIntoQuads(seeds, *out, shift, ctrl);
        const int got = QuadPolygonCount(*out);
        const int miss = std::abs(got - wantedPolygons);
        if (bestMiss < 0 || miss < bestMiss) {
            best = std::move(out);
            bestMiss = miss;
        }
        if (shift || ctrl || got <= 0 || miss * 20 <= wantedPolygons) break;
        if (got < wantedPolygons && seeds > under) under = seeds, underGot = got;
        if (got > wantedPolygons && (over == 0 || seeds < over)) over = seeds, overGot = got;
        int next = int(std::lround(double(seeds) * wantedPolygons / got));
        if (under > 0 && over > 0) {
            if (over - under <= 1) break;
            next = under + int(std::lround(double(over - under) * (wantedPolygons - underGot) / (overGot - underGot)));
            next = std::clamp(next, under + 1, over - 1);
        }
        next = std::clamp(next, 1, most);
        if (next == seeds) break;
        seeds = next;
    }
    HandOverQuadMesh(*best, volume);
}

}  // namespace retopo
