// Polygon models into the paint scene: the per-pixel import with its
// "ImportForDP" question, and the reference import. Both read the file with
// the mesh codecs, build the faces (BuildFromPolyMesh), place the model and
// finish with the cell grid, the render-target textures and the cell meshes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>

#include "ClassEngine/diskfile.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "scene/mesh/triangulate.h"
#include "comms/core/image.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/viewer.h"
#include "io/exchange/import_settings.h"
#include "io/exchange/model_import.h"
#include "io/foreign/foreign_import.h"
#include "paint/tools/progress_box.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/face_loop.h"
#include "scene/model/import_texture_sizes.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/vertex_colour_bake.h"
#include "scene/model/scene_utilities.h"
#include "scene/model/uv_sets.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/options/recent_files.h"
#include "ui/options/small_routines.h"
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

// The question's rows, one per UV set with its name; the sizes from the sets'
// colour textures, and the copy of the first row.
void FillQuestionRows(const PaintScene& s, io::DPSettings& settings) {
    settings.UVSets.ResetMembers(&settings.UVSets);  // the rows of the previous import go
    for (int u = 0; u < s.UVSets.Count(); ++u) {
        auto* row = new io::ImpUV2();
        row->UVSetName.Set(s.UVSets[u]->Name.c_str());
        settings.UVSets.Add(row);
        row->parent = &settings.UVSets;
        if (u == 0) row->CopyTo(&settings.FirstRowCopy, false);
    }
    if (SizeRowsFromTextures(s, settings) && settings.UVSets.Count() > 0)
        settings.UVSets[0]->CopyTo(&settings.FirstRowCopy, false);
}

// The "ImportForDP" question, unless an exchange import skips it: 1 for Ok,
// 2 for Cancel.
// notes, when not empty, follow the hint: what the user should know of the
// file before answering.
int AskImportQuestion(const PaintScene& s, io::DPSettings& settings, const std::string& notes) {
    if (s.ExchangeImportActive && s.ExchangeSkipImport) return 1;
    static const char* const kButtons[] = {"Ok", "Cancel"};
    io::ImportDialogOpen = true;
    const std::string text = notes.empty() ? std::string("ImportForDP_HINT")
                                           : "#" + std::string(ui::GetLocalizedText("ImportForDP_HINT")) + notes;
    const int answer = ui::ShowModalDialogKeys(text.c_str(), "ImportForDP", kButtons, 2, 0, &settings, nullptr,
                                               &SyncRowsEachPass, 525);
    io::ImportDialogOpen = false;
    return answer;
}

// What the question says of the file: the maps its materials name that were
// not found, and which axis is up in a file that keeps Z up.
std::string ImportNotes(const comms::PolyMesh& mesh, const io::DPSettings& settings, const char* path) {
    std::string notes;
    std::vector<std::string> missing;
    for (const comms::cMeshMaterial& m : mesh.materials)
        for (const comms::cMeshTextureSlot& slot : m.TextureSlots)
            if (comms::MapFileIsMissing(slot.Path.text)) {
                const std::string name = FileNamePart(comms::ReferToMap(slot.Path.text, nullptr).fullPath.c_str());
                if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(name);
            }
    if (!missing.empty()) {
        notes += "\n";
        notes += ui::GetLocalizedText("MAPS_NOT_FOUND");
        for (size_t i = 0; i < missing.size(); ++i) notes += (i ? ", " : " ") + missing[i];
    }
    if (settings.OfferZUp) {
        notes += "\n";
        notes += ui::GetLocalizedText("FILE_KEEPS_Z_UP");
    }
    // A face keeps one set of texture coordinates: the UV maps an FBX or
    // Collada file holds beyond the one its faces were read through are
    // named, with their objects.
    const std::string extension = comms::MeshFileExtension(path).text;
    if ((comms::StrICmp(extension.c_str(), "fbx") == 0 || comms::StrICmp(extension.c_str(), "dae") == 0) &&
        !io::ReaderNotes().empty()) {
        std::string maps = io::ReaderNotes();
        while (!maps.empty() && maps.back() == '\n') maps.pop_back();
        for (char& c : maps)
            if (c == '\n') c = ',';
        notes += "\n";
        notes += ui::GetLocalizedText("UV_MAPS_LEFT_OUT");
        notes += " " + maps;
    }
    return notes;
}

