// Drawing the surfaces of every visible volume instance in one frame: the
// instance list in its drawing order, the colour pass with each volume's
// surface shader and the end-of-frame duties.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/colour_dependence.h"
#include "paint/pens/texel_paint.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_render.h"
#include "voxel/core/block_meshes.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/extensions/volume_stats.h"
#include "voxel/settings/extension.h"
#include "voxel/core/parallel.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/render/shader_params.h"
#include "voxel/render/surface_frame.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace voxel {

bool SkipSurfaceRendering = false;
int DrawnTriangles = 0;
int CurrentVolumeTriangles = 0;
float SurfaceLightColor[4] = {1, 1, 1, 1};
VoxShaderParams ViewModeShaderParams[3];  // relief, colour, specular
bool ViewModeShadersReload = true;
int CopyBacks = 0;
DynArray<SurfaceInstanceRecord> SurfaceInstances;

namespace {

namespace R = comms::cRender;
namespace RS = comms::RenderSystem;

const comms::cRect kEmptyRect(10000, 10000, -20000, -20000);

comms::cVec3 Row(const comms::cMat4& m, const comms::cVec3& v) {
    return {v.x * m.At(0, 0) + v.y * m.At(1, 0) + v.z * m.At(2, 0), v.x * m.At(0, 1) + v.y * m.At(1, 1) + v.z * m.At(2, 1),
            v.x * m.At(0, 2) + v.y * m.At(1, 2) + v.z * m.At(2, 2)};
}

comms::cVec3 Unit(comms::cVec3 v) {
    const float l = v.Length();
    return l > 0 ? v * (1.0f / l) : v;
}

float Determinant3(const comms::cMat4& m) {
    return m.At(0, 0) * (m.At(1, 1) * m.At(2, 2) - m.At(1, 2) * m.At(2, 1)) -
           m.At(0, 1) * (m.At(1, 0) * m.At(2, 2) - m.At(1, 2) * m.At(2, 0)) +
           m.At(0, 2) * (m.At(1, 0) * m.At(2, 1) - m.At(1, 1) * m.At(2, 0));
}

// The record's "Opacity" variable, -1 when the shader has none.
float OpacityOf(VolumeObject& v) {
    for (int i = 0; i < v.shaderParams.ExParams.Count(); ++i) {
        ExShaderParam* p = v.shaderParams.ExParams[i];
        if (!p) continue;
        if (p->IsOpacity()) return p->Value[0];
    }
    return -1;
}

uint32_t PackCurrentColour() {
    uint32_t c = 0;
    for (int i = 0; i < 4; ++i) {
        const float f = std::clamp(paint::CurrentColor[i], 0.0f, 1.0f);
        c |= uint32_t(std::lround(f * 255.0f)) << (8 * i);
    }
    return c;
}

void SetFloat(int constant, float v) {
    if (constant != -1) R::SetConstantFloat(constant, v);
}
// Direction and position constants are three floats (the shaders declare
// them so).
void SetVector(int constant, const comms::cVec3& v) {
    if (constant != -1) R::SetConstantFloat3(constant, &v);
}

}  // namespace

void BuildSurfaceInstanceList(DynArray<SurfaceInstanceRecord>& out) {
    static InstanceList list;
    list.NValues = 0;
    VoxLayerTree.CollectInstances(list, true, true);
    out.NValues = 0;
    const comms::cViewer* cam = RS::GetActiveCamera();
    const comms::cVec3 forward = cam ? cam->forward : comms::cVec3(0, 0, 1);
    bool anyTransparent = false;
    for (int i = 0; i < list.Count(); ++i) {
        SurfaceInstanceRecord r;
        r.instance = list[i];
        if (!r.instance.volume) continue;
        VolumeObject& v = *r.instance.volume;
        // Depth of the instance: the centres of the top octree level's nodes,
        // summed along the view.
        const int top = v.octree.levels.Count() - 1;
        if (top >= 0 && v.octree.levels[top]) {
            comms::cVec3 sum(0, 0, 0);
            auto& nodes = v.octree.levels[top]->nodes;
            UniHash<UniKey3, VolumeBox>::Iterator it;
            nodes.Begin(it);
            for (int k = nodes.NextIndex(it); k >= 0; k = nodes.NextIndex(it)) {
                const VolumeBox& b = nodes.NodeAt(k)->value;
                if (b.min[0] > b.max[0]) continue;
                comms::cVec3 c((b.min[0] + b.max[0]) * 0.5f, (b.min[1] + b.max[1]) * 0.5f, (b.min[2] + b.max[2]) * 0.5f);
                TransformPoint(r.instance.transform, c);
                sum = sum + c;
            }
            r.sortKey = sum.Dot(forward);
        }
        r.ghost = r.instance.branch && r.instance.branch->Ghost;
        bool transparent = r.ghost;
        const float opacity = OpacityOf(v);
        if (!transparent && opacity >= 0 && opacity < 0.9f) transparent = true;
        if (opacity >= 0 && opacity <= 0.4f) r.noShadow = true;
        if (transparent) {
            r.sortKey -= 10000;
            anyTransparent = true;
        }
        out.Add(r);
    }
    if (anyTransparent)
        std::sort(&out[0], &out[0] + out.Count(),
                  [](const SurfaceInstanceRecord& a, const SurfaceInstanceRecord& b) { return a.sortKey > b.sortKey; });
}

