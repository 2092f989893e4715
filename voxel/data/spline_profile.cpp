// Spline profiles and spline meshes: a layer's surface written as an OBJ
// model into the spline-profile library, moved, turned and scaled so that
// its repeat period becomes one unit along Y with its centroid at
// (0, 0.5, 0); a model file brought into that library as a profile of unit
// height; and the curves' tube meshes written as one mesh file.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "io/exchange/mesh_codec_lists.h"
#include "app/frame/stroke_state.h"
#include "comms/core/log.h"
#include "comms/render/mesh.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/libraries/model_stamps.h"
#include "ui/kit/modal_dialog.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "voxel/render/shader_library.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/layers/model_preview.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/render/frame_step.h"
#include "voxel/data/volume_ops.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/settings/param_records.h"
#include "voxel/brush/polymesh_services.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/tool/tool_services.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

// A zero vector comes back unchanged instead of being divided by 0, so a degenerate direction
// stays zero rather than turning into NaN.
cVec3 Normalised(const cVec3& v) {
    const float len = v.Length();
    return len > 0 ? v * (1.0f / len) : v;
}

// The centroid of every cell-mesh vertex (volume space); the origin when
// there is none.
cVec3 SurfaceCentroid(VolumeObject& v) {
    // The sums are kept in doubles so that small positions are not lost when added to a large
    // running total. The result is a plain mean over vertices, not weighted by area, so densely
    // triangulated regions pull it towards themselves.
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

// Scope guard for the export: the preview flag and the busy mark go up on construction and come
// down on every way out of the caller, cancel and failure included. It holds the period as it was
// at construction.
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

// Points are row vectors here, so the product at the end applies left to right: move, turn, scale.
// With a period of (0, 2, 0) the turn is the identity, the centroid moves to (0, 1, 0) and is
// halved to (0, 0.5, 0), and a point one period further on lands at (0, 1.5, 0). On false, out is
// not written.
bool SplineProfileTransform(const cVec3& period, const cVec3& centroidWorld, cMat4& out) {
    const float L = period.Length();
    if (!(L > 0) || !std::isfinite(L)) return false;
    const cVec3 d = period * (1.0f / L);
    cVec3 D = cVec3::Cross(cVec3(1, 0, 0), period);
    // A period along X has no cross product with the X axis, so Z takes its place: (L, 0, 0) gives
    // D = (0, -1, 0).
    D = D.Length() > 0 ? Normalised(D) : Normalised(cVec3::Cross(period, cVec3(0, 0, 1)));
    const cVec3 A = Normalised(cVec3::Cross(period, D));
    cMat4 r = cMat4::Identity;
    // A, d and D fill the columns, so each output coordinate is the dot product with one of them
    // and the period direction d becomes Y. As A is d x D, the frame is right-handed and the turn
    // never mirrors the model.
    r[0] = A.x, r[4] = A.y, r[8] = A.z;
    r[1] = d.x, r[5] = d.y, r[9] = d.z;
    r[2] = D.x, r[6] = D.y, r[10] = D.z;
    out = cMat4::Translation(d * (L / 2) - centroidWorld) * r * cMat4::UniformScaling(1.0f / L);
    return true;
}

// Always eight hex digits: 255 ticks give "zvox_spl_000000FF.obj". The same tick value gives the
// same name.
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
    // Must exist before the frame step below, so that this frame already runs with the preview
    // flag and offset set.
    ExportMark mark(cVec3(period.PeriodX, period.PeriodY, period.PeriodZ));
    VoxelFrameStep();
    if (ui::ShowModalDialog("ExportSplineProfile", "ExportCurvesParams", ui::DialogButtonsOkCancel, 0, &period) != 1)
        return false;
    // Read again after the dialog, which was handed the period itself; the vector given to the
    // mark dates from before it.
    const cVec3 P(period.PeriodX, period.PeriodY, period.PeriodZ);
    // The centroid goes through the layer's transform because the period is given in that space;
    // the surface points are brought to the same space below before m acts on them.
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
    // A null folder path becomes an empty string and gets no separator, which leaves a bare file
    // name.
    std::string path = folder.CurrentFolderPath() ? folder.CurrentFolderPath() : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += SplineProfileFileName(app::Ticks());
    if (!comms::cMeshIO::SaveMesh(&mesh, path.c_str())) {
        hooks::Log("Spline profile export: \"%s\" could not be written", path.c_str());
        return false;
    }
    // Registered only once the file has been written, so a failed save adds no library entry.
    folder.AddItem(path.c_str());
    return true;
}

bool ExportCurrentSplineProfile() {
    WaitForSurfaceJob();
    VoxTreeBranch* b = CurrentVoxTreeBranch();
    return b && b->ExportSplineProfile();
}

bool ExportCurveProfile() { return ExportCurrentSplineProfile(); }

// ---------------------------------------------------------------------------
// Spline meshes

