// The fill tool's click: from the press to the written region, the handle
// picks of the gradient, the dab of spline strokes and the registration.
#include <cmath>
#include <string>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "ClassEngine/hooks.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/render/batches.h"
#include "paint/strokes/packed_colour.h"
#include "paint/tools/colour_dependence.h"
#include "paint/fill/fill_pattern_library.h"
#include "paint/fill/fill_patterns.h"
#include "comms/io/io_hooks.h"
#include "comms/widgets/picking.h"
#include "io/exchange/expand_surface.h"
#include "paint/layers/layers.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_styles.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/fill/fill_tool.h"
#include "paint/fill/fill_writers.h"
#include "paint/tools/freeze_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/paint_undo.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/commands/commands.h"
#include "ui/options/draw2d.h"
#include "ui/options/text_draw.h"
#include "ui/kit/localized_text.h"
#include "ui/panels/panels.h"
#include "paint/pens/selection_shapes.h"
#include "ui/options/option_values.h"
#include "voxel/tool/room_services.h"

namespace paint {

using comms::cVec3;

namespace {

// Every pen and tool value a fill overrides, put back when it goes out of
// scope, so that each way out of a fill restores them.
class FillOverrides {
public:
    // The snapshot is taken at construction, so an instance must exist before the first value is
    // overridden; Press and DoDab both create theirs ahead of their own changes.
    FillOverrides()
        : radius_(ui::opt::GeneralPen.PenRadius),
          dabRadius_(Stroke.Radius),
          strokeMode_(StrokeMode),
          useInOtherTools_(FillTool::UseInOtherTools),
          facing_(Stroke.CullBackfaces),
          depth_(ui::opt::GeneralPen.DeepDegree) {
        for (int i = 0; i < 4; ++i) colour_[i] = CurrentColor[i];
    }
    ~FillOverrides() {
        // The flag guards this call because Press has returns that come before UseShapeZero, and
        // on those paths there is no replaced shape to put back.
        if (penShape_) RestorePenShape();
        FillTool::UseInOtherTools = useInOtherTools_;
        for (int i = 0; i < 4; ++i) CurrentColor[i] = colour_[i];
        ui::opt::GeneralPen.PenRadius = radius_;
        ui::opt::GeneralPen.DeepDegree = depth_;
        Stroke.Radius = dabRadius_;
        StrokeMode = strokeMode_;
        Stroke.CullBackfaces = facing_;
        // This tests the value restored a few lines above, not the one the fill may have set. The
        // modificator outlives the fill when other tools share it; otherwise the pointer is
        // cleared so that later strokes are not modulated.
        if (!FillTool::UseInOtherTools) {
            ActiveFillModificator = nullptr;
            FillInTextureSpace = false;
        }
    }
    // A copy would run the destructor's restore a second time, possibly over values changed since.
    FillOverrides(const FillOverrides&) = delete;
    FillOverrides& operator=(const FillOverrides&) = delete;

    // Pen shape 0 (restored with the rest).
    void UseShapeZero() {
        UseDefaultPenShape();
        penShape_ = true;
    }
    // Pen radius and dab radius for the fill: 20 with a texture pattern, else 7;
    // stroke mode 2.
    void SetFillPen() {
        // With a pen style index of 0 both radii become 7, with another index 20. FillContextFor
        // derives its radius from this value, so the pen has to be set before the context is
        // filled.
        const float r = CurrentPenStyleIndex != 0 ? 20.0f : 7.0f;
        ui::opt::GeneralPen.PenRadius = r;
        Stroke.Radius = r;
        StrokeMode = 2;
    }

private:
    float radius_, dabRadius_;
    int strokeMode_;
    bool useInOtherTools_, facing_;
    float depth_;
    float colour_[4];
    bool penShape_ = false;
};

scene::PaintScene& S() { return scene::AppScene; }

// Callers divide by the result, so a zero, negative, infinite or NaN display scale is replaced by
// 1.
float SceneScale(const scene::PaintScene& s) {
    return s.DisplayScale > 0 && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1.0f;
}

// The writers run one by one when they change the pen's working colour.
bool WritersSerial() { return FillTool::LinesMode && FillTool::GradientType == 0; }

// Calls fn once for each index below count. In the parallel case the order is undefined and calls
// overlap, so fn may rely on neither the previous entry nor unshared access to common state.
template <class Fn>
void RunEntries(int count, Fn fn) {
    if (WritersSerial() || !ui::opt::UseMultiCore) {
        for (int i = 0; i < count; ++i) fn(i);
        return;
    }
    // A range is split only while it holds more than 256 entries, so a small region runs as one
    // task instead of paying for scheduling.
    tbb::parallel_for(tbb::blocked_range<int>(0, count, 256), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i != r.end(); ++i) fn(i);
    });
}

