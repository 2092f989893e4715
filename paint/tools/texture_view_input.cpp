// Presses and drags on the texture editor's view offered to the active tool:
// the painting tools take a press there as the start of a stroke, which the
// frame step then lays down in texture space through the view's pick.
#include "app/frame/paint_room_state.h"
#include "paint/pens/paint_receiver.h"
#include "paint/tools/basic_tool.h"
#include "paint/curves/curve_tools.h"
#include "paint/fill/fill_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/press_position.h"
#include "ui/kit/input_routing.h"
#include "ui/panels/panels.h"

namespace paint {

namespace {

// A stroke that began with a press on the view; it lasts while the left
// button is held.
bool g_viewStroke = false;
// The current texture set before that stroke, given back at its end.
int g_savedTextureSet = 0;
// The curve tool whose point the press placed or picked, let go with the
// button.
CurveTool* g_curvePress = nullptr;

// The painting tools: those that lay pen paint into the layers (the brush
// family, the height tool, the curve tools). Tools that build, select or
// sculpt keep the press for their own use.
bool PaintsOnTexture(BasicTool* tool) {
    return tool && tool->UsesColourDependence() && scene::AppScene.Faces.NValues > 0 &&
           scene::AppScene.RenderTargets.NValues > 0;
}

}  // namespace

bool ToolTakesTextureViewPress() {
    if (!AnyToolActive() || ActivePaintReceiver) return false;
    scene::PaintScene& s = scene::AppScene;
    // The fill (and the magic wand) takes a click on a face of the view as
    // its press there: the frame's texture-space pick names the face and the
    // point, and the region keeps to the clicked island. A click beside the
    // islands is left to the view's navigation.
    if (auto* fill = dynamic_cast<FillTool*>(GetActiveTool())) {
        const scene::SurfacePick& hit = s.PenHit;
        if (!hit.Hit || !hit.TextureHit || hit.Face < 0 || hit.Face >= s.Faces.NValues) return false;
        fill->OnLeftButtonDown();
        return true;
    }
    if (!PaintsOnTexture(GetActiveTool())) return false;
    // A curve tool takes the press as a point of its curve in the texture:
    // the view's pick under the pointer in texels of the texture set the
    // view shows, which the pick goes on reporting (for a drag of the point)
    // until the button comes up. No stroke starts.
    if (auto* curve = dynamic_cast<CurveTool*>(GetActiveTool())) {
        if (!g_viewStroke) g_savedTextureSet = s.ActiveTextureSet;
        s.ActiveTextureSet = ui::TextureViewShownSet(s.ActiveTextureSet);
        ui::TextureViewReportsTexels = true;
        g_viewStroke = true;
        g_curvePress = curve;
        scene::SurfacePick pick;
        s.PickAtCursor(pick);
        curve->OnLeftButtonDown();
        return true;
    }
    // The press starts the pen stroke as a press in the 3D view does; the
    // frame's pick finds the faces under the pointer in texture space and
    // reports texels, on the texture set the view shows, until the stroke
    // ends.
    scene::RecordPressPosition();
    app::PaintRoom().strokeActive = true;
    if (!g_viewStroke) g_savedTextureSet = s.ActiveTextureSet;
    s.ActiveTextureSet = ui::TextureViewShownSet(s.ActiveTextureSet);
    ui::TextureViewReportsTexels = true;
    g_viewStroke = true;
    return true;
}

void ToolTextureViewDrag() {
    if (!g_viewStroke) return;
    if (!ui::LeftButtonDown() || !PaintsOnTexture(GetActiveTool())) {
        g_viewStroke = false;
        ui::TextureViewReportsTexels = false;
        scene::AppScene.ActiveTextureSet = g_savedTextureSet;
        if (g_curvePress) g_curvePress->OnLeftButtonUp();
        g_curvePress = nullptr;
        return;
    }
    if (!g_curvePress) app::PaintRoom().strokeActive = true;
}

}  // namespace paint
