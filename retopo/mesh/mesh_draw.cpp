// The drawing of the retopology and UV mesh (see mesh_draw.h).
#include "retopo/mesh/mesh_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/startup/app_main.h"
#include "app/frame/overlay_drawing.h"
#include "scene/mesh/triangulate.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_mapping.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/draw/scene_draw.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"
#include "voxel/brush/stage_timer.h"
#include "voxel/data/surface_jobs.h"

namespace retopo {

using comms::cVec3;
namespace R = comms::cRender;
namespace RS = comms::RenderSystem;

namespace {

// Colours in this file are written as ARGB, with alpha in the top byte; PackDrawColour puts them
// into the byte order of the vertices.
constexpr uint32_t kGrey = 0xff808080u;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kYellow = 0xffffff00u;
constexpr int kTimerSlot = 6;
constexpr const char* kCheckerFiles[3] = {"textures/checker0.tga", "textures/checker1.tga",
                                          "textures/checker2.tga"};

// What the drawing keeps between frames: formats, shaders, their constants
// and the checker textures (-2 not asked for yet).
struct DrawState {
    int faceFormat = -1, wireFormat = -1;
    int uvShader = -2, wireShader = -2, overlayShader = -2;
    int tileFactor = -1;
    int checkers[3] = {-2, -2, -2};
    // The UV set and the sum of ShowMirrored and RtpOpacity at the last draw.
    int lastUVSet = -1;
    float lastDisplaySum = -1;
    // False until the first Draw, which then takes over the current UV set and display values
    // without treating them as a change.
    bool seen = false;
    app::TriangulatedPolygon polygon;
    // Cleared but not freed at a rebuild, so the next one can reuse the memory.
    std::vector<WireDrawVertex> wires;
    std::vector<voxel::BoxTreeItem> items;
};

// One state shared by the meshes that are drawn, made at the first call.
DrawState& State() {
    static DrawState s;
    return s;
}

bool Finite(const cVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The start-up's layouts when it has not run: the same builders.
int RegisterFormat(bool faces) {
    comms::VertexFormatDesc desc;
    if (faces)
        comms::BuildScenePosUvColorSpecularFormat(desc);
    else
        comms::GetStandardVertexFormatBuilder(0)(desc);  // "Pos", "Color"
    return R::RegisterVertexFormat(&desc);
}

// The formats come first because the shaders are asked for with them. A shader or texture that
// comes back with a negative number other than -2 counts as asked for, so a failed load is not
// repeated every frame.
void EnsureResources(DrawState& s) {
    if (s.faceFormat < 0) s.faceFormat = app::LayoutPosUvColor >= 0 ? app::LayoutPosUvColor : RegisterFormat(true);
    if (s.wireFormat < 0) s.wireFormat = app::LayoutPosColor >= 0 ? app::LayoutPosColor : RegisterFormat(false);
    if (s.uvShader == -2) {
        s.uvShader = R::GetShader("uv", s.faceFormat, "#define WORLD_SPACE");
        s.tileFactor = s.uvShader >= 0 ? R::GetShaderConstant(s.uvShader, "TileFactor") : -1;
    }
    if (s.wireShader == -2) s.wireShader = R::GetShader("wires", s.wireFormat, "#define WORLD_SPACE");
    if (s.overlayShader == -2) s.overlayShader = R::GetShader("wires", comms::VF_PosColor, "#define WORLD_SPACE");
    for (int k = 0; k < 3; ++k)
        if (s.checkers[k] == -2) s.checkers[k] = ui::LoadTextureFile(kCheckerFiles[k], false, true);
}

// Choice 3 is the custom texture, with the first checker standing in while none is set. Other
// choices are clamped to the three files, so 7 would give the last one.
int CheckerTexture(const DrawState& s) {
    const int choice = ui::opt::UVChecker;
    if (choice == 3) return ui::opt::CustomCheckerTexture >= 0 ? ui::opt::CustomCheckerTexture : s.checkers[0];
    return s.checkers[std::clamp(choice, 0, 2)];
}

// Does nothing for a shader that failed to load or lacks the constant, so callers can set the same
// names on different shaders.
void SetFloat(int shader, const char* name, float v) {
    if (shader < 0) return;
    const int c = R::GetShaderConstant(shader, name);
    if (c >= 0) R::SetConstantFloat(c, v);
}

void SetMatrix(int shader, const char* name, const comms::cMat4& m) {
    if (shader < 0) return;
    const int c = R::GetShaderConstant(shader, name);
    if (c >= 0) R::SetConstantMatrix(c, &m);
}

// Answers for UV mode, where a face follows the visibility of its paint face. In RetopoMode,
// without a scene, or for a face that matches no paint face, the answer is not hidden.
bool PaintFaceHidden(const ClusteredMesh& mesh, int f) {
    if (mesh.RetopoMode) return false;
    scene::PaintScene* s = scene::CurrentPaintScene;
    if (!s) return false;
    const int pf = s->UnmapFaceIndex(f);
    return pf >= 0 && pf < s->Faces.NValues && s->Faces[pf].Visible == 0;
}

// The face's closed vertex ring (n + 1 entries); its entry count.
int ClosedRing(const ClusteredMesh& mesh, int f, DynArray<int>& out) {
    out.NValues = 0;
    ForEachRingEntry(mesh.FaceVerts, f, [&](int v) { out.Add(v); });
    return out.NValues;
}

int CountOn(const PairTable& table, int a, int b) { return table.Count(EdgeKey(a, b)); }

// The zero vector for a vertex without a normal makes Lifted return the bare position.
cVec3 NormalOf(const ClusteredMesh& mesh, int v) {
    return v >= 0 && v < mesh.Normals.NValues ? mesh.Normals[v] : cVec3(0, 0, 0);
}

cVec3 Lifted(const ClusteredMesh& mesh, int v, float lift) { return mesh.PositionOf(v) + NormalOf(mesh, v) * lift; }

// The mirror of the copy (mx, my, mz) through the centre, row vectors.
comms::cMat4 MirrorTransform(bool mx, bool my, bool mz, const cVec3& c) {
    comms::cMat4 m;
    m.SetIdentity();
    const bool flip[3] = {mx, my, mz};
    for (int k = 0; k < 3; ++k)
        if (flip[k]) {
            // A coordinate x becomes 2c - x: with the centre at 3, a point at 5 lands on 1. The
            // offset stands in row 3 because points are multiplied as row vectors.
            m.At(k, k) = -1;
            m.At(3, k) = 2 * c[k];
        }
    return m;
}

// The two sizes are estimates taken from the rings before faces are filtered by Shown or UV set;
// the filled chunk may hold less.
struct ChunkPlan {
    int first, last;  // faces [first, last)
    int vertices, indices;
};

}  // namespace

// ---------------------------------------------------------------------------
// Small pieces

void PackDrawColour(uint32_t argb, uint8_t out[4]) {
    // Bytes in the order red, green, blue, alpha: 0x80112233 is stored as 11, 22, 33, 80.
    out[0] = uint8_t(argb >> 16), out[1] = uint8_t(argb >> 8), out[2] = uint8_t(argb), out[3] = uint8_t(argb >> 24);
}

// Maps -1, 0 and 1 to 1, 128 and 255. A component that is not finite counts as 0, since rounding
// it to a byte would have no meaning.
void PackFaceNormal(const cVec3& n, uint8_t out[4]) {
    for (int k = 0; k < 3; ++k) {
        const float c = std::isfinite(n[k]) ? std::clamp(n[k], -1.0f, 1.0f) : 0.0f;
        out[k] = uint8_t(std::lround(c * 127.0f + 128.0f));
    }
    out[3] = 128;
}

// At opacity 0.5 a face of the current group gets 127, one of another group 64 and a foreign one
// 8; foreign outweighs the group. The test is written as a negation so that a NaN opacity gives 0
// as well.
uint8_t RetopoFaceAlpha(float opacity, bool currentGroup, bool foreign) {
    const float scale = foreign ? 16.0f : currentGroup ? 255.0f : 128.0f;
    const float a = opacity * scale;
    if (!(a > 0)) return 0;
    return uint8_t(std::min(255.0f, std::trunc(a)));
}

// Exchanges red and blue of the table's colour, so 0xff112233 becomes 0xff332211. Adding n before
// the second modulo keeps the index in range for negative clusters: -3 with 256 colours takes
// entry 253.
uint32_t FaceClusterColour(int cluster) {
    if (cluster == -1 || ChartColors.Count() == 0) return kGrey;
    const int n = ChartColors.Count();
    const uint32_t c = ChartColors[((cluster % n) + n) % n];
    return (c & 0xff00ff00u) | ((c >> 16) & 0xffu) | ((c & 0xffu) << 16);
}

// Forgets the handles, so that the next Draw asks for formats, shaders and textures again. With
// seen false, that Draw also keeps the selections even if the current UV set has changed
// meanwhile.
void ResetMeshDrawState() {
    DrawState& s = State();
    s.faceFormat = s.wireFormat = -1;
    s.uvShader = s.wireShader = s.overlayShader = -2;
    s.tileFactor = -1;
    for (int& t : s.checkers) t = -2;
    s.seen = false;
}

// ---------------------------------------------------------------------------
// The answers the UV edits and the render view wait for

void ClusteredMesh::DropDrawMeshes() {
    // The pointers are cleared after deletion, so a second call finds nothing to delete, and
    // Changed makes the next Draw build new chunks.
    DeleteRenderMeshes();
    delete UVLineMesh;
    UVLineMesh = nullptr;
    delete UVFaceMesh;
    UVFaceMesh = nullptr;
    Changed = true;
}

void DrawRetopoMeshOverlay() {
    ClusteredMesh* mesh = RetopoMesh();
    if (!mesh) return;
    UV_map_Tool* tool = GetRetopoTool();
    // The flag is off just while the mesh draws itself, then returns to its former value,
    // whichever that was.
    const bool kept = tool->DrawsScene;
    tool->DrawsScene = false;
    mesh->Draw();
    tool->DrawsScene = kept;
}

// ---------------------------------------------------------------------------
// The chunks

void ClusteredMesh::RebuildDrawChunks() {
    // Works in two passes: the first cuts the faces into index ranges by their ring sizes, the
    // second fills one vertex and index buffer per range. While filling, it gathers the wire lines
    // and the boxes of the face tree, which are built at the end from all chunks together.
    DrawState& s = State();
    UV_map_Tool* tool = GetUVMapTool();
    voxel::BoxTree::Clear(FaceTree, FaceTreePool);
    // Added as unsigned, so that the stamp wraps round instead of overflowing a signed integer.
    BatchStamp = int32_t(uint32_t(BatchStamp) + 1234567u);
    Changed = false;
    for (int f = 0; f < Faces.NValues; ++f) {
        const int set = Faces[f].UVSet;
        // UV vertices take the set of the face that uses them. Where faces of different sets share
        // one, the face with the highest index decides.
        ForEachRingEntry(FaceUVs, f, [&](int t) {
            if (t >= 0 && t < UVVerts.NValues) UVVerts[t].UVSet = set;
        });
    }
    DeleteRenderMeshes();
    UpdateVisibleVerts();
    DropOutOfRangeSelections();

    voxel::StartStageTimer(kTimerSlot);
    const bool custom = ui::opt::UVChecker == 3;
    // A custom texture has its V negated, a checker has V stretched by UVAspect.
    const float texScale = custom ? -1.0f : UVAspect;
    // With mirror images shown, the chunks hold only the kept half of the mesh; Draw supplies the
    // rest as mirrored copies, which would otherwise overlap the original.
    const bool clip = RetopoMode && ui::opt::ShowMirrored && paint::SymmetryFlags != 0;
    const float lift = RetopoMode ? tool->RetopoExtrusion : 0.0f;
    const float opacity = ui::opt::RtpOpacity;
    const int checker = CheckerTexture(s);

    // Chunk planning over the faces in index order.
    std::vector<ChunkPlan> plans;
    DynArray<int> ring;
    {
        int first = 0, vertices = 0, indices = 0;
        for (int f = 0; f < Faces.NValues; ++f) {
            const int k = ClosedRing(*this, f, ring);
            int dv = 0, di = 0;
            if (!PaintFaceHidden(*this, f)) {
                // k counts the closing entry, so a quad has k = 5 and reserves 5 vertices and 12
                // indices, although it fills 4 and 6. The plan errs on the large side.
                if (k > 2) dv = k, di = 3 * (k - 1);
                else if (k > 0) dv = k - 1;
            }
            // Chunk indices are 16-bit numbers, which limits the vertices one chunk can address. A
            // face that is too big alone cannot be split, so it is planned with no room.
            if (dv > kChunkVertexLimit) {
                comms::LogMessage("Retopology mesh: face %d has %d corners, more than a chunk holds; not drawn\n", f,
                                  k - 1);
                dv = di = 0;
            } else if (vertices > 0 && vertices + dv > kChunkVertexLimit) {
                // The face would not fit any more: the range ends before it, and the face opens
                // the next one.
                plans.push_back({first, f, vertices, indices});
                first = f, vertices = indices = 0;
            }
            vertices += dv, indices += di;
            // Here the range ends behind the face, so the next begins at f + 1. The test for the
            // last face closes whatever range is still open, and the ranges follow each other
            // without a gap.
            if (vertices > kChunkVertexEstimate || f == Faces.NValues - 1) {
                plans.push_back({first, f + 1, vertices, indices});
                first = f + 1, vertices = indices = 0;
            }
        }
    }

    s.wires.clear();
    s.items.clear();
    DynArray<int> uvRing;
    app::TriangulatedPolygon& polygon = s.polygon;
    for (const ChunkPlan& plan : plans) {
        auto* chunk = new comms::StaticMesh;
        // Handed to the list at once, so a chunk abandoned by the continue below is still held
        // there for DeleteRenderMeshes.
        RenderBatches.Add(chunk);
        chunk->Create(plan.vertices + 128, plan.indices, s.faceFormat);
        chunk->SetIndexCapacity(std::max(plan.indices, 1));
        chunk->SetShader(s.uvShader);
        chunk->SetTexture(checker, 0);
        chunk->SetPrimitiveType(comms::PrimTriangles);
        auto* out = static_cast<FaceDrawVertex*>(chunk->GetVertices());
        uint16_t* idx = chunk->GetIndices16();
        // A format the renderer does not know gives no memory: nothing drawn.
        if (!out || !idx || chunk->stride != int(sizeof(FaceDrawVertex))) continue;
        int nv = 0, ni = 0;
        for (int f = plan.first; f < plan.last; ++f) {
            const ClusteredFace& face = Faces[f];
            if (PaintFaceHidden(*this, f) || !face.Shown) continue;
            // UV mode shows the current UV set alone. RetopoMode draws the other sets as well,
            // marked foreign, with faint faces and thinner wire colours.
            if (!RetopoMode && face.UVSet != CurUVSet) continue;
            const bool foreign = RetopoMode && face.UVSet != CurUVSet;
            // Four entries are three corners and the closing one; anything less has no area to
            // fill.
            if (ClosedRing(*this, f, ring) < 4) continue;
            const int corners = ring.NValues - 1;
            // The same 128 spare vertices that Create was given, so the writes below stay inside
            // the buffer.
            if (corners > kChunkVertexLimit || nv + corners > plan.vertices + 128) continue;
            uint32_t colour = custom ? kWhite : FaceClusterColour(face.Cluster);
            uint8_t rgba[4];
            PackDrawColour(colour, rgba);
            if (RetopoMode) rgba[3] = RetopoFaceAlpha(opacity, face.Group == CurGroup, foreign);
            uint8_t normal[4];
            PackFaceNormal(face.Normal, normal);

            // The corners, clamped to the kept half under mirror clipping.
            bool drawn = !clip;
            const int base = nv;
            cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
            bool sound = true;
            if (corners != 4) polygon.Init();
            for (int i = 0; i < corners; ++i) {
                const int v = ring[i];
                cVec3 p = PositionOf(v);
                // One corner answered with 1 is enough to draw the face; without any, the whole
                // face is dropped below. The clamp acts on the bare position, before the lift
                // along the normal.
                if (clip && ClampToSymmetryHalf(p, tool->InvSymmDirection, ui::opt::SymmSnapValue) == 1) drawn = true;
                p = p + NormalOf(*this, v) * lift;
                // A corner that is not finite or is parked far out keeps the face out of the face
                // tree, so its box cannot spoil the tree. It does not take the face out of the
                // vertex buffer.
                if (!Finite(p) || p.x >= kParkedX) sound = false;
                FaceDrawVertex& d = out[nv + i];
                d.Pos[0] = p.x, d.Pos[1] = p.y, d.Pos[2] = p.z;
                d.Tex[0] = d.Tex[1] = 0;
                std::copy(rgba, rgba + 4, d.Colour);
                std::copy(normal, normal + 4, d.Normal);
                for (int c = 0; c < 3; ++c) lo[c] = std::fmin(lo[c], p[c]), hi[c] = std::fmax(hi[c], p[c]);
                if (corners != 4) polygon.AddPoint(p.x, p.y, p.z);
            }
            // nv has not moved yet, so the next face writes over the corners of a dropped one.
            if (!drawn) continue;
            nv += corners;

            if (DrawWires)
                for (int i = 1; i < ring.NValues; ++i) {
                    const int a = ring[i - 1], b = ring[i];
                    // An edge inside the mesh is met from both its faces, which normally run along
                    // it in opposite directions. Of 4 to 9 and 9 to 4 only the second is kept, so
                    // the line is stored once. A border edge has one face and is kept in either
                    // direction.
                    if (CountOn(EdgeFaces, a, b) >= 2 && a <= b) continue;
                    const bool seam = SeamEdges.Get(EdgeKey(a, b)) != nullptr;
                    const uint32_t c = seam ? (foreign ? 0x4000ff00u : 0xff00ff00u)
                                            : (foreign ? 0x60000000u : 0xff000000u);
                    for (int e : {a, b}) {
                        // The same clamp and lift as for the face corners, so that the lines lie
                        // on the edges of the filled faces.
                        cVec3 p = PositionOf(e);
                        if (clip) ClampToSymmetryHalf(p, tool->InvSymmDirection, ui::opt::SymmSnapValue);
                        p = p + NormalOf(*this, e) * lift;
                        WireDrawVertex w;
                        w.Pos[0] = p.x, w.Pos[1] = p.y, w.Pos[2] = p.z;
                        PackDrawColour(c, w.Colour);
                        s.wires.push_back(w);
                    }
                }

            if (corners == 4 && ni + 6 <= plan.indices) {
                // A quad splits along its shorter diagonal.
                auto at = [&](int i) { return cVec3(out[base + i].Pos[0], out[base + i].Pos[1], out[base + i].Pos[2]); };
                // The bool picks the row: true cuts from corner 0 to 2, false from 1 to 3. Equal
                // diagonals cut from 0 to 2.
                const bool even = (at(0) - at(2)).Length() <= (at(1) - at(3)).Length();
                const int tri[2][6] = {{0, 1, 3, 1, 2, 3}, {0, 1, 2, 0, 2, 3}};
                for (int k = 0; k < 6; ++k) idx[ni++] = uint16_t(base + tri[even][k]);
            } else {
                polygon.Triangulate(true);
                // Stops before a triangle that would pass the planned indices. The clamp keeps
                // each index among this face's corners, so a triangle cannot reach into a
                // neighbour's vertices.
                for (int i = 0; i + 2 < polygon.triangles.count && ni + 3 <= plan.indices; i += 3)
                    for (int k = 0; k < 3; ++k)
                        idx[ni++] = uint16_t(base + std::clamp(polygon.triangles[i + k], 0, corners - 1));
            }

            // Texture coordinates from the UV ring, corner for corner.
            if (GetFaceUVRing(f, uvRing) > 0)
                for (int i = 0; i < uvRing.NValues && i < corners; ++i) {
                    // The loop ends with the shorter of the two rings; corners without a UV entry
                    // keep the 0, 0 written above.
                    const comms::cVec2 t = UVOf(UVVerts, uvRing[i]);
                    out[base + i].Tex[0] = t.x;
                    out[base + i].Tex[1] = t.y * texScale;
                }

            // An item holds the box as centre and half extents. The face is stored as f + 1, so
            // whoever reads the tree has to take one off again.
            if (sound && lo.x <= hi.x)
                s.items.push_back(voxel::BoxTreeItem{(lo + hi) * 0.5f, (hi - lo) * 0.5f, intptr_t(f) + 1, 0});
        }
        // The counts really filled take the place of the planned ones, so unused room at the end
        // of the buffers is not drawn.
        chunk->SetNumVertices(nv);
        chunk->SetNumIndices(ni);
        chunk->SetDrawParam(ni / 3);
    }
    polygon.Free();
    voxel::StopStageTimer("Upd", kTimerSlot);
    voxel::BoxTree::Build(FaceTree, s.items.data(), int(s.items.size()), FaceTreePool);
    voxel::StopStageTimer("ab", kTimerSlot);
    voxel::FlushStageTimes();

    // Uploads the face chunks; the wire mesh is not in the list yet and uploads itself below.
    for (comms::BaseMesh* m : RenderBatches) m->UploadBuffers();
    if (DrawWires && !s.wires.empty()) {
        auto* wire = new comms::StaticMesh;
        const int n = int(s.wires.size());
        wire->Create(n, 0, s.wireFormat);
        // Deleted by hand because the mesh has not joined RenderBatches yet. The faces are still
        // drawn, without wires.
        if (!wire->GetVertices() || wire->stride != int(sizeof(WireDrawVertex))) {
            delete wire;
            return;
        }
        wire->SetShader(s.wireShader);
        wire->SetPrimitiveType(comms::PrimLines);
        std::copy(s.wires.begin(), s.wires.end(), static_cast<WireDrawVertex*>(wire->GetVertices()));
        wire->SetNumVertices(n);
        wire->SetDrawParam(n / 2);
        wire->UploadBuffers();
        RenderBatches.Add(wire);
    }
}

// ---------------------------------------------------------------------------
// The draw

void ClusteredMesh::Draw() {
    // The order matters: resources first, then the comparison with the last draw, then the rebuild
    // if one is due, and after it the copies and overlays. Without faces or a renderer nothing is
    // touched.
    if (Faces.NValues == 0 || !R::GetRenderer()) return;
    DrawState& s = State();
    for (auto* table : {&FaceVerts, &FaceUVs, &VertNeighbours}) table->GrowIfLoaded();
    EdgeFaces.GrowIfLoaded();
    SeamEdges.GrowIfLoaded();
    CheckStateStamp();
    if (!ui::opt::ShowMirrored) BuildMirrorVerts(false);
    GrowChartColors(256);

    // Has to come before RebuildDrawChunks, which gives the chunks these formats, shaders and
    // textures.
    EnsureResources(s);
    if (s.uvShader >= 0) {
        R::SetShader(s.uvShader);
        if (s.tileFactor >= 0) R::SetConstantFloat(s.tileFactor, ui::opt::UVChecker == 3 ? 1.0f : 8.0f);
    }
    RS::SetDepthTest(true);

    // In UV mode the chunks hold the current set alone and in RetopoMode they dim the others, so
    // another set calls for a rebuild. The selections made under the former set are dropped with
    // it.
    if (!s.seen || CurUVSet != s.lastUVSet) {
        if (s.seen) {
            Changed = true;
            ClearSelections();
        }
        s.lastUVSet = CurUVSet;
    }
    // Both settings are built into the chunks, mirroring through the clipping and opacity through
    // the alpha of the vertices. A change in their sum therefore needs new chunks, not just new
    // shader constants.
    const float displaySum = float(ui::opt::ShowMirrored ? 1 : 0) + ui::opt::RtpOpacity;
    if (!s.seen || displaySum != s.lastDisplaySum) {
        if (s.seen) Changed = true;
        s.lastDisplaySum = displaySum;
    }
    s.seen = true;
    // An empty batch list counts as changed too, as after the draw meshes were deleted.
    if (Changed || RenderBatches.Count() == 0) RebuildDrawChunks();

    // The copies: the mesh, and its mirror images while they are shown.
    if (s.uvShader >= 0) scene::SetSceneShaderConstants(s.uvShader, 1.0f);
    RS::SetDepthTest(true);
    const int flags = RetopoMode && ui::opt::ShowMirrored ? paint::SymmetryFlags : 0;
    const cVec3 centre = paint::SymmetryCentre;
    // Bits 1, 2 and 4 stand for x, y and z, and each set bit doubles the copies: flags 5 give
    // four, x and z mirrored or not. The first round, with no axis mirrored, is the mesh itself.
    for (int mx = 0; mx < ((flags & 1) ? 2 : 1); ++mx)
        for (int my = 0; my < ((flags & 2) ? 2 : 1); ++my)
            for (int mz = 0; mz < ((flags & 4) ? 2 : 1); ++mz) {
                const bool mirrored = mx || my || mz;
                const comms::cMat4 transform = MirrorTransform(mx, my, mz, centre);
                R::SetCullMode(ui::opt::BackfaceCulling ? (mirrored ? comms::CullFront : comms::CullBack)
                                                        : comms::CullNone);
                // The wire mesh is in this list too, so it is mirrored along with the faces. The
                // constants are set per batch because faces and wires use different shaders.
                for (comms::BaseMesh* m : RenderBatches) {
                    if (m->shader < 0) continue;
                    R::SetShader(m->shader);
                    SetMatrix(m->shader, "Transform", transform);
                    SetFloat(m->shader, "Opc", mirrored ? 0.5f : 1.0f);
                    SetFloat(m->shader, "ViewBias", ui::opt::ViewBias);
                    m->Draw();
                }
                R::SetCullMode(comms::CullNone);
            }
    RS::FlushAll();
    RS::ResetShaderOverride();
    RS::SetDepthTest(true);

    DrawOverlays();
}

// Draws layer by layer: cluster markers, the hovered face, the selections, the seams and, in two
// work modes, the path. Each layer is flushed before the depth test or shader changes, so that its
// lines go out under the settings meant for them.
void ClusteredMesh::DrawOverlays() {
    DrawState& s = State();
    UV_map_Tool* tool = GetUVMapTool();
    const float lift = RetopoMode ? tool->RetopoExtrusion : 0.0f;
    DynArray<int> ring;

    // Cluster markers at the seed faces of the marked clusters.
    for (int i = 0; i < FixedClusters && i < Clusters.NValues; ++i) {
        const int f = Clusters[i].SeedFace;
        if (f < 0 || f >= Faces.NValues || ClosedRing(*this, f, ring) < 4) continue;
        const cVec3 c = GetFaceCenter(f);
        const int cluster = Faces[f].Cluster;
        const int n = ChartColors.Count();
        const uint32_t colour = cluster == -1 || n == 0 ? kGrey : ChartColors[((cluster % n) + n) % n];
        if (Finite(c)) app::DrawDebugSphere(c.x, c.y, c.z, GetFaceInnerRadius(f), colour, false);
    }

    auto outline = [&](int f, uint32_t colour, float by) {
        if (ClosedRing(*this, f, ring) < 2) return;
        for (int i = 1; i < ring.NValues; ++i)
            app::DrawLine3D(Lifted(*this, ring[i - 1], by), Lifted(*this, ring[i], by), colour, colour);
    };

    // Without the depth test the hovered face's outline shows through whatever lies in front of
    // it.
    RS::SetDepthTest(false);
    if (Hover.Face >= 0 && Hover.Face < Faces.NValues) outline(Hover.Face, kYellow, 0);
    RS::FlushAll();

    if (s.overlayShader >= 0) {
        RS::SetShaderOverride(s.overlayShader);
        comms::cMat4 identity;
        // Identity, because these lines are given in the mesh's own coordinates and belong to no
        // mirrored copy.
        identity.SetIdentity();
        SetMatrix(s.overlayShader, "Transform", identity);
        SetFloat(s.overlayShader, "ViewBias", ui::opt::ViewBias);
    }
    RS::SetDepthTest(true);
    // Full yellow while the tool picks this kind of element, otherwise a translucent cyan, so a
    // selection of another kind stays visible but recedes. The edges below follow the same scheme.
    const uint32_t faceColour = tool->PicksFaces() ? kYellow : 0x6000ffffu;
    for (int i = 0; i < SelFaces.NValues; ++i)
        if (SelFaces[i] >= 0 && SelFaces[i] < Faces.NValues) outline(SelFaces[i], faceColour, lift);
    const uint32_t edgeColour =
        tool->PicksEdges() || tool->PreviewsEdgeLoop() || tool->PreviewsEdgeRing() ? kYellow : 0x6000ffffu;
    for (int i = 0; i < SelEdges.NValues; ++i) {
        const IntPair e = SelEdges[i];
        if (e.a < 0 || e.b < 0 || e.a >= Positions.NValues || e.b >= Positions.NValues) continue;
        app::DrawLine3D(Lifted(*this, e.a, lift), Lifted(*this, e.b, lift), edgeColour, edgeColour);
    }
    RS::FlushAll();
    RS::SetDepthTest(false);
    RS::ResetShaderOverride();
    if (tool->PicksVertices()) {
        for (int i = 0; i < SelVerts.NValues; ++i) DrawVertexMarker(*this, SelVerts[i], 0xffa0a000u);
        RS::FlushAll();
    }

    // Seams where a shown face of the current UV set lies on them.
    RS::SetDepthTest(true);
    PairTable::Iterator it;
    SeamEdges.Begin(it);
    while (const PairTable::Node* n = SeamEdges.NextNode(it)) {
        const int a = int(n->key.k1), b = int(n->key.k2);
        if (IsSeamShown(a, b)) app::DrawLine3D(PositionOf(a), PositionOf(b), 0xff00ff00u, 0xff00ff00u);
    }
    RS::FlushAll();
    RS::ResetShaderOverride();

    const int stored = tool->UV_WorkMode;
    // Only work modes 16 and 17 have a path to show; the others end here with the depth test left
    // on.
    if (stored != 16 && stored != 17) return;
    RS::SetDepthTest(false);
    auto exists = [&](int v) { return v >= 0 && v < Positions.NValues; };
    for (int i = 1; i < PathVerts.NValues; ++i) {
        const int a = PathVerts[i - 1], b = PathVerts[i];
        if (!exists(a) || !exists(b)) continue;
        uint32_t c = 0xffff00ffu;
        if (stored == 17) {
            // Selected edges are compared with the lower index first, so a path step from 9 to 4
            // is looked up as 4, 9. Mode 17 marks selected steps yellow, mode 16 marks steps on a
            // seam green, and the rest stay magenta.
            for (int k = 0; k < SelEdges.NValues; ++k)
                if (SelEdges[k] == IntPair{std::min(a, b), std::max(a, b)}) c = kYellow;
        } else if (SeamEdges.Get(EdgeKey(a, b))) {
            c = 0xff00ff00u;
        }
        app::DrawThickLine3D(PositionOf(a), PositionOf(b), c, c);
    }
    RS::FlushAll();
    const int hover = Hover.Vertex;
    if (exists(hover)) {
        const cVec3 p = PositionOf(hover);
        app::DrawDebugMarker(p.x, p.y, p.z, 4.0f, kYellow);
        // Swings between -1 and 5. The modulo keeps the argument at 250 or less, where a float
        // still resolves single ticks; a tick count left to grow would make the motion jerky.
        const float pulse = 3.0f * std::cos(float(app::Ticks() % 100000u) / 400.0f) + 2.0f;
        // The first and last path vertices are left out, so the pulse appears only over a vertex
        // inside the path.
        for (int i = 1; i + 1 < PathVerts.NValues; ++i)
            if (PathVerts[i] == hover) app::DrawDebugMarker(p.x, p.y, p.z, pulse, kWhite);
    }
    for (int i = 0; i < PathPoints.NValues; ++i) {
        const int v = PathPoints[i];
        if (!exists(v)) continue;
        const cVec3 p = PositionOf(v);
        // Hover outranks the cursor: a path point that is both is drawn white.
        const uint32_t c = v == hover ? kWhite : i == PathCursor ? kYellow : 0xffff00ffu;
        app::DrawDebugMarker(p.x, p.y, p.z, 6.0f, c);
    }
    RS::FlushAll();
    RS::SetDepthTest(true);
}

// True as soon as one face on the edge lies in the current UV set and is shown, which means its
// Shown flag in RetopoMode and its paint face's visibility otherwise. An edge without faces gives
// false, so its seam is not drawn.
bool ClusteredMesh::IsSeamShown(int a, int b) const {
    const UniKey2 key = EdgeKey(a, b);
    PairTable::Iterator it;
    EdgeFaces.BeginKey(key, it);
    while (const int* f = EdgeFaces.NextValue(it)) {
        if (*f < 0 || *f >= Faces.NValues) continue;
        const ClusteredFace& face = Faces[*f];
        if (face.UVSet != CurUVSet) continue;
        if (RetopoMode ? face.Shown : !PaintFaceHidden(*this, *f)) return true;
    }
    return false;
}

}  // namespace retopo
