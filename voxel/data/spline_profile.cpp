// Spline profile export: a layer's surface written as an OBJ model into the
// spline-profile library, moved, turned and scaled so that its repeat
// period becomes one unit along Y with its centroid at (0, 0.5, 0).
#include <cmath>
#include <cstdio>
#include <string>

#include "ClassEngine/hooks.h"
#include "app/appmain.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/pens/model_stamps.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/data/frame_step.h"
#include "voxel/data/volume_ops.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/settings/param_records.h"
#include "voxel/brush/polymesh_services.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

cVec3 Normalised(const cVec3& v) {
    const float len = v.Length();
    return len > 0 ? v * (1.0f / len) : v;
}

// The centroid of every cell-mesh vertex (volume space); the origin when
// there is none.
cVec3 SurfaceCentroid(VolumeObject& v) {
    double s[3] = {0, 0, 0};
    long long n = 0;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i) {
            for (int a = 0; a < 3; ++a) s[a] += cell->mesh->vertices[i].position[a];
            ++n;
        }
    });
    if (n == 0) return cVec3(0, 0, 0);
    return cVec3(float(s[0] / n), float(s[1] / n), float(s[2] / n));
}

struct ExportMark {
    ExportMark(const cVec3& period) {
        ProfileExportPreview = true;
        ProfileExportOffset = period;
        ExportPeriod.busy = true;
    }
    ~ExportMark() {
        ProfileExportPreview = false;
        ExportPeriod.busy = false;
    }
};

}  // namespace

bool SplineProfileTransform(const cVec3& period, const cVec3& centroidWorld, cMat4& out) {
    const float L = period.Length();
    if (!(L > 0) || !std::isfinite(L)) return false;
    const cVec3 d = period * (1.0f / L);
    cVec3 D = cVec3::Cross(cVec3(1, 0, 0), period);
    D = D.Length() > 0 ? Normalised(D) : Normalised(cVec3::Cross(period, cVec3(0, 0, 1)));
    const cVec3 A = Normalised(cVec3::Cross(period, D));
    cMat4 r = cMat4::Identity;
    r[0] = A.x, r[4] = A.y, r[8] = A.z;
    r[1] = d.x, r[5] = d.y, r[9] = d.z;
    r[2] = D.x, r[6] = D.y, r[10] = D.z;
    out = cMat4::Translation(d * (L / 2) - centroidWorld) * r * cMat4::UniformScaling(1.0f / L);
    return true;
}

std::string SplineProfileFileName(uint32_t ticks) {
    char name[32];
    std::snprintf(name, sizeof name, "zvox_spl_%08X.obj", ticks);
    return name;
}

bool VoxTreeBranch::ExportSplineProfile() {
    WaitForSurfaceJob();
    if (!volume) return false;
    MakeVolumeCurrent(volume);
    CurvePeriod& period = ExportPeriod;
    ExportMark mark(cVec3(period.PeriodX, period.PeriodY, period.PeriodZ));
    VoxelFrameStep();
    if (ui::ShowModalDialog("ExportSplineProfile", "ExportCurvesParams", ui::DialogButtonsOkCancel, 0, &period) != 1)
        return false;
    const cVec3 P(period.PeriodX, period.PeriodY, period.PeriodZ);
    const cVec3 c = PointThroughMatrix(transform, SurfaceCentroid(*volume));
    cMat4 m;
    if (!SplineProfileTransform(P, c, m)) {
        hooks::Log("Spline profile export: a period of length 0 repeats nothing; nothing exported");
        return false;
    }
    ExtractedMesh surface;
    volume->ExtractSurfaceMesh(surface);
    // The extraction is in world space through the volume's placement; the
    // layer's own placement is the one the period was given in.
    const cMat4 toLayer = volume->worldToVolume * transform * m;
    for (cVec3& p : surface.positions) TransformPoint(toLayer, p);
    comms::PolyMesh mesh;
    AppendToPolyMesh(surface, mesh);
    paint::ModelsFolder& folder = paint::SplineStampLibrary();
    std::string path = folder.CurrentFolderPath() ? folder.CurrentFolderPath() : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += SplineProfileFileName(app::Ticks());
    if (!comms::cMeshIO::SaveMesh(&mesh, path.c_str())) {
        hooks::Log("Spline profile export: \"%s\" could not be written", path.c_str());
        return false;
    }
    folder.AddItem(path.c_str());
    return true;
}

bool ExportCurrentSplineProfile() {
    WaitForSurfaceJob();
    VoxTreeBranch* b = CurrentVoxTreeBranch();
    return b && b->ExportSplineProfile();
}

bool ExportCurveProfile() { return ExportCurrentSplineProfile(); }

}  // namespace voxel