// Gathers the settings the entry writers need into the shared FillContext before they start. It
// reads the current layer, channel switches and pen radius at the moment of the call, so later
// changes to those do not reach the running fill.
void FillContextFor(bool smoothing, bool lockTransparency, bool freezeMode, bool subtract) {
    scene::PaintScene& s = S();
    FillContextState& c = FillContext;
    c.Layer = s.GetLayerById(s.CurrentLayerId);
    c.Depth = ui::opt::EnableChannels[0];
    c.Colour = ui::opt::EnableChannels[1];
    c.Specular = ui::opt::EnableChannels[3];
    c.Smooth = smoothing;
    // The lock takes effect only when the caller asks for it and the layer exists and has it set.
    // The texel fill asks for it, the point fill passes false.
    c.LockTransparency = lockTransparency && c.Layer && c.Layer->LockTransparency;
    c.FreezeMode = freezeMode;
    c.Subtract = subtract;
    // With the fill pen's radius 7 and a display scale of 2 this gives 7 / 1.2 / 2, about 2.92, a
    // length in the model's own units.
    c.Radius = ui::opt::GeneralPen.PenRadius / 1.2f / SceneScale(s);
    c.FreezeDegree = FillTool::FreezeDegree;
}

// The pen's strength follows the cavity (dependence modes 14 and 15): the
// cavity of every face of the texel region is measured anew in its render
// target's store before the writes read it.
void RecomputeRegionCavity(scene::PaintScene& s) {
    BitArray seen;
    for (const io::TexelRegionEntry& e : io::FillRegion.Texels) {
        // Many entries lie on the same face, and the bit array makes its frames be rasterized
        // once. The range test comes first because the index is used for the bit array and the
        // face list.
        if (e.Face < 0 || e.Face >= s.Faces.NValues || seen.Test(e.Face)) continue;
        seen.Set(e.Face, true);
        const scene::FacePatch& f = s.Faces[e.Face];
        if (!f.TexelList) continue;
        if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget)) grid->RasterizeFaceFrames(e.Face, 1);
    }
}

