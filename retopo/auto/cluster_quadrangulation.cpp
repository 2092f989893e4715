// The run of the cluster quadrangulation on the current volume: the
// intermediate triangle mesh, the clustering cycles until the coverage has
// held twice, the coarse mesh and its finishing, and the hand-off of the quad
// mesh to the retopology mesh as a new group.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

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

// Cycles one run may take before it builds from the clusters it has.
constexpr int kMostCycles = 400;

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
    CollapseOddFaces(out, layout);
    SplitIntoQuads(out, layout);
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
    return true;
}

std::string QuadHandOffFile() { return ui::MakeUserDataPath("Temp/temp.obj"); }

void QuadrangulateByClusters(float intermediateMillions, int smoothingPasses) {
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
    mesher.PlaceSeeds(16);
    mesher.GrowClusters();
    mesher.volume = volume;
    const bool shift = app::IsShiftPressed(), ctrl = app::IsCtrlPressed();
    for (int cycle = 0;; ++cycle) {
        voxel::FreeVoxelTempBuffers();
        mesher.RelaxClusters();
        mesher.GrowClusters();
        comms::PolyMesh out;
        if (cycle >= kMostCycles && !mesher.clusters.empty()) {
            hooks::Log("Cluster quadrangulation: no stable coverage after %d cycles; built from the clusters as they are.",
                kMostCycles);
            QuadCoverageCounter = 2;
            for (QuadMesherFace& f : mesher.faces)
                if (f.cluster < 0) f.cluster = 0;
        }
        if (mesher.BuildQuadMesh(out, shift, ctrl)) break;
    }
}

}  // namespace retopo
