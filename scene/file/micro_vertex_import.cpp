// Polygon models for painting on micro-vertices: a regular grid of points per
// face whose density follows a polygon budget, placed by the model's UVs
// (micro-vertex mode) or by one power-of-two texel rectangle per quad packed
// into texture atlases (Ptex mode).

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "scene/file/scene_files.h"
#include "paint/layers/layers.h"
#include "paint/tools/progress_box.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/model/face_loop.h"
#include "scene/file/micro_vertex_import.h"
#include "scene/faces/face_patch.h"
#include "scene/faces/ptex_patches.h"
#include "scene/model/paint_scene.h"
#include "scene/model/scene_utilities.h"
#include "ui/file_commands/import_dialogs.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/options/recent_files.h"
#include "ui/options/texture_files.h"

namespace scene {

float MicroVertexSpacing = 1.0f;
int MicroVertexSmooth = 0;
int GreyPictureTexture = -1;

namespace {

float Diagonal(const comms::cBounds& box) {
    const comms::cVec3 d = box.max - box.min;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return std::isfinite(length) ? length : 0.0f;
}

float Distance(const comms::cVec3& a, const comms::cVec3& b) {
    const comms::cVec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

float Length2(float x, float y) { return std::sqrt(x * x + y * y); }

// The closed corner loop of a face in the first table.
int LoopOf(const PaintScene& s, int face, int out[6]) {
    int n = 0;
    ForEachLoopEntry(s, face, [&](int c) {
        if (n < 6) out[n] = c;
        ++n;
    });
    return n;
}

// The four corner positions of a quad loop; false otherwise.
bool QuadPositions(const PaintScene& s, const int loop[5], comms::cVec3 p[4]) {
    for (int k = 0; k < 4; ++k) {
        if (loop[k] < 0 || loop[k] >= s.Corners.Count()) return false;
        const uint32_t v = s.Corners[loop[k]].VertexIndex;
        if (v >= uint32_t(s.Vertices.Count())) return false;
        p[k] = s.Vertices[int(v)].Position;
    }
    return true;
}

// The colour texture of the material whose Ptex patches are being built
// (one material at a time), rows from the top of the picture, as the builder
// takes them; the picture loader gives them from the bottom.
struct ImportTexture {
    int material = -1;
    comms::cImage picture;
};

ImportTexture& CurrentImportTexture() {
    static ImportTexture texture;
    return texture;
}

// A texture that cannot be read leaves its faces untextured.
void LoadImportTexture(const PaintScene& s, int material) {
    ImportTexture& t = CurrentImportTexture();
    t.material = material;
    t.picture.Free();
    const char* name = s.Materials[material] ? s.Materials[material]->TexName.c_str() : "";
    if (!*name) return;
    if (!ui::LoadImageRGBA(t.picture, name) || t.picture.width <= 0 || t.picture.height <= 0) {
        t.picture.Free();
        return;
    }
    t.picture.FlipVertical();
}

const comms::cImage* ImportedTexture(int material) {
    const ImportTexture& t = CurrentImportTexture();
    return material == t.material && t.picture.data ? &t.picture : nullptr;
}

}  // namespace

int PtexSideTexels(double count, int gridSize) {
    const int N = std::max(1, gridSize);
    double c = std::nearbyint(count);
    c = std::clamp(c, 2.0 * N, 256.0 * N);
    int p = 1;
    while ((3 * p) / 2 < int(c) && p < (1 << 20)) p <<= 1;
    return p;
}

void PtexQuadTexels(float L1, float L2, float spacing, int gridSize, int* width, int* height) {
    EqualizeIfClose(L1, L2);
    const float E = spacing > 0 ? spacing : 1.0f;
    *width = PtexSideTexels(double(L1 / E), gridSize);
    *height = PtexSideTexels(double(L2 / E), gridSize);
}

bool PaintScene::ImportModelForMicroVertices(const char* path, PaintScene* source, bool ptex) {
    ui::AddRecentFile(path ? path : "");
    SourceFileName.Set(path ? path : "");
    const bool keep = this != &AppScene;
    Clear(keep);
    WhiteTexture = -1;
    comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(path);
    if (!mesh) return false;

    ModelShift = comms::cVec3(0, 0, 0);
    bool uvMissing = false;
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of("\\/");
    BuildFromPolyMesh(*mesh, (slash == std::string::npos ? p : p.substr(slash + 1)).c_str(), uvMissing);
    if (PlacementMerge && source) {
        CellSize = source->CellSize;
        DisplayScale = source->DisplayScale;
        ModelShift = source->ModelShift;
    }
    DynArray<std::pair<int, int>> overrides;
    for (const comms::FaceGrid& g : mesh->faceGrids) overrides.Add({g.width, g.height});
    delete mesh;

    if (SetupUVIds()) {
        static const char* const kOk[] = {"Ok"};
        ui::ShowModalDialogKeys("WARN_SHARED_SURFACES", "", kOk, 1, 0, nullptr, nullptr, nullptr, 0);
    }

    int F = Faces.Count();
    bool nonQuad = false;
    for (int f = 0; f < F && !nonQuad; ++f) {
        int loop[6];
        const int n = LoopOf(*this, f, loop);
        nonQuad = n != 0 && n != 5;
    }
    ui::MicroVertexImportValues values;
    values.mappingOrBudget = uvMissing ? 2.0f : ptex ? 0.0f : HasUVProblems(-1) ? 1.0f : 0.0f;
    values.smoothAngle = 30.0f;
    values.targetFaces = nonQuad ? 4 * F : F;
    values.uvSmoothing = 0;
    values.scene = this;
    const int mode = ui::AskMicroVertexImport(ptex, values);
    if (mode == -1) {
        Clear(keep);
        ImportCancelled = true;
        return false;
    }
    const int mapping = mode & 7;
    const bool smooth = (mode & 8) != 0, adaptive = (mode & 32) != 0;
    const double budgetMillions = values.mappingOrBudget;
    if (values.autoSmooth) SplitBySmoothingAngle(values.smoothAngle);
    if (mapping == 2) retopo::RepackOverlappingUVClusters(*this);
    if (mapping == 3) {
        float aspect = 1.0f;
        if (RenderTargets.Count() > 0 && RenderTargets[0]->rtSizeX > 0 && RenderTargets[0]->rtSizeY > 0)
            aspect = float(RenderTargets[0]->rtSizeY) / float(RenderTargets[0]->rtSizeX);
        retopo::UnwrapPaintSceneUVs(*this, smooth && !values.preservePositions, aspect);
    }

    WhiteTexture = ui::LoadTextureFile("textures\\white.dds", false, false);
    GreyPictureTexture = ui::LoadTextureFile("textures\\grey.dds", false, false);
    // The picture the Ptex patches of untextured faces take their colour from.
    if (!ui::LoadImageRGBA(DefaultSamplingImage, "textures\\grey.dds")) DefaultSamplingImage.Free();

    F = Faces.Count();
    if (F == 0) {
        Clear(false);
        return false;
    }
    int levels = 0;
    for (int64_t c = F; c < values.targetFaces; c *= 4) ++levels;
    if (nonQuad) levels = std::max(levels, 1);

    if (source) {
        CellSize = source->CellSize;
        DisplayScale = source->DisplayScale;
    } else {
        const float diagonal = Diagonal(Bounds);
        CellSize = ComputeCellSize(Bounds);
        DisplayScale = diagonal > 0 ? 1024.0f / diagonal : 1.0f;
    }
    ComputeVertexNormals(true);

    for (const SceneVertex& v : Vertices) SourcePositions.Add(v.Position);
    int64_t total = 0;
    for (int k = 0; k < levels; ++k) total += int64_t(F) << (2 * k);
    const comms::cBounds keptBounds = Bounds;
    const char* caption = ui::GetLocalizedText("SUBDIV_PROGRESS");
    int counter = 0;
    // "PRESERVE_POSITIONS": the vertices a level starts with are put back
    // where they were once the level's smoothing has placed the new ones.
    std::vector<comms::cVec3> kept;
    auto keepPositions = [&] {
        kept.clear();
        if (values.preservePositions)
            for (const SceneVertex& v : Vertices) kept.push_back(v.Position);
    };
    auto putBackPositions = [&] {
        if (!values.preservePositions) return;
        ComputeVertexNormals(true);
        for (size_t i = 0; i < kept.size() && int(i) < Vertices.Count(); ++i) Vertices[int(i)].Position = kept[i];
    };
    for (int level = 0; level < levels; ++level) {
        keepPositions();
        if (adaptive && level == 1) {
            ComputeVertexNormals(true);
            AdaptiveSubdivide(4.0f, smooth);
            putBackPositions();
            break;
        }
        DynArray<uint8_t> markers;
        markers.AddCopies(uint8_t(0), Vertices.Count());
        const int present = Faces.Count();
        for (int f = 0; f < present; ++f) {
            SubdivideFace(f, false, markers, false);
            if ((++counter & 0xFFF) == 0xFFF && !adaptive)
                paint::ShowProgress(counter, int(std::min<int64_t>(total, INT32_MAX)), caption);
        }
        const bool snap = SnapSubdivision && !ui::opt::Global_DontSnapSubdVertices;
        if (smooth && !snap) {
            FinishSubdivisionLevel(values.preservePositions, markers, true);
            if (values.uvSmoothing != 0)
                SmoothSubdividedUVs(markers.Values, markers.Count(), values.uvSmoothing, false);
        }
        putBackPositions();
        if (snap) SnapVerticesToScene();
        if (ptex && nonQuad && level == 0) {
            PolygonCorners.Clear();
            for (int f = 0; f < Faces.Count(); ++f)
                ForEachLoopEntry(*this, f, [&](int c) { PolygonCorners.Add(f, c); });
            SourcePositions.NValues = 0;
            for (const SceneVertex& v : Vertices) SourcePositions.Add(v.Position);
            for (SceneVertex& v : Vertices) v.Mark = 0;
            SubFaceLists.Free();
            for (FacePatch& face : Faces) face.Flags = 0;
        }
    }
    // No clean-up pass follows the levels: the polygon clean-up works on the
    // source mesh before the model is built from it, and the built model has
    // none of its own.
    Bounds = keptBounds;

    PlaceModel(source, true);
    Bounds.min = Bounds.min - ModelShift;
    Bounds.max = Bounds.max - ModelShift;
    RefreshFaceIndexMaps();
    const double budget = budgetMillions * 1000000.0;
    if (ptex) {
        BuildPolygonGrids(SubFaceLists);
        BuildPtexMicroVertices(overrides, budget, smooth);
    } else {
        BuildMicroVertices(budget, smooth);
    }

    CreateRenderTargets(0);
    if (!source) {
        PutFacesInCells();
        SetAllDirty();
        CreateMeshes();
    }
    UpdateDirtyFaces(false, -1);
    SetupUVIds();
    GeometryReady = true;
    return true;
}

void PaintScene::BuildMicroVertices(double budget, bool smooth) {
    MicroVertexSmooth = smooth ? 1 : 0;
    for (SceneVertex& v : Vertices) v.Mark = 0;

    // Positions on a UV seam carry more than one texture coordinate.
    DynArray<comms::cVec2> firstUV;
    firstUV.AddCopies(comms::cVec2(0, 0), Vertices.Count());
    for (const FaceCorner& c : Corners) {
        if (c.VertexIndex >= uint32_t(Vertices.Count())) continue;
        SceneVertex& v = Vertices[int(c.VertexIndex)];
        comms::cVec2& uv = firstUV[int(c.VertexIndex)];
        if (v.Mark == 0) {
            uv = comms::cVec2(c.U, c.V);
            v.Mark = 1;
        } else {
            const float du = c.U - uv.x, dv = c.V - uv.y;
            if (du * du + dv * dv > 1e-20f && v.Mark < 255) ++v.Mark;
        }
    }

    double area = 0;
    for (int f = 0; f < Faces.Count(); ++f) {
        int loop[6];
        if (LoopOf(*this, f, loop) != 5) continue;
        float e[4];
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k) {
            const int a = loop[k], b = loop[k + 1];
            ok = a >= 0 && b >= 0 && a < Corners.Count() && b < Corners.Count();
            if (ok) e[k] = Length2(Corners[b].U - Corners[a].U, Corners[b].V - Corners[a].V);
        }
        if (ok) area += double((e[0] + e[2]) * 0.5f) * double((e[1] + e[3]) * 0.5f);
    }
    const double spacing = budget > 0 ? std::sqrt(area / budget) : 0.0;
    MicroVertexSpacing = spacing > 0 && std::isfinite(spacing) ? float(spacing) : 1.0f;