namespace {

// The cull mode of a mirrored instance: front faces while back faces are
// culled, none otherwise.
int MirroredCull() { return ui::opt::BackfaceCulling ? 2 : 0; }

bool Meets(const comms::cRect& a, const comms::cRect& b) {
    return a.width > 0 && b.width > 0 && a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Step 6: whether an incremental frame redraws the block.
bool BlockVisible(const SurfaceInstanceRecord& r, const BlockMeshEntry& b) {
    if (!IncrementalFrame || FullRedraw) return true;
    if (r.instance.branch && r.instance.branch->Instance) {
        if (!(b.box.min[0] <= b.box.max[0] && b.box.min[1] <= b.box.max[1])) return false;
        return Meets(BoxScreenRect(b.box), RedrawRect);
    }
    return Meets(comms::cRect(b.rect[0], b.rect[1], b.rect[2], b.rect[3]), RedrawRect);
}

// The viewport as a rectangle (x, y, width, height).
comms::cRect ViewportRect() {
    int w = 640, h = 480;
    ViewportSize(w, h);
    return comms::cRect(0, 0, float(w), float(h));
}

comms::cRect ClipToViewport(const comms::cRect& r) {
    const comms::cRect v = ViewportRect();
    const float x0 = std::max(r.x, v.x), y0 = std::max(r.y, v.y);
    const float x1 = std::min(r.x + r.width, v.x + v.width), y1 = std::min(r.y + r.height, v.y + v.height);
    return comms::cRect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

void SetScissorRect(const comms::cRect& r) {
    comms::cBounds2 b;
    b.x0 = r.x, b.y0 = r.y, b.x1 = r.x + r.width, b.y1 = r.y + r.height;
    R::SetScissorRect(b);
}

void ScissorToViewport() { SetScissorRect(ViewportRect()); }

// Draws the blocks of one instance with the given shader (-1: the block's
// own) for a depth or shadow pass; mirrored instances flip the culling from
// their first drawn block on.
void DrawInstanceBlocks(const SurfaceInstanceRecord& r, int shader, bool testVisibility, int cull) {
    VolumeObject& v = *r.instance.volume;
    const bool mirrored = Determinant3(r.instance.transform) < 0;
    bool switched = false;
    UniHash<UniKey3, BlockMeshEntry>::Iterator it;
    v.blockMeshes.Begin(it);
    for (int k = v.blockMeshes.NextIndex(it); k >= 0; k = v.blockMeshes.NextIndex(it)) {
        BlockMeshEntry& b = v.blockMeshes.NodeAt(k)->value;
        if (!b.mesh || (testVisibility && !BlockVisible(r, b))) continue;
        if (mirrored && !switched) {
            R::SetCullMode(MirroredCull());
            switched = true;
        }
        if (shader != -1) b.mesh->SetShader(shader);
        b.mesh->Draw();
    }
    if (switched) R::SetCullMode(cull);
}

// The stroke being recorded, drawn after the current volume in the curve
// stroke modes.
void DrawCurveSetAfter(const VolumeObject& v, const VolumeObject* current) {
    if (&v == current && CurrentVoxMode >= 34 && CurrentVoxMode <= 37) GetVoxelTool().SpareCurves.DrawMeshes(0);
}

void PushTarget(const SurfaceTarget& t) { R::PushRenderTargets(&t.texture, 1, t.depth, nullptr, false); }

void ClearTarget(float r, float g, float b, float a) {
    const comms::cColor c(r, g, b, a);
    R::ClearBuffers(true, true, &c, 1.0f);
}

int LoadSurfaceShader(int& handle, const char* name) {
    if (handle == -1) handle = RS::LoadShader(name, VoxelSurfaceVertexFormat(), nullptr);
    return handle;
}

}  // namespace

SurfaceTarget DepthPassTarget;
SurfaceTarget ShadowMap;

namespace {

// The shaders, states and targets of the surface passes belong to the
// renderer that made them: under a renderer made again (a new window, a
// switch of renderer) they are made anew. The old targets are forgotten, not
// deleted, for their handles mean nothing to the new renderer.
struct SurfacePassHandles {
    int depthShaders[2] = {-1, -1};
    int shadowShader = -1;
    int alwaysDepth = -1;
};
SurfacePassHandles& PassHandles() {
    static comms::cRender::RendererCached<SurfacePassHandles> cache;
    if (!cache.IsCurrent()) {
        DepthPassTarget = SurfaceTarget();
        ShadowMap = SurfaceTarget();
        DepthPassTexture = -1;
        ShadowMapTexture = -1;
    }
    return cache.Current();
}

}  // namespace

bool FitShadowLight(const comms::cVec3& centre, const comms::cVec3& L, const DynArray<comms::cVec3>& points,
                    comms::cMat4& out) {
    comms::cVec3 S = comms::cVec3::Cross(L, comms::cVec3(0, 1, 0));
    if (S.Length() < 1e-6f) return false;  // the light runs along Y
    S = Unit(S);
    const comms::cVec3 U = Unit(comms::cVec3::Cross(L, S));
    S = S * -1.0f;
    float depth = 0, radial2 = 0;
    for (int i = 0; i < points.Count(); ++i) {
        const comms::cVec3 d = points[i] - centre;
        depth = std::max(depth, std::abs(d.Dot(L)));
        radial2 = std::max(radial2, d.Dot(S) * d.Dot(S) + d.Dot(U) * d.Dot(U));
    }
    const float radius = std::sqrt(radial2);
    if (!(radius > 0) || !(depth > 0)) return false;
    // p' = p M: translate by -C, project on S / R, U / R and L / 4D, then move
    // the depth by one half.
    comms::cMat4 m = comms::cMat4::Identity;
    const comms::cVec3 cols[3] = {S * (1.0f / radius), U * (1.0f / radius), L * (1.0f / (4.0f * depth))};
    for (int c = 0; c < 3; ++c) {
        m.At(0, c) = cols[c].x, m.At(1, c) = cols[c].y, m.At(2, c) = cols[c].z;
        m.At(3, c) = -centre.Dot(cols[c]);
    }
    m.At(3, 2) += 0.5f;
    out = m;
    return true;
}

namespace {

void ReloadViewModeShaders() {
    ViewModeShadersReload = false;
    ViewModeShaderParams[0].Load("mcubes_relief");
    ViewModeShaderParams[1].Load("mcubes_color");
    ViewModeShaderParams[2].Load("mcubes_specular");
}

// The pen's cavity dependence reads the surface curvature in the paint room
// only.
void PrepareCavityCurvature() {
    if (ui::CurrentRoom() != 0)
        ClearAllCurvature();
    else if (paint::DependenceMode == 14 || paint::DependenceMode == 15)
        ComputeMissingCurvature();
}

// The instance list of this frame; a list of another length changes the
// stamp.
void RefreshSurfaceInstances() {
    static int lastCount = -1;
    BuildSurfaceInstanceList(SurfaceInstances);
    if (SurfaceInstances.Count() != lastCount) {
        lastCount = SurfaceInstances.Count();
        VoxelChangeCounter = uint16_t(VoxelChangeCounter + SurfaceInstances.Count());
    }
}

bool AnyDepthSampler() {
    bool depthPass = false;
    for (int i = 0; i < SurfaceInstances.Count(); ++i)
        if (SurfaceInstances[i].instance.volume->shaderParams.HasDepthSampler) depthPass = true;
    return depthPass;
}

// The shader of an instance in the colour pass: its own, or the view mode's.
VoxShaderParams* ColourPassParams(VolumeObject& v) {
    VoxShaderParams* params = &v.shaderParams;
    if (SurfaceViewMode == 5) params = &ViewModeShaderParams[0];
    if (SurfaceViewMode == 3) params = &ViewModeShaderParams[1];
    if (SurfaceViewMode == 4) params = &ViewModeShaderParams[2];
    return params;
}

// An incremental frame draws its colour pass into the incremental target,
// the view at its own size inside it, clipped to the redraw area.
void BeginIncrementalColourPass() {
    const comms::cRect viewport = ViewportRect();
    PushTarget(IncrementalTarget);
    // The view keeps its own size inside the larger target.
    if (comms::cViewer* camera = R::GetCurrentCamera()) {
        camera->params.viewport[0] = 0, camera->params.viewport[1] = 0;
        camera->params.viewport[2] = viewport.width, camera->params.viewport[3] = viewport.height;
        camera->UpdateCamera();
        R::SetCurrentCamera(camera);
    }
    if (RedrawRect.width > 0) SetScissorRect(ClipToViewport(RedrawRect));
}

// The incremental copy-back: the target, read upside down and shifted by
// a tenth of a texel, over the viewport.
void CopyBackIncrementalTarget() {
    R::PopRenderTargets();
    ScissorToViewport();
    const int smooth = RS::GetScreenShader("hud_smooth");
    RS::SetShaderOverride(smooth);
    RS::SetTexture(0, IncrementalTarget.texture);
    const float W = float(IncrementalTarget.width), H = float(IncrementalTarget.height);
    const comms::cRect v = ViewportRect();
    RS::SetDepthTest(false);
    const float rect[4] = {0, 0, v.width, v.height};
    // The screen shader turns v over; the view fills the target's first
    // rows, the top ones on Direct3D, the bottom ones on OpenGL.
    const float u0 = 0.1f / W, u1 = (0.1f + v.width) / W, dv = 0.1f / H;
    const float top = R::IsDirect3DRenderer() ? 1.0f : 1.0f - v.height / H;
    const float bottom = R::IsDirect3DRenderer() ? 1.0f - v.height / H : 1.0f;
    const float uv[4] = {u0, top + dv, u1, bottom + dv};
    RS::QueueScreenRectUVColor(rect, uv, 0.0f, 0xFFFFFFFFu);
    RS::FlushAll();
    CopyBacks++;
}

// The passes of one frame's surfaces and what they share: the volume that
// draws (the current one), the scene and world matrices they restore, the
// culling and the light frame.
struct SurfacePasses {
    VolumeObject& current;
    const bool renderer;
    SurfacePassHandles& handles;
    const comms::cMat4 savedScene = RS::GetSceneParams() ? *RS::GetSceneParams() : comms::cMat4::Identity;
    const comms::cMat4 savedGlobal = renderer ? R::GetWorldMatrix() : comms::cMat4::Identity;
    int cull = 0;
    comms::cVec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1}, eye{0, 0, 0};
    bool orthographic = false;
    comms::cVec3 light;
    comms::cVec3 boundsMin{3.4028235e38f, 3.4028235e38f, 3.4028235e38f}, boundsMax = boundsMin * -1.0f;

    SurfacePasses(VolumeObject& drawing, bool hasRenderer, SurfacePassHandles& passHandles)
        : current(drawing), renderer(hasRenderer), handles(passHandles) {}

    void SetInstance(const comms::cMat4& world) const {
        RS::SetSceneParams(world * savedScene);
        if (renderer) R::SetWorldMatrix(world * savedGlobal);
    }

    // Incremental preparation: screen rectangles of the blocks built or moved
    // since the stamp changed.
    void UpdateStaleBlockRects() const {
        for (int i = 0; i < SurfaceInstances.Count(); ++i) {
            SurfaceInstanceRecord& r = SurfaceInstances[i];
            if (r.instance.branch && r.instance.branch->Instance) continue;
            VolumeObject& v = *r.instance.volume;
            // The block list of the rectangle pass: the blocks whose stamp is
            // not the counter's.
            BlockRectList.NValues = 0;
            UniHash<UniKey3, BlockMeshEntry>::Iterator it;
            v.blockMeshes.Begin(it);
            for (int k = v.blockMeshes.NextIndex(it); k >= 0; k = v.blockMeshes.NextIndex(it))
                if (auto* node = v.blockMeshes.NodeAt(k); node->value.stamp != VoxelChangeCounter)
                    BlockRectList.Add(BlockRectItem{&node->value, int32_t(node->key.k1), int32_t(node->key.k2),
                                                    int32_t(node->key.k3)});
            if (BlockRectList.Count() == 0) continue;
            RS::SetSceneParams(r.instance.transform * savedScene);
            BlockRectVolume = &v;
            ParallelForRange(0, BlockRectList.Count(), RefreshBlockRectBody);
            BlockRectVolume = nullptr;
            BlockRectList.NValues = 0;
            RS::SetSceneParams(savedScene);
        }
    }

    // The light frame: the view light turned into the world by the camera.
    void TakeLightFrame() {
        const comms::cViewer* cam = RS::GetActiveCamera();
        if (cam) right = cam->right, up = cam->up, forward = cam->forward, eye = cam->params.eye;
        if (cam) orthographic = cam->params.orthographic;
        light = Unit(right * ViewLightDirection.x + up * ViewLightDirection.y + forward * ViewLightDirection.z);
    }

    // The depth pre-pass.
    void DrawDepthPrePass() {
        int* const depthShaders = handles.depthShaders;
        int w = 640, h = 480;
        ViewportSize(w, h);
        EnsureSurfaceTarget(DepthPassTarget, w, h);
        DepthPassTexture = DepthPassTarget.texture;
        const int shader =
            orthographic ? LoadSurfaceShader(depthShaders[1], "mcubes_rto") : LoadSurfaceShader(depthShaders[0], "mcubes_rt");
        PushTarget(DepthPassTarget);
        ClearTarget(1, 1, 1, 0);
        R::SetShader(shader);
        const bool clipped = IncrementalFrame && RedrawRect.width > 0;
        if (clipped) {
            const comms::cRect r = ClipToViewport(RedrawRect);
            SetScissorRect(r);
            int& always = handles.alwaysDepth;
            if (always == -1) always = R::CreateDepthState(true, true, comms::CmpAlways);
            R::SetDepthState(always);
            const float rect[4] = {r.x, r.y, r.x + r.width, r.y + r.height};
            RS::QueueScreenRectColor(rect, 1.0f, 0x00FFFFFFu);
            RS::FlushAll();
            RS::SetDepthTest(true);
        }
        for (int i = 0; i < SurfaceInstances.Count(); ++i) {
            SurfaceInstanceRecord& r = SurfaceInstances[i];
            SetInstance(r.instance.transform);
            DrawInstanceBlocks(r, shader, true, cull);
            DrawCurveSetAfter(*r.instance.volume, &current);
            RS::SetSceneParams(savedScene);
        }
        R::PopRenderTargets();
        if (IncrementalFrame) ScissorToViewport();
        R::SetWorldMatrix(comms::cMat4::Identity);
    }

    // The points the shadow map must hold: the corners of every block and
    // the paint model's vertices; gives the centre of the fit.
    comms::cVec3 GatherShadowCasters(DynArray<comms::cVec3>& corners, const scene::PaintScene* paintModel) const {
        comms::cVec3 centre =
            current.drawnMin.x <= current.drawnMax.x ? (current.drawnMin + current.drawnMax) * 0.5f : comms::cVec3(0, 0, 0);
        corners.NValues = 0;
        for (int i = 0; i < SurfaceInstances.Count(); ++i) {
            SurfaceInstanceRecord& r = SurfaceInstances[i];
            UniHash<UniKey3, BlockMeshEntry>::Iterator it;
            r.instance.volume->blockMeshes.Begin(it);
            for (int k = r.instance.volume->blockMeshes.NextIndex(it); k >= 0;
                 k = r.instance.volume->blockMeshes.NextIndex(it)) {
                const VolumeBox& b = r.instance.volume->blockMeshes.NodeAt(k)->value.box;
                if (!b.NonEmpty()) continue;
                for (int c = 0; c < 8; ++c) {
                    comms::cVec3 p(c & 1 ? b.max[0] : b.min[0], c & 2 ? b.max[1] : b.min[1], c & 4 ? b.max[2] : b.min[2]);
                    TransformPoint(r.instance.transform, p);
                    corners.Add(p);
                }
            }
        }
        // The paint model casts its shadow too; without any block its own
        // box gives the centre of the fit.
        if (paintModel) {
            const bool noBlocks = corners.Count() == 0;
            const float scale = paintModel->DisplayScale;
            comms::cVec3 low(3.4028235e38f, 3.4028235e38f, 3.4028235e38f), high = low * -1.0f;
            for (int i = 0; i < paintModel->Vertices.Count(); ++i) {
                const comms::cVec3 p = paintModel->Vertices[i].Position * scale;
                corners.Add(p);
                low = comms::cVec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
                high = comms::cVec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
            }
            if (noBlocks) centre = (low + high) * 0.5f;
        }
        return centre;
    }

    // The casters drawn into the shadow map in the light frame M.
    void DrawShadowCasters(const comms::cMat4& M, bool includePaintModel, scene::PaintScene* paintModel) {
        int& shadowShader = handles.shadowShader;
        if (ShadowMap.texture < 0) EnsureSurfaceTarget(ShadowMap, 2048, 2048);
        ShadowMapTexture = ShadowMap.texture;
        PushTarget(ShadowMap);
        LoadSurfaceShader(shadowShader, "shadowcast");
        ClearTarget(1, 1, 1, 0);
        R::SetShader(shadowShader);
        const int tm = shadowShader != -1 ? R::GetShaderConstant(shadowShader, "ShadowTM") : -1;
        for (int i = 0; i < SurfaceInstances.Count(); ++i) {
            SurfaceInstanceRecord& r = SurfaceInstances[i];
            if (r.noShadow) continue;
            const comms::cMat4 m = r.instance.transform * M;
            if (tm != -1) R::SetConstantMatrix(tm, &m);
            R::SetWorldMatrix(r.instance.transform * savedGlobal);
            DrawInstanceBlocks(r, shadowShader, false, cull);
            DrawCurveSetAfter(*r.instance.volume, &current);
        }
        if (includePaintModel) R::SetWorldMatrix(savedGlobal);
        if (paintModel) {
            // The paint model's casters take the light frame through the
            // scene constants' "ShadowTM".
            const int kept = paintModel->DrawVariant;
            paintModel->DrawVariant = 1;
            ShadowMapTransform = M;
            paintModel->DrawScene();
            paintModel->DrawVariant = kept;
        }
        R::PopRenderTargets();
    }

    // The shadow map; true when this frame drew one.
    bool DrawShadowMap(bool includePaintModel) {
        scene::PaintScene* const paintModel =
            includePaintModel && scene::CurrentPaintScene && scene::CurrentPaintScene->Vertices.Count() > 0
                ? scene::CurrentPaintScene
                : nullptr;
        if (!(renderer && (SurfaceShaderFlags & 1) && SurfaceShaderFlags != 7)) return false;
        static DynArray<comms::cVec3> corners;
        const comms::cVec3 centre = GatherShadowCasters(corners, paintModel);
        comms::cMat4 M;
        // A fit without blocks or with the light along Y has no light frame:
        // no shadow map this frame.
        if (!FitShadowLight(centre, light, corners, M)) return false;
        DrawShadowCasters(M, includePaintModel, paintModel);
        // Light space to the map's texture coordinates; the rows of an
        // OpenGL render texture run upwards, those of Direct3D downwards.
        comms::cMat4 toTexture = comms::cMat4::Identity;
        toTexture.At(0, 0) = 0.5f, toTexture.At(1, 1) = R::IsDirect3DRenderer() ? -0.5f : 0.5f;
        toTexture.At(3, 0) = 0.5f, toTexture.At(3, 1) = 0.5f;
        ShadowMapTransform = M * toTexture;
        return true;
    }

    // The instance's shader bound with its colour, the light in its own
    // frame and the view.
    void BindColourShader(const SurfaceInstanceRecord& r, VolumeObject& v, VoxShaderParams* params, bool highlighted) {
        const comms::cMat4& world = r.instance.transform;
        float savedColour[4];
        std::copy(paint::CurrentColor, paint::CurrentColor + 4, savedColour);
        for (int k = 0; k < 4; ++k) paint::CurrentColor[k] = float((v.color >> (8 * k)) & 0xff) / 255.0f;
        HighlightFactor = highlighted ? 1.2f : 1.0f;
        params->Bind();
        HighlightFactor = 1.0f;
        std::copy(savedColour, savedColour + 4, paint::CurrentColor);
        if (params->Handle == -1) return;
        const int* c = params->Constants;
        int w = 640, h = 480;
        ViewportSize(w, h);
        SetFloat(c[VoxShaderParams::kDu], 1.0f / float(std::max(1, w)));
        SetFloat(c[VoxShaderParams::kDv], 1.0f / float(std::max(1, h)));
        if (c[VoxShaderParams::kLightColor] != -1) R::SetConstantFloat4(c[VoxShaderParams::kLightColor], SurfaceLightColor);
        SetVector(c[VoxShaderParams::kLDirA], Unit(Row(world, ViewLightDirection)) * -1.0f);
        const comms::cVec3 local = Unit(Row(r.instance.inverse, light)) * -1.0f;
        SetVector(c[VoxShaderParams::kLDir], highlighted ? local * 1.2f : local);
        SetVector(c[VoxShaderParams::kLDirNormalized], local);
        comms::cVec3 localEye = eye;
        TransformPoint(r.instance.inverse, localEye);
        SetVector(c[VoxShaderParams::kLocalViewPos], localEye);
        SetVector(c[VoxShaderParams::kLocalViewDir], Unit(Row(r.instance.inverse, forward)));
        const int grid = c[VoxShaderParams::kGridConst];
        SetFloat(grid, r.ghost ? 0.0f : 8.0f);
        if (r.ghost) {
            if (grid == -1) SetFloat(c[VoxShaderParams::kOpacity], 0.5f);
        } else if (params->ExParams.Count() == 0) {
            SetFloat(c[VoxShaderParams::kOpacity], 1.0f);
        }
    }

    // The instance's blocks in the colour pass: counted, drawn where the
    // frame redraws them, their centres taken into the drawn bounds.
    void DrawColourBlocks(const SurfaceInstanceRecord& r, VolumeObject& v, const VoxShaderParams* params, bool isCurrent) {
        const bool mirrored = Determinant3(r.instance.transform) < 0;
        bool cullSwitched = false;
        UniHash<UniKey3, BlockMeshEntry>::Iterator it;
        v.blockMeshes.Begin(it);
        for (int k = v.blockMeshes.NextIndex(it); k >= 0; k = v.blockMeshes.NextIndex(it)) {
            auto* node = v.blockMeshes.NodeAt(k);
            BlockMeshEntry& b = node->value;
            if (!b.mesh) continue;
            // The block meshes are indexed (neighbouring triangles share their
            // vertices), so a third of the vertex count would show about a
            // fifth of the triangles drawn: the status line counts the
            // triangles the index list draws.
            const int triangles = b.mesh->GetNumIndices() / 3;
            DrawnTriangles += triangles;
            if (isCurrent) CurrentVolumeTriangles += triangles;
            if (!BlockVisible(r, b)) continue;
            if (mirrored && !cullSwitched && renderer) {
                R::SetCullMode(ui::opt::BackfaceCulling ? 2 : 0);
                cullSwitched = true;
            }
            if (renderer) {
                if (params->Handle != -1) b.mesh->SetShader(params->Handle);
                b.mesh->Draw();
            }
            if (std::abs(int32_t(node->key.k2)) < 16000) {
                comms::cVec3 centre(float(int32_t(node->key.k1)) * 48 + 24, float(int32_t(node->key.k2)) * 48 + 24,
                                    float(int32_t(node->key.k3)) * 48 + 24);
                TransformPoint(current.volumeToWorld, centre);
                boundsMin = comms::cVec3(std::min(boundsMin.x, centre.x), std::min(boundsMin.y, centre.y),
                                         std::min(boundsMin.z, centre.z));
                boundsMax = comms::cVec3(std::max(boundsMax.x, centre.x), std::max(boundsMax.y, centre.y),
                                         std::max(boundsMax.z, centre.z));
            }
        }
        if (cullSwitched) R::SetCullMode(cull);
    }

    // After the volumes: the paint model and the tool's overlays.
    void DrawPaintModelAndOverlays(bool includePaintModel, bool shadowDrawn) const {
        R::SetWireframe(false);
        if (includePaintModel && scene::CurrentPaintScene) {
            R::SetWorldMatrix(savedGlobal);
            // Shadowed where this frame's shadow map holds the casters.
            scene::PaintScene& model = *scene::CurrentPaintScene;
            const int kept = model.DrawVariant;
            model.DrawVariant = shadowDrawn && model.DrawVariant == 0 ? 2 : model.DrawVariant;
            model.DrawScene();
            model.DrawVariant = kept;
        }
        R::SetWorldMatrix(comms::cMat4::Identity);
        GetVoxelTool().DrawToolOverlays();
    }

    // The colour pass.
    void DrawColourPass(bool includePaintModel, bool shadowDrawn) {
        if (renderer && IncrementalFrame && IncrementalTarget.texture >= 0) BeginIncrementalColourPass();
        paint::BasicTool* tool = paint::GetActiveTool();
        const bool toolIsVoxels = tool && std::strcmp(tool->name.c_str(), "Voxels") == 0;
        if (renderer) {
            R::SetWorldMatrix(current.volumeToWorld);
            R::SetWireframe(WireframeView);
        }
        for (int i = 0; i < SurfaceInstances.Count(); ++i) {
            SurfaceInstanceRecord& r = SurfaceInstances[i];
            VolumeObject& v = *r.instance.volume;
            const bool isCurrent = &v == &current;
            if (v.color == 0 || isCurrent) v.color = PackCurrentColour();
            VoxShaderParams* params = ColourPassParams(v);
            SetInstance(r.instance.transform);
            const bool highlighted = isCurrent && HighlightCurrentVolume && toolIsVoxels &&
                                     !(r.instance.branch && r.instance.branch->Instance);
            BindColourShader(r, v, params, highlighted);
            DrawColourBlocks(r, v, params, isCurrent);
            if (renderer && params->Handle != -1) DrawCurveSetAfter(v, &current);
            RS::SetSceneParams(savedScene);
        }
        if (renderer) DrawPaintModelAndOverlays(includePaintModel, shadowDrawn);
    }

    // End of the frame.
    void FinishFrame() const {
        if (boundsMin.x <= boundsMax.x) {
            current.drawnMin = boundsMin - comms::cVec3(24, 24, 24);
            current.drawnMax = boundsMax + comms::cVec3(24, 24, 24);
        } else {
            current.drawnMin = current.drawnMax = comms::cVec3(0, 0, 0);
        }
        RS::ResetShaderOverride();
        RedrawRect = kEmptyRect;
        if (renderer) R::SetCullMode(0);
        FullRedraw = 0;
    }
};

}  // namespace

void VolumeObject::RenderVolumeSurfaces(bool includePaintModel, bool) {
    if (SkipSurfaceRendering) return;
    const bool renderer = R::GetRenderer() != nullptr;
    SurfacePassHandles& handles = PassHandles();
    if (renderer && ViewModeShadersReload) ReloadViewModeShaders();
    PrepareCavityCurvature();
    RefreshSurfaceInstances();
    const bool depthPass = AnyDepthSampler();
    SurfacePasses passes(*this, renderer, handles);

    if (IncrementalFrame && !FullRedraw) passes.UpdateStaleBlockRects();
    passes.cull = ui::opt::BackfaceCulling ? 1 : 0;
    if (renderer) R::SetCullMode(passes.cull);
    DrawnTriangles = 0;
    CurrentVolumeTriangles = 0;
    passes.TakeLightFrame();

    if (renderer && depthPass) passes.DrawDepthPrePass();
    const bool shadowDrawn = passes.DrawShadowMap(includePaintModel);
    passes.DrawColourPass(includePaintModel, shadowDrawn);
    if (renderer && IncrementalFrame && IncrementalTarget.texture >= 0) CopyBackIncrementalTarget();
    passes.FinishFrame();
}

void VolumeObject::DrawSurface() { RenderVolumeSurfaces(false, false); }

void RenderSceneSurfaces(bool includePaintModel, bool showRetopoMesh) {
    if (CurrentVolume) {
        CurrentVolume->RenderVolumeSurfaces(includePaintModel, showRetopoMesh);
        return;
    }
    // Without a volume (a model imported for painting only) an empty one
    // stands in, so that the shown volumes and the paint model are drawn
    // with their shadows all the same.
    static VolumeObject* const none = new VolumeObject();  // lives until exit
    // Nothing of it was refreshed: no incremental frame.
    const uint8_t incremental = IncrementalFrame;
    IncrementalFrame = 0;
    none->RenderVolumeSurfaces(includePaintModel, showRetopoMesh);
    IncrementalFrame = incremental;
}

}  // namespace voxel