int BuildCurveExportMesh(CurveSet& set, comms::PolyMesh& out) {
    // Read before it is cleared: it decides below whether the curves need rebuilding, and those
    // rebuilds must see 0. It is still 0 on return.
    const bool preview = set.previewQuality != 0;
    set.previewQuality = 0;
    comms::MeshObjectInfo object;
    object.Name.Set("Spline");
    out.objects.Add(object);
    comms::cMeshMaterial material;
    material.Name.Set("Spline");
    out.materials.Add(material);
    int taken = 0;
    for (int c = 0; c < set.CurveCount(); ++c) {
        SplineCurve* curve = set.curves[c];
        if (!curve || !curve->mesh) continue;
        if (preview) curve->BuildMesh(set);
        // Fetched again because the rebuild may have replaced the mesh or left none.
        const comms::PolyMesh* mesh = curve->mesh;
        if (!mesh) continue;
        // Taken before this curve's data is appended, to shift its indices: after a first curve of
        // 100 positions, position 5 of the second becomes 105.
        const int base = out.positions.count, uvBase = out.uvs.count, normalBase = out.normals.count;
        for (const comms::cVec3& p : mesh->positions) out.positions.Add(p);
        for (const comms::cVec2& t : mesh->uvs) out.uvs.Add(t);
        for (const comms::cVec3& n : mesh->normals) out.normals.Add(n);
        // Each polygon is a header (corner count) and its corners.
        const int records = mesh->polygons.count;
        for (int i = 0; i < records;) {
            const int n = mesh->polygons[i].Count();
            // The n corners must fit behind the header: with 5 records left, n = 4 passes and n =
            // 5 stops. A bad count ends this curve's polygons, since the next header can no longer
            // be found; those already copied stay.
            if (n < 0 || n >= records - i) break;
            out.AddHeader(n, 0, 0);
            for (int k = 1; k <= n; ++k) {
                const comms::RawPolyRecord& r = mesh->polygons[i + k];
                // A UV or normal index outside the curve's own arrays becomes -1 instead of
                // pointing into another curve's data.
                const int uv = r.Uv() >= 0 && r.Uv() < mesh->uvs.count ? r.Uv() + uvBase : -1;
                const int normal = r.Normal() >= 0 && r.Normal() < mesh->normals.count ? r.Normal() + normalBase : -1;
                out.AddCorner(r.Position() + base, uv, normal);
            }
            i += n + 1;
        }
        ++taken;
    }
    return taken;
}

void VoxelSculptTool::ExportCurves() {
    static char folder[ui::kFolderBufferSize] = "Samples\\";
    ui::GetRememberedFolder(ui::kOpenObjFolderKey, folder);
    char extensions[1024] = "";
    // The same extensions are listed twice: bare and comma-separated here, then as "*." patterns
    // separated by semicolons for the filter.
    app::AppendWritableMeshExtensions(extensions, sizeof extensions, "", ",");
    char patterns[1024] = "";
    app::AppendWritableMeshExtensions(patterns, sizeof patterns, "*.", ";");
    ui::SaveFileDialog dialog;
    dialog.SetFilter(extensions, patterns);
    dialog.SetDefaultExtension("obj");
    if (!ui::RunFileDialog(dialog, folder, false)) return;
    ui::SetRememberedFolder(ui::kOpenObjFolderKey, folder);
    const char* path = dialog.GetFileName();
    if (!path || !*path) return;
    comms::PolyMesh mesh;
    BuildCurveExportMesh(ModeCurves(), mesh);
    if (!comms::cMeshIO::SaveMesh(&mesh, path)) comms::LogMessage("%s: the spline mesh could not be written\n", path);
}

// ---------------------------------------------------------------------------
// Spline profiles from model files

bool NormaliseProfileHeight(comms::PolyMesh& mesh) {
    // All axes are divided by the height, so proportions hold, but only Y is shifted: for y from 2
    // to 6, the point (2, 3, 4) becomes (0.5, 0.25, 1). With no positions h is negative, and with
    // a flat model it is 0; both return false and leave the mesh alone.
    float lo = 1e30f, hi = -1e30f;
    for (const comms::cVec3& p : mesh.positions) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    const float h = hi - lo;
    if (!(h > 0) || !std::isfinite(h)) return false;
    for (comms::cVec3& p : mesh.positions) p = comms::cVec3(p.x / h, (p.y - lo) / h, p.z / h);
    return true;
}

namespace {

// The preview of the dialog follows its step as it is edited.
void DrawProfileCopiesAtStep() {
    // Copied on each call, as the dialog edits the parameters while the copies are being drawn.
    ProfilePreviewStep = CurveImportParams().StepY;
    DrawProfileCopies();
}

}  // namespace

bool ImportSplineProfileFile(const char* path) {
    if (!path || !*path) return false;
    std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(path));
    if (!mesh) return false;
    delete ProfilePreviewMesh;
    ProfilePreviewMesh = nullptr;
    CurvImpParam& params = CurveImportParams();
    // A model without height keeps its size and the previous step, and the dialog opens with no
    // preview mesh.
    if (NormaliseProfileHeight(*mesh)) {
        ProfilePreviewMesh = BuildPreviewMesh(*mesh);
        params.StepY = 1.0f;
    }
    app::AppendFrameCallback(&DrawProfileCopiesAtStep);
    const int answer = ui::ShowModalDialog(" ", "ImportSplineProfile", ui::DialogButtonsOkCancel, 0, &params);
    // Removes whichever callback is last, so it must stay paired with the append above. It also
    // has to come before the delete, or a frame could draw the freed mesh.
    app::DropLastFrameCallback();
    delete ProfilePreviewMesh;
    ProfilePreviewMesh = nullptr;
    if (answer != 1) return false;
    // Makes the chosen step one unit along Y, scaling all axes alike: a step of 0.8 turns the unit
    // height into 1.25. A step of 0 or less leaves the size as it is.
    if (params.StepY > 0)
        for (comms::cVec3& p : mesh->positions) p = p * (1.0f / params.StepY);
    paint::ModelsFolder& library = paint::SplineStampLibrary();
    std::string target = library.CurrentFolderPath() ? library.CurrentFolderPath() : "";
    if (!target.empty() && target.back() != '/' && target.back() != '\\') target += '/';
    target += SplineProfileFileName(app::Ticks());
    if (!comms::cMeshIO::SaveMesh(mesh.get(), target.c_str())) {
        comms::LogMessage("%s: the spline profile could not be written\n", target.c_str());
        return false;
    }
    library.AddItem(target.c_str());
    return true;
}

}  // namespace voxel
