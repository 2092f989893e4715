// The SL object: a grid of quads wrapped into a cylinder, a sphere or a torus,
// or laid out as a plane, optionally shaped by a position map (a picture
// whose colours are vertex positions), added to the paint scene with its own
// texel store.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "io/exchange/model_import.h"
#include "paint/layers/layers.h"
#include "paint/strokes/pattern_image.h"
#include "paint/tools/progress_box.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "ui/menus/generated_objects.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "ui/options/texture_files.h"

namespace ui {

using comms::cVec3;
using scene::FaceCorner;
using scene::FacePatch;
using scene::PaintScene;

namespace {

// Builds a textured grid of quads from the settings of a dialog and appends it to the paint scene.
// The import command refills the lists, shows the dialog, loads the pictures, works out the grid
// and hands it all to the builder. The builder first makes the plain shape and welds it, then adds
// the scene elements and faces, and after that moves the points to the position map's places and
// builds the texels. The steps share start indices taken before anything is appended, so objects
// already in the scene keep their records.
constexpr float kRadius = 50.0f;
constexpr float kPi = 3.14159265358979f;

void Refill(Enumerator* e, std::initializer_list<const char*> entries) {
    e->Clear();
    for (const char* entry : entries) e->AddName(entry);
}

void RefillSLLists() {
    // The order of entries is part of the arithmetic: ComputeSLGrid takes 2 << index, so "#4" at
    // index 1 gives 4 and "#256" at index 7 gives 256.
    Refill(EnumeratorRegistry::GetOrCreate("WIRE_RESSLA"), {"Auto", "#4", "#8", "#16", "#32", "#64", "#128", "#256"});
    Refill(EnumeratorRegistry::GetOrCreate("MESH_RESSLA"), {"#16", "#32", "#64", "#128", "#256", "#512", "#1024", "#2048"});
    // The index is the topology number used by ShapePoint and the face builder: 0 cylinder, 1
    // sphere, 2 torus, 3 plane.
    Refill(EnumeratorRegistry::GetOrCreate("MESH_TOPO"), {"sl_Cylinder", "sl_Sphere", "sl_Toruas", "sl_Plane"});
}

// Accepts null, so callers can ask about a picture that was not chosen or did not load.
bool HasPixels(const paint::PatternImage* p) { return p && p->Pixels && p->Width > 0 && p->Height > 0; }

// Pixel (x, y) of the picture; false outside it.
bool PixelAt(const paint::PatternImage& p, int x, int y, uint32_t* out) {
    if (x < 0 || y < 0 || x >= p.Width || y >= p.Height) return false;
    *out = p.Pixels[size_t(y) * size_t(p.Width) + size_t(x)];
    return true;
}

// Every pixel of the s x s block at (x0, y0) equals its first pixel; a block
// reaching past the picture is not uniform.
bool UniformBlock(const paint::PatternImage& p, int x0, int y0, int s) {
    uint32_t first = 0;
    if (!PixelAt(p, x0, y0, &first)) return false;
    for (int y = y0; y < y0 + s; ++y)
        for (int x = x0; x < x0 + s; ++x) {
            uint32_t v = 0;
            if (!PixelAt(p, x, y, &v) || v != first) return false;
        }
    return true;
}

// The nine blocks of block rows and columns 1..3 are uniform, shifted by
// shift in both directions.
bool NineBlocksUniform(const paint::PatternImage& p, int s, int shift) {
    // Block row and column 0 are skipped. For s = 8 without shift, pixels 8 to 31 are tested both
    // ways, so a picture less than 32 pixels wide or high fails at that size.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (!UniformBlock(p, j * s + shift, i * s + shift, s)) return false;
    return true;
}

cVec3 ShapePoint(int topology, int r, int c, int rows, int perRow) {
    // Angle a makes a full turn over the points of a row, while b makes half a turn from the first
    // row to the last. The results are of unit size; the caller scales them by kRadius.
    const float a = 2 * kPi * float(c) / float(perRow);
    const float b = kPi * float(r) / float(rows);
    switch (topology) {
        // In the first and last row sin(b) is 0, so the points of the whole row fall together at a
        // pole; WeldOnAxisPlanes joins them.
        case 1: return cVec3(std::cos(a) * std::sin(b), std::cos(b), std::sin(a) * std::sin(b));
        case 2: {
            // The ring's radius runs from 0.5 at b = 0 to 1.5 at a quarter turn of b. The use of 2
            // * b brings the last row back onto the first, which is then welded to it.
            const float ring = 1 - 0.5f * std::cos(2 * b);
            return cVec3(ring * std::cos(a), 0.5f * std::sin(2 * b), ring * std::sin(a));
        }
        case 3: return cVec3(0, 2 * float(c) / float(perRow) - 1, 2 * float(r) / float(rows) - 1);
        // The cylinder, also used for other numbers: its height runs from -1 in row 0 to 1 in the
        // last row.
        default: return cVec3(std::sin(a), 2 * float(r) / float(rows) - 1, std::cos(a));
    }
}

bool NameTaken(const PaintScene& s, const std::string& name) {
    for (int i = 0; i < s.RenderTargets.Count(); ++i)
        if (s.RenderTargets[i] && std::strcmp(s.RenderTargets[i]->Name.c_str(), name.c_str()) == 0) return true;
    return false;
}

std::unique_ptr<paint::PatternImage> LoadChosenPicture(int texture, std::string* fileName) {
    // A negative index means that no picture was chosen; the null result is passed on as "no map"
    // or "no colour".
    if (texture < 0) return nullptr;
    const char* name = hooks::GetTextureName(texture);
    if (!name || !*name) return nullptr;
    if (fileName) *fileName = name;
    auto picture = std::make_unique<paint::PatternImage>();
    // A picture that failed to load is returned all the same, so a result that is not null does
    // not prove that there are pixels; HasPixels has to be asked.
    if (!picture->LoadFromFile(name, false)) comms::LogMessage("SL object: the picture %s cannot be read", name);
    return picture;
}

}  // namespace

QUIL_MEMBERS(SLMapParams)
AddMember<_TextureID>(&MapTexture, "SL_MapName", "int", sizeof(int));
AddMember<_TextureID>(&ColorTexture, "SL_ColorTex", "int", sizeof(int));
AddIndexMember(&Topology, "SL_Topology", "MESH_TOPO");
AddIndexMember(&WireframeResolutionX, "SL_WireResX", "WIRE_RESSLA");
AddIndexMember(&WireframeResolutionY, "SL_WireResY", "WIRE_RESSLA");
AddIndexMember(&MeshResolutionX, "SL_TexResX", "MESH_RESSLA");
// The caption row below the resolutions; a row, not a value.
SetPendingNoSave();
QUIL_DELIMITER("MeshResolutionY");
QUIL_MEMBERS_END

SLMapParams& SLMapSettings() {
    // The dialog edits this one record, so the last choices are there when it is opened again.
    static SLMapParams* params = new SLMapParams();  // kept until exit
    return *params;
}

void DetectMapGrid(const paint::PatternImage& map, int* columns, int* rows) {
    // Looks for the pixel block that stands for one grid point, from the largest size down. A map
    // 256 pixels wide drawn in blocks of 4 gives 64 columns; if no larger block fits, each pixel
    // is a column.
    int found = 1;
    for (int s : {8, 4, 2, 1})
        if (s == 1 || NineBlocksUniform(map, s, 0)) {
            found = s;
            break;
        }
    // Second pass for maps whose blocks are offset by half a block. For a = 8 the tested pixels
    // start at 12 instead of 8. The result counts just when it is larger than the aligned one.
    for (int a : {8, 4, 2, 1})
        if (a > found && NineBlocksUniform(map, a, a / 2)) {
            found = a;
            break;
        }
    *columns = std::max(map.Width / found, 1);
    *rows = std::max(map.Height / found, 1);
}

SLGrid ComputeSLGrid(const SLMapParams& p, const paint::PatternImage* map, int widestPicture) {
    SLGrid g;
    // Without a chosen width the texture starts at 512 and doubles until it covers the widest
    // picture or reaches 4096: a width of 1500 gives 2048.
    int tw = 512;
    while (tw < widestPicture && tw < 4096) tw *= 2;
    const int kx = p.WireframeResolutionX, ky = p.WireframeResolutionY;
    // Index 1 gives 4 and index 7 gives 256; "Auto" and numbers outside the list give 64.
    g.columns = kx > 0 && kx <= 7 ? 2 << kx : 64;
    g.rows = ky > 0 && ky <= 7 ? 2 << ky : 64;
    if (HasPixels(map) && kx == 0) DetectMapGrid(*map, &g.columns, &g.rows);
    const int kt = p.MeshResolutionX;
    if (kt > 0 && kt <= 7) tw = 16 << kt;
    // The height follows the grid's proportions, so a quad gets about as many texels across as
    // down: 512 wide on a 64 by 32 grid gives 256. The product is taken in 64 bits so that it
    // cannot overflow.
    int th = int(int64_t(tw) * g.rows / g.columns);
    // The width shrinks along with the height to keep the proportions: 1024 wide on a 64 by 256
    // grid would be 4096 high and becomes 512 by 2048.
    if (th > 2048) {
        tw = int(int64_t(tw) * 2048 / th);
        th = 2048;
    }
    // The integer divisions can round down to 0 for very long grids, and a texture needs at least
    // one texel each way.
    g.textureWidth = std::max(tw, 1);
    g.textureHeight = std::max(th, 1);
    return g;
}

namespace {

// The shape points, normals and the grid's vertex records of an (H + 1) by
// L grid; returns every record's final position, from the position map
// where there is one.
std::vector<cVec3> AddGridRecords(PaintScene& s, int topology, int W, int H, int L, const paint::PatternImage* map) {
    // Taken before anything is added: the new records name their points and normals by these bases
    // plus their place in the grid.
    const int P0 = s.Vertices.NValues, N0 = s.Normals.NValues, V0 = s.Corners.NValues;
    const int gridRecords = (H + 1) * L;
    s.Vertices.Reserve(P0 + gridRecords);
    s.Normals.Reserve(N0 + gridRecords);
    // The extra H + 1 are the seam records added after the grid.
    s.Corners.Reserve(V0 + gridRecords + H + 1);
    std::vector<cVec3> finalPositions(static_cast<size_t>(gridRecords));
    const bool mapped = HasPixels(map);
    // Pixels of the map per grid column, used for the rows as well: a map 256 wide on 64 columns
    // gives 4.
    const int S = mapped ? std::max(map->Width / W, 1) : 1;
    for (int r = 0; r <= H; ++r)
        for (int c = 0; c < L; ++c) {
            const cVec3 p = ShapePoint(topology, r, c, H, L) * kRadius;
            scene::SceneVertex v{};
            // The scene gets the plain shape for now, and the mapped place is returned separately,
            // because the welding must compare the shape's points.
            v.Position = p;
            v.Weight = 1.0f;
            s.Vertices.Add(v);
            s.Normals.Add(cVec3(0, 0, 0));
            FaceCorner corner{};
            corner.Tangent = corner.Bitangent = cVec3(0, 0, 0);
            corner.VertexIndex = uint32_t(P0 + r * L + c);
            corner.NormalIndex = uint32_t(N0 + r * L + c);
            // Divided by W, not L: a plane has W + 1 columns and ends at u = 1, while a wrapped
            // shape stops at (W - 1) / W and leaves u = 1 to its seam record.
            corner.U = corner.SourceU = float(c) / float(W);
            corner.V = corner.SourceV = 1 - float(r) / float(H);
            s.Corners.Add(corner);
            cVec3 final = p;
            if (mapped) {
                // Aims at the middle of a block: with S = 4, column 3 reads pixel 10, inside the
                // block 8 to 11. Column 0 would read -2 and is clamped to 0.
                const int x = std::clamp(c * S - S / 2, 0, map->Width - 1);
                const int y = std::clamp(r * S - S / 2, 0, map->Height - 1);
                const uint32_t px = map->Pixels[size_t(y) * size_t(map->Width) + size_t(x)];
                // A byte of 128 is the centre: 255 becomes 1, 1 becomes -1, and 0 lands slightly
                // beyond -1.
                auto channel = [](uint32_t v) { return (float(v & 0xFF) - 128.0f) / 127.0f; };
                const float red = channel(px >> 16), green = channel(px >> 8), blue = channel(px);
                // The channels do not map straight to the axes: red is y, blue is z and green is x
                // with its sign turned.
                final = cVec3(-green, red, blue) * kRadius;
            }
            finalPositions[size_t(r * L + c)] = final;
        }
    // One seam record per row: column 0's point at u = 1.
    for (int r = 0; r <= H; ++r) {
        // A copy of column 0's record, so it keeps that point and normal: the texture is cut along
        // the seam while the surface stays joined.
        FaceCorner corner = s.Corners[V0 + r * L];
        corner.U = corner.SourceU = 1.0f;
        corner.V = corner.SourceV = 1 - float(r) / float(H);
        s.Corners.Add(corner);
    }
    return finalPositions;
}

// Welding on the shape's axis planes: the sphere's poles, the torus's
// first and last rows. Records from V0 on take the point and normal of the
// first earlier record at the same place.
void WeldOnAxisPlanes(PaintScene& s, int V0, int recordCount) {
    // Packs the 0.01 wide cell of a point into 21 bits per axis; the mask also gives negative
    // cells a valid pattern. Distant points may share a key, which is harmless because the
    // distance is tested later.
    auto key = [](const cVec3& p) {
        const auto q = [](float x) { return int64_t(std::floor(x * 100.0f)) & 0x1FFFFF; };
        return (q(p.x) << 42) | (q(p.y) << 21) | q(p.z);
    };
    std::unordered_multimap<int64_t, int> cells;
    cells.reserve(size_t(recordCount));
    for (int k = V0; k < s.Corners.NValues; ++k) {
        FaceCorner& corner = s.Corners[k];
        const cVec3 p = s.Vertices[int(corner.VertexIndex)].Position;
        // Points at height 0 or on the vertical axis are candidates for welding; the others are
        // merely entered in the cells.
        const bool onAxis = std::fabs(p.y) < 1e-4f || (std::fabs(p.x) < 1e-4f && std::fabs(p.z) < 1e-4f);
        if (onAxis) {
            int best = -1;
            // Two points at nearly the same place can fall on either side of a cell border, so the
            // neighbouring cells are searched too.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz) {
                        const cVec3 q(p.x + dx * 0.01f, p.y + dy * 0.01f, p.z + dz * 0.01f);
                        auto range = cells.equal_range(key(q));
                        for (auto it = range.first; it != range.second; ++it) {
                            const FaceCorner& other = s.Corners[it->second];
                            const cVec3 d = s.Vertices[int(other.VertexIndex)].Position - p;
                            // The limit is a squared distance, so points up to 0.001 apart match.
                            // Taking the lowest index makes the result independent of the order
                            // inside the hash map.
                            if (d.LengthSq() <= 1e-6f && (best < 0 || it->second < best)) best = it->second;
                        }
                    }
            if (best >= 0) {
                // The texture coordinates stay the record's own. The earlier record has already
                // been welded itself, so chains end at the first point. For a torus the last row
                // thus uses row 0's points, and with a map also their mapped places.
                corner.VertexIndex = s.Corners[best].VertexIndex;
                corner.NormalIndex = s.Corners[best].NormalIndex;
            }
        }
        // Entered after the search, so a record cannot find itself and just earlier ones are
        // matched.
        cells.emplace(key(p), k);
    }
}

// The elements an SL object's faces name.
struct SLElements {
    scene::MRenderTarget* target;
    int renderTarget, materialIndex, uvSet, subObject;
};

// Layers, texture size and the object's elements, named with suffix.
SLElements AddSLElements(PaintScene& s, const std::string& suffix, int TW, int TH) {
    paint::AddLayer(s, false, -1, -1);
    paint::AddLayer(s, true, -1, -1);
    s.TextureWidth = TW;
    s.TextureHeight = TH;
    SLElements e{};
    e.target = new scene::MRenderTarget();
    e.target->Name.Set(("SL_RT" + suffix).c_str());
    e.target->rtSizeX = TW;
    e.target->rtSizeY = TH;
    // The lists' Add results are kept because the faces refer to the target, material, set and
    // object by index.
    e.renderTarget = s.RenderTargets.Add(e.target);
    auto* material = new scene::OneMaterial();
    material->Name.Set(("SL_Mtl" + suffix).c_str());
    material->TexWidth = TW;
    material->TexHeight = TH;
    e.materialIndex = s.Materials.Add(material);
    auto* set = new scene::RTUVSet();
    set->Name.Set(("SL_UVSet" + suffix).c_str());
    set->TexSizeX = TW;
    set->TexSizeY = TH;
    auto* entry = new scene::OneMtlInUVSet();
    entry->MtlIndex = e.materialIndex;
    set->MtlsList.Add(entry);
    e.uvSet = s.UVSets.Add(set);
    s.CreateRenderTargets(0);
    auto* object = new scene::OneSubObject();
    object->Name.Set(("SL_Object" + suffix).c_str());
    e.subObject = s.SubObjects.Add(object);
    return e;
}

// The W by H faces row by row, from face F0 and grid record V0 on, with
// their neighbours across the wrapped sides and rows.
void AddGridFaces(PaintScene& s, int topology, int W, int H, int L, int F0, int V0, const SLElements& e) {
    // The seam records follow directly after the grid's records, one per row, so this sum must
    // match the order in which AddGridRecords adds them.
    const int seam0 = V0 + (H + 1) * L;
    const bool wrapSides = topology != 3;
    const bool wrapRows = topology == 2;
    const char* caption = GetLocalizedText("LOAD_PROGRESS");
    for (int r = 0; r < H; ++r) {
        if (r % 4 == 0) paint::ShowProgress(r, H, caption);
        for (int c = 0; c < W; ++c) {
            const int f = F0 + r * W + c;
            const int a = V0 + r * L + c;
            const bool lastColumn = wrapSides && c == W - 1;
            // Going back to column 0 here would run u from nearly 1 down to 0 and squeeze the
            // whole picture into the last quad; the seam record ends it at u = 1.
            const int b = lastColumn ? seam0 + r : a + 1;
            const int d = a + L;
            const int cc = lastColumn ? seam0 + r + 1 : d + 1;
            // The first corner is repeated to close the ring. With W = 4, H = 2 and V0 = 0 on a
            // wrapped shape, face 0 takes 0, 1, 5, 4, 0 and face 3 takes 3, 12, 13, 7, 3.
            for (int corner : {a, b, cc, d, a}) s.AddFaceCorner(f, corner);
            s.AddFaceEdges(f);
            FacePatch& face = s.Faces[f];
            const int local = r * W + c;
            // Worked out in numbers local to the object, where -1 means no neighbour; F0 is added
            // last, and not to a -1.
            int left = local - 1, right = local + 1, up = local - W, down = local + W;
            if (c == 0) left = wrapSides ? local + W - 1 : -1;
            if (c == W - 1) right = wrapSides ? local - (W - 1) : -1;
            // Just the torus closes over its rows: a face in row 0 is joined to the same column in
            // row H - 1, and the other way round below.
            if (r == 0) up = wrapRows ? local + (H - 1) * W : -1;
            if (r == H - 1) down = wrapRows ? c : -1;
            face.NeighbourLeft = left < 0 ? -1 : left + F0;
            face.NeighbourRight = right < 0 ? -1 : right + F0;
            face.NeighbourBelow = up < 0 ? -1 : up + F0;
            face.NeighbourAbove = down < 0 ? -1 : down + F0;
            face.Material = uint16_t(e.materialIndex);
            face.SubObject = uint16_t(e.subObject);
            face.TextureSet = int16_t(e.uvSet);
            face.RenderTarget = int16_t(e.renderTarget);
            face.Visible = 1;
            face.Flags = 0;
            s.SetFaceDirty(f);
        }
    }
}

// The texel store of the new render target, and the colour picture.
void BuildTexelStore(PaintScene& s, const SLElements& e, int TW, int TH, const paint::PatternImage* colour) {
    // The target's previous grid is released before its pointer is overwritten.
    e.target->DeleteGrid();
    auto* store = new scene::MicroVertexGrid();
    e.target->Grid = store;
    store->Scene = &s;
    store->Init(TW, TH);
    store->Build(s, e.renderTarget, true);
    scene::FinishTexelStore(*e.target, *store, s);
    if (colour) {
        comms::cImage image;
        // The picture is read again from its file as an RGBA image; the pixels loaded earlier
        // served to check it and to choose the texture width.
        if (ui::LoadImageRGBA(image, colour->c_str())) {
            image.FlipVertical();
            // Set before the write, which is not told the set; it remains the active one
            // afterwards.
            s.ActiveTextureSet = e.uvSet;
            s.WriteImageToCurrentLayer(image, true);
        }
    }
}

// Edges, normals, and (for the scene's first object) bounds and scale,
// then the scene's cells and meshes.
void FinishSLScene(PaintScene& s, int F0) {
    s.BuildCornerEdges();
    s.ComputeVertexNormals(true);
    io::RebuildFromFaceMap(s, 0, 0);
    // F0 is 0 when the scene had no faces before. The fixed box has a diagonal of about 141.5,
    // which gives a display scale near 7.24 and a cell size near 3.54. Later objects leave the
    // scale and cell size that the scene already uses.
    if (F0 == 0) {
        s.Bounds.min.Set(-50, -2, -50);
        s.Bounds.max.Set(50, 2, 50);
        const float diagonal = (s.Bounds.max - s.Bounds.min).Length();
        s.DisplayScale = 1024.0f / diagonal;
        s.CellSize = diagonal / 40.0f;
    }
    // Comes after the block above because the cell size has to be set before faces are sorted into
    // cells.
    s.PutFacesInCells();
    s.SetAllDirty();
    s.CreateMeshes();
    s.RefreshFaceVisibility();
}

}  // namespace

