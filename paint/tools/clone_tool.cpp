/*
 * Paints with a copy of what lies elsewhere in the view. UpdateTriangleCapture refreshes a capture
 * of the surface; for each painted point the sample ops project it to the window, pass it through
 * CloneTransform and read the capture at the resulting place. ClonePickFrame turns Ctrl-clicks and
 * pointer moves into the transform's settings, which are static members shared by the ops, the
 * picking code and the overlay. The symmetric copy skips picking, and the pen copy is handed over
 * to the retopology symmetry code.
 */
#include "paint/tools/clone_tool.h"

#include <algorithm>
#include <cmath>

#include "ClassEngine/slider_range.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "paint/fill/fill_members.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/packed_colour.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/strokes/screen_area.h"
#include "paint/tools/std_pen_tool.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/strokes/tri_storage.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/mesh/surface_frames.h"
#include "ui/options/option_values.h"
#include "ui/options/draw2d.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "paint/tools/stroke_shapes.h"
#include "retopo/tool/symmetry_cache.h"
#include "comms/render/batches.h"

namespace paint {

using comms::cVec2;
using comms::cVec3;

// Selects the transform: 0 shifts, 1 mirrors in a line, 2 reflects through a point, 3 rotates by a
// sector, 4 copies by the symmetry planes, 5 is the retopology pen copy.
int CloneTool::CloneType = 0;
// Dx and Dy lead from the painted point to its source, not the other way round. SymmCx and SymmCy
// are the centre for types 1 to 3, in the same view coordinates as the pointer.
float CloneTool::Dx = 0, CloneTool::Dy = -5000, CloneTool::SymmCx = 0, CloneTool::SymmCy = 0;
int CloneTool::NumSectors = 4;
bool CloneTool::CCW = true;
float CloneTool::DepthOpacity = 1.0f, CloneTool::ColorOpacity = 1.0f;
bool CloneTool::ThroughAllLayers = false;
// A unit vector that runs along the mirror line; CloneTransform turns it by 90 degrees to get the
// direction it flips. The starting value is a horizontal line, which flips y.
cVec2 CloneTool::MirrorNormal{1, 0};
// The source clicked for a translation, kept until SetCloneReference turns it into an offset.
cVec2 CloneTool::Reference{0, 0};
// True from the Ctrl-click that sets the source until the next press, which fixes the reference.
bool CloneTool::Picking = false;
// True while the press that made the Ctrl-click is still held.
bool CloneTool::PickPress = false;
// No member mask is ever -1, so the first overlay rebuilds the panel.
int CloneTool::ShownMask = -1;

// The index is the CloneType value, both here and in the registered enumerator.
const char* const kCloneTypeKeys[6] = {"CLONE_TRANSLATE", "CLONE_MIRROR",     "CLONE_INVERT",
                                       "CLONE_SECTOR",    "SymmetryCopyMode", "SC_PEN_COPY"};

namespace {

// The rotation of the last sector count used (10000: none yet).
int g_lastSectors = 10000;
float g_cos = 1, g_sin = 0;

// Without one of the three low symmetry flags, type 4 does not count as a symmetric copy;
// DrawOverlay then switches one on.
bool SymmetricCopy() { return CloneTool::CloneType == 4 && (SymmetryFlags & 7) != 0; }

}  // namespace

// Takes a painted position to the position it copies from.
cVec2 CloneTransform(const cVec2& p) {
    const cVec2 c(CloneTool::SymmCx, CloneTool::SymmCy);
    switch (CloneTool::CloneType) {
        case 0: return cVec2(p.x + CloneTool::Dx, p.y + CloneTool::Dy);
        case 1: {
            const cVec2 d(p.x - c.x, p.y - c.y);
            const cVec2 m(-CloneTool::MirrorNormal.y, CloneTool::MirrorNormal.x);
            // Twice the part along m is taken away. With the centre at (0, 0) and MirrorNormal (1,
            // 0), m is (0, 1) and the point (3, 5) maps to (3, -5).
            const float md = m.x * d.x + m.y * d.y;
            return cVec2(c.x + d.x - 2 * md * m.x, c.y + d.y - 2 * md * m.y);
        }
        // A half turn about the centre: around (100, 100), the point (130, 90) maps to (70, 110).
        case 2: return cVec2(2 * c.x - p.x, 2 * c.y - p.y);
        case 3: {
            const int n = CloneTool::CCW ? CloneTool::NumSectors : -CloneTool::NumSectors;
            // This runs for each sample, so sine and cosine are worked out again only when the
            // signed count changes. The sign carries CCW, so toggling it refreshes them too.
            if (n != g_lastSectors) {
                g_lastSectors = n;
                // Four sectors give 90 degrees, which takes the offset (10, 0) to (0, 10). A count
                // of 0 gives no rotation instead of a division by zero.
                const float a = n != 0 ? 2.0f * float(M_PI) / float(n) : 0.0f;
                g_cos = std::cos(a);
                g_sin = std::sin(a);
            }
            const float dx = p.x - c.x, dy = p.y - c.y;
            return cVec2(c.x + dx * g_cos - dy * g_sin, c.y + dx * g_sin + dy * g_cos);
        }
        case 4: return p;
        // The pen copy ends up here as well, but ProcessInput returns before it needs a transform
        // for that type.
        default: return cVec2(0, 0);
    }
}

// For a translation this only remembers the click; Dx and Dy keep their old values until
// SetCloneReference runs. Types 4 and 5 have no source to set.
void SetCloneSource(float x, float y) {
    if (CloneTool::CloneType == 0) {
        CloneTool::Reference = cVec2(x, y);
    } else if (CloneTool::CloneType >= 1 && CloneTool::CloneType <= 3) {
        CloneTool::SymmCx = x;
        CloneTool::SymmCy = y;
    }
}

void SetCloneReference(float x, float y) {
    if (CloneTool::CloneType == 0) {
        // A source at (500, 300) and a reference at (200, 300) give Dx 300 and Dy 0, so painting
        // at x 200 reads from x 500.
        CloneTool::Dx = CloneTool::Reference.x - x;
        CloneTool::Dy = CloneTool::Reference.y - y;
    } else if (CloneTool::CloneType == 1) {
        const float a = x - CloneTool::SymmCx, b = y - CloneTool::SymmCy;
        const float len = std::sqrt(a * a + b * b);
        // Stores the direction from centre to pointer turned by 90 degrees, so the mirror line
        // passes through the centre at right angles to the pointer's direction. A pointer still on
        // the centre gives a zero vector, with which the transform leaves points in place.
        CloneTool::MirrorNormal = len == 0 ? cVec2(0, 0) : cVec2(b / len, -a / len);
    }
}

// Leaves the output untouched when it returns false, as GetCloneCentre does.
bool GetMirrorNormal(cVec2& out) {
    if (CloneTool::CloneType != 1) return false;
    out = CloneTool::MirrorNormal;
    return true;
}

bool GetCloneCentre(cVec2& out) {
    if (CloneTool::CloneType < 1) return false;
    out = cVec2(CloneTool::SymmCx, CloneTool::SymmCy);
    return true;
}

QUIL_MEMBERS(CloneTool)
    fillreg::PrepareHandlers();
    GetTypeHandler<CtrlISlider>();
    Enumerator* types = EnumeratorRegistry::GetOrCreate("CLONE_TYPE");
    // Filled only while empty, so registering again adds no duplicate entries.
    if (types && types->GetCount() == 0)
        for (int i = 0; i < 6; ++i) types->Add(kCloneTypeKeys[i], i);
    // The masks passed to these helpers are the bits that GetMemberMask returns; change the two
    // together.
    auto flt = [&](float& v, const char* name, int mask) {
        fillreg::NextFlags(true);
        AddMember<_float>(&v, name, "float", sizeof(float), nullptr, mask);
    };
    auto slider = [&](float& v, const char* name, int mask) {
        fillreg::NextFlags(true);
        AddMember<CtrlFSlider>(&v, name, "float", sizeof(float), fillreg::Range(0.0f, 1.0f, 1.0f), mask);
    };
    auto flag = [&](bool& v, const char* name, int mask) {
        fillreg::NextFlags(true);
        AddMember<_bool>(&v, name, "bool", sizeof(bool), nullptr, mask);
    };
    fillreg::NextFlags(true);
    RegisterMember(this, GetTypeHandler<_index>(), &CloneTool::CloneType, "CloneType", types, GetClassName(), 0, -1);
    flt(CloneTool::Dx, "Dx", 8);
    flt(CloneTool::Dy, "Dy", 8);
    flt(CloneTool::SymmCx, "SymmCx", 16);
    flt(CloneTool::SymmCy, "SymmCy", 16);
    fillreg::NextFlags(true);
    AddMember<CtrlISlider>(&CloneTool::NumSectors, "NumSectors", "int", sizeof(int), new IntSliderRange{2, 12, 2}, 32);
    flag(CloneTool::CCW, "CCW", 32);
    slider(CloneTool::DepthOpacity, "DepthOpacity", 64);
    slider(CloneTool::ColorOpacity, "ColorOpacity", 64);
    // A mask of -1 has every bit set, so it overlaps with whatever GetMemberMask returns.
    flag(CloneTool::ThroughAllLayers, "ThroughAllLayers", -1);
QUIL_MEMBERS_END

int CloneTool::GetMemberMask() {
    // Rotation yields 0x01 + 0x10 + 0x20 + 0x40 = 0x71, and a mirror 0x41, without the bit of the
    // centre coordinates.
    int mask = 0x01;
    if (CloneType == 0) mask |= 0x08;
    if (CloneType == 2 || CloneType == 3) mask |= 0x10;
    if (CloneType == 3) mask |= 0x20;
    if (CloneType != 5) mask |= 0x40;
    return mask;
}

const char* CloneTool::GetWorkHintKey() {
    return SymmetricCopy() ? "CLONE_SYMM_TOOL_WORK_HINT" : "CLONE_TOOL_WORK_HINT";
}

ToolIcon CloneTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 40;
    return icon;
}

