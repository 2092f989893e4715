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
#include "comms/widgets/viewer.h"
#include "paint/basic_tool.h"
#include "paint/texel_paint.h"
#include "paint/tool_registry.h"
#include "ui/option_values.h"
#include "voxel/extension.h"
#include "voxel/surface_frame.h"
#include "voxel/vox_tree.h"
#include "voxel/volume.h"

namespace voxel {

bool SkipSurfaceRendering = false;
int DrawnTriangles = 0;
int CurrentVolumeTriangles = 0;
float SurfaceLightColor[4] = {1, 1, 1, 1};
VoxShaderParams ViewModeShaderParams[3];  // relief, colour, specular
bool ViewModeShadersReload = true;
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
        if (p->OpacityCache == -1) p->OpacityCache = std::strcmp(p->ID.c_str(), "Opacity") == 0 ? 1 : 0;
        if (p->OpacityCache == 1) return p->Value[0];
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
void SetVector(int constant, const comms::cVec3& v, float w) {
    if (constant == -1) return;
    const float f[4] = {v.x, v.y, v.z, w};
    R::SetConstantFloat4(constant, f);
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

void VolumeObject::RenderVolumeSurfaces(bool, bool) {
    if (SkipSurfaceRendering) return;
    const bool renderer = R::GetRenderer() != nullptr;
    if (renderer && ViewModeShadersReload) {
        ViewModeShadersReload = false;
        ViewModeShaderParams[0].Load("mcubes_relief");
        ViewModeShaderParams[1].Load("mcubes_color");
        ViewModeShaderParams[2].Load("mcubes_specular");
    }
    static int lastCount = -1;
    BuildSurfaceInstanceList(SurfaceInstances);
    if (SurfaceInstances.Count() != lastCount) {
        lastCount = SurfaceInstances.Count();
        VoxelChangeCounter = uint16_t(VoxelChangeCounter + SurfaceInstances.Count());
    }
    const int cull = ui::opt::BackfaceCulling ? 1 : 0;
    if (renderer) R::SetCullMode(cull);
    DrawnTriangles = 0;
    CurrentVolumeTriangles = 0;

    const comms::cViewer* cam = RS::GetActiveCamera();
    comms::cVec3 right(1, 0, 0), up(0, 1, 0), forward(0, 0, 1), eye(0, 0, 0);
    if (cam) right = cam->right, up = cam->up, forward = cam->forward, eye = cam->params.eye;
    const comms::cVec3 light =
        Unit(right * ViewLightDirection.x + up * ViewLightDirection.y + forward * ViewLightDirection.z);

    comms::cVec3 boundsMin(3.4028235e38f, 3.4028235e38f, 3.4028235e38f), boundsMax = boundsMin * -1.0f;
    paint::BasicTool* tool = paint::GetActiveTool();
    const bool toolIsVoxels = tool && std::strcmp(tool->name.c_str(), "Voxels") == 0;
    const comms::cMat4 savedScene = RS::GetSceneParams() ? *RS::GetSceneParams() : comms::cMat4::Identity;
    const comms::cMat4 savedGlobal = R::GetWorldMatrix();
    if (renderer) R::SetWireframe(WireframeView);
    for (int i = 0; i < SurfaceInstances.Count(); ++i) {
        SurfaceInstanceRecord& r = SurfaceInstances[i];
        VolumeObject& v = *r.instance.volume;
        const bool current = &v == this;
        if (v.color == 0 || current) v.color = PackCurrentColour();
        VoxShaderParams* params = &v.shaderParams;
        if (SurfaceViewMode == 5) params = &ViewModeShaderParams[0];
        if (SurfaceViewMode == 3) params = &ViewModeShaderParams[1];
        if (SurfaceViewMode == 4) params = &ViewModeShaderParams[2];
        const comms::cMat4& world = r.instance.transform;
        RS::SetSceneParams(world * savedScene);
        R::SetWorldMatrix(world * savedGlobal);
        const bool highlighted =
            current && HighlightCurrentVolume && toolIsVoxels && !(r.instance.branch && r.instance.branch->Instance);
        float savedColour[4];
        std::copy(paint::CurrentColor, paint::CurrentColor + 4, savedColour);
        for (int k = 0; k < 4; ++k) paint::CurrentColor[k] = float((v.color >> (8 * k)) & 0xff) / 255.0f;
        HighlightFactor = highlighted ? 1.2f : 1.0f;
        params->Bind();
        HighlightFactor = 1.0f;
        std::copy(savedColour, savedColour + 4, paint::CurrentColor);
        if (params->Handle != -1) {
            const int* c = params->Constants;
            int w = 640, h = 480;
            ViewportSize(w, h);
            SetFloat(c[VoxShaderParams::kDu], 1.0f / float(std::max(1, w)));
            SetFloat(c[VoxShaderParams::kDv], 1.0f / float(std::max(1, h)));
            if (c[VoxShaderParams::kLightColor] != -1) R::SetConstantFloat4(c[VoxShaderParams::kLightColor], SurfaceLightColor);
            SetVector(c[VoxShaderParams::kLDirA], Unit(Row(world, ViewLightDirection)) * -1.0f, 0);
            const comms::cVec3 local = Unit(Row(r.instance.inverse, light)) * -1.0f;
            SetVector(c[VoxShaderParams::kLDir], highlighted ? local * 1.2f : local, 0);
            SetVector(c[VoxShaderParams::kLDirNormalized], local, 0);
            comms::cVec3 localEye = eye;
            TransformPoint(r.instance.inverse, localEye);
            SetVector(c[VoxShaderParams::kLocalViewPos], localEye, 1);
            SetVector(c[VoxShaderParams::kLocalViewDir], Unit(Row(r.instance.inverse, forward)), 0);
            const int grid = c[VoxShaderParams::kGridConst];
            SetFloat(grid, r.ghost ? 0.0f : 8.0f);
            if (r.ghost) {
                if (grid == -1) SetFloat(c[VoxShaderParams::kOpacity], 0.5f);
            } else if (params->ExParams.Count() == 0) {
                SetFloat(c[VoxShaderParams::kOpacity], 1.0f);
            }
        }
        const bool mirrored = Determinant3(world) < 0;
        bool cullSwitched = false;
        UniHash<UniKey3, BlockMeshEntry>::Iterator it;
        v.blockMeshes.Begin(it);
        for (int k = v.blockMeshes.NextIndex(it); k >= 0; k = v.blockMeshes.NextIndex(it)) {
            auto* node = v.blockMeshes.NodeAt(k);
            BlockMeshEntry& b = node->value;
            if (!b.mesh) continue;
            const int triangles = b.mesh->GetVertexCapacity() / 3;
            DrawnTriangles += triangles;
            if (current) CurrentVolumeTriangles += triangles;
            bool visible = true;
            if (IncrementalFrame && !FullRedraw) {
                comms::cRect rect(b.rect[0], b.rect[1], b.rect[2], b.rect[3]);
                visible = rect.width > 0 && rect.x < RedrawRect.x + RedrawRect.width &&
                          RedrawRect.x < rect.x + rect.width && rect.y < RedrawRect.y + RedrawRect.height &&
                          RedrawRect.y < rect.y + rect.height;
            }
            if (!visible) continue;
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
                TransformPoint(volumeToWorld, centre);
                boundsMin = comms::cVec3(std::min(boundsMin.x, centre.x), std::min(boundsMin.y, centre.y),
                                         std::min(boundsMin.z, centre.z));
                boundsMax = comms::cVec3(std::max(boundsMax.x, centre.x), std::max(boundsMax.y, centre.y),
                                         std::max(boundsMax.z, centre.z));
            }
        }
        if (cullSwitched) R::SetCullMode(cull);
        RS::SetSceneParams(savedScene);
    }
    if (renderer) {
        R::SetWireframe(false);
        R::SetWorldMatrix(comms::cMat4::Identity);
    }

    // End of the frame.
    if (boundsMin.x <= boundsMax.x) {
        drawnMin = boundsMin - comms::cVec3(24, 24, 24);
        drawnMax = boundsMax + comms::cVec3(24, 24, 24);
    } else {
        drawnMin = drawnMax = comms::cVec3(0, 0, 0);
    }
    RS::ResetShaderOverride();
    RedrawRect = kEmptyRect;
    if (renderer) R::SetCullMode(0);
    FullRedraw = 0;
}

void VolumeObject::DrawSurface() { RenderVolumeSurfaces(false, false); }

}  // namespace voxel