// What the question's answers do to the built faces: turned over, normals
// locked, vertices welded, the sets named as the rows. Only normals the file
// gave are kept: a reader fills the normals of a file without them with
// zeros, and keeping those would draw the model black; they are worked out
// from the faces as for any model.
void ApplyImportAnswers(PaintScene& s, const io::DPSettings& settings, int F) {
    if (settings.InvertNormals) InvertFaceOrientation(s, F);
    if (settings.LockNormals && settings.InitialSubdivision == 0)
        for (int i = 0; i < s.Normals.Count(); ++i)
            if (s.Normals[i].x != 0.0f || s.Normals[i].y != 0.0f || s.Normals[i].z != 0.0f)
                s.LockedNormals.Set(i, true);
    if (settings.WeldVertices) s.WeldVertices();
    for (int u = 0; u < s.UVSets.Count() && u < settings.UVSets.Count(); ++u)
        s.UVSets[u]->Name.Set(settings.UVSets[u]->UVSetName.c_str());
}

// A render target per UV set, its textures named by the set's materials.
void AddTargetsOfUVSets(PaintScene& s) {
    for (int u = 0; u < s.UVSets.Count(); ++u) {
        const RTUVSet& set = *s.UVSets[u];
        auto* rt = new MRenderTarget();
        rt->Name.Set(set.Name.c_str());
        rt->rtSizeX = rt->rtSizeY = 0;
        rt->UseExternalTexture = true;
        rt->ExtTextureName.Set(LastMaterialName(s, set, &OneMaterial::TexName));
        rt->ExtraText1.Set(LastMaterialName(s, set, &OneMaterial::TexName2));
        rt->ExtraText2.Set(LastMaterialName(s, set, &OneMaterial::TexName3));
        rt->ExtraText3.Set(LastMaterialName(s, set, &OneMaterial::ExtraText));
        s.RenderTargets.Add(rt);
    }
}

// A model without texture coordinates is unwrapped into the first set, in
// the aspect of the first row's texture size.
void UnwrapMissingUVs(PaintScene& s, const io::DPSettings& settings) {
    float aspect = 1.0f;
    if (settings.UVSets.Count() > 0) {
        const int x = settings.UVSets[0]->TEXTURE_SIZE_X, y = settings.UVSets[0]->TEXTURE_SIZE_Y;
        const int d = std::clamp(y - x, -30, 30);
        aspect = d >= 0 ? float(1 << d) : 1.0f / float(1 << -d);
    }
    for (FacePatch& face : s.Faces) face.TextureSet = face.RenderTarget = 0;
    retopo::UnwrapPaintSceneUVs(s, settings.InitialSubdivision != 0, aspect);
    for (FaceCorner& c : s.Corners) c.SourceU = c.U, c.SourceV = c.V;
}

// The initial subdivision levels the question chose, with their progress.
void SubdivideImportedFaces(PaintScene& s, const io::DPSettings& settings, int F) {
    const int levels = std::max(0, settings.InitialSubdivision);
    if (levels <= 0) return;
    int64_t total = 0;
    for (int k = 0; k < levels; ++k) total += int64_t(F) << (2 * k);
    const char* caption = ui::GetLocalizedText("SUBDIV_PROGRESS");
    s.ComputeVertexNormals(true);
    int counter = 0;
    for (int level = 0; level < levels; ++level) {
        DynArray<uint8_t> markers;
        markers.AddCopies(uint8_t(0), s.Vertices.Count());
        const int present = s.Faces.Count();
        for (int f = 0; f < present; ++f) {
            s.SubdivideFace(f, false, markers, false);
            if ((++counter & 0xFFF) == 0xFFE) paint::ShowProgress(counter, int(std::min<int64_t>(total, INT32_MAX)), caption);
        }
        s.FinishSubdivisionLevel(false, markers, true);
        if (settings.UVSetSubdivision != 0)
            s.SmoothSubdividedUVs(markers.Values, markers.Count(), settings.UVSetSubdivision, true);
        if (s.SnapSubdivision && !ui::opt::Global_DontSnapSubdVertices) s.SnapVerticesToScene();
        if (total != 0) paint::ShowProgress(counter, int(std::min<int64_t>(total, INT32_MAX)), caption);
    }
}