void CloneTool::BuildPenPanel() { AddStrokeAndChannelToggles(); }

bool CloneTool::BuildOptionsPanel(ui::BaseWidget* panel) { return ui::BuildToolParamsPanel(panel, "CLONE_TOOL", this); }

void CloneTool::ResetState() { DestroyTriangleCapture(); }

namespace {

// The captured texel behind a model point: its window position (or texture
// position in the 2D view) taken through the clone transform.
CapturedTexel SourceTexel(const cVec3& model, float scale, float pixelX, float pixelY, bool textureView) {
    cVec2 p;
    if (textureView) {
        p = cVec2(pixelX, pixelY);
    } else {
        cVec3 s = model * scale;
        WorldToScreenClipped(s);
        p = cVec2(s.x, s.y);
    }
    // The transform works on view positions, so an offset is a distance on screen and not along
    // the surface.
    const cVec2 q = CloneTransform(p);
    CapturedTexel t;
    LookupTriangleCapture(q.x, q.y, t, textureView);
    return t;
}

}  // namespace

// Copies height, colour and specular to one surface point, as far as the pen channels are on.
// Height is blended with the pen weight, colour and specular with a weight raised by the layer's
// transparency, and that raised weight is what gets returned once either of them is painted.
float CloneVertexOp(float scale, void* sample, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(sample);
    if (!t.MicroVertex || !t.Current || !InPenDisc(t.PenX, t.PenY)) return 0.0f;
    // Frozen paint stays as it is.
    float w = (1.0f - t.MicroVertex->Freeze) * PenShapeDepth(t.PenX, t.PenY);
    // Leaves before the capture lookup, so frozen points and those outside the pen shape stay
    // untouched.
    if (w <= 0) return w;
    CapturedTexel src = SourceTexel(t.ReferencePoint, scale, t.PixelX, t.PixelY, false);
    const PaintChannels ch = PenChannelsOn();
    scene::LayerMicroVertex& cur = *t.Current;
    const scene::LayerMicroVertex& start = t.Start ? *t.Start : cur;
    if (ch.depth && t.Layer && t.Layer->LayerID > 0) {
        // The source height is laid along this point's own normal, so the copied relief stands up
        // from the surface it lands on.
        cVec3 h = t.MicroVertex->Normal * src.Height;
        if (CloneTool::DepthOpacity < 1)
            h = start.Displacement * (1.0f - CloneTool::DepthOpacity) + h * CloneTool::DepthOpacity;
        // Blends from the current displacement, so repeated dabs close in on the source height.
        cur.Displacement = cur.Displacement * (1.0f - w) + h * w;
    }
    if (!ch.colour && !ch.specular) return w;
    float c[4];
    UnpackColor(cur.Color, c);
    float s[4] = {src.Colour[0], src.Colour[1], src.Colour[2], src.Specular};
    // A channel that is off takes its current value as source, so at full ColorOpacity the mix
    // below returns it unchanged.
    if (!ch.specular) s[3] = c[3];
    if (!ch.colour) s[0] = c[0], s[1] = c[1], s[2] = c[2];
    // The less opaque the current paint, the more the source takes over: w 0.5 over opacity 0.5
    // becomes 0.75, and over opacity 0 it becomes 1, so the colour of an empty point does not show
    // through.
    w = 1.0f - (1.0f - w) * cur.Opacity;
    for (float& v : c) v *= 1.0f - w;
    float source = src.Opacity;
    const float k = CloneTool::ColorOpacity;
    // Below full opacity the goal is a mix with the stroke-start colour. Start 100, source 200 and
    // k 0.3 aim at 130, and further dabs approach 130 instead of 200.
    if (k < 1) {
        float a[4];
        UnpackColor(start.Color, a);
        for (int q = 0; q < 4; ++q) c[q] += w * (k * s[q] + (1.0f - k) * a[q]);
        source = src.Opacity * k + (1.0f - k) * start.Opacity;
    } else {
        for (int q = 0; q < 4; ++q) c[q] += w * s[q];
    }
    // On a layer with locked transparency the colour changes but the opacity does not.
    if (!(t.Layer && t.Layer->LockTransparency)) cur.Opacity = (1.0f - w) * cur.Opacity + source * w;
    ClampColor255(c);
    cur.Color = PackColor(c);
    return w;
}