int BuildSLObject(PaintScene& s, int topology, const SLGrid& grid, const paint::PatternImage* map,
                  const paint::PatternImage* colour) {
    // Limits the caller's numbers, above all to 1 from below, since the steps that follow divide
    // by both.
    const int W = std::clamp(grid.columns, 1, 4096), H = std::clamp(grid.rows, 1, 4096);
    const int TW = std::clamp(grid.textureWidth, 1, scene::kMaxGridSide);
    const int TH = std::clamp(grid.textureHeight, 1, scene::kMaxGridSide);
    topology = std::clamp(topology, 0, 3);
    const bool plane = topology == 3;
    // A plane needs its own last column of points; a wrapped shape returns to column 0 instead and
    // stores one point less per row.
    const int L = plane ? W + 1 : W;
    const int P0 = s.Vertices.NValues, V0 = s.Corners.NValues, F0 = s.Faces.NValues;
    const int gridRecords = (H + 1) * L;

    // Finds the lowest free number: with "SL_RT0" and "SL_RT1" present it is 2. Just the render
    // target names are checked, and the number then names the material, UV set and object too; it
    // is also the result.
    int number = 0;
    while (NameTaken(s, "SL_RT" + std::to_string(number))) ++number;
    const std::string suffix = std::to_string(number);

    const std::vector<cVec3> finalPositions = AddGridRecords(s, topology, W, H, L, map);
    // Must run while the points still have their shape positions. A map may put unrelated points
    // at one place, and those must stay separate.
    WeldOnAxisPlanes(s, V0, gridRecords + H + 1);
    const SLElements elements = AddSLElements(s, suffix, TW, TH);
    AddGridFaces(s, topology, W, H, L, F0, V0, elements);

    // Now the points move to their mapped places. The loop leaves out the seam records, which have
    // no points of their own. Points that lost their records in the weld are moved too, without
    // effect on the faces.
    for (int k = 0; k < gridRecords; ++k) s.Vertices[P0 + k].Position = finalPositions[size_t(k)];
    // The normals were zero until here and depend on the final positions, as does the texel store
    // built after them.
    s.ComputeVertexNormals(true);
    io::RebuildFromFaceMap(s, 0, 0);
    BuildTexelStore(s, elements, TW, TH, colour);
    FinishSLScene(s, F0);
    return number;
}