// Every face of more than one triangle split into its triangles: the first
// keeps the face, the others are new faces with its record.
void TriangulateFaces(PaintScene& s) {
    const int present = s.Faces.Count();
    app::TriangulatedPolygon polygon;
    DynArray<int> triangles;
    for (int f = 0; f < present; ++f) {
        polygon.triangles.count = 0;
        s.AppendFaceTriangles(polygon, f, false);
        const int n = polygon.triangles.count / 3;
        if (n < 2) continue;
        triangles.NValues = 0;
        for (int i = 0; i < polygon.triangles.count; ++i) triangles.Add(polygon.triangles[i]);
        s.RemoveFaceTopology(f);
        for (int t = 0; t < n; ++t) {
            const int target = t == 0 ? f : s.Faces.Count();
            const int* tri = triangles.Values + 3 * t;
            for (int k = 0; k < 3; ++k) s.AddFaceCorner(target, tri[k]);
            s.AddFaceCorner(target, tri[0]);
            if (t > 0) CopyFaceRecord(s.Faces[f], s.Faces[target]);
            s.AddFaceEdges(target);
        }
    }
}

// The texel store's build recomputes the normals and the tangent frames
// from the same geometry; the pass runs here only where no store is built.
struct PendingFrames {
    PaintScene& scene;
    bool pending = true;

    void Now() {
        if (pending) io::RebuildFromFaceMap(scene, 0, 1);
        pending = false;
    }
};

// The texture size of a target: the forced one, else the row's. A forced
// size of none (a target that had no size) leaves the material's size.
void TargetTextureSize(int r, const io::DPSettings& settings, int& width, int& height) {
    width = 1024, height = 1024;
    if (r < io::ForcedTextureSizes.Count() && io::ForcedTextureSizes[r].first > 0 &&
        io::ForcedTextureSizes[r].second > 0) {
        width = std::clamp(io::ForcedTextureSizes[r].first, 1, 16384);
        height = std::clamp(io::ForcedTextureSizes[r].second, 1, 16384);
    } else if (r < settings.UVSets.Count()) {
        width = settings.UVSets[r]->Width();
        height = settings.UVSets[r]->Height();
    }
}

// What the import left out of the model: the faces the reader could not
// use, and the textures, "file: why"; told in one box when the import ends.
struct LeftOutNotes {
    std::string path;    // the model file, named first in the box
    std::string damage;  // what the file promised and does not hold
    std::string faces;
    std::vector<std::string> maps;
    std::vector<std::string> damagedMaps;  // read in part, "file: what is missing"
};

thread_local std::string t_importRefusal;

// The polygons of the mesh's stream, up to where it breaks.
int StreamPolygons(const comms::PolyMesh& mesh) {
    int count = 0;
    for (int h = 0; h < mesh.polygons.count && mesh.polygons[h].a >= 0; h += mesh.polygons[h].a + 1) ++count;
    return count;
}

LeftOutNotes& Notes() {
    static LeftOutNotes* notes = new LeftOutNotes;
    return *notes;
}

// A map that is not there was named by the import question already.
void NoteMapNotTaken(const char* file) {
    if (!diskfile::Exists(file)) return;
    const std::string line = std::string(file) + ": " + ui::WhyPictureUnusable(file);
    comms::LogMessage("Texture not taken: %s\n", line.c_str());
    Notes().maps.push_back(line);
}

// Runs the read of a map; a map read in part (its data ends before the
// picture does, the rest grey) is taken all the same, and what it lacks is
// told in the box after the import, beside the model's own damage.
template <class Read>
bool ReadMap(const char* file, Read read) {
    comms::cIO::SetLoadShortfall("");
    const bool taken = read();
    const std::string missing = comms::cIO::GetLoadShortfall();
    if (taken && !missing.empty()) {
        const std::string line = std::string(file) + ": " + missing;
        comms::LogMessage("Texture damaged: %s\n", line.c_str());
        Notes().damagedMaps.push_back(line);
    }
    comms::cIO::SetLoadShortfall("");
    return taken;
}