// The texel counterpart of CloneVertexOp. Specular and colour are stored apart here, so each gets
// its own blend, and the packed colour carries the alpha.
float CloneMicroVertexOp(float scale, void* sample, float b, float c) {
    TexelTarget& t = *static_cast<TexelTarget*>(sample);
    if (!t.Current || !InPenDisc(t.PenX, t.PenY)) return 0.0f;
    // Frozen paint stays as it is.
    float w = t.Tile ? 1.0f - float(t.Tile->Freeze) / 65535.0f : 1.0f;
    w = Stroke.DirectPoints ? std::min(1.0f, w * DabListWeight(t.Position * scale)) : w * PenShapeDepth(t.PenX, t.PenY);
    w *= DabRatio(b, c);
    if (w <= 0) return w;
    const CapturedTexel src = SourceTexel(t.Position, scale, t.ViewX, t.ViewY, false);
    const PaintChannels ch = PenChannelsOn();
    scene::TileLayerTexel& cur = *t.Current;
    const scene::TileLayerTexel& start = t.Start ? *t.Start : cur;
    const float k = CloneTool::ColorOpacity;
    if (ch.depth) {
        const float d = CloneTool::DepthOpacity;
        // With d 0.25, a start of 2 and a source of 10 the goal is 4.
        const float h = d < 1 ? d * src.Height + (1.0f - d) * start.Depth : src.Height;
        cur.Depth = (1.0f - w) * cur.Depth + h * w;
    }
    if (ch.specular) {
        const float ws = std::min(w * k, 1.0f);
        const float target = k < 1 ? k * src.Specular + (1.0f - k) * float(start.Specular) : src.Specular;
        // The clamp has to come before the cast, because converting an out-of-range float to
        // uint8_t is undefined. The fraction is cut off.
        cur.Specular = uint8_t(std::clamp(float(cur.Specular) * (1.0f - ws) + target * ws, 0.0f, 255.0f));
    }
    if (ch.colour) {
        const float kk = std::min(k * DabRatio(b, c), 1.0f);
        const float a = src.Opacity * kk;
        float sc[4], cc[4];
        UnpackColor(start.Colour, sc);
        UnpackColor(cur.Colour, cc);
        const float startAlpha = sc[3], currentAlpha = cc[3];
        float col[3];
        // Lays the source over the stroke-start paint, with colours multiplied by their alpha. An
        // opaque start of 100 under a source of 200 at a = 0.5 gives 150.
        for (int q = 0; q < 3; ++q) col[q] = sc[q] * (1.0f - a) * startAlpha / 255.0f + src.Colour[q] * a;
        const float alpha = std::min(255.0f - (255.0f - startAlpha) * (1.0f - a), 255.0f);
        // Divides the alpha out again. Over a fully transparent start the sum above is 100 and
        // alpha 127.5, which gives back the source's 200. A zero alpha would divide by zero and is
        // skipped.
        if (alpha > 0)
            for (float& v : col) v = std::min(v / (alpha / 255.0f), 255.0f);
        // This is the alpha after the dab. Both colours are weighted by their own alpha, so a
        // transparent texel adds no tint; if the result is 0 the texel is left alone.
        const float e = alpha * w + (1.0f - w) * currentAlpha;
        if (e > 0) {
            float out[4];
            for (int q = 0; q < 3; ++q) out[q] = (col[q] * alpha * w + cc[q] * currentAlpha * (1.0f - w)) / e;
            out[3] = (1.0f - w) * currentAlpha + alpha * w;
            ClampColor255(out);
            const uint32_t packed = PackColor(out);
            // The top byte holds the alpha: with transparency locked it is kept and only the three
            // colour bytes are replaced.
            if (t.Layer && t.Layer->LockTransparency)
                cur.Colour = (cur.Colour & 0xFF000000u) | (packed & 0x00FFFFFFu);
            else
                cur.Colour = packed;
        }
    }
    return w;
}