// Texel mode: the face's texel nearest to the pick point, the region over the
// texel store, one write per entry, one undo step.
void FillTexelFace(FillTool& tool, int face, bool smoothing) {
    // The caller has checked that the face index is valid, that the face has a texel list and that
    // its render target has a grid; none of this is tested again here.
    scene::PaintScene& s = S();
    const scene::FacePatch& f = s.Faces[face];
    const scene::FaceTexel* texels = f.TexelList->Texels();
    // The pick point is in displayed units while texel positions are in model units, hence the
    // division by the scale.
    const cVec3 p = s.PenHit.Point / SceneScale(s);
    // In the texture view the pick point in the render target's texels: the
    // picked (u, v) over the target's size (the pick's point is the model
    // point unless the view reports texels).
    float pu = 0, pv = 0;
    if (s.PenHit.TextureHit) {
        const scene::MRenderTarget* rt =
            f.RenderTarget >= 0 && f.RenderTarget < s.RenderTargets.NValues ? s.RenderTargets[f.RenderTarget] : nullptr;
        // A picked U of 0.25 on a target 2048 texels wide gives 512, comparable with a texel's X.
        // Without a valid target both coordinates stay 0.
        pu = s.PenHit.U * float(rt ? rt->rtSizeX : 0);
        pv = s.PenHit.V * float(rt ? rt->rtSizeY : 0);
    }
    int best = -1;
    float bestD = 0;
    for (int i = 0; i < f.TexelList->Count; ++i) {
        float d;
        if (s.PenHit.TextureHit) {
            const float dx = float(texels[i].X) - pu, dy = float(texels[i].Y) - pv;
            d = dx * dx + dy * dy;
        } else {
            const cVec3 q(texels[i].Position[0], texels[i].Position[1], texels[i].Position[2]);
            d = (q - p).Dot(q - p);
        }
        // The first texel is taken unconditionally, and on equal distances the earlier one stays.
        // An empty list leaves best at -1, which skips the expansion below.
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    io::FillRegion.Texels.NValues = 0;
    io::ExpandSurface expand;
    if (best >= 0 && expand.ExpandOverTexels(s, face, texels[best].X, texels[best].Y)) {
        // The region must already be collected, since its entries name the faces to measure, and
        // the writes must not have begun, since they read the cavity.
        if (DependenceMode == 14 || DependenceMode == 15) RecomputeRegionCavity(s);
        FillContextFor(smoothing, true, tool.FillWithFreeze, tool.subtracts);
        // The current scene pointer is switched for the duration of the writes and put back
        // afterwards, so code that runs later sees the scene it had before.
        const scene::PaintScene* saved = scene::CurrentPaintScene;
        scene::CurrentPaintScene = &s;
        // Runs on the calling thread before the entries are handed out, because RunEntries may
        // spread them over several threads.
        PrepareTexelRegionTiles(s);
        RunEntries(io::FillRegion.Texels.Count(), [](int i) { FillTexelEntry(i); });
        scene::CurrentPaintScene = const_cast<scene::PaintScene*>(saved);
    }
    // The region is a shared object, so its storage is released here instead of staying allocated
    // until the next fill.
    io::FillRegion.Texels.Free();
    scene::PushSurfaceUndo(true);
    // The displaced view shows the new depths once its cell meshes are rebuilt.
    if (ui::opt::PenInterface.DisplaceObject) s.MarkCellMeshesStale();
}

// Point mode: the patch point nearest to the pick point, the region over the
// patches, layer data with undo backups for the faces around it, the writes,
// then recomposite and refresh; one undo step for the gesture.
void FillPointFace(FillTool& tool, int face, bool smoothing) {
    scene::PaintScene& s = S();
    const scene::FacePatch& f = s.Faces[face];
    const cVec3 p = s.PenHit.Point / SceneScale(s);
    int column = 0, row = 0;
    // A face without patch points skips the search, and the expansion then starts from column 0,
    // row 0.
    if (f.MicroVertices && f.Width > 0 && f.Height > 0) {
        float bestD = -1;
        for (int j = 0; j < f.Height; ++j)
            for (int i = 0; i < f.Width; ++i) {
                // Patch points are stored row by row: with a width of 9, column 3 of row 2 is
                // element 2 * 9 + 3 = 21.
                const cVec3 d = f.MicroVertices[j * f.Width + i].Position - p;
                const float dd = d.Dot(d);
                if (bestD < 0 || dd < bestD) {
                    bestD = dd;
                    column = i;
                    row = j;
                }
            }
    }
    // The flag is forced on for the expansion and the writes and put back near the end of this
    // function. There is no return in between, and one added there would have to restore it too.
    const bool savedOther = FillTool::UseInOtherTools;
    FillTool::UseInOtherTools = true;
    io::ExpandSurface expand;
    io::ExpandRegion& region = io::FillRegion;
    if (expand.ExpandOverPatches(s, face, column, row)) {
        FillContextFor(smoothing, false, tool.FillWithFreeze, tool.subtracts);
        const int faces = s.Faces.NValues;
        const bool progress = region.Patch.Count() > io::kLongFillQuestion;
        // The corner vertices of the region's faces follow their patches'
        // rebuild (marked), then get their weight back to 1.
        DynArray<int> corners;
        std::vector<int> flagged;
        for (int i = 0; i < faces; ++i) {
            // Layer data is made for the region's faces in this serial loop, before the point
            // writers run, possibly in parallel.
            if (region.LayerDataFaces.Test(i)) s.EnsureFaceLayerData(i);
            if (region.TouchedFaces.Test(i)) {
                // The array is reused from face to face, so its count is reset before the corners
                // are gathered.
                corners.NValues = 0;
                s.GetFaceCorners(i, corners);
                for (const int c : corners) {
                    if (c < 0 || c >= s.Corners.NValues) continue;
                    const int v = int(s.Corners[c].VertexIndex);
                    // Neighbouring faces share vertices. The mark lets a vertex into the list
                    // once, which matters because the later loop divides its position by its
                    // weight.
                    if (v < 0 || v >= s.Vertices.NValues || s.Vertices[v].Mark) continue;
                    s.Vertices[v].Mark = 1;
                    flagged.push_back(v);
                }
            }
            // In a large region the text is refreshed at face 1000, 2024, 3048 and so on, which
            // keeps the display from slowing the loop.
            if (progress && i >= 1000 && (i - 1000) % 1024 == 0)
                comms::io_hooks::ShowProgressText("FILL_UNDO_PROGRESS", i, faces);
        }
        scene::PaintScene* saved = scene::CurrentPaintScene;
        scene::CurrentPaintScene = &s;
        RunEntries(region.Patch.Count(), [](int i) { FillPointEntry(i); });
        scene::CurrentPaintScene = saved;
        // Recompositing has to follow all the writes, and the refresh has to follow the
        // recompositing of all faces, so these are two full passes and not one combined pass.
        s.ForEachFaceParallel(0, RecompositeRegionFace, 0, 0);
        s.ForEachFaceParallel(0, RefreshRegionFace, 0, 0);
        for (int i = 0; i < faces; ++i) {
            if (!region.LayerDataFaces.Test(i)) continue;
            s.SetFaceDirty(i);
            s.UpdateFreezeState(i);
            s.InvalidateFaceCells(i);
        }
        for (const int v : flagged) {
            scene::SceneVertex& x = s.Vertices[v];
            // A position accumulated with weight 4 as (8, 4, 0) becomes (2, 1, 0). A weight of
            // zero or less leaves the position as it is, which avoids a division by zero.
            if (x.Weight > 0 && x.Weight != 1.0f) x.Position = x.Position / x.Weight;
            x.Weight = 1.0f;
            // The mark must be cleared, or the next fill would take this vertex for one already
            // collected and skip it.
            x.Mark = 0;
            s.NotifyVertexMoved(v);
        }
        // Each normal is its own fallback, for the case that it cannot be normalized.
        for (cVec3& n : s.Normals) n.NormalizeOr(n);
        scene::PushSurfaceUndo(true);
    }
    FillTool::UseInOtherTools = savedOther;
    region.Patch.Free();
}

}  // namespace

