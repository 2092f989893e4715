// Small services of the voxel room.
#include "voxel/brush/small_services.h"
#include "voxel/settings/turntable.h"

#include <cstdio>
#include <string>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/paint_scene.h"
#include "ui/options/user_folders.h"
#include "voxel/brush/cloth.h"
#include "voxel/layers/model_preview.h"
#include "voxel/brush/placement_mesh.h"
#include "voxel/tool/voxel_tool.h"
#include "platform/win32/diskfile.h"

namespace voxel {

// Exports into a new mesh and replaces the placement model only once that has succeeded.
void PickRetopoAsModel() {
    retopo::ClusteredMesh* retopoMesh = retopo::RetopoMesh();
    if (!retopoMesh) return;
    auto* mesh = new comms::PolyMesh();
    // The model to place stays in the paint model's space: the export runs
    // with the scene scale 1 and no shift, both restored afterwards.
    scene::PaintScene* paintScene = scene::CurrentPaintScene;
    float scale = 1;
    comms::cVec3 shift(0, 0, 0);
    // Without a paint scene the export runs as it is, and there is nothing to restore.
    if (paintScene) {
        scale = paintScene->DisplayScale;
        shift = paintScene->ModelShift;
        paintScene->DisplayScale = 1;
        paintScene->ModelShift = comms::cVec3(0, 0, 0);
    }
    const bool exported = retopoMesh->ExportToMesh(*mesh, "Retopo");
    if (paintScene) {
        paintScene->DisplayScale = scale;
        paintScene->ModelShift = shift;
    }
    // MergeObject has not taken the mesh over yet, so it must be deleted here.
    if (!exported || mesh->polygons.count == 0) {
        delete mesh;
        return;
    }
    // Must run before the new pointer is stored, so that it releases the old model and not the new
    // one.
    FreePlacementMesh();
    MergeObject.mesh = mesh;
    Placement.present = true;
    MergeObject.preview = BuildPreviewMeshLarge(*mesh);
    MeshProjectedAreas(*mesh, MergeObject.projectedAreas);
    // Clears the transform left from the previous model, so the new one does not start with it.
    ResetTransformState();
    // The preview is drawn from MergeObject each frame: nothing waits for a
    // separate update mark.
}

void VoxelSculptTool::PickRetopoMesh() { PickRetopoAsModel(); }
void VoxelSculptTool::SubdivideMergeMesh() { SubdividePlacementMesh(); }

void PreferWriteFolderCopy(comms::cStr& path) {
    // Works on a copy, so path keeps its value when the mapping fails or the file cannot be
    // opened.
    comms::cStr copy = comms::cIO::FullPath(path.c_str());
    if (!comms::cIO::MapToWriteFolder(copy)) return;
    // Opening for reading is the test itself; the handle is closed at once and nothing is read.
    if (FILE* f = std::fopen(win32::DiskPath(copy.c_str()).c_str(), "rb")) {
        std::fclose(f);
        path = copy;
    }
}

void StartBenchmarkLog() {
    const char* folder = app::GetUserDataFolder();
    if (!folder || !*folder) return;
    // Append mode keeps the lines of earlier sessions and creates the log when there is none.
    FILE* f = ui::OpenFile((std::string(folder) + "/Benchmark.log").c_str(), "a");
    if (!f) return;
    std::fputs("===========Benchmarking session started============\n", f);
    ui::CloseFile(f);
}

void InstallVoxelHooks() {
    hooks::Get().benchmarkLogStart = StartBenchmarkLog;
    // Reads the flag at each call, so the engine sees its current value and not the one at
    // installation.
    hooks::Get().renderPollFlag = [] { return RenderPollFlag != 0; };
}

}  // namespace voxel