namespace {

// A shape point through the clone transform (the shape drawn where it copies
// from).
void ThroughCloneTransform(float* x, float* y) {
    // Both results are computed before either coordinate is written, since the transform needs the
    // old pair.
    const cVec2 q = CloneTransform(cVec2(*x, *y));
    *x = q.x, *y = q.y;
}

void DrawMarker(const cVec2& p, uint32_t colour) {
    ui::DrawCircle(p.x, p.y, 4.0f, 0.0f, colour);
    ui::DrawLineZ1(p.x - 6.0f, p.y, p.x + 6.0f, p.y, 0.0f, colour);
    ui::DrawLineZ1(p.x, p.y - 6.0f, p.x, p.y + 6.0f, 0.0f, colour);
}

// The pointer where the view's projections put points (x from the view's
// left, y down from its top): the source, the reference and the markers are
// all kept there, so that they compare with the projected surface points.
cVec2 PointerInView() {
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    return ui::PointerToScreen(pointer[0], pointer[1]);
}

// A new source: the shape points collected so far are dropped.
void DropShapePoints() {
    StrokePointList.NValues = 0;
    ShapeState().present = false;
}

}  // namespace

// Runs one frame of picking and tells whether this frame may paint. Ctrl with the button down sets
// the source; after Ctrl is let go the reference follows the pointer; the next press fixes it.
bool ClonePickFrame(bool ctrl, bool down, const cVec2& pointer) {
    // The guard ends once the button is up, so the press after it counts as a new one.
    if (!down) CloneTool::PickPress = false;
    if (ctrl) {
        if (down) {
            SetCloneSource(pointer.x, pointer.y);
            CloneTool::Picking = CloneTool::PickPress = true;
            DropShapePoints();
        }
        // True here does not start a stroke: the caller tests Ctrl itself before painting.
        return true;
    }
    if (CloneTool::Picking) SetCloneReference(pointer.x, pointer.y);
    // The Ctrl-click's own press (Ctrl let go before the button, or in the
    // frame the button comes up, which counts as pen down) is no stroke: it
    // would end picking where it began, freezing an offset of 0 that
    // clones every point onto itself.
    if (CloneTool::PickPress) return false;
    // The reference was updated just above, so it freezes at the point of this press. Returning
    // true lets the same press begin the stroke.
    if (down && CloneTool::Picking) {
        DropShapePoints();
        CloneTool::Picking = false;
    }
    return true;
}