void TellLeftOutNotes() {
    LeftOutNotes& n = Notes();
    std::string text;
    if (!n.damage.empty()) text = std::string(ui::GetLocalizedText("MODEL_FILE_DAMAGED")) + " " + n.damage + ".";
    if (!n.damagedMaps.empty()) {
        if (!text.empty()) text += "\n";
        text += ui::GetLocalizedText("TEXTURES_DAMAGED");
        for (const std::string& line : n.damagedMaps) text += "\n" + line;
    }
    if (!n.faces.empty()) {
        if (!text.empty()) text += "\n";
        text += std::string(ui::GetLocalizedText("FACES_LEFT_OUT")) + " " + n.faces + ".";
    }
    if (!n.maps.empty()) {
        if (!text.empty()) text += "\n";
        text += ui::GetLocalizedText("TEXTURES_NOT_TAKEN");
        for (const std::string& line : n.maps) text += "\n" + line;
    }
    // The box names the file, with the path as the system writes it.
    std::string where = n.path;
    for (char& c : where)
        if (c == '\\') c = '/';
    n = LeftOutNotes();
    if (!text.empty() && !where.empty()) text = where + "\n" + text;
    if (!text.empty()) ui::ShowModalDialog(text.c_str(), " ", ui::DialogButtonsOk, 0);
}

// The target's colour texture, second colour texture, normal map and
// displacement map, where its materials name them.
void LoadTargetMaps(PaintScene& s, MRenderTarget& rt, int r, float texelScale) {
    if (!Empty(rt.ExtTextureName)) {
        comms::cImage image;
        // A map that cannot be read is named with its reason in the box
        // after the import.
        const char* map = rt.ExtTextureName.c_str();
        if (ReadMap(map, [&] { return ui::LoadImageRGBA(image, map); })) {
            image.FlipVertical();
            s.ActiveTextureSet = r;
            s.WriteImageToCurrentLayer(image, true);
        } else {
            NoteMapNotTaken(rt.ExtTextureName.c_str());
        }
    }
    if (!Empty(rt.ExtraText1)) {
        int handle = -1;
        ReadMap(rt.ExtraText1.c_str(), [&] {
            handle = ui::LoadTextureFile(rt.ExtraText1.c_str(), false, false);
            return handle != -1;
        });
        if (handle != -1) {
            s.ActiveTextureSet = r;
            s.ImportTextureToLayer(handle, true);
        } else {
            NoteMapNotTaken(rt.ExtraText1.c_str());
        }
    }
    if (!Empty(rt.ExtraText2) &&
        !ReadMap(rt.ExtraText2.c_str(), [&] { return io::ImportNormalMap(s, rt.ExtraText2.c_str(), true, true); }))
        NoteMapNotTaken(rt.ExtraText2.c_str());
    if (!Empty(rt.ExtraText3)) {
        const DisplacementEntry e = ParseDisplacementEntry(rt.ExtraText3.c_str(), texelScale);
        rt.ExtraText3.Set(e.file.c_str());
        if (!ReadMap(e.file.c_str(), [&] { return io::ImportDisplacementMap(s, e.file.c_str(), e.scale, true, e.absolute); }))
            NoteMapNotTaken(e.file.c_str());
    }
}

// Each target's texel store at its texture size, with the maps its
// materials name; the largest size is kept for the export.
void BuildTexelStores(PaintScene& s, const io::DPSettings& settings, float texelScale, PendingFrames& frames,
                      const ColouredTriangles& coloured) {
    int largestWidth = 0, largestHeight = 0;
    for (int r = 0; r < s.RenderTargets.Count(); ++r) {
        MRenderTarget& rt = *s.RenderTargets[r];
        rt.UseExternalTexture = true;
        int width, height;
        TargetTextureSize(r, settings, width, height);
        largestWidth = std::max(largestWidth, width);
        largestHeight = std::max(largestHeight, height);
        rt.DeleteGrid();
        auto* grid = new MicroVertexGrid();
        rt.Grid = grid;
        grid->Scene = &s;
        grid->Init(width, height);
        // A build that stops before its own pass leaves the frames to this one.
        if (grid->Build(s, r, true)) frames.pending = false;
        else frames.Now();
        FinishTexelStore(rt, *grid, s);
        // The file's vertex colours go into the colour layer of a texture set
        // that no colour map paints.
        if (Empty(rt.ExtTextureName) && size_t(r) < coloured.size() && !coloured[size_t(r)].empty()) {
            std::vector<uint32_t> image = DrawColouredTriangles(coloured[size_t(r)], grid->Width, grid->Height, 8);
            // The layer takes its picture top row first.
            for (int y = 0; y < grid->Height / 2; ++y)
                std::swap_ranges(image.begin() + size_t(y) * size_t(grid->Width),
                                 image.begin() + size_t(y + 1) * size_t(grid->Width),
                                 image.begin() + size_t(grid->Height - 1 - y) * size_t(grid->Width));
            s.ActiveTextureSet = r;
            s.WriteLayerColor(s.CurrentLayerId, image.data(), grid->Width, grid->Height);
        }
        LoadTargetMaps(s, rt, r, texelScale);
    }
    io::LargestTextureWidth = largestWidth;
    io::LargestTextureHeight = largestHeight;
}