    GeometryReady = false;
    paint::SetCurrentLayer(*this, 0);

    const int F = std::max(1, Faces.Count());
    int done = 0;
    for (int m = 0; m < Materials.Count(); ++m) {
        OneMaterial& material = *Materials[m];
        if (*material.TexName.c_str()) {
            comms::cImage image;
            if (ui::LoadImageRGBA(image, material.TexName.c_str()) && image.width > 0 && image.height > 0) {
                material.TexWidth = image.width;
                material.TexHeight = image.height;
            }
        }
        int count = 0;
        for (const FacePatch& face : Faces)
            if (face.Material == m) ++count;
        if (count == 0) continue;
        ForEachFaceParallel(0, [](int face) { CurrentPaintScene->BuildFaceMicroVertices(face); },
                            70.0f * float(done) / float(F), 70.0f * float(count) / float(F));
        done += count;
    }

    for (FaceCorner& c : Corners) {
        if (c.VertexIndex >= uint32_t(Vertices.Count())) c.VertexIndex = 0;
        if (c.NormalIndex >= uint32_t(Normals.Count())) c.NormalIndex = 0;
    }
    for (const FaceCorner& c : Corners)
        if (c.VertexIndex < uint32_t(Vertices.Count())) Vertices[int(c.VertexIndex)].Mark = 1;
    // Edges and neighbours before the composite and the normals read across
    // the face edges.
    EdgeFaces.Clear();
    for (int f = 0; f < Faces.Count(); ++f) AddFaceEdges(f);
    LinkQuadNeighbours();
    CompositeAllFaces(0, 70, 15);
    // After the composite: normals from the positions across the face
    // edges, copied as the base normals, and the corner vertices refreshed.
    ForEachFaceParallel(0, BuildFacePatchWithBaseJob, 85, 15);
    for (SceneVertex& v : Vertices) {
        if (v.Mark == 0) continue;
        v.Mark = 0;
        if (v.Weight != 0 && std::isfinite(v.Weight)) v.Position = v.Position * (1.0f / v.Weight);
        v.Weight = 1.0f;
    }
    for (comms::cVec3& n : Normals) {
        const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (l > 0) n = n * (1.0f / l);
    }
    GeometryReady = true;
}

void PaintScene::BuildPtexMicroVertices(const DynArray<std::pair<int, int>>& overrides, double budget, bool smooth) {
    const int groups = SubFaceLists.Count();
    // The model face of each group: its quad loop in the second table.
    auto groupQuad = [&](int g, comms::cVec3 p[4]) {
        int loop[6], n = 0;
        UniHash<int, int>::Iterator it;
        PolygonCorners.BeginKey(g, it);
        while (const int* c = PolygonCorners.NextValue(it)) {
            if (n < 6) loop[n] = *c;
            ++n;
        }
        return n == 5 && QuadPositions(*this, loop, p);
    };
    double total = 0;
    bool anyQuad = false;
    for (FacePatch& face : Faces) face.Flags = 0;
    for (int g = 0; g < groups; ++g) {
        comms::cVec3 p[4];
        if (!groupQuad(g, p)) continue;
        anyQuad = true;
        total += double(Distance(p[1], p[0]) + Distance(p[3], p[2])) * double(Distance(p[2], p[1]) + Distance(p[3], p[0]));
    }
    if (!anyQuad) return;

    auto sizes = [&](float E, bool final, DynArray<PtexTileSize>& out) {
        out.NValues = 0;
        double sum = 0;
        for (int g = 0; g < groups; ++g) {
            const int N = std::max(1, SubFaceLists[g]->GridWidth);
            comms::cVec3 p[4];
            int w = 2, h = 2;
            if (groupQuad(g, p)) {
                PtexQuadTexels(Distance(p[1], p[0]) + Distance(p[3], p[2]),
                               Distance(p[2], p[1]) + Distance(p[3], p[0]), E, N, &w, &h);
                if (final && g < overrides.Count() && overrides[g].first > 0 && overrides[g].first <= 16384 &&
                    overrides[g].second > 0 && overrides[g].second <= 16384)
                    w = overrides[g].first, h = overrides[g].second;
            }
            out.Add(PtexTileSize{w, h});
            sum += double(w) * double(h);
        }
        return sum;
    };
    float E = budget > 0 ? float(std::sqrt(total / budget)) : 1.0f;
    if (!(E > 0) || !std::isfinite(E)) E = 1.0f;
    DynArray<PtexTileSize> tiles;
    float step = 0.5f;
    for (int pass = 0; pass < 6; ++pass, step *= 0.5f) E *= sizes(E, false, tiles) > budget ? 1 + step : 1 - step;
    E *= 1.22f;
    sizes(E, true, tiles);

    DynArray<PtexTilePlacement> placements;
    PackPtexTiles(tiles, placements);
    MicroVertexSmooth = smooth ? 1 : 0;
    // The material each face takes from its placement, once it is built.
    std::vector<int> ptexMaterial(size_t(Faces.Count()), -1);
    for (int g = 0; g < groups && g < placements.Count(); ++g) {
        SubFaceList& group = *SubFaceLists[g];
        const PtexTilePlacement& place = placements[g];
        const int N = std::max(1, group.GridWidth);
        if (group.Vertices.count < (N + 1) * (N + 1) || group.Faces.count < N * N) continue;
        const int firstCorner = Corners.Count();
        for (int j = 0; j <= N; ++j)
            for (int i = 0; i <= N; ++i) {
                FaceCorner c{};
                const int k = j * (N + 1) + i;
                c.VertexIndex = uint32_t(group.Vertices[k]);
                c.NormalIndex = k < group.NormalIndices.count ? uint32_t(group.NormalIndices[k]) : 0;
                c.U = place.UMin + (place.UMax - place.UMin) * float(i) / float(N);
                c.V = place.VMin + (place.VMax - place.VMin) * float(j) / float(N);
                // The second pair keeps the texture coordinate the model was
                // imported with at this grid point (the corner the point had
                // before the re-layout), which the texture is sampled at.
                const int before = k < group.CornerIndices.count ? group.CornerIndices[k] : -1;
                if (before >= 0 && before < Corners.Count()) {
                    c.SourceU = Corners[before].SourceU;
                    c.SourceV = Corners[before].SourceV;
                } else {
                    c.SourceU = c.U;
                    c.SourceV = c.V;
                }
                AddCorner(c);
            }
        while (PolygonCorners.RemoveNth(g, 0)) {
        }
        const int outer[5] = {0, N, (N + 1) * (N + 1) - 1, N * (N + 1), 0};
        for (int k : outer) PolygonCorners.Add(g, firstCorner + k);
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) {
                const int f = group.Faces[j * N + i];
                if (f < 0 || f >= Faces.Count()) continue;
                RemoveFaceTopology(f);
                const int c = firstCorner + j * (N + 1) + i;
                for (int corner : {c, c + 1, c + N + 2, c + N + 1, c}) AddFaceCorner(f, corner);
                FacePatch& face = Faces[f];
                // The placement's rectangle is the group's texel size without
                // its border: each sub-face takes its n-th part, so the grid
                // covers the rectangle texel for texel (as after a re-layout).
                face.Width = int16_t(place.Width / N);
                face.Height = int16_t(place.Height / N);
                face.RenderTarget = int16_t(place.RenderTarget);
                face.TextureSet = int16_t(place.UVSet);
                ptexMaterial[size_t(f)] = std::max(0, place.Material);
            }
    }
    // Every face is built by the Ptex patch builder at the size its group
    // gave it, on the bicubic patch of its corners when the model is
    // smoothed, with the colours of its material's texture in layer 1. The
    // faces are built one material at a time, each keeping the material it
    // was imported with until then, so that the builder samples that
    // material's texture and one texture is loaded at a time.
    PtexRun = PtexBuildRun{};
    PtexRun.materialFilter = -1;
    PtexRun.curved = smooth;
    PtexRun.materialTexture = &ImportedTexture;
    // The faces across each quad edge, by the positions of its corners: the
    // builder links every patch to them.
    EdgeFaces.Clear();
    for (int f = 0; f < Faces.Count(); ++f) AddFaceEdges(f);
    std::vector<char> built(ptexMaterial.size(), 0);
    auto waiting = [&](int f, int m) { return ptexMaterial[size_t(f)] >= 0 && !built[size_t(f)] && Faces[f].Material == m; };
    for (int m = 0; m < Materials.Count(); ++m) {
        bool any = false;
        for (int f = 0; f < int(ptexMaterial.size()) && !any; ++f) any = waiting(f, m);
        if (!any) continue;
        LoadImportTexture(*this, m);
        for (int f = 0; f < int(ptexMaterial.size()); ++f)
            if (waiting(f, m)) BuildPtexQuadPatch(f), built[size_t(f)] = 1;
    }
    CurrentImportTexture().material = -1;
    CurrentImportTexture().picture.Free();
    for (int f = 0; f < int(ptexMaterial.size()); ++f) {
        if (ptexMaterial[size_t(f)] < 0) continue;
        if (!built[size_t(f)]) BuildPtexQuadPatch(f);  // a material the scene does not list: untextured
        Faces[f].Material = uint16_t(ptexMaterial[size_t(f)]);
    }
    PtexRun = PtexBuildRun{};
    // The faces' corners changed: edges and neighbours anew, before the
    // composite and the normals read across the face edges.
    EdgeFaces.Clear();
    for (int f = 0; f < Faces.Count(); ++f) AddFaceEdges(f);
    LinkQuadNeighbours();
    CompositeAllFaces(0, 70, 15);
    // After the composite: normals from the positions across the face
    // edges, copied as the base normals, and the corner vertices refreshed.
    ForEachFaceParallel(0, BuildFacePatchWithBaseJob, 85, 15);
    GeometryReady = true;
}

}  // namespace scene