void CloneTool::ProcessInput() {
    // Comes first, so that the samples painted in this frame look up the refreshed capture.
    UpdateTriangleCapture();
    if (CloneType == 5) {
        // The pen copy needs the retopology symmetry; without it the
        // translation takes over and the user may set the symmetry up.
        if (!retopo::TopoSymmetryReady()) {
            // Set before the dialog opens, so cancelling it leaves the tool in translation.
            CloneType = 0;
            if (ui::ShowModalDialog("SETUP_TOP_SYMM", "TOP_SYMM_MISS", ui::DialogButtonsOkCancel, 0) == 1)
                ActivateToolByName("TopoSymmTool");
        } else if (PenToolPaintsNow()) {
            retopo::TopoSymmPenCopyStep();
        }
        return;
    }
    const cVec2 pointer = PointerInView();
    const bool down = app::PaintRoom().strokeActive || PenDown;
    bool mayPaint = true;
    // The symmetric copy has no source to pick, and while Alt is held the picking state is left as
    // it is.
    if (!SymmetricCopy() && !app::IsAltPressed()) mayPaint = ClonePickFrame(app::IsCtrlPressed(), down, pointer);
    if (mayPaint && !app::IsCtrlPressed() && !app::IsAltPressed() && ShapeMode == 0) {
        if (app::PaintRoom().shiftSmoothing) {
            TheSmoothModificator().Apply();
        } else if (down && Stroke.Pick && !app::IsUiCapturingInput()) {
            // Copied to the store before the run, so the samples are taken with the current
            // setting.
            CloneSurfaceStore().ThroughAllLayers = ThroughAllLayers;
            if (SymmetricCopy())
                RunModificator(CloneVertexOp, true, false);
            else
                RunModificatorMirrored(CloneVertexOp, true, false);
        }
    }
    DrawOverlay();
}

