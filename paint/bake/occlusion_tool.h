#pragma once
// The occlusion bake: OcclusionTool, a one-shot command of the texture menu,
// asks for its settings (AskAboutLights_class) and bakes ambient occlusion of
// the paint model into the current layer or a new multiply layer. For each of
// N light directions the whole displaced model is drawn in software into a
// 2048 x 2048 depth map seen from the light (RasterizeFaceDepth, on the
// scene's workers), every texel of the target layer is looked up in it and
// the Lambert term of each lit texel is summed in the layer's own words. The
// sums become grey levels 0-255, optionally smoothed.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"
#include "scene/mesh/raster_op.h"

namespace scene {
class PaintScene;
}

namespace paint {

// ---- The depth map of one light

constexpr int kOcclusionMapSide = 2048;

// Keeps the larger depth per pixel of a width x height float buffer. Faces
// drawn on several threads at once share the buffer: the update is a
// compare-and-swap loop, so the result equals a serial pass.
class RastZB final : public scene::RasterOp {
public:
    int width = 0, height = 0;
    float* depth = nullptr;  // row-major

    // Pixels outside the buffer are ignored; an equal depth keeps the old one.
    void OnPixel(int x, int y, float z, float, float) override;
};

// Keep-the-larger update of one depth-map pixel, safe against other threads.
void KeepLargerDepth(float* pixel, float z);

// The light's view of the model: a point p goes to x = m . (p - c) + width / 2,
// y = u . (p - c) + width / 2, depth d . (p - c) (m, u, d already scaled).
struct OcclusionFrame {
    float* depth = nullptr;
    comms::cVec3 m, u, d;
    int width = kOcclusionMapSide;
    comms::cVec3 centre;

    comms::cVec3 Project(const comms::cVec3& p) const;
};

// The frame that RasterizeFaceDepthTask reads; the bake publishes it before
// the fan-out.
extern OcclusionFrame OcclusionDepthFrame;

// Sub-triangles per triangle side for a texel-store face of that many
// texels: the smallest n >= 1 with n * n >= count.
int DepthSubdivision(int texelCount);

// Draws one visible face into the frame's depth map: a texel-store face as
// its triangles cut n x n and moved along their normals by the store's
// composite depth; a patch face as the grid of its micro-vertices with one
// ring of cells into its neighbours (no cracks at face borders). Hidden
// faces and faces with neither draw nothing.
void RasterizeFaceDepth(scene::PaintScene& s, int face, const OcclusionFrame& frame);
// The per-face job of PaintScene::ForEachFaceParallel over the published
// frame, on the scene being processed.
void RasterizeFaceDepthTask(int face);

// ---- The settings

class AskAboutLights_class : public BaseClass {
    QUIL_REFLECTED(AskAboutLights_class)
public:
    AskAboutLights_class() = default;
    // The defaults below.
    void ResetMembers(void* obj) override;

    int OCCLUSION_TYPE = 2;   // "OCCLUSION_TYPE_ENUM": 0 "HEMISPHERE", 1 "SPHERE", 2 "MIDDLE"
    int LIGHTS_COUNT = 16;    // 4..512
    int RENDER_TARGET = 0;    // "RENDER_TARGET_ENUM": 0 "RENDER_NEW_LAYER", 1 "RENDER_CURRENT_LAYER"
    int POST_SMOOTHING = 0;   // 0..50
};
// The program's one settings record, made on first use.
AskAboutLights_class& OcclusionSettings();

// ---- The bake

// The lights actually used: the count rounded down to a multiple of 4.
int OcclusionLightCount(int requested);
// count directions, each the best of 25 random candidates (the one least
// close to those chosen before), for type 0 the upper hemisphere (y >= 0),
// 1 the whole sphere, 2 a raised band; appended to out.
void ChooseLightDirections(int count, int type, DynArray<comms::cVec3>& out);

enum class OcclusionOutcome {
    Baked,      // every light done, normalised and smoothed
    Applied,    // stopped with "Apply": the lights done so far, no smoothing
    Abandoned,  // stopped with "Ok": the layer cleared again
    Refused,    // "No" at the locked-faces warning: nothing changed
};

// The whole bake into the scene's current layer (see the file comment);
// Escape between lights (BakeEscapePressed) asks "STOP_OCCLUSSION".
OcclusionOutcome BakeOcclusion(scene::PaintScene& s, int lightsCount, int type, int smoothingPasses);

class OcclusionTool : public BasicTool {
    QUIL_REFLECTED(OcclusionTool)
public:
    bool active = false;  // never set: the command runs inside OnActivate

    bool OnKeyDown(int) override { return false; }
    bool IsActive() override { return active; }
    // AskParameters, then Bake when confirmed.
    void OnActivate() override;
    void OnDeactivate() override { active = false; }
    void ProcessInput() override {}
    const char* GetHintKey() override { return "OCCLUSION_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "OCCLUSION_TOOL_WORK_HINT"; }
    const char* GetNameKey() override { return "OCCLUSION_TOOL"; }
    ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget*) override { return false; }
    bool IsListed() override { return false; }
    int GetMenuCommandCount() override { return 1; }
    void RunMenuCommand(int) override { OnActivate(); }
    int GetMenuCommandMenu(int) override { return 2; }
    const char* GetMenuCommandCaption(int) override { return GetNameKey(); }
    const char* GetMenuCommandHint(int) override { return GetHintKey(); }

    // The "OCCLUSION_PARAMS" dialog: true on "Ok", with the chosen type,
    // light count and smoothing passes. "RENDER_NEW_LAYER" makes the new
    // multiply layer (current) here.
    bool AskParameters(int* type, int* lightsCount, int* smoothingPasses);
    OcclusionOutcome Bake(int lightsCount, int type, int smoothingPasses);
};

OcclusionTool& GetOcclusionTool();
void RegisterOcclusionTool();

}  // namespace paint