bool FillTool::OnLeftButtonDown() { return Press(app::IsShiftPressed(), app::IsCtrlPressed()); }

// Returns false when the press belongs to a gradient handle pick, which ProcessInput carries out,
// and true when the press is used up here, including the cases where there is nothing to fill or
// the layer is hidden.
bool FillTool::Press(bool shift, bool ctrl) {
    subtracts = false;
    if (selects) {
        // A plain press starts a new selection by clearing the old one. Shift keeps what is there
        // and adds to it; ctrl keeps it and takes the new region away.
        if (!shift && !ctrl) GetFreezeTool().Unfreeze(-1, -1);
        if (ctrl) subtracts = true;
    }
    if (LinesMode) {
        if (IsNearHandle(0)) pickState = 9;
        // Where the two handle spheres overlap under the pointer, the second handle wins because
        // it is tested last.
        if (IsNearHandle(1)) pickState = 10;
    }
    FillOverrides overrides;
    Stroke.CullBackfaces = false;
    scene::PaintScene& s = S();
    const bool hasVolume = ui::ShowVoxelsInPaintRoom && voxel::HasCurrentVolume();
    if (s.Faces.NValues == 0 && !hasVolume) return true;
    // pickPress covers the press whose pick has already finished: pickState is 0 again by then,
    // yet the button is still down and must not start a fill.
    if (pickState != 0 || pickPress) return false;
    if (CurrentLayerIsHidden(s)) {
        ui::WarnInvisibleLayer();
        return true;
    }
    FillContext.TexturePositions = ActivateFillModificator();
    // Freezing takes precedence: with FillWithFreeze on, neither shift nor FillWithSmooth turns
    // smoothing on.
    const bool smoothing = (shift || FillWithSmooth) && !FillWithFreeze;
    // This has to run before SetFillPen, which sets the stroke mode to 2 and replaces
    // Stroke.Radius. Up to then both still hold the user's values, from which the gradient handles
    // are taken.
    if (StrokeMode == kStrokeLines || StrokeMode == kStrokeCurves) {
        GradientHandles.First = Stroke.PrevPoint;
        GradientHandles.Second = Stroke.CurPoint;
        GradientHandles.FirstRadius = Stroke.PrevRadius;
        GradientHandles.SecondRadius = Stroke.Radius;
    }
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) grid->SetCurrentLayer(s.CurrentLayerId);
    overrides.UseShapeZero();
    // Set up before SetFillPen replaces the pen radius; DoDab keeps the same order.
    SetupPatternSpace(true);
    overrides.SetFillPen();
    io::ExpandParams.Tolerance = UseColorDiff ? ColorDiff : 10000.0f;
    io::ExpandParams.FillWithFreeze = FillWithFreeze;
    io::ExpandParams.IgnoreFreeze = selects;

    // In the 2D texture view the region keeps to the clicked UV island.
    s.IslandFill = s.PenHit.TextureHit ? 1 : 0;
    const int face = s.PenHit.Face;
    // A press that hits no face can still fill the voxel surface at the pick point, provided a
    // volume is shown.
    if (face < 0 || face >= s.Faces.NValues) {
        if (hasVolume) FillVoxelSurface(*this, s.PenHit.Point);
        return true;
    }
    // Both the texel list and the render target's grid are needed for texel mode; a face lacking
    // either is filled by its patch points.
    if (s.Faces[face].TexelList && s.GetRenderTargetGrid(s.Faces[face].RenderTarget))
        FillTexelFace(*this, face, smoothing);
    else
        FillPointFace(*this, face, smoothing);
    // Clears one bit on all faces and leaves the other flags alone: 0xC1 becomes 0x81.
    for (scene::FacePatch& f : s.Faces) f.Flags &= uint8_t(~0x40);
    return true;
}