// The cell size and the display scale (the source's, else the model's own),
// the faces in their cells and the cell meshes.
void FinishImportedCells(PaintScene& s, const PaintScene* source, float diagonal) {
    if (source) {
        s.CellSize = source->CellSize;
        s.DisplayScale = source->DisplayScale;
    } else {
        s.CellSize = s.ComputeCellSize(s.Bounds);
        s.DisplayScale = diagonal > 0 ? 1024.0f / diagonal : 1.0f;
    }
    s.SetAllDirty();
    s.PutFacesInCells();
    s.UpdateDirtyFaces(false, -1);
    s.CreateMeshes();
}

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
    tbb::parallel_for(tbb::blocked_range<int>(0, F, 16384), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) {
            FacePatch& face = Faces[f];
            face.NeighbourBelow = face.NeighbourAbove = face.NeighbourLeft = face.NeighbourRight = -1;
            face.Width = face.Height = 0;
            face.Flags = 0;
            if (face.RenderTarget == -1) face.RenderTarget = -2;
        }
    });
    // Every edge of every loop (consecutive entries whose corners exist),
    // listed under its lower vertex in face and loop order. A face's link
    // across one of its first four edges is the last other face listed with
    // that edge.
    LoopList loops;
    ListLoops(*this, loops);
    const int nc = Corners.Count();
    const size_t pairs = loops.entries.size();
    constexpr uint32_t kNone = ~0u;
    std::vector<uint32_t> low(pairs, kNone), high(pairs);
    const uint32_t largest = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, F, 4096), 0u,
        [&](const tbb::blocked_range<int>& r, uint32_t top) {
            for (int f = r.begin(); f < r.end(); ++f) {
                const int* loop = loops.Loop(f);
                const size_t base = size_t(loops.first[size_t(f)]);
                for (int k = 0; k + 1 < loops.Size(f); ++k) {
                    const int a = loop[k], b = loop[k + 1];
                    if (a < 0 || b < 0 || a >= nc || b >= nc) continue;
                    const uint32_t va = Corners[a].VertexIndex, vb = Corners[b].VertexIndex;
                    low[base + size_t(k)] = std::min(va, vb);
                    high[base + size_t(k)] = std::max(va, vb);
                    top = std::max(top, std::min(va, vb));
                }
            }
            return top;
        },
        [](uint32_t a, uint32_t b) { return std::max(a, b); });
    const size_t lows = size_t(largest) + 1;
    if (lows > 2 * pairs + size_t(Vertices.Count()) + 16) {
        // Vertex numbers far beyond the mesh: one table of edges instead.
        UniHash<UniKey2, int> edges(uint32_t(F + 20));
        for (int f = 0; f < F; ++f)
            for (int k = 0; k + 1 < loops.Size(f); ++k) {
                const size_t e = size_t(loops.first[size_t(f)] + k);
                if (low[e] != kNone) edges.Add(UniKey2(low[e], high[e]), f);
            }
        LinkFacesAcrossEdges(edges);
        return;
    }
    struct Listed {
        uint32_t high;
        int face;
    };
    std::vector<int> start(lows + 1, 0);
    for (size_t e = 0; e < pairs; ++e)
        if (low[e] != kNone) ++start[size_t(low[e]) + 1];
    for (size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
    std::vector<Listed> listed(size_t(start.back()));
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int f = 0; f < F; ++f)
            for (int k = 0; k + 1 < loops.Size(f); ++k) {
                const size_t e = size_t(loops.first[size_t(f)] + k);
                if (low[e] != kNone) listed[size_t(fill[low[e]]++)] = Listed{high[e], f};
            }
    }
    // Each vertex's list sorted by the other vertex, keeping the listing
    // order, so that a vertex many faces share is searched, not walked.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, lows, 8192), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t v = r.begin(); v < r.end(); ++v)
            std::stable_sort(listed.begin() + start[v], listed.begin() + start[v + 1],
                             [](const Listed& a, const Listed& b) { return a.high < b.high; });
    });
    tbb::parallel_for(tbb::blocked_range<int>(0, F, 4096), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) {
            FacePatch& face = Faces[f];
            int* links[4] = {&face.NeighbourBelow, &face.NeighbourRight, &face.NeighbourAbove, &face.NeighbourLeft};
            for (int k = 0; k < 4 && k + 1 < loops.Size(f); ++k) {
                const size_t e = size_t(loops.first[size_t(f)] + k);
                if (low[e] == kNone) continue;
                const auto first = listed.begin() + start[low[e]], last = listed.begin() + start[size_t(low[e]) + 1];
                const auto upper = std::upper_bound(first, last, high[e], [](uint32_t h, const Listed& l) { return h < l.high; });
                for (auto it = upper; it != first;) {
                    --it;
                    if (it->high != high[e]) break;
                    if (it->face != f) {
                        *links[k] = it->face;
                        break;
                    }
                }
            }
        }
    });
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
    // An autosave does not fall due right after a model was opened.
    ui::RestartAutosaveTimer();
    AddRecentImport("(dp)", path);
    Clear(this != &AppScene);
    Notes() = LeftOutNotes();
    t_importRefusal.clear();
    comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(path);
    if (!mesh) {
        t_importRefusal = comms::cMeshIO::LastLoadNote();
        return false;
    }
    Notes().faces = comms::cMeshIO::LastLoadNote();
    Notes().damage = comms::cMeshIO::LastLoadShortfall();
    Notes().path = path ? path : "";
    const int polygons = StreamPolygons(*mesh);
    CheckMeshUVScale(mesh->uvs.items, mesh->uvs.count, reinterpret_cast<const int(*)[3]>(mesh->polygons.items),
                     mesh->polygons.count, mesh->textureNames.count, mesh->materials.count);
    bool uvMissing = false;
    BuildFromPolyMesh(*mesh, FileNamePart(path).c_str(), uvMissing);
    GeometryReady = false;

    const int F = Faces.Count();
    io::FillImportEnumerators(F);
    // Faces of fewer than three different corners have no area to paint.
    const int flat = std::max(polygons - F, 0);
    if (F == 0) {
        delete mesh;
        if (flat > 0) t_importRefusal = "none of its " + std::to_string(flat) + " faces has three different corners";
        comms::LogMessage("%s: the model has no faces%s%s\n", path ? path : "", flat > 0 ? ": " : "",
                          t_importRefusal.c_str());
        return false;
    }
    if (flat > 0) {
        const std::string line = std::to_string(flat) + " of its " + std::to_string(polygons) +
                                 " faces were left out, having fewer than three different corners";
        comms::LogMessage("%s: %s\n", path ? path : "", line.c_str());
        Notes().faces += (Notes().faces.empty() ? "" : "; ") + line;
    }

    io::DPSettings& settings = io::ImportSettings();
    FillQuestionRows(*this, settings);
    settings.UVMapping = uvMissing ? 1 : 0;
    // A model turned inside out is offered turned over.
    settings.InvertNormals = FacesTurnInward(*this);
    const bool swapYZBefore = comms::cMeshIO::m_SwapYZ;
    settings.SnapMark = SnapSubdivision;
    settings.OfferZUp = comms::KeepsZUp(path);
    settings.StandZUpright = settings.OfferZUp;
    const int answer = AskImportQuestion(*this, settings, ImportNotes(*mesh, settings, path));
    if (settings.ImportTilesAsUVSets) SplitUVTiles();
    if (answer == 2) {
        delete mesh;
        Clear(true);
        ImportCancelled = true;
        return false;
    }

    // The file's vertex colours, one per position (the scene's vertices are
    // the mesh's positions in order).
    std::vector<uint32_t> vertexColours;
    if (mesh->vertexColours.count > 0 && mesh->vertexColours.count == mesh->positions.count &&
        Vertices.Count() == mesh->positions.count)
        vertexColours.assign(mesh->vertexColours.items, mesh->vertexColours.items + mesh->vertexColours.count);
    ApplyImportAnswers(*this, settings, F);
    if (comms::cMeshIO::m_SwapYZ != swapYZBefore) CycleAxes();
    if (settings.OfferZUp && settings.StandZUpright) StandZUpright();
    PlaceModel(source, !io::Global_DontCentrify);
    GetLayerById(0);
    GetLayerById(1);
    delete mesh;

    AddTargetsOfUVSets(*this);
    if (settings.UVMapping == 1) UnwrapMissingUVs(*this, settings);
    const ColouredTriangles coloured = TakeColouredTriangles(*this, vertexColours);
    vertexColours = {};
    if (settings.AUTO_SMOOTH_GROUPS) SplitBySmoothingAngle(settings.AUTO_SMOOTH_LIMIT_ANGLE);
    if (PlacementMerge && source) {
        CellSize = source->CellSize;
        DisplayScale = source->DisplayScale;
        ModelShift = comms::cVec3(0, 0, 0);
    }

    const comms::cBounds keptBounds = Bounds;
    SubdivideImportedFaces(*this, settings, F);
    if (settings.Triangulate) TriangulateFaces(*this);
    Bounds = keptBounds;
    Bounds.min = Bounds.min - ModelShift;
    Bounds.max = Bounds.max - ModelShift;
    ComputeVertexNormals(true);
    PendingFrames frames{*this};
    if (RenderTargets.Count() == 0) frames.Now();

    const float diagonal = Diagonal(Bounds);
    const float texelScale = source ? source->DisplayScale : diagonal > 0 ? 1024.0f / diagonal : 1.0f;
    BuildTexelStores(*this, settings, texelScale, frames, coloured);
    LinkFaceNeighbours();
    FinishImportedCells(*this, source, diagonal);

    GeometryReady = true;
    SourceFileName.Set(path ? path : "");
    if (settings.ImportTilesAsUVSets) RemoveUnusedElements();
    TellLeftOutNotes();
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