void CloneTool::DrawOverlay() {
    if (CloneType == 4 && (SymmetryFlags & 7) == 0) {
        // Symmetry X through the symmetry menu's own mode, which the frame
        // step turns into the mask: the mask alone would go back to 0 in the
        // next frame and ask again.
        SymmetryMode = 1;
        // Set at once as well, so that SymmetricCopy already holds for the rest of this frame.
        SymmetryFlags |= 1;
        ui::ShowModalDialog("NO_CLONE_SYMM", " ", ui::DialogButtonsOk, 0);
    }
    const int mask = GetMemberMask();
    // The mask depends on CloneType alone, so the panel is rebuilt when the visible options change
    // and not on every frame.
    if (mask != ShownMask) {
        ShownMask = mask;
        RebuildToolPanel();
    }
    const cVec2 p = PointerInView();
    // With Ctrl held the marker shows the source being picked, otherwise the place that the point
    // under the pointer copies from.
    const cVec2 target = app::IsCtrlPressed() ? p : CloneTransform(p);
    if (ShapeMode != 0 && ShapeState().present) DrawStrokeHelpers(ThroughCloneTransform, 0x60FF0000u);
    if (SymmetricCopy()) return;
    DrawMarker(target, 0xF0FF0000u);
    cVec2 centre, normal;
    // Must come before the mirror line, which uses the centre filled in here; type 1 satisfies
    // both calls.
    if (GetCloneCentre(centre)) DrawMarker(centre, 0xF000FF00u);
    if (GetMirrorNormal(normal))
        ui::DrawLineZ1(centre.x - 100.0f * normal.x, centre.y - 100.0f * normal.y, centre.x + 100.0f * normal.x,
                       centre.y + 100.0f * normal.y, 0.0f, 0xF000FF00u);
    comms::RenderSystem::FlushAll();
}

// Does not refresh the triangle capture itself, so the lookups read the one already in place.
void CloneTool::DoDab(float x, float y, float width, float height) {
    CloneSurfaceStore().ThroughAllLayers = ThroughAllLayers;
    const Rect rect{x, y, width, height};
    CollectFacesInRect(rect);
    ApplyDabWithSymmetry(CloneVertexOp, rect, 0, true);
}

CloneTool& GetCloneTool() {
    static CloneTool* tool = new CloneTool();
    return *tool;
}

// Pairs the two sample forms for the stroke code, then adds the tool under its name.
void RegisterCloneTool() {
    scene::RegisterTexelOperation(CloneVertexOp, CloneMicroVertexOp);
    RegisterTool(&GetCloneTool(), "CloneTool");
}

}  // namespace paint