// While a pick started by command is waiting, the right button switches between the two handles.
// Handle drags, states 9 and 10, are not affected and the press is passed on.
bool FillTool::OnRightButtonDown() {
    if (pickState == 1) {
        pickState = 2;
        return true;
    }
    if (pickState == 2) {
        pickState = 1;
        return true;
    }
    return false;
}

bool FillTool::OnRightButtonUp() {
    CancelPick();
    return false;
}

bool FillTool::OnKeyDown(int key) {
    if (key == 27 && pickState != 0) {
        pickState = 0;
        return true;
    }
    return false;
}

// Measures how close the pointer's pick ray passes to the handle's centre and compares that with
// the handle's radius. Press uses it to start a drag, DrawOverlay to highlight the handle.
bool FillTool::IsNearHandle(int which) {
    float pointer[2] = {0, 0};
    app::GetCursorPos2D(pointer);
    const comms::cSeg ray = ui::GetPointerPickRay(pointer[0], pointer[1]);
    if (ray.IsDegenerate()) return false;
    const cVec3 centre = which == 0 ? GradientHandles.First : GradientHandles.Second;
    const float radius = which == 0 ? GradientHandles.FirstRadius : GradientHandles.SecondRadius;
    comms::cSeg line;
    line.SetRay(ray.start, ray.dir * 1.0e6f);
    const comms::cSegClosest c = line.ClosestPoint(0, centre);
    // The comparison is strict, so a handle of radius 0 cannot be hit.
    return (c.point - centre).Length() < radius;
}

bool FillTool::OnMemberChanged(void*, void*, void*, void*) {
    SavePatternLibrary();
    BuildDistortionList();
    return false;
}