bool ImportSLObject() {
    // Has to come before the dialog, whose choices refer to these lists by name.
    RefillSLLists();
    SLMapParams& params = SLMapSettings();
    if (DialogButtonsOkCancel.empty()) InitDialogButtonSets();
    if (ShowModalDialog("SLMAP_DESC", GetLocalizedText("SLMAP_HDR"), DialogButtonsOkCancel, 0, &params) != 1)
        return true;
    if (CurrentRoom() == 1) paint::ActivateToolByName("StdPen");
    std::string colourName;
    const std::unique_ptr<paint::PatternImage> map = LoadChosenPicture(params.MapTexture, nullptr);
    std::unique_ptr<paint::PatternImage> colour = LoadChosenPicture(params.ColorTexture, &colourName);
    int widest = 0;
    for (const paint::PatternImage* p : {map.get(), colour.get()})
        if (p) widest = std::max(widest, p->Width);
    // The wider of the two pictures sets the automatic texture width: a map 64 wide with a colour
    // picture 3000 wide gives 4096 before the height limit.
    const SLGrid grid = ComputeSLGrid(params, map.get(), widest);
    // The picture is written by its file; one that did not load writes nothing.
    BuildSLObject(scene::AppScene, params.Topology, grid, map.get(), HasPixels(colour.get()) ? colour.get() : nullptr);
    app::Frame().rebuildRequest = true;
    return true;
}

}  // namespace ui
