// Polygon models into the paint scene: the per-pixel import with its
// "ImportForDP" question, and the reference import. Both read the file with
// the mesh codecs, build the faces (BuildFromPolyMesh), place the model and
// finish with the cell grid, the render-target textures and the cell meshes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/appmain.h"
#include "app/inputquery.h"
#include "app/triangulate.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/viewer.h"
#include "io/exchange/import_settings.h"
#include "io/exchange/model_import.h"
#include "paint/tools/progress_box.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/face_loop.h"
#include "scene/model/import_texture_sizes.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/model/scene_utilities.h"
#include "scene/model/uv_sets.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/options/recent_files.h"
#include "ui/options/texture_files.h"

namespace scene {

namespace {

// The file name part of a path (after the last separator).
std::string FileNamePart(const char* path) {
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string LowerExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = name.substr(dot + 1);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

bool Empty(const _str& text) { return *text.c_str() == 0; }

void AddRecentImport(const char* prefix, const char* path) {
    const std::string entry = std::string(prefix) + (path ? path : "");
    ui::AddRecentFile(entry.c_str());
}

float Diagonal(const comms::cBounds& box) {
    const comms::cVec3 d = box.max - box.min;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return std::isfinite(length) ? length : 0.0f;
}

// Reverses the entries of every key of a face-to-corner table.
void ReverseLoops(UniHash<int, int>& table, int faces) {
    DynArray<int> loop;
    for (int f = 0; f < faces; ++f) {
        loop.NValues = 0;
        UniHash<int, int>::Iterator it;
        table.BeginKey(f, it);
        while (const int* c = table.NextValue(it)) loop.Add(*c);
        if (loop.NValues < 2) continue;
        while (table.RemoveNth(f, 0)) {
        }
        for (int i = loop.NValues - 1; i >= 0; --i) table.Add(f, loop[i]);
    }
}

// The last non-empty texture name of the set's materials, for one of the
// four names a material carries.
const char* LastMaterialName(const PaintScene& s, const RTUVSet& set, _str OneMaterial::*name) {
    const char* found = "";
    for (int i = 0; i < set.MtlsList.Count(); ++i) {
        const int m = set.MtlsList[i]->MtlIndex;
        if (m < 0 || m >= s.Materials.Count()) continue;
        const _str& text = s.Materials[m]->*name;
        if (!Empty(text)) found = text.c_str();
    }
    return found;
}

// The texture sizes of the question's rows from the sets' colour textures.
bool SizeRowsFromTextures(const PaintScene& s, io::DPSettings& settings) {
    bool any = false;
    for (int u = 0; u < s.UVSets.Count() && u < settings.UVSets.Count(); ++u) {
        io::ImpUV2& row = *settings.UVSets[u];
        const RTUVSet& set = *s.UVSets[u];
        for (int i = 0; i < set.MtlsList.Count(); ++i) {
            const int m = set.MtlsList[i]->MtlIndex;
            if (m < 0 || m >= s.Materials.Count() || Empty(s.Materials[m]->TexName)) continue;
            comms::cImage image;
            if (!ui::LoadImageRGBA(image, s.Materials[m]->TexName.c_str())) continue;
            if (image.width <= 0 || image.height <= 0) continue;
            row.TEXTURE_SIZE_X = io::TextureSizeIndexFor(image.width);
            row.TEXTURE_SIZE_Y = io::TextureSizeIndexFor(image.height);
            any = true;
        }
    }
    return any;
}

// The displacement entry of a material: "-bm <scale> <file>" gives the file
// with that scale over the texel scale, relative; an EXR file is absolute.
struct DisplacementEntry {
    std::string file;
    float scale = 1.0f;
    bool absolute = false;
};

DisplacementEntry ParseDisplacementEntry(const std::string& text, float texelScale) {
    DisplacementEntry e;
    e.file = text;
    e.absolute = LowerExtension(text) == "exr";
    const size_t at = text.find("-bm ");
    if (at == std::string::npos) return e;
    const char* number = text.c_str() + at + 4;
    char* end = nullptr;
    const float value = std::strtof(number, &end);
    if (end == number) return e;
    e.scale = texelScale != 0 ? value / texelScale : value;
    if (*end == ' ') {
        while (*end == ' ') ++end;
        e.file = end;
        e.absolute = false;
    }
    return e;
}

// The element indices and flags of a face, for a face split off it.
void CopyFaceRecord(const FacePatch& from, FacePatch& to) {
    to.Level = from.Level;
    to.SeamMask = from.SeamMask;
    to.Material = from.Material;
    to.SubObject = from.SubObject;
    to.Flags = from.Flags;
    to.RenderTarget = from.RenderTarget;
    to.TextureSet = from.TextureSet;
    to.Value = from.Value;
    to.Visible = from.Visible;
    to.Paintable = from.Paintable;
}

void SyncRowsEachPass() { SyncImportTextureSizes(); }

}  // namespace

// Exposed for the tests of the displacement entry.
bool ParseDisplacementEntryForTesting(const char* text, float texelScale, std::string* file, float* scale,
                                      bool* absolute) {
    const DisplacementEntry e = ParseDisplacementEntry(text ? text : "", texelScale);
    *file = e.file, *scale = e.scale, *absolute = e.absolute;
    return true;
}

void PaintScene::LinkFaceNeighbours() {
    const int F = Faces.Count();
    for (int f = 0; f < F; ++f) {
        FacePatch& face = Faces[f];
        face.NeighbourBelow = face.NeighbourAbove = face.NeighbourLeft = face.NeighbourRight = -1;
        face.Width = face.Height = 0;
        face.Flags = 0;
        if (face.RenderTarget == -1) face.RenderTarget = -2;
    }
    UniHash<UniKey2, int> edges(uint32_t(F + 20));
    auto key = [&](int a, int b) {
        const uint32_t va = Corners[a].VertexIndex, vb = Corners[b].VertexIndex;
        return UniKey2(std::min(va, vb), std::max(va, vb));
    };
    const int nc = Corners.Count();
    for (int f = 0; f < F; ++f)
        ForEachLoopPair(*this, f, [&](int a, int b) {
            if (a >= 0 && b >= 0 && a < nc && b < nc) edges.Add(key(a, b), f);
        });
    LinkFacesAcrossEdges(edges);
}

void PaintScene::PlaceModel(const PaintScene* source, bool centre) {
    comms::cVec3 shift(0, 0, 0);
    if (centre && Bounds.min.x <= Bounds.max.x) {
        const comms::cVec3 middle = (Bounds.min + Bounds.max) * 0.5f;
        if (Bounds.min.x != 0.0f) shift.x = middle.x;
        if (Bounds.min.y != 0.0f) shift.y = middle.y;
        if (Bounds.min.z != 0.0f) shift.z = middle.z;
    }
    if (source) shift = source->ModelShift;
    ModelShift = shift;
    SourcePositions.ReserveExact(SourcePositions.Count() + Vertices.Count());
    for (SceneVertex& v : Vertices) {
        SourcePositions.Add(v.Position);
        v.Position = v.Position - shift;
    }
}

bool PaintScene::ImportModel(PaintScene* source, const char* path) {
    AddRecentImport("(dp)", path);
    Clear(this != &AppScene);
    comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(path);
    if (!mesh) return false;
    CheckMeshUVScale(mesh->uvs.items, mesh->uvs.count, reinterpret_cast<const int(*)[3]>(mesh->polygons.items),
                     mesh->polygons.count, mesh->textureNames.count, mesh->materials.count);
    bool uvMissing = false;
    BuildFromPolyMesh(*mesh, FileNamePart(path).c_str(), uvMissing);
    GeometryReady = false;

    const int F = Faces.Count();
    io::FillImportEnumerators(F);
    if (F == 0) {
        delete mesh;
        comms::LogMessage("%s: the model has no faces\n", path ? path : "");
        return false;
    }

    io::DPSettings& settings = io::ImportSettings();
    settings.UVSets.ResetMembers(&settings.UVSets);  // the rows of the previous import go
    for (int u = 0; u < UVSets.Count(); ++u) {
        auto* row = new io::ImpUV2();
        row->UVSetName.Set(UVSets[u]->Name.c_str());
        settings.UVSets.Add(row);
        row->parent = &settings.UVSets;
        if (u == 0) row->CopyTo(&settings.FirstRowCopy, false);
    }
    if (SizeRowsFromTextures(*this, settings) && settings.UVSets.Count() > 0)
        settings.UVSets[0]->CopyTo(&settings.FirstRowCopy, false);

    settings.UVMapping = uvMissing ? 1 : 0;
    // A model turned inside out is offered turned over.
    settings.InvertNormals = FacesTurnInward(*this);
    const bool swapYZBefore = comms::cMeshIO::m_SwapYZ;
    settings.SnapMark = SnapSubdivision;

    int answer = 1;
    if (!(ExchangeImportActive && ExchangeSkipImport)) {
        static const char* const kButtons[] = {"Ok", "Cancel"};
        io::ImportDialogOpen = true;
        answer = ui::ShowModalDialogKeys("ImportForDP_HINT", "ImportForDP", kButtons, 2, 0, &settings, nullptr,
                                         &SyncRowsEachPass, 525);
        io::ImportDialogOpen = false;
    }
    if (settings.ImportTilesAsUVSets) SplitUVTiles();
    if (answer == 2) {
        delete mesh;
        Clear(true);
        ImportCancelled = true;
        return false;
    }

    if (settings.InvertNormals) InvertFaceOrientation(*this, F);
    if (settings.LockNormals && settings.InitialSubdivision == 0)
        for (int i = 0; i < Normals.Count(); ++i) LockedNormals.Set(i, true);
    if (settings.WeldVertices) WeldVertices();
    for (int u = 0; u < UVSets.Count() && u < settings.UVSets.Count(); ++u)
        UVSets[u]->Name.Set(settings.UVSets[u]->UVSetName.c_str());
    if (comms::cMeshIO::m_SwapYZ != swapYZBefore) CycleAxes();

    PlaceModel(source, !io::Global_DontCentrify);
    GetLayerById(0);
    GetLayerById(1);
    delete mesh;

    for (int u = 0; u < UVSets.Count(); ++u) {
        const RTUVSet& set = *UVSets[u];
        auto* rt = new MRenderTarget();
        rt->Name.Set(set.Name.c_str());
        rt->rtSizeX = rt->rtSizeY = 0;
        rt->UseExternalTexture = true;
        rt->ExtTextureName.Set(LastMaterialName(*this, set, &OneMaterial::TexName));
        rt->ExtraText1.Set(LastMaterialName(*this, set, &OneMaterial::TexName2));
        rt->ExtraText2.Set(LastMaterialName(*this, set, &OneMaterial::TexName3));
        rt->ExtraText3.Set(LastMaterialName(*this, set, &OneMaterial::ExtraText));
        RenderTargets.Add(rt);
    }

    if (settings.UVMapping == 1) {
        float aspect = 1.0f;
        if (settings.UVSets.Count() > 0) {
            const int x = settings.UVSets[0]->TEXTURE_SIZE_X, y = settings.UVSets[0]->TEXTURE_SIZE_Y;
            const int d = std::clamp(y - x, -30, 30);
            aspect = d >= 0 ? float(1 << d) : 1.0f / float(1 << -d);
        }
        for (FacePatch& face : Faces) face.TextureSet = face.RenderTarget = 0;
        retopo::UnwrapPaintSceneUVs(*this, settings.InitialSubdivision != 0, aspect);
        for (FaceCorner& c : Corners) c.SourceU = c.U, c.SourceV = c.V;
    }

    if (settings.AUTO_SMOOTH_GROUPS) SplitBySmoothingAngle(settings.AUTO_SMOOTH_LIMIT_ANGLE);
    if (PlacementMerge && source) {
        CellSize = source->CellSize;
        DisplayScale = source->DisplayScale;
        ModelShift = comms::cVec3(0, 0, 0);
    }

    const comms::cBounds keptBounds = Bounds;
    const int levels = std::max(0, settings.InitialSubdivision);
    if (levels > 0) {
        int64_t total = 0;
        for (int k = 0; k < levels; ++k) total += int64_t(F) << (2 * k);
        const char* caption = ui::GetLocalizedText("SUBDIV_PROGRESS");
        ComputeVertexNormals(true);
        int counter = 0;
        for (int level = 0; level < levels; ++level) {
            DynArray<uint8_t> markers;
            markers.AddCopies(uint8_t(0), Vertices.Count());
            const int present = Faces.Count();
            for (int f = 0; f < present; ++f) {
                SubdivideFace(f, false, markers, false);
                if ((++counter & 0xFFF) == 0xFFE) paint::ShowProgress(counter, int(std::min<int64_t>(total, INT32_MAX)), caption);
            }
            FinishSubdivisionLevel(false, markers, true);
            if (settings.UVSetSubdivision != 0)
                SmoothSubdividedUVs(markers.Values, markers.Count(), settings.UVSetSubdivision, true);
            if (SnapSubdivision && !ui::opt::Global_DontSnapSubdVertices) SnapVerticesToScene();
            if (total != 0) paint::ShowProgress(counter, int(std::min<int64_t>(total, INT32_MAX)), caption);
        }
    }

    if (settings.Triangulate) {
        const int present = Faces.Count();
        app::TriangulatedPolygon polygon;
        DynArray<int> triangles;
        for (int f = 0; f < present; ++f) {
            polygon.triangles.count = 0;
            AppendFaceTriangles(polygon, f, false);
            const int n = polygon.triangles.count / 3;
            if (n < 2) continue;
            triangles.NValues = 0;
            for (int i = 0; i < polygon.triangles.count; ++i) triangles.Add(polygon.triangles[i]);
            RemoveFaceTopology(f);
            for (int t = 0; t < n; ++t) {
                const int target = t == 0 ? f : Faces.Count();
                const int* tri = triangles.Values + 3 * t;
                for (int k = 0; k < 3; ++k) AddFaceCorner(target, tri[k]);
                AddFaceCorner(target, tri[0]);
                if (t > 0) CopyFaceRecord(Faces[f], Faces[target]);
                AddFaceEdges(target);
            }
        }
    }

    Bounds = keptBounds;
    Bounds.min = Bounds.min - ModelShift;
    Bounds.max = Bounds.max - ModelShift;
    ComputeVertexNormals(true);
    io::RebuildFromFaceMap(*this, 0, 1);

    const float diagonal = Diagonal(Bounds);
    const float texelScale = source ? source->DisplayScale : diagonal > 0 ? 1024.0f / diagonal : 1.0f;
    int largestWidth = 0, largestHeight = 0;
    for (int r = 0; r < RenderTargets.Count(); ++r) {
        MRenderTarget& rt = *RenderTargets[r];
        rt.UseExternalTexture = true;
        int width = 1024, height = 1024;
        // A forced size of none (a target that had no size) leaves the
        // material's size.
        if (r < io::ForcedTextureSizes.Count() && io::ForcedTextureSizes[r].first > 0 &&
            io::ForcedTextureSizes[r].second > 0) {
            width = std::clamp(io::ForcedTextureSizes[r].first, 1, 16384);
            height = std::clamp(io::ForcedTextureSizes[r].second, 1, 16384);
        } else if (r < settings.UVSets.Count()) {
            width = settings.UVSets[r]->Width();
            height = settings.UVSets[r]->Height();
        }
        largestWidth = std::max(largestWidth, width);
        largestHeight = std::max(largestHeight, height);
        rt.DeleteGrid();
        auto* grid = new MicroVertexGrid();
        rt.Grid = grid;
        grid->Scene = this;
        grid->Init(width, height);
        grid->Build(*this, r, true);
        FinishTexelStore(rt, *grid, *this);

        if (!Empty(rt.ExtTextureName)) {
            comms::cImage image;
            if (ui::LoadImageRGBA(image, rt.ExtTextureName.c_str())) {
                image.FlipVertical();
                ActiveTextureSet = r;
                WriteImageToCurrentLayer(image, true);
            }
        }
        if (!Empty(rt.ExtraText1)) {
            const int handle = ui::LoadTextureFile(rt.ExtraText1.c_str(), false, false);
            if (handle != -1) {
                ActiveTextureSet = r;
                ImportTextureToLayer(handle, true);
            }
        }
        if (!Empty(rt.ExtraText2)) io::ImportNormalMap(*this, rt.ExtraText2.c_str(), true, true);
        if (!Empty(rt.ExtraText3)) {
            const DisplacementEntry e = ParseDisplacementEntry(rt.ExtraText3.c_str(), texelScale);
            rt.ExtraText3.Set(e.file.c_str());
            io::ImportDisplacementMap(*this, e.file.c_str(), e.scale, true, e.absolute);
        }
    }
    io::LargestTextureWidth = largestWidth;
    io::LargestTextureHeight = largestHeight;

    LinkFaceNeighbours();

    if (source) {
        CellSize = source->CellSize;
        DisplayScale = source->DisplayScale;
    } else {
        CellSize = ComputeCellSize(Bounds);
        DisplayScale = diagonal > 0 ? 1024.0f / diagonal : 1.0f;
    }
    SetAllDirty();
    PutFacesInCells();
    UpdateDirtyFaces(false, -1);
    CreateMeshes();

    GeometryReady = true;
    SourceFileName.Set(path ? path : "");
    if (settings.ImportTilesAsUVSets) RemoveUnusedElements();
    return true;
}

void PaintScene::ImportReferenceModel(PaintScene* source, const char* path) {
    AddRecentImport("(ref)", path);
    Clear(this != &AppScene);
    comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(path);
    if (!mesh) return;
    bool uvMissing = false;
    KeepRepeatedVertices = true;
    BuildFromPolyMesh(*mesh, FileNamePart(path).c_str(), uvMissing);
    KeepRepeatedVertices = false;
    GetLayerById(0);
    GetLayerById(1);
    delete mesh;

    for (int u = 0; u < UVSets.Count(); ++u) {
        auto* rt = new MRenderTarget();
        rt->Name.Set(UVSets[u]->Name.c_str());
        rt->rtSizeX = rt->rtSizeY = 0;
        std::string name = LastMaterialName(*this, *UVSets[u], &OneMaterial::TexName);
        int handle = name.empty() ? -1 : ui::LoadTextureFile(name.c_str(), false, false);
        if (handle == -1) {
            name = "Textures\\grey.dds";
            handle = ui::LoadTextureFile(name.c_str(), false, false);
        }
        rt->Textures[kColourTexture] = handle;
        rt->ExtTextureName.Set(name.c_str());
        rt->Textures[kNormalTexture] = ui::LoadTextureFile("Textures\\whitet.dds", false, false);
        rt->Textures[kSpecularTexture] = -1;
        rt->UseExternalTexture = true;
        RenderTargets.Add(rt);
    }
    LinkFaceNeighbours();

    const bool keysHeld = app::IsCtrlPressed() && app::IsAltPressed() && app::IsShiftPressed();
    PlaceModel(source, !keysHeld);
    Bounds.min = Bounds.min - ModelShift;
    Bounds.max = Bounds.max - ModelShift;
    if (source) {
        CellSize = source->CellSize;
        DisplayScale = source->DisplayScale;
    } else if (!keysHeld) {
        const float diagonal = Diagonal(Bounds);
        CellSize = ComputeCellSize(Bounds);
        DisplayScale = diagonal > 0 ? 1024.0f / diagonal : 1.0f;
    }
    ComputeVertexNormals(true);
    PutFacesInCells();
    CreateMeshes();
    SourceFileName.Set(path ? path : "");
}

std::string PaintModelFileName() {
    return AppScene.Faces.Count() > 0 && AppScene.SourceFileName.text ? AppScene.SourceFileName.text : "";
}

void FrameWorldBox(const comms::cBounds& box) {
    comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera || box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) return;
    const float* work = app::Frame().workViewport;
    float rect[4] = {work[0], work[1], work[2], work[3]};
    if (rect[2] < 1 || rect[3] < 1) {
        rect[0] = rect[1] = 0;
        rect[2] = camera->ViewportWidth();
        rect[3] = camera->ViewportHeight();
    }
    // The orbit camera circles its centre: the fit moves the centre and the
    // distance, so that the next orbit or dolly keeps the model in view.
    if (auto* orbit = dynamic_cast<comms::cFreeViewer*>(camera)) {
        orbit->FitBox(box, comms::cMat4::Identity, comms::cBounds2(rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3]));
        return;
    }
    comms::FitCameraToBox(*camera, box, rect);
}