// Keeps the edited copy in step with DistortionType, which counts from 1: 0 means no pattern and 5
// means list entry 4. ProcessInput calls this every time it runs, so the unchanged case returns
// early without saving or rebuilding anything.
void FillTool::UpdatePatternChoice() {
    ClassArray<BasicDistortion>& list = FillPatternList();
    ClassPtr<BasicDistortion>& edited = FillPatternPtr();
    int& previous = PreviousPatternIndex();
    // The edited copy goes back into the list entry it came from. The copy
    // keeps the entry's members (no reset first): the class-wide parameters
    // the two share would be reset with it.
    const auto storeBack = [&] {
        if (edited.Get() && previous >= 0 && previous < list.Count() && list[previous])
            edited.Get()->CopyTo(list[previous], true);
    };
    if (DistortionType <= 0) {
        if (edited.Get()) {
            storeBack();
            edited.ResetMembers(&edited);
            previous = -1;
            RebuildToolPanel();
        }
        return;
    }
    // A value past the end asks for a new custom pattern. With five entries, 6 adds one and stays
    // 6; a larger value is brought down to 6 as well.
    if (DistortionType > list.Count()) {
        list.Add(new CustomPattern());
        DistortionType = list.Count();
        BuildDistortionList();
    }
    const int index = DistortionType - 1;
    const char* text = EnumeratorRegistry::GetOrCreate("DISTORTION_TYPE")->GetNameOfValue(DistortionType);
    // A missing, empty or '#' name does not stand for a class of its own, so such an entry is
    // treated as a custom pattern.
    const std::string className = !text || !text[0] || text[0] == '#' ? "CustomPattern" : text;
    // The class name is compared along with the index because the entry at an unchanged index may
    // now be of another class.
    if (index == previous && edited.Get() && className == edited.Get()->GetClassName()) return;
    // Must come before the copy is reset and previous is changed, otherwise the user's edits would
    // be lost or stored in the wrong entry.
    storeBack();
    edited.ResetMembers(&edited);
    previous = index;
    // A new instance resets its class's shared parameters: the entry's
    // record, taken first, gives them back.
    _str record;
    if (list[index]) list[index]->SaveXmlToString(&record);
    BaseClass* prototype = ClassRegistry::FindPrototype(className.c_str());
    BaseClass* made = prototype ? prototype->CreateInstance() : nullptr;
    if (made && edited.Adopt(made)) {
        if (list[index]) {
            edited.Get()->LoadXmlFromString(&record);
            // Copying back after the load leaves the list entry and the new copy with the same
            // values again.
            edited.Get()->CopyTo(list[index], true);
        }
        // The picture file names arrive with the loaded record, so the pictures can be read only
        // after it.
        edited.Get()->ReloadPictures();
    } else {
        // Reached when the class has no prototype, where made is null and delete does nothing, or
        // when the pointer did not adopt the instance, which is then still owned here.
        delete made;
    }
    SavePatternLibrary();
    BuildDistortionList();
    RebuildToolPanel();
}

void FillTool::ProcessInput() {
    // Remembered before the pick is handled, so that DrawOverlay still shows the prompt in the
    // frame in which the pick completes.
    const int pending = pickState;
    UpdatePatternChoice();
    FillContext.TexturePositions = ActivateFillModificator();
    int mask = GetMemberMask();
    if (DistortionType != 0)
        if (BasicDistortion* p = ChosenPattern()) mask += p->GetMemberMask();
    // The two masks are summed, so a custom pattern going from cube mapping (2) to UV mapping (1)
    // changes the total and the panel is rebuilt with the other members. The initial -1 means
    // nothing has been shown yet and causes no rebuild.
    if (mask != shownMask) {
        if (shownMask != -1) RebuildToolPanel();
        shownMask = mask;
    }
    if (pickState != 0) {
        const bool held = app::Frame().buttons[0];
        const cVec3 point = S().PenHit.Point;
        // The press that ran the pick command (on the panel, its button still
        // down) would otherwise place the point where the pointer is and
        // leave the next click on the model to fill.
        if (!held) pickArmed = true;
        // Handle drags, states above 2, follow the pointer as long as the button is held. A pick
        // started by command also needs the button to have been up once and the pointer to be free
        // of the interface.
        const bool picks = held && (pickState > 2 || (pickArmed && !app::IsUiCapturingInput()));
        if (picks && pickState <= 2) pickPress = true;
        if (picks) {
            if (pickState == 1 || pickState == 9) {
                GradientHandles.First = point;
                GradientHandles.FirstRadius = ui::opt::GeneralPen.PenRadius;
            } else {
                GradientHandles.Second = point;
                GradientHandles.SecondRadius = ui::opt::GeneralPen.PenRadius;
            }
            // A command pick ends with the first point it takes. States 9 and 10 stay, so the
            // handle keeps moving until the button is released.
            if (pickState == 1 || pickState == 2) pickState = 0;
        } else if (pickState == 9 || pickState == 10) {
            pickState = 0;
        }
        if (!LinesMode) pickState = 0;
    }
    if (!app::Frame().buttons[0]) pickPress = false;
    framePick = pending;
    if (!UseInOtherTools) {
        ActiveFillModificator = nullptr;
        FillInTextureSpace = false;
    }
    if (app::IsKeyPressed(27)) pickState = 0;
}

