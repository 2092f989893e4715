// Taking over the UV layout of another file of the same model: the faces,
// positions and paint stay; the corner UVs change, the paint is carried over
// by the UV-set apply of the UV tool's clustered mesh, and a coarse file of a
// model subdivided on import has its UVs subdivided until it matches.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/surface_frames.h"
#include "scene/file/uv_layout_import.h"
#include "scene/model/uv_tool_records.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/recent_files.h"

namespace scene {

namespace {

int CountEntries(const UniHash<int, int>& table) {
    int n = 0;
    UniHash<int, int>::Iterator it;
    table.Begin(it);
    while (table.NextValue(it)) ++n;
    return n;
}

int Ask(const char* textKey, const char* const* buttons, int count, BaseClass* record = nullptr) {
    return ui::ShowModalDialogKeys("IMPORTUV", textKey, buttons, count, 0, record, nullptr, nullptr, 525);
}

// Every face of the application's scene is redrawn, and the UV views drop
// their meshes.
void RefreshAfterUVChange() {
    for (int f = 0; f < AppScene.Faces.Count(); ++f) {
        AppScene.SetFaceDirty(f);
        AppScene.InvalidateFaceCells(f);
    }
    if (retopo::ClusteredMesh* uv = retopo::UVToolMesh()) uv->DropDrawMeshes();
}

// Each corner of the scene takes the UV of the nearest-matching corner of
// the imported model at the same position.
void TransferNearestUVs(PaintScene& scene, const PaintScene& from) {
    struct Pair {
        comms::cVec2 original, smoothed;
    };
    UniHash<int, Pair> byPosition(uint32_t(from.Corners.Count() > 0 ? from.Corners.Count() : 32));
    for (const FaceCorner& c : from.Corners)
        byPosition.Add(int(c.VertexIndex), Pair{comms::cVec2(c.SourceU, c.SourceV), comms::cVec2(c.U, c.V)});
    for (FaceCorner& c : scene.Corners) {
        float best = FLT_MAX;
        const Pair* found = nullptr;
        UniHash<int, Pair>::Iterator it;
        byPosition.BeginKey(int(c.VertexIndex), it);
        while (const Pair* p = byPosition.NextValue(it)) {
            const float du = p->original.x - c.U, dv = p->original.y - c.V;
            const float d = std::sqrt(du * du + dv * dv);
            if (d < best) best = d, found = p;
        }
        if (!found) continue;
        c.U = c.SourceU = found->smoothed.x;
        c.V = c.SourceV = found->smoothed.y;
    }
}

}  // namespace

int UVImportLevels(int importedFaces, int importedCorners, int sceneFaces, int* faceCount) {
    int levels = 0;
    int64_t count = importedFaces;
    if (importedFaces < sceneFaces) {
        levels = 1;
        count = importedCorners;
        while (count < sceneFaces && count > 0) {
            count *= 4;
            ++levels;
        }
    }
    *faceCount = int(std::min<int64_t>(count, INT32_MAX));
    return levels;
}

bool PaintScene::ImportUVLayout(const char* path) {
    ui::AddRecentFile(path ? path : "");
    auto* imported = new PaintScene();
    comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(path);
    if (!mesh) {
        delete imported;
        return false;
    }
    static const char* const kOk[] = {"Ok"};
    auto refuse = [&]() {
        oldUVTriangles.Free();
        Ask("INCORRECT_UV_INPUT", kOk, 1);
        delete imported;
        return false;
    };
    if (mesh->positions.count > Vertices.Count()) {
        delete mesh;
        return refuse();
    }
    bool uvMissing = false;
    imported->BuildFromPolyMesh(*mesh, path, uvMissing);
    delete mesh;
    if (CountEntries(imported->PolygonCorners) != CountEntries(PolygonCorners)) return refuse();

    static const char* const kOkCancel[] = {"Ok", "Cancel"};
    uv_smoothing& smoothing = UVImportSmoothing();
    if (Ask("SELECT_SMOOTHING", kOkCancel, 2, &smoothing) == 1) {
        RecordOldUVTriangles(*this);
        retopo::ClusteredMesh clusters;
        clusters.BuildFromPaintScene(*imported, 0);
        // The file's model has no render targets of its own: every face
        // stays in the UV set it is in, rather than all going to the first.
        for (int l = 0; l < clusters.Faces.Count(); ++l) {
            const int face = UnmapFaceIndex(l);
            if (face >= 0 && face < Faces.Count() && Faces[face].RenderTarget >= 0)
                clusters.Faces[l].UVSet = Faces[face].RenderTarget;
        }
        for (FaceCorner& c : imported->Corners) c.SourceU = c.U, c.SourceV = c.V;
        static const char* const kYesNo[] = {"Yes", "No"};
        if (imported->HasUVProblems(-1) && Ask("KEEP_CLUSTERS_UV_INPUT", kYesNo, 2) == 1)
            retopo::RepackOverlappingUVClusters(*imported);
        // The mesh has one UV vertex per corner of the imported model, and
        // its faces' UV rings stay as built; the UV vertices take the
        // corners' current UVs (v flipped, as the mesh keeps it). The file's
        // UVs stay in the second pair of the corners.
        const int corners = std::min(imported->Corners.Count(), clusters.UVVerts.Count());
        for (int c = 0; c < corners; ++c) {
            clusters.UVVerts[c].TexU = imported->Corners[c].U;
            clusters.UVVerts[c].TexV = 1.0f - imported->Corners[c].V;
        }

        if (clusters.ApplyUVSetsToScene(1, 0, 0) && smoothing.Mode() != 0) {
            int corners = 0;
            for (int f = 0; f < imported->Faces.Count(); ++f) {
                DynArray<int> loop;
                corners += imported->GetFaceCorners(f, loop);
            }
            int count = 0;
            const int levels = UVImportLevels(imported->Faces.Count(), corners, Faces.Count(), &count);
            if (count == Faces.Count()) {
                for (int level = 0; level < levels; ++level) {
                    DynArray<uint8_t> markers;
                    markers.AddCopies(uint8_t(0), imported->Vertices.Count());
                    const int present = imported->Faces.Count();
                    for (int f = 0; f < present; ++f) imported->SubdivideFace(f, false, markers, false);
                    imported->SmoothSubdividedUVs(markers.Values, markers.Count(), smoothing.Mode(), false);
                }
                TransferNearestUVs(*this, *imported);
            }
        }
    }
    RefreshAfterUVChange();
    // The UV tool's mesh holds the layout from before the import: it goes,
    // and a tool in use builds it again from the imported layout.
    retopo::ClearUVToolMesh();
    retopo::RebuildUVToolMeshFromScene();
    oldUVTriangles.Free();
    delete imported;
    return true;
}

}  // namespace scene