// The camera fitted to the application's scene inside the work area.
void FrameApplicationScene() {
    if (AppScene.Faces.Count() == 0) return;
    const float s = AppScene.DisplayScale;
    FrameWorldBox(comms::cBounds(AppScene.Bounds.min * s, AppScene.Bounds.max * s));
}

bool ImportCancelled = false;

bool ImportModel(int kind, const char* path) {
    ImportCancelled = false;
    bool imported = false;
    switch (kind) {
        case 0: imported = AppScene.ImportModel(nullptr, path); break;
        case 1:
            AppScene.ImportReferenceModel(nullptr, path);
            imported = AppScene.Faces.Count() > 0;
            break;
        case 2: imported = AppScene.ImportModelForMicroVertices(path, nullptr, false); break;
        default: break;
    }
    FrameApplicationScene();
    // The menus that a scene brings (undo, symmetry, layers) are built anew.
    app::Frame().rebuildRequest = true;
    return imported;
}

bool FacesTurnInward(const PaintScene& scene) {
    const int faces = scene.Faces.Count(), vertices = scene.Vertices.Count();
    if (faces == 0 || vertices == 0) return false;
    // One id per position; -0 and 0 are one position.
    struct Key {
        float x, y, z;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            uint32_t b[3];
            std::memcpy(b, &k, sizeof b);
            return (size_t(b[0]) * 73856093u) ^ (size_t(b[1]) * 19349663u) ^ (size_t(b[2]) * 83492791u);
        }
    };
    std::unordered_map<Key, int, KeyHash> ids;
    std::vector<int> idOf(static_cast<size_t>(vertices));
    comms::cBounds box = comms::cBounds::Empty();
    for (int v = 0; v < vertices; ++v) {
        const comms::cVec3& p = scene.Vertices[v].Position;
        idOf[size_t(v)] = ids.emplace(Key{p.x + 0.0f, p.y + 0.0f, p.z + 0.0f}, int(ids.size())).first->second;
        box.Extend(p);
    }
    const comms::cVec3 centre = (box.min + box.max) * 0.5f;

    // Directed edges between positions, and the enclosed volume (six times
    // it) from the faces' fans, measured from the box centre.
    std::unordered_map<uint64_t, int> edges;
    double volume = 0;
    std::vector<int> loop;  // vertex indices, one per distinct position in a row
    for (int f = 0; f < faces; ++f) {
        loop.clear();
        bool valid = true;
        ForEachFaceCorner(scene, f, [&](int, int corner) {
            const uint32_t v = corner >= 0 && corner < scene.Corners.Count() ? scene.Corners[corner].VertexIndex : ~0u;
            if (v >= uint32_t(vertices)) return valid = false;
            if (loop.empty() || idOf[size_t(loop.back())] != idOf[v]) loop.push_back(int(v));
            return true;
        });
        if (!valid) return false;
        while (loop.size() > 1 && idOf[size_t(loop.front())] == idOf[size_t(loop.back())]) loop.pop_back();
        if (loop.size() < 3) continue;  // a face without area bounds nothing
        const comms::cVec3 a = scene.Vertices[loop[0]].Position - centre;
        for (size_t k = 1; k + 1 < loop.size(); ++k) {
            const comms::cVec3 b = scene.Vertices[loop[k]].Position - centre;
            const comms::cVec3 c = scene.Vertices[loop[k + 1]].Position - centre;
            volume += double(a.Dot(comms::cVec3::Cross(b, c)));
        }
        for (size_t k = 0; k < loop.size(); ++k) {
            const uint64_t from = uint32_t(idOf[size_t(loop[k])]);
            const uint64_t to = uint32_t(idOf[size_t(loop[(k + 1) % loop.size()])]);
            ++edges[from << 32 | to];
        }
    }
    if (edges.empty() || !(volume < 0)) return false;
    for (const auto& [edge, count] : edges) {
        const uint64_t back = edge >> 32 | edge << 32;
        const auto twin = edges.find(back);
        if (count != 1 || twin == edges.end() || twin->second != 1) return false;
    }
    return true;
}

void InvertFaceOrientation(PaintScene& scene, int faces) {
    ReverseLoops(scene.FaceCorners, faces);
    ReverseLoops(scene.PolygonCorners, faces);
    for (comms::cVec3& n : scene.Normals) n = comms::cVec3(-n.x, -n.y, -n.z);
}

}  // namespace scene