void FillTool::DrawOverlay() {
    StepPreview();
    if (framePick != 0) {
        const float* pointer = app::Frame().pointer;
        ui::DrawText12(pointer[0], pointer[1] + 20.0f,
                       ui::GetLocalizedText(framePick == 1 ? "PICK_LINPT1" : "PICK_LINPT2"), 0xFFFFFFFFu);
    }
    if (!LinesMode) return;
    const auto& pen = ui::opt::GeneralPen;
    const auto packed = [](const float c[4], uint32_t alpha) {
        float v[4] = {c[0] * 255, c[1] * 255, c[2] * 255, 0};
        // Clamping comes before packing so that a channel above 1.0 cannot spill over; the alpha
        // passed in then replaces the top byte.
        ClampColor255(v);
        return (PackColor(v) & 0xFFFFFFu) | (alpha << 24);
    };
    const GradientHandlePair& h = GradientHandles;
    // Without the depth test the line and handles show through the model. Drawing is batched, so
    // the flushes have to happen before the test is switched on again.
    comms::RenderSystem::SetDepthTest(false);
    app::DrawThickLine3D(h.First, h.Second, packed(pen.Color, 0xFF), packed(pen.Color2, 0xFF));
    comms::RenderSystem::FlushAll();
    for (int k = 0; k < 2; ++k) {
        // The handle under the pointer is drawn opaque, the other one with alpha 0x80, about half.
        const uint32_t colour = packed(k == 0 ? pen.Color : pen.Color2, IsNearHandle(k) ? 0xFFu : 0x80u);
        const cVec3& centre = k == 0 ? h.First : h.Second;
        const float radius = k == 0 ? h.FirstRadius : h.SecondRadius;
        app::DrawDebugSphere(centre.x, centre.y, centre.z, radius, colour, false);
    }
    comms::RenderSystem::FlushAll();
    app::RestoreDefaultRenderState();
    comms::RenderSystem::SetDepthTest(true);
}

void FillTool::DoDab(float x, float y, float width, float height) {
    FillOverrides overrides;
    // The sign change lasts for this dab only, because overrides has already saved the original
    // depth.
    if (IsInvertActive()) ui::opt::GeneralPen.DeepDegree = -ui::opt::GeneralPen.DeepDegree;
    StrokeMode = 2;
    SetupPatternSpace(false);
    const float r = CurrentPenStyleIndex != 0 ? 20.0f : 7.0f;
    ui::opt::GeneralPen.PenRadius = r;
    Stroke.Radius = r;
    FillContext.TexturePositions = ActivateFillModificator();
    FillContext.FreezeMode = FillWithFreeze;
    Stroke.CullBackfaces = false;
    overrides.UseShapeZero();
    const Rect rect{x, y, width, height};
    CollectFacesInRect(rect);
    // The point function chosen here also selects the texel version, through the pairs registered
    // in RegisterFillTools.
    ApplyDabWithSymmetry(FillWithFreeze ? FillPointFreeze : FillPointColor, rect, BorderWidth, true);
}

void FillTool::SaveStoreFile(const char* path) {
    if (!path || !SaveXmlFile(path)) hooks::Log("Fill: the settings could not be written to %s", path ? path : "");
}

// Goes through the file twice: first to count and log the tags no member answers to, then to load
// the rest. Unknown tags do not make it fail, so a caller that cares must look at lastUnknownTags.
// An unreadable file leaves the settings untouched.
bool FillTool::LoadStoreFile(const char* path) {
    lastUnknownTags = 0;
    XmlNode tree;
    if (!path || !tree.Load(path)) {
        hooks::Log("Fill: %s is not a readable settings file", path ? path : "");
        return false;
    }
    // The members have to be registered before FindMember can match tags against them.
    RegisterMembers();
    for (int i = 0; i < tree.ChildCount(); ++i) {
        XmlNode* child = tree.Child(i);
        BaseClass* handler = nullptr;
        void* address = nullptr;
        void* extra = nullptr;
        if (child && !FindMember(child->GetTag(), handler, address, extra, this, nullptr)) {
            ++lastUnknownTags;
            hooks::Log("Fill: %s: unknown setting <%s> left out", path, child->GetTag());
        }
    }
    ErrorCollector quiet;
    LoadFromXml(&tree, this, &quiet, nullptr);
    RebuildToolPanel();
    return true;
}

ToolIcon FillTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 13;
    return icon;
}

ToolIcon MagicWand::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 31;
    return icon;
}

void RegisterFillTools() {
    // Each point writer is paired with its texel counterpart, so a new point writer passed to the
    // dab code needs its own pair here.
    scene::RegisterTexelOperation(FillPointColor, FillTexelColor);
    scene::RegisterTexelOperation(FillPointFreeze, FillTexelFreeze);
    RegisterTool(&GetFillTool(), "FillTool");
    RegisterTool(&GetMagicWand(), "MagicWand");
}

}  // namespace paint