std::string LastModelImportRefusal() { return t_importRefusal; }

bool TellModelFileDamage(const char* path) {
    const std::string& damage = comms::cMeshIO::LastLoadShortfall();
    if (damage.empty()) return false;
    std::string where = path ? path : "";
    for (char& c : where)
        if (c == '\\') c = '/';
    const std::string text = where + "\n" + ui::GetLocalizedText("MODEL_FILE_DAMAGED") + " " + damage + ".";
    ui::ShowModalDialog(text.c_str(), " ", ui::DialogButtonsOk, 0);
    return true;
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
    // One id per position (-0 and 0 are one position, a position with a NaN
    // is one of its own): the lowest vertex index at it, from the vertices
    // sorted by their coordinates' bits.
    struct Point {
        uint32_t bits[3];
        int vertex;
        bool operator<(const Point& o) const {
            if (bits[0] != o.bits[0]) return bits[0] < o.bits[0];
            if (bits[1] != o.bits[1]) return bits[1] < o.bits[1];
            if (bits[2] != o.bits[2]) return bits[2] < o.bits[2];
            return vertex < o.vertex;
        }
        bool SamePlace(const Point& o) const { return std::memcmp(bits, o.bits, sizeof bits) == 0; }
    };
    std::vector<Point> points(static_cast<size_t>(vertices));
    std::vector<uint8_t> unique(static_cast<size_t>(vertices));
    const comms::cBounds box = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, vertices, 8192), comms::cBounds::Empty(),
        [&](const tbb::blocked_range<int>& r, comms::cBounds b) {
            for (int v = r.begin(); v < r.end(); ++v) {
                const comms::cVec3& p = scene.Vertices[v].Position;
                const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
                Point& q = points[size_t(v)];
                std::memcpy(q.bits, c, sizeof q.bits);
                q.vertex = v;
                unique[size_t(v)] = std::isnan(c[0]) || std::isnan(c[1]) || std::isnan(c[2]);
                b.Extend(p);
            }
            return b;
        },
        [](comms::cBounds a, const comms::cBounds& b) {
            a.Union(b);
            return a;
        });
    tbb::parallel_sort(points.begin(), points.end());
    std::vector<int> idOf(static_cast<size_t>(vertices));
    for (size_t i = 0, leader = 0; i < points.size(); ++i) {
        const int v = points[i].vertex;
        if (i == 0 || unique[size_t(v)] || unique[size_t(points[leader].vertex)] || !points[i].SamePlace(points[leader]))
            leader = i;
        idOf[size_t(v)] = points[leader].vertex;
    }
    points.clear();
    points.shrink_to_fit();
    const comms::cVec3 centre = (box.min + box.max) * 0.5f;

    // Each face's loop: vertex indices, one per distinct position in a row,
    // without a closing repeat of the first.
    LoopList loops;
    ListLoops(scene, loops);
    const int nc = scene.Corners.Count();
    std::vector<int> distinct(loops.entries.size());
    std::vector<int> length(size_t(faces) + 1, 0);
    bool valid = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, faces, 4096), true,
        [&](const tbb::blocked_range<int>& r, bool ok) {
            for (int f = r.begin(); f < r.end() && ok; ++f) {
                const int* loop = loops.Loop(f);
                const int n = loops.Size(f);
                int* out = distinct.data() + loops.first[size_t(f)];
                int m = 0;
                for (int k = 0; k < n; ++k) {
                    if (k > 0 && loop[k] == loop[0]) continue;  // the closing repeat, as the corner walk skips it
                    const int corner = loop[k];
                    const uint32_t v = corner >= 0 && corner < nc ? scene.Corners[corner].VertexIndex : ~0u;
                    if (v >= uint32_t(vertices)) {
                        ok = false;
                        break;
                    }
                    if (m == 0 || idOf[size_t(out[m - 1])] != idOf[v]) out[m++] = int(v);
                }
                while (m > 1 && idOf[size_t(out[0])] == idOf[size_t(out[m - 1])]) --m;
                length[size_t(f) + 1] = m < 3 ? 0 : m;  // a face without area bounds nothing
            }
            return ok;
        },
        [](bool a, bool b) { return a && b; });
    if (!valid) return false;

    // The enclosed volume (six times it) from the faces' fans, measured from
    // the box centre, summed in face order.
    std::vector<int> firstTerm(size_t(faces) + 1, 0);
    for (int f = 0; f < faces; ++f) {
        const int m = length[size_t(f) + 1];
        firstTerm[size_t(f) + 1] = firstTerm[size_t(f)] + (m >= 3 ? m - 2 : 0);
    }
    std::vector<double> terms(size_t(firstTerm.back()));
    tbb::parallel_for(tbb::blocked_range<int>(0, faces, 4096), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) {
            const int m = length[size_t(f) + 1];
            if (m < 3) continue;
            const int* loop = distinct.data() + loops.first[size_t(f)];
            double* out = terms.data() + firstTerm[size_t(f)];
            const comms::cVec3 a = scene.Vertices[loop[0]].Position - centre;
            for (int k = 1; k + 1 < m; ++k) {
                const comms::cVec3 b = scene.Vertices[loop[k]].Position - centre;
                const comms::cVec3 c = scene.Vertices[loop[k + 1]].Position - centre;
                *out++ = double(a.Dot(comms::cVec3::Cross(b, c)));
            }
        }
    });
    double volume = 0;
    for (double t : terms) volume += t;
    // No face with area, or a volume that is not negative: not inside out,
    // and the edges need not be looked at.
    if (!(volume < 0)) return false;

    // Closed and consistently turned: every directed edge between positions
    // comes once, and so does its reverse.
    for (int f = 0; f < faces; ++f) length[size_t(f) + 1] += length[size_t(f)];
    std::vector<uint64_t> edges(size_t(length.back()));
    tbb::parallel_for(tbb::blocked_range<int>(0, faces, 4096), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) {
            const int m = length[size_t(f) + 1] - length[size_t(f)];
            const int* loop = distinct.data() + loops.first[size_t(f)];
            uint64_t* out = edges.data() + length[size_t(f)];
            for (int k = 0; k < m; ++k) {
                const uint64_t from = uint32_t(idOf[size_t(loop[k])]);
                const uint64_t to = uint32_t(idOf[size_t(loop[(k + 1) % m])]);
                out[k] = from << 32 | to;
            }
        }
    });
    tbb::parallel_sort(edges.begin(), edges.end());
    return tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, edges.size(), 16384), true,
        [&](const tbb::blocked_range<size_t>& r, bool ok) {
            for (size_t i = r.begin(); i < r.end() && ok; ++i) {
                const uint64_t e = edges[i];
                if ((i > 0 && edges[i - 1] == e) || (i + 1 < edges.size() && edges[i + 1] == e)) ok = false;
                else ok = std::binary_search(edges.begin(), edges.end(), e >> 32 | e << 32);
            }
            return ok;
        },
        [](bool a, bool b) { return a && b; });
}

void InvertFaceOrientation(PaintScene& scene, int faces) {
    ReverseLoops(scene.FaceCorners, faces);
    ReverseLoops(scene.PolygonCorners, faces);
    for (comms::cVec3& n : scene.Normals) n = comms::cVec3(-n.x, -n.y, -n.z);
}

}  // namespace scene
