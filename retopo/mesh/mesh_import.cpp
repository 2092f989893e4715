// Outside geometry into the retopology work: a polygon mesh copied into the
// mesh as new groups, and the placement with the box dialog of a mesh file
// before it is imported, or of the selection, which follows the box as it
// is dragged or typed.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "scene/mesh/eigen3.h"
#include "app/input/input_queries.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/file/scene_files.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"
#include "voxel/primitives/geometric_prims.h"
#include "voxel/layers/model_preview.h"

namespace retopo {

using comms::cMat4;
using comms::cVec3;

// Null while no box is open. It points at the shared record of GizmoRecord, so closing the box
// only clears this pointer and nothing is deleted.
voxel::CubPrimClose* PlacementGizmo = nullptr;
// While false, no placement dialog is shown: BeginPlacement takes a mesh of more than 20000
// vertices without asking, and FinishPlacement imports without snapping.
bool PlacementQuestions = true;

namespace {

// The one box dialog. It lives as long as the program: the tool panel's
// rows hold it, and a placement that ends while they are shown must not
// leave them pointing at a deleted record.
voxel::CubPrimClose& GizmoRecord() {
    static auto* box = new voxel::CubPrimClose();
    return *box;
}

// The box dialog opened anew: transform only, in object mode, keeping its
// axes, at the origin on the world axes with nothing carried yet.
voxel::CubPrimClose* OpenGizmo() {
    voxel::CubPrimClose& g = GizmoRecord();
    g.TransformOnly = true;
    g.CP.frozenFrame = 1;
    g.CP.LocalSpace = 1;
    g.CP.MoveOnlyGizmo = 0;
    // Every handle is switched on again at each opening because the record is reused, and
    // BeginPlacement hides some of them when it is given its own axes.
    g.CP.showX = g.CP.showY = g.CP.showZ = g.CP.showCircle = g.CP.showCentre = g.CP.showArcs = g.CP.showCubes = 1;
    g.CP.SetBox(cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 50, 50, 50);
    g.CP.GetFrame(g.CP.previousFrame);
    g.CP.ResetMatrices();
    // The placement matrix starts as identity; FollowPlacementGizmo and FinishPlacement both read
    // the user's movement from it.
    g.CP.placement[3].SetIdentity();
    PlacementGizmo = &g;
    return &g;
}

// The room's parameters panel that shows the box; when the box made it
// (the room shows none of its own), it goes with the box.
std::string g_boxPanelName;

std::string RoomParamsPanelName() { return "TOOL_PARAM" + std::to_string(ui::CurrentRoom()); }

bool WidgetExists(const std::string& name) {
    for (ui::BaseWidget* root : {ui::DockRoot(), ui::MainWindowWidget()})
        if (root && root->FindChild(name.c_str(), true)) return true;
    return false;
}

void ShowGizmoPanel() {
    if (!PlacementGizmo) return;
    const std::string name = RoomParamsPanelName();
    // Must be asked before the panel is built, since afterwards the widget may exist either way.
    // Only a panel that was not there before is remembered for CloseGizmoPanel to remove.
    const bool existed = WidgetExists(name);
    if (ui::BuildToolParamsPanel(nullptr, " ", PlacementGizmo) && !existed) g_boxPanelName = name;
}

void CloseGizmoPanel() {
    // An empty name means the room had the panel already, so it stays. The stored name is used
    // rather than the current room's, because the room may have changed since the box was opened.
    if (g_boxPanelName.empty()) return;
    ui::HideAndRemoveWidget(g_boxPanelName.c_str());
    ui::HideAndRemoveWidget((g_boxPanelName + "_SINGLE").c_str());
    g_boxPanelName.clear();
}

cVec3 Point(const cMat4& m, const cVec3& p) {
    const comms::cVec4 r = m.TransformPoint(p);
    return cVec3(r.x, r.y, r.z);
}

// Turns and scales d by the upper 3x3 part as a row vector; the translation is left out, so an
// axis does not pick up the position of the matrix.
cVec3 Direction(const cMat4& m, const cVec3& d) {
    return cVec3(d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
                 d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]);
}

// Determinant of the upper 3x3 part. The import uses only its sign: a negative value means that
// the transform mirrors, which turns the winding of the faces round.
float Determinant3(const cMat4& m) {
    const float* a = m.m;
    return a[0] * (a[5] * a[10] - a[6] * a[9]) - a[1] * (a[4] * a[10] - a[6] * a[8]) +
           a[2] * (a[4] * a[9] - a[5] * a[8]);
}

// Into the paint model's space: (v - shift) x scale.
void SceneNormalisation(cVec3& shift, float& scale) {
    shift = cVec3(0, 0, 0);
    scale = 1;
    if (const scene::PaintScene* s = scene::CurrentPaintScene) {
        // A zero or non-finite display scale counts as 1, as in the export, so the two stay
        // inverse. With shift 10 and scale 2 a file coordinate of 13 becomes (13 - 10) x 2 = 6,
        // and the export writes 6 x 0.5 + 10 = 13.
        if (std::isfinite(s->DisplayScale) && s->DisplayScale != 0) scale = s->DisplayScale;
        shift = s->ModelShift;
    }
}

bool GroupNameTaken(const ClusteredMesh& mesh, const std::string& name) {
    for (int i = 0; i < mesh.Groups.Count(); ++i)
        if (const RetopoGroup* g = mesh.Groups[i])
            if (name == g->Name.string.TextOr("")) return true;
    return false;
}

// The name itself, else the name without its trailing digits and k = 1 ..
// 999 appended; the last candidate when all are taken.
std::string UniqueGroupName(const ClusteredMesh& mesh, const std::string& name) {
    // With "Part12" taken the stem is "Part", and the candidates run "Part12", "Part1", "Part2"
    // and so on. A name of digits alone has an empty stem and continues as "1", "2".
    std::string stem = name;
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) stem.pop_back();
    std::string candidate = name;
    for (int k = 0; k < 1000; ++k) {
        candidate = k == 0 ? name : stem + std::to_string(k);
        if (!GroupNameTaken(mesh, candidate)) return candidate;
    }
    return candidate;
}

