// The paint model in the 3D view: the cell meshes in three passes by their
// kind, each with the view shader variant of the View menu's mode, the
// scene's shadow mode and the active tool; then the face edges and the
// corners' tangent frames as line overlays.
#include "scene/draw/scene_draw.h"

#include <vector>

#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_draw_internal.h"
#include "scene/draw/scene_render.h"
#include "ui/options/option_values.h"

namespace scene {

namespace {

namespace R = comms::cRender;
namespace RS = comms::RenderSystem;
using comms::cVec3;

// Pass 0 draws at most this many meshes.
constexpr int kMaxNormalMapMeshes = 1000000;
constexpr int kGroups = 7, kVariants = 3;
enum Group { kViewAll, kViewEnv, kViewColor, kViewRelief, kViewSpecular, kShadowMap, kShadowed };

struct Variant {
    const char* shader;
    const char* defines;
};
// Variants 0 and 1 draw meshes of positions, normals and texture
// coordinates; variant 2 those with a tangent frame.
const Variant kViewShaders[kGroups][kVariants] = {
    {{"obj_sel", "#define VIEW_ALL"}, {"obj_sel", "#define VIEW_ALL\n#define VERT_NORMAL"}, {"obj_tbn", "#define VIEW_ALL"}},
    {{"obj_sel", "#define VIEW_ENV"}, {"obj_sel", "#define VIEW_ENV\n#define VERT_NORMAL"}, {"obj_tbn", "#define VIEW_ENV"}},
    {{"obj_sel", "#define VIEW_COLOR"}, {"obj_sel", "#define VIEW_COLOR"}, {"obj_tbn", "#define VIEW_COLOR"}},
    {{"obj_sel", "#define VIEW_RELIEF"},
     {"obj_sel", "#define VIEW_RELIEF\n#define VERT_NORMAL"},
     {"obj_tbn", "#define VIEW_RELIEF"}},
    {{"obj_sel", "#define VIEW_SPECULAR"},
     {"obj_sel", "#define VIEW_SPECULAR\n#define VERT_NORMAL"},
     {"obj_tbn", "#define VIEW_SPECULAR"}},
    {{"shadow_sel", ""}, {"shadow_sel", ""}, {"shadow_tbn", ""}},
    {{"obj_sel", "#define VIEW_ALL\n#define SHADOW"},
     {"obj_sel", "#define VIEW_ALL\n#define VERT_NORMAL\n#define SHADOW"},
     {"obj_tbn", "#define VIEW_ALL\n#define SHADOW"}},
};

struct ViewShaders {
    bool compiled = false;
    int handles[kGroups][kVariants] = {};
    std::vector<CellDrawEntry*> all;        // the table's meshes, reused
    std::vector<CellDrawEntry*> passes[3];  // the meshes of passes 1 and 2, reused
};

// How many meshes ahead of the one drawn the walk fetches.
constexpr size_t kFetchAhead = 32;

// The cache lines of a mesh that the draw reads.
void Prefetch(const CellDrawEntry* mesh) {
    const char* p = reinterpret_cast<const char*>(mesh);
    for (size_t offset = 0; offset < sizeof(CellDrawEntry); offset += 64) __builtin_prefetch(p + offset);
}

ViewShaders& Shaders() {
    static ViewShaders* shaders = new ViewShaders();
    return *shaders;
}

Group GroupOfViewMode(int mode) {
    switch (mode) {
        case 1: return kViewEnv;
        case 3: return kViewColor;
        case 4: return kViewSpecular;
        case 5: return kViewRelief;
        default: return kViewAll;
    }
}

constexpr int kKeyW = 'W', kKeyN = 'N', kKeyU = 'U';

void SetCullModeFromOption() { R::SetCullMode(ui::opt::BackfaceCulling ? comms::CullBack : comms::CullNone); }

// Binds a texture to a mesh stage's sampler of the shader.
void BindStage(int shader, int stage, int texture) {
    if (shader < 0 || texture < 0) return;
    char name[] = "s_Sampler0";
    name[sizeof name - 2] = char('0' + stage);
    const int sampler = R::GetShaderSampler(shader, name);
    if (sampler != -1) RS::SetTexture(sampler, texture);
}

}  // namespace

void ResetViewShaders() {
    ViewShaders& s = Shaders();
    s.compiled = false;
}

int PaintScene::SelectViewShader(int pass) {
    if (!R::GetRenderer()) return -1;
    ViewShaders& s = Shaders();
    if (!s.compiled) {
        const int formats[kVariants] = {PreviewVertexFormat(), PreviewVertexFormat(), TangentFrameVertexFormat()};
        for (int g = 0; g < kGroups; ++g)
            for (int v = 0; v < kVariants; ++v)
                s.handles[g][v] = RS::LoadShader(kViewShaders[g][v].shader, formats[v], kViewShaders[g][v].defines);
        s.compiled = true;
    }
    int variant = 0;
    if (pass == 2) variant = 2;
    else if (pass == 1 || paint::GetActiveTool()->EditsVertices()) variant = 1;
    Group group = GroupOfViewMode(SceneViewMode);
    if (DrawVariant == 1) group = kShadowMap;
    else if (DrawVariant == 2) group = kShadowed;
    const int shader = s.handles[group][variant];
    RS::SetShader(shader);
    SetSceneShaderConstants(shader, 1.0f);
    return shader;
}

void PaintScene::DrawScene() {
    if (!R::GetRenderer()) return;
    RS::SetDepthTest(true);
    ViewShaders& s = Shaders();
    const int first = SelectViewShader(0);
    const int freeze = FreezePatternTexture();
    const int environment = ui::opt::EnvMap;
    BindStage(first, 4, environment);
    if (app::IsKeyPressed(kKeyW) && !app::IsCtrlPressed() && !app::IsShiftPressed()) R::SetWireframe(true);
    SetCullModeFromOption();

    // Every mesh in table order; pass 0 draws its meshes on the way and
    // keeps those of the other two passes, in the same order. The meshes
    // are fetched ahead: the walk is bound by memory, not by work.
    std::vector<CellDrawEntry*>& all = s.all;
    all.clear();
    {
        UniHash<UniKey3, CellDrawEntry*>::Iterator it;
        CellDrawEntries.Begin(it);
        while (CellDrawEntry** entry = CellDrawEntries.NextValue(it))
            if (*entry) all.push_back(*entry);
    }
    auto draw = [&](CellDrawEntry* mesh, int shader) {
        mesh->SetShader(shader);
        mesh->SetTexture(freeze, 2);
        mesh->SetTexture(environment, 4);
        mesh->Draw();
    };
    s.passes[1].clear(), s.passes[2].clear();
    int normalMapped = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i + kFetchAhead < all.size()) Prefetch(all[i + kFetchAhead]);
        CellDrawEntry* mesh = all[i];
        if (mesh->GetNumVertices() == 0) continue;
        if (mesh->Kind == kCellMeshNormalMap) {
            // Without its shader a pass draws nothing rather than with
            // whatever shader is bound.
            if (first >= 0 && normalMapped < kMaxNormalMapMeshes) draw(mesh, first);
            ++normalMapped;
        } else if (mesh->Kind == kCellMeshVertexNormals || mesh->Kind == kCellMeshTangentFrame) {
            s.passes[mesh->Kind].push_back(mesh);
        }
    }
    for (int pass = 1; pass < 3; ++pass) {
        const int shader = SelectViewShader(pass);
        if (shader < 0) continue;
        const std::vector<CellDrawEntry*>& list = s.passes[pass];
        for (size_t i = 0; i < list.size(); ++i) {
            if (i + kFetchAhead < list.size()) Prefetch(list[i + kFetchAhead]);
            draw(list[i], shader);
        }
    }

    const float scale = DisplayScale;
    auto position = [&](int corner) { return Vertices[int(Corners[corner].VertexIndex)].Position * scale; };
    auto valid = [&](int corner) {
        return corner >= 0 && corner < Corners.NValues && Corners[corner].VertexIndex < uint32_t(Vertices.NValues);
    };
    if (ui::opt::ViewWireframe) {
        RS::ResetShaderOverride();
        RS::SetDepthTest(true);
        const uint32_t colour = ui::opt::WireframeColor & 0x80FFFFFFu;
        for (int f = 0; f < Faces.NValues; ++f) {
            if (!Faces[f].Visible) continue;
            int previous = -1;
            ForEachLoopEntry(*this, f, [&](int corner) {
                if (!valid(corner)) {
                    previous = -1;
                    return;
                }
                // An edge shared by two faces is queued by the one that
                // lists it from the lower vertex index.
                if (previous >= 0 && Corners[previous].VertexIndex < Corners[corner].VertexIndex)
                    RS::QueueWorldLineColor(position(corner), position(previous), colour);
                previous = corner;
            });
        }
        RS::Flush(true, true, true, true);
    }
    if (app::IsKeyPressed(kKeyN) && app::IsKeyPressed(kKeyU)) {
        RS::ResetShaderOverride();
        for (int c = 0; c < Corners.NValues; ++c) {
            if (!valid(c)) continue;
            const FaceCorner& corner = Corners[c];
            const cVec3 p = position(c);
            const cVec3 q = p + corner.Tangent.Normalized() * 10.0f;
            RS::QueueWorldLine(p, q, 0xFFFF0000u, 0xFFFF0000u);
            const cVec3 r = p + corner.Bitangent.Normalized() * 10.0f;
            RS::QueueWorldLine(p, r, 0xFF0000FFu, 0xFF0000FFu);
            if (corner.NormalIndex < uint32_t(Normals.NValues)) {
                const cVec3 n = p + Normals[int(corner.NormalIndex)] * 15.0f;
                RS::QueueWorldLine(p, n, 0xFF00FF00u, 0xFF00FF00u);
            }
        }
        RS::Flush(true, true, true, true);
    }
    R::SetWireframe(false);
    SetCullModeFromOption();
}

void DrawPaintModel() { AppScene.DrawScene(); }

}  // namespace scene