struct EdgeHash {
    size_t operator()(uint64_t k) const { return std::hash<uint64_t>()(k); }
};

uint64_t EdgeWord(int a, int b) {
    // The smaller index goes into the high half, so both directions of an edge give one key: (7,
    // 3) and (3, 7) both become 3 in the high and 7 in the low 32 bits.
    if (a > b) std::swap(a, b);
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

bool SameMatrix(const cMat4& a, const cMat4& b) {
    // Compares entry by entry with an absolute tolerance. Smaller changes are not lost: the caller
    // keeps the matrix it last applied, so they add up until they pass the limit.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-6f) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The copy into the mesh

bool ImportMeshToRetopo(ClusteredMesh& mesh, const comms::PolyMesh* source, const cMat4* transform, bool snap) {
    // Nothing to import counts as success and leaves the mesh untouched.
    if (!source) return true;
    // The counts before anything is appended. Source indices are local to the source, so every
    // vertex index below is moved by B and every UV index by U.
    const int B = mesh.Positions.NValues, U = mesh.UVVerts.NValues;
    const int vertexCount = source->positions.count, uvCount = source->uvs.count;
    const bool reverse = transform && Determinant3(*transform) < 0;

    // Groups, each under a name no group of the mesh has.
    std::vector<int> groupOf(size_t(source->materials.count), -1);
    for (int i = 0; i < source->materials.count; ++i) {
        const char* n = source->materials[i].Name.c_str();
        auto* group = new RetopoGroup();
        group->Visible = true;
        // The name is checked against the groups added so far, including those of this loop, so
        // two materials called "Skin" become "Skin" and "Skin1" in a mesh that has neither.
        group->Name.string.Assign(UniqueGroupName(mesh, n ? n : "").c_str());
        group->SetParent(&mesh.Groups);
        // The last group created stays the current one after the import. A source without
        // materials leaves CurGroup as it was.
        mesh.CurGroup = mesh.Groups.Add(group);
        groupOf[size_t(i)] = mesh.CurGroup;
    }

    cVec3 shift;
    float scale;
    SceneNormalisation(shift, scale);
    // Normals run parallel to Positions. The list is padded or cut to exactly B entries first, so
    // that the normals appended below land on the same indices as their vertices.
    if (mesh.Normals.NValues < B) mesh.Normals.AddCopies(cVec3(0, 0, 0), B - mesh.Normals.NValues);
    mesh.Normals.NValues = B;
    for (int i = 0; i < vertexCount; ++i) {
        cVec3 p = (source->positions[i] - shift) * scale;
        if (transform) p = Point(*transform, p);
        mesh.Positions.Add(p);
        mesh.Normals.Add(cVec3(0, 0, 0));
    }
    for (int i = 0; i < uvCount; ++i) {
        const comms::cVec2& t = source->uvs[i];
        // V is turned over here and turned back by the exports: a source value of 0.25 is stored
        // as 0.75.
        mesh.UVVerts.Add(UVVertex{0, 0, t.x, 1 - t.y});
    }

    // The UV positions met on each edge; three or more make it a seam.
    std::unordered_map<uint64_t, std::vector<comms::cVec2>, EdgeHash> edgeUVs;
    // Collects the distinct UVs of an edge over all its faces. Exact comparison is enough, since
    // the values are unchanged copies of the source list. Two faces sharing an unsplit edge give
    // two entries, one per end; if the second face uses another UV at either end there are at
    // least three.
    auto enter = [&](int a, int b, const comms::cVec2& uv) {
        std::vector<comms::cVec2>& list = edgeUVs[EdgeWord(a, b)];
        for (const comms::cVec2& q : list)
            if (q.x == uv.x && q.y == uv.y) return;
        list.push_back(uv);
    };
    // The rings are handed over open; the mesh closes them.
    DynArray<int> ring, uvRing;
    std::vector<int> verts, uvs;
    const int entries = source->polygons.count;
    // The list is flat: a header whose first field is the corner count n, followed by n corner
    // records. A quad at h = 0 has its corners at 1 to 4 and the next header at 5.
    for (int h = 0; h < entries;) {
        const comms::RawPolyRecord& header = source->polygons[h];
        const int n = header.a;
        if (n < 0 || n > entries - h - 1) break;  // a header past the list ends it
        const int first = h + 1;
        // Advanced before any of the skips below, so an empty or dropped polygon still moves the
        // loop on to the next header.
        h += n + 1;
        if (n == 0) continue;
        verts.assign(size_t(n), -1);
        uvs.assign(size_t(n), -1);
        bool sound = true, mapped = true;
        for (int c = 0; c < n; ++c) {
            // Under a mirroring transform the corners are read from last to first, which keeps the
            // faces turned outwards as in the source. Vertex and UV indices come from the same
            // record, so they stay paired.
            const comms::RawPolyRecord& corner = source->polygons[first + (reverse ? n - 1 - c : c)];
            if (corner.a < 0 || corner.a >= vertexCount) sound = false;
            if (corner.b < 0 || corner.b >= uvCount) mapped = false;
            verts[size_t(c)] = corner.a;
            uvs[size_t(c)] = corner.b;
        }
        // A corner naming no source vertex drops the polygon; one naming no
        // source UV leaves the face without UVs.
        if (!sound) continue;
        const int face = mesh.AddFace(0, -1, -1);
        const int g = header.b & 0xFFFF;
        // The low 16 bits of the header's second field choose the material. An index beyond the
        // source's materials puts the face into the current group.
        mesh.Faces[face].Group = g < int(groupOf.size()) && groupOf[size_t(g)] >= 0 ? groupOf[size_t(g)] : mesh.CurGroup;
        ring.NValues = uvRing.NValues = 0;
        for (int c = 0; c < n; ++c) ring.Add(verts[size_t(c)] + B);
        mesh.SetFaceVerts(face, ring);
        if (mapped) {
            for (int c = 0; c < n; ++c) uvRing.Add(uvs[size_t(c)] + U);
            // Ties each UV to the mesh vertex it belongs to; the entries were appended without a
            // vertex of their own because only the polygons tell which one it is.
            for (int c = 0; c < n; ++c) mesh.UVVerts[uvs[size_t(c)] + U].Vert = verts[size_t(c)] + B;
            mesh.SetFaceUVs(face, uvRing);
        }
        // Each side whose second corner has a UV enters both corners' UVs
        // (a corner without one counts as (0, 0)).
        auto uvAt = [&](int c) {
            const int t = uvs[size_t(c)];
            return t >= 0 && t < uvCount ? source->uvs[t] : comms::cVec2(0, 0);
        };
        for (int c = 0; c < n; ++c) {
            const int d = (c + 1) % n;
            if (uvs[size_t(d)] < 0 || uvs[size_t(d)] >= uvCount) continue;
            const int a = verts[size_t(c)] + B, b = verts[size_t(d)] + B;
            enter(a, b, uvAt(c));
            enter(a, b, uvAt(d));
        }
    }
    for (const auto& [key, list] : edgeUVs)
        if (list.size() >= 3) mesh.SeamEdges.AddIfMissing(UniKey2(uint32_t(key >> 32), uint32_t(key)), 1);

    // Snapping is given the vertex normals, so they have to exist before it. They are computed
    // again afterwards because snapping moves the vertices.
    mesh.UpdateNormals(true);
    if (snap)
        for (int i = 0; i < vertexCount; ++i)
            mesh.Positions[B + i] = mesh.SnapToSurface(mesh.Positions[B + i], mesh.Normals[B + i], nullptr, false);
    mesh.UpdateNormals(true);
    mesh.RebuildConnectivity();
    mesh.Changed = true;
    return true;
}

bool ClusteredMesh::ImportMeshFile(const char* path, const cMat4* placement, bool snap) {
    if (!path || !*path) return false;
    comms::PolyMesh* loaded = comms::cMeshIO::LoadMesh(path);
    if (!loaded) {
        comms::LogMessage("Retopology import: %s could not be read\n", path);
        return false;
    }
    scene::TellModelFileDamage(path);
    // A lone group with a placeholder name takes the file's name.
    if (loaded->materials.count == 1) {
        std::string name = loaded->materials[0].Name.c_str() ? loaded->materials[0].Name.c_str() : "";
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name == "VoxMtl" || lower.find("defailt") != std::string::npos) {
            std::string file = path;
            const size_t slash = file.find_last_of("/\\");
            if (slash != std::string::npos) file = file.substr(slash + 1);
            // Only the last extension goes, so "head.v2.obj" gives "head.v2". A name whose only
            // dot is its first character is kept whole.
            const size_t dot = file.find_last_of('.');
            if (dot != std::string::npos && dot > 0) file = file.substr(0, dot);
            loaded->materials[0].Name = file.c_str();
        }
    }
    const bool done = ImportMeshToRetopo(*this, loaded, placement, snap);
    // The import only copied from the loaded mesh, which still belongs to this method.
    delete loaded;
    return done;
}

bool ImportMeshFileToRetopo(const char* path) {
    UV_map_Tool* tool = GetRetopoTool();
    if (!path || !*path) return false;
    tool->BeginPlacement(path, nullptr);
    // This only starts the placement: the result tells that a mesh is waiting in the box. The
    // faces enter the retopology mesh later, in FinishPlacement.
    return tool->PendingImportMesh != nullptr;
}

// The callers push the undo step first.
bool ImportPolyMeshToRetopo(const comms::PolyMesh& mesh) {
    UV_map_Tool* tool = GetRetopoTool();
    const bool done = ImportMeshToRetopo(tool->Mesh, &mesh, nullptr, false);
    tool->RebuildFaceIndex();
    return done;
}

// ---------------------------------------------------------------------------
// Placement

void ClusteredMesh::RebuildVertexMask() {
    // Marks the vertices of the active part, meaning shown faces of the current group and UV set
    // plus loose points, then removes whatever lies outside it from the selections. Placement
    // moves only vertices marked here, so the mask must be rebuilt before one starts.
    VertexMask.Reset();
    for (int f = 0; f < Faces.NValues; ++f) {
        const ClusteredFace& face = Faces[f];
        if (!face.Shown || face.Group != CurGroup || face.UVSet != CurUVSet) continue;
        ForEachRingEntry(FaceVerts, f, [&](int v) {
            if (v >= 0) VertexMask.Set(v, true);
        });
    }
    for (int v : LoosePoints)
        if (v >= 0) VertexMask.Set(v, true);
    auto outside = [&](int v) { return v < 0 || !VertexMask.Test(v); };
    // Runs backwards so that a removal does not shift entries still to be visited. SelWeights
    // loses the same index, which keeps each weight with its vertex.
    for (int i = SelVerts.NValues - 1; i >= 0; --i)
        if (outside(SelVerts[i])) {
            SelVerts.RemoveRange(i, 1);
            if (i < SelWeights.NValues) SelWeights.RemoveRange(i, 1);
        }
    for (int i = SelEdges.NValues - 1; i >= 0; --i)
        if (outside(SelEdges[i].a) || outside(SelEdges[i].b)) SelEdges.RemoveRange(i, 1);
    for (int i = SelFaces.NValues - 1; i >= 0; --i) {
        const int f = SelFaces[i];
        if (f < 0 || f >= Faces.NValues || !Faces[f].Shown || Faces[f].Group != CurGroup || Faces[f].UVSet != CurUVSet)
            SelFaces.RemoveRange(i, 1);
    }
}

// The tool owns both meshes. Clearing the pointers allows repeated calls, and clearing the flag
// ends the placement, so DropIdleGizmo closes the box only when called after this.
void UV_map_Tool::FreeOverlayMesh() {
    delete PendingImportMesh;
    PendingImportMesh = nullptr;
    delete ImportPreviewMesh;
    ImportPreviewMesh = nullptr;
    TransformingSelection = false;
}

// Does nothing while a file or a selection is still being placed. The pointer is cleared before
// the panels are rebuilt, so they no longer find a box to show.
void UV_map_Tool::DropIdleGizmo() {
    if (PendingImportMesh || TransformingSelection || !PlacementGizmo) return;
    PlacementGizmo = nullptr;
    CloseGizmoPanel();
    // The panel shows the tool again instead of the box.
    if (paint::GetActiveTool() == this) paint::RebuildToolPanel();
}

bool UV_map_Tool::IsGizmoBusy() {
    if (!(PendingImportMesh || TransformingSelection) || !PlacementGizmo) return false;
    return PlacementGizmo->CP.IsAnyHandleDragged() || PlacementGizmo->CP.IsAnyHandleHovered();
}

// Starts one of two placements. A readable path shows the file's mesh as a preview, and the real
// mesh stays unchanged until FinishPlacement; no path puts the box on the selection, whose
// vertices FollowPlacementGizmo moves directly.
void UV_map_Tool::BeginPlacement(const char* path, const cMat4* transform) {
    const bool named = path && *path;
    comms::PolyMesh* loaded = named ? comms::cMeshIO::LoadMesh(path) : nullptr;
    if (loaded) {
        if (loaded->positions.count > 20000 && PlacementQuestions &&
            ui::ShowModalDialog(" ", "Seems_mesh_is_big_enough_for_retopo_room", ui::DialogButtonsOkCancel, 0) == 2) {
            delete loaded;
            return;
        }
        DropIdleGizmo();
        cVec3 shift;
        float scale;
        SceneNormalisation(shift, scale);
        cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (int i = 0; i < loaded->positions.count; ++i) {
            cVec3& p = loaded->positions[i];
            // Only this loaded copy is normalised, for the preview and its bounds. FinishPlacement
            // reads the file anew and the import normalises it there, so the step is not applied
            // twice.
            p = (p - shift) * scale;
            lo = cVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = cVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        comms::StaticMesh* preview = voxel::BuildPreviewMeshLarge(*loaded);
        if (preview) {
            FreeOverlayMesh();
            ImportPreviewMesh = preview;
            PendingImportMesh = loaded;
            // The tool now owns the mesh, and the delete below meets a null pointer. Without a
            // preview the pointer is still set and that delete frees the mesh.
            loaded = nullptr;
            if (!PlacementGizmo) {
                OpenGizmo();
                // The box stays at the origin when the bounds contain it and otherwise moves to
                // their middle. Bounds of 10 to 30 on x put its centre at x = 20, while -5 to 30
                // leaves it at the origin if y and z also span 0.
                const bool holdsOrigin = lo.x <= 0 && lo.y <= 0 && lo.z <= 0 && hi.x >= 0 && hi.y >= 0 && hi.z >= 0;
                if (!holdsOrigin) {
                    voxel::CubePlacer& p = PlacementGizmo->CP;
                    p.SetBox((lo + hi) * 0.5f, p.AxisX, p.AxisY, p.AxisZ, p.SideA, p.SideB, p.SideC);
                    p.GetFrame(p.previousFrame);
                }
            }
            PlacementGizmo->CP.placement[3].SetIdentity();
            AppliedGizmoMatrix.SetIdentity();
            ShowGizmoPanel();
        }
        delete loaded;
        PlacementPath.string.Assign(path);
        return;
    }
    // A path that could not be read ends here, so that a failed load does not start moving the
    // user's selection instead.
    if (named) {
        comms::LogMessage("Retopology placement: %s could not be read\n", path);
        return;
    }

    // The selection (else the active part of the mesh) placed with the box.
    ClusteredMesh& mesh = Mesh;
    mesh.RebuildVertexMask();
    TransformingSelection = true;
    cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    int framed = 0;
    auto frame = [&](int v) {
        if (v < 0 || v >= mesh.Positions.NValues || !mesh.VertexMask.Test(v)) return;
        const cVec3& p = mesh.Positions[v];
        lo = cVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = cVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        ++framed;
    };
    // Edges come before faces, faces before vertices, and with nothing selected the whole mask
    // counts. FollowPlacementGizmo chooses in the same order, so the box frames the vertices it
    // will move.
    if (mesh.SelEdges.NValues > 0) {
        for (const IntPair& e : mesh.SelEdges) frame(e.a), frame(e.b);
    } else if (mesh.SelFaces.NValues > 0) {
        for (int f : mesh.SelFaces) {
            int entries = 0;
            ForEachRingEntry(mesh.FaceVerts, f, [&](int v) {
                // A stored ring is closed, its first corner repeated at the end. Skipping the
                // first entry visits each corner once: 4, 5, 6, 7, 4 gives 5, 6, 7, 4.
                if (entries++ > 0) frame(v);
            });
        }
    } else if (mesh.SelVerts.NValues > 0) {
        for (int v : mesh.SelVerts) frame(v);
    } else {
        for (int v = 0; v < mesh.Positions.NValues; ++v) frame(v);
    }
    voxel::CubPrimClose* g = OpenGizmo();
    voxel::CubePlacer& p = g->CP;
    cVec3 axes[3] = {cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1)};
    if (transform) {
        for (cVec3& a : axes) {
            a = Direction(*transform, a);
            const float l = a.Length();
            // Brought to unit length so that a scale in the given matrix does not reach the box
            // axes. An axis of zero or non-finite length is left as it is, which avoids a division
            // by zero.
            if (l > 0 && std::isfinite(l)) a = a * (1 / l);
        }
        p.showCircle = p.showCentre = p.showArcs = p.showCubes = 0;
    }
    p.SetBox(framed > 0 ? (lo + hi) * 0.5f : p.Pos, axes[0], axes[1], axes[2], p.SideA, p.SideB, p.SideC);
    p.GetFrame(p.previousFrame);
    p.placement[3].SetIdentity();
    PlacementStartTransform = p.placement[3];
    AppliedGizmoMatrix = p.placement[3];
    ShowGizmoPanel();
}

void UV_map_Tool::FinishPlacement() {
    // The vertices already stand where the box put them, so a selection needs only final normals
    // and the closing of the box.
    if (TransformingSelection) {
        FreeOverlayMesh();
        Mesh.UpdateNormals(true);
        DropIdleGizmo();
        return;
    }
    if (PlacementPath.string.length > 0) {
        bool snap = false;
        if (PlacementQuestions)
            snap = ui::ShowModalDialog(" ", "SVAP_VERTICES_QUESTION", ui::DialogButtonsYesNo, 0) == 1;
        // Taken while the box is still open, since DropIdleGizmo clears the pointer below. Without
        // a box the file is imported where it lies.
        PlacementMatrix = PlacementGizmo ? PlacementGizmo->CP.placement[3] : cMat4::Identity;
        PushRetopoUndo(0);
        Mesh.ImportMeshFile(PlacementPath.string.TextOr(""), &PlacementMatrix, snap);
    }
    FreeOverlayMesh();
    DropIdleGizmo();
    RebuildFaceIndex();
    Mesh.Changed = true;
}

// Meant to be called again and again while a box is open. Each call moves the vertices by what the
// box has changed since the last applied matrix, and the statics carry the drag state from call to
// call.
void UV_map_Tool::FollowPlacementGizmo() {
    static bool seen = false, wasDragged = false;
    ClusteredMesh& mesh = Mesh;
    if (TransformingSelection && PlacementGizmo) {
        const cMat4 G = PlacementGizmo->CP.placement[3];
        cMat4 inverse;
        if (!SameMatrix(G, AppliedGizmoMatrix) && cMat4::Invert(AppliedGizmoMatrix, inverse)) {
            // The positions already contain the applied matrix, so it is undone first and the new
            // one applied after. With 3 units along x applied and the box now at 5, D moves by 2.
            const cMat4 D = inverse * G;
            bool finite = true;
            for (float v : D.m) finite = finite && std::isfinite(v);
            // A matrix that cannot be undone (a typed scale of 0) moves
            // nothing: no vertex may become NaN.
            if (finite) {
                // Neighbouring edges and faces share vertices. Without this mark a vertex on two
                // selected edges would be moved by D twice.
                BitArray moved;
                const bool partial = mesh.SelEdges.NValues > 0 || mesh.SelFaces.NValues > 0 || mesh.SelVerts.NValues > 0;
                auto move = [&](int v) {
                    if (v < 0 || v >= mesh.Positions.NValues || moved.Test(v) || !mesh.VertexMask.Test(v)) return;
                    moved.Set(v, true);
                    mesh.Positions[v] = Point(D, mesh.Positions[v]);
                    if (partial) mesh.MirrorVertPosition(v);
                };
                if (mesh.SelEdges.NValues > 0) {
                    for (const IntPair& e : mesh.SelEdges) move(e.a), move(e.b);
                } else if (mesh.SelFaces.NValues > 0) {
                    for (int f : mesh.SelFaces) {
                        int entries = 0;
                        ForEachRingEntry(mesh.FaceVerts, f, [&](int v) {
                            if (entries++ > 0) move(v);
                        });
                    }
                } else if (mesh.SelVerts.NValues > 0) {
                    for (int v : mesh.SelVerts) move(v);
                } else {
                    // The whole active part: each vertex once, without
                    // partners, in parallel.
                    const int count = mesh.Positions.NValues;
                    cVec3* positions = mesh.Positions.Values;
                    const BitArray& mask = mesh.VertexMask;
                    // Each index writes only its own position and the mask is only read, so the
                    // ranges need no locking.
                    tbb::parallel_for(tbb::blocked_range<int>(0, count, 4096), [&](const tbb::blocked_range<int>& r) {
                        for (int v = r.begin(); v < r.end(); ++v)
                            if (mask.Test(v)) positions[v] = Point(D, positions[v]);
                    });
                }
                // Updated only when the vertices really moved. After a rejected matrix the next
                // usable one is therefore measured from the last matrix the positions contain.
                AppliedGizmoMatrix = G;
                mesh.UpdateNormals(true);
                mesh.Changed = true;
            }
        }
    }
    if (PlacementGizmo) {
        const bool dragged = PlacementGizmo->CP.IsAnyHandleDragged();
        // Pushed only when a drag begins, so a drag lasting many calls gives one undo step. The
        // first call of all merely records the state.
        if (seen && dragged && !wasDragged) PushTransformerUndo();
        seen = true;
        wasDragged = dragged;
    }
}

// ---------------------------------------------------------------------------
// The box dialog's "ToLocalSpace"

void AlignBoxWithSelection(voxel::CubPrim& box) {
    // Turns the box onto the principal axes of the selected points, or of the active part when
    // nothing is selected. The box keeps its position and side lengths; only its axes change.
    const ClusteredMesh& mesh = GetUVMapTool()->Mesh;
    std::vector<cVec3> points;
    auto corners = [&](int f) {
        // Skipping the repeated ring entry matters for the average here, as the first corner would
        // otherwise weigh double. A vertex shared by several faces still counts once for each of
        // them.
        int entries = 0;
        ForEachRingEntry(mesh.FaceVerts, f, [&](int v) {
            if (entries++ > 0 && v >= 0 && v < mesh.Positions.NValues) points.push_back(mesh.Positions[v]);
        });
    };
    auto vertex = [&](int v) {
        if (v >= 0 && v < mesh.Positions.NValues) points.push_back(mesh.Positions[v]);
    };
    if (mesh.SelFaces.NValues > 0) {
        for (int f : mesh.SelFaces) corners(f);
    } else if (mesh.SelEdges.NValues > 0) {
        for (const IntPair& e : mesh.SelEdges) vertex(e.a), vertex(e.b);
    } else if (mesh.SelVerts.NValues > 0) {
        for (int v : mesh.SelVerts) vertex(v);
    } else {
        for (int f = 0; f < mesh.Faces.NValues; ++f) {
            const ClusteredFace& face = mesh.Faces[f];
            if (face.Shown && face.Group == mesh.CurGroup && face.UVSet == mesh.CurUVSet) corners(f);
        }
    }
    cVec3 c(0, 0, 0);
    for (const cVec3& p : points) c += p;
    if (!points.empty()) c = c * (1.0f / float(points.size()));
    // Sums the inertia tensor about the centre, l2 on the diagonal minus the products of the
    // offsets. Two points at x = -1 and x = 1 give the diagonal 0, 2, 2: the smallest value
    // belongs to the direction in which the points are spread out.
    float A[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const cVec3& p : points) {
        const cVec3 d = p - c;
        const float dv[3] = {d.x, d.y, d.z}, l2 = d.Dot(d);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) A[3 * i + j] += (i == j ? l2 : 0) - dv[i] * dv[j];
    }
    float e[3];
    cVec3 axes[3];
    app::PrincipalAxes3(A, axes, e);
    voxel::CubePlacer& p = box.CP;
    p.SetBox(p.Pos, axes[0], axes[1], axes[2], p.SideA, p.SideB, p.SideC);
}

void BeginSelectionPlacement(const cMat4* axes) {
    // The null path selects the selection branch of BeginPlacement; null axes leave the box on the
    // world axes.
    if (UV_map_Tool* tool = GetRetopoTool()) tool->BeginPlacement(nullptr, axes);
}

}  // namespace retopo
