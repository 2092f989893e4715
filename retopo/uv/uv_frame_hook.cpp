// The per-frame input hook of the UV tool (and of the retopology tool, which
// inherits it): the automatic unwrap at a mode change, the preview window,
// the current and default group, the path prompts and path drags, the UV
// element conversions, the UV brush and tweak, the retopology groups panel
// and the preview's visibility.
#include "retopo/uv/uv_frame_hook.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/startup/app_main.h"
#include "app/services/dialog_utils.h"
#include "app/input/input_queries.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/retopo_groups.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_commands.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_view.h"
#include "comms/render/batches.h"
#include "ui/commands/drag_metadata.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/folders.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panel_builders.h"
#include "ui/menus/room_commands.h"
#include "ui/options/option_values.h"
#include "voxel/tool/voxel_tool.h"

namespace retopo {

using comms::cVec2;

namespace {

// What the hook keeps from one frame to the next, for the whole program.
struct FrameMemory {
    // The first frame counts as a mode change unless the tool starts in mode 0.
    int mode = 0;
    bool pointerTaken = false;
    float pointer[2] = {0, 0};
    bool bodyTaken = false;
    bool body = false;
    // Set by the first brush frame and not cleared again, so the first brush frame after a pause
    // measures the whole pause; the cap in UVBrushStrength bounds what that adds.
    bool brushTicking = false;
    uint32_t brushTick = 0;
    // Layout hash of the group list the panel was last built from; UpdateGroupsPanel rebuilds when
    // it differs.
    int groupsHash = -1;
};
FrameMemory& Memory() {
    static FrameMemory m;
    return m;
}

constexpr int kModeUVPath = 16, kModeSelPath = 17;

// A stroke runs in the view.
bool ViewStrokeInProgress() { return paint::PenDown; }

cVec2 Pointer() { return cVec2(float(ui::Input().MouseX), float(ui::Input().MouseY)); }

// The group buttons.
bool GroupButton(UV_map_Tool* tool, int i) {
    if (!tool) return false;
    switch (i) {
        case 0: tool->AddRetopoGroup(); break;
        case 1: DeleteCurrentGroup(*tool); break;
        case 2: SubdivideGroup(*tool); break;
        case 3: SymmetrizeGroup(*tool); break;
        case 4: SelectGroupFaces(*tool); break;
        case 5: MoveSelectionToGroup(tool->Mesh); break;
        case 6: DeleteGroupFaces(*tool); break;
        default: return false;
    }
    // An index outside 0 to 6 has returned by now, so only a button that ran its action marks the
    // mesh as changed.
    tool->Mesh.Changed = true;
    return true;
}

// A group row dropped onto the delete button.
bool GroupDroppedOnDelete(UV_map_Tool* tool) {
    // Both casts give null for a drag of something else, such as a widget that does not belong to
    // a group, and the drop is then refused.
    auto* meta = dynamic_cast<ui::DragMetadata*>(ui::DragSourceObject());
    auto* group = meta ? dynamic_cast<RetopoGroup*>(meta->owner) : nullptr;
    if (!tool || !group) return false;
    DeleteGroupOfWidget(*tool, group);
    return true;
}

bool TintOnHover() {
    if (auto* w = ui::GetCurrentWidget()) w->Colour = w->IsHovered() ? 0x60FFFFFFu : 0;
    return false;
}

// The button row at the bottom of the panel.
bool KeepRowAtBottom() {
    // Runs at each paint of the row, so the row follows the panel when it is resized: a panel 300
    // high puts it at Y 277, ending at 297.
    ui::BaseWidget* row = ui::GetCurrentWidget();
    ui::BaseWidget* panel = row ? row->GetParentWidget() : nullptr;
    if (!panel) return false;
    row->X = 1;
    row->Y = panel->Height - 23;
    row->Width = panel->Width - 1;
    row->Height = 20;
    return false;
}

int GroupIconSheet() {
    static ui::OnceTexture dark, light;
    return ui::IsUiStateBit7Clear() ? dark.Get("textures/dark/LayersIcons.tga")
                                    : light.Get("textures/light/LayersIcons.tga");
}

// One index picks the action in GroupButton, the icon cell here and the hint below, so a button
// that moves or is added must change in all three.
constexpr int kGroupCells[7] = {0, 1, 9, 8, 12, 13, 11};
constexpr const char* kGroupHints[7] = {"ADD_NEW_LAYER_HINT",    "DELETE_LAYER_HINT",     "SUBDIV_RTP_LAYER_HINT",
                                        "SYMM_RTP_LAYER_HINT",   "SELECT_RTP_LAYER_HINT", "SEL_TO_RTP_LAYER_HINT",
                                        "CLEAR_RTP_LAYER_HINT"};

}  // namespace

// ---------------------------------------------------------------------------
// Pieces

float UVBrushStrength(uint32_t elapsedMs) {
    // The cap keeps a stall from turning into one huge pull. With DeepDegree at 1, 300 ms give 0.2
    // and anything from 500 ms on gives a third, before pressure.
    const float dt = float(std::min<uint32_t>(elapsedMs, 500));
    float s = dt * ui::opt::GeneralPen.DeepDegree / 1500.0f;
    if (paint::AllowDepthVariation) s *= paint::PenPressure;
    return s;
}

bool FallBackToVisibleGroup(ClusteredMesh& mesh) {
    const int n = mesh.Groups.Count(), c = mesh.CurGroup;
    // An index out of range, an empty slot or a shown group leaves the choice alone, so a mesh
    // without groups is accepted too.
    if (c < 0 || c >= n || !mesh.Groups[c] || mesh.Groups[c]->Visible) return false;
    // Later groups win even when an earlier one is nearer: with group 1 current, groups 1 and 2
    // hidden and 0 and 3 shown, the result is 3. With all hidden, the current group stays.
    int found = -1;
    for (int g = c; g < n && found < 0; ++g)
        if (mesh.Groups[g] && mesh.Groups[g]->Visible) found = g;
    for (int g = c; g >= 0 && found < 0; --g)
        if (mesh.Groups[g] && mesh.Groups[g]->Visible) found = g;
    if (found < 0 || found == c) return false;
    mesh.CurGroup = found;
    mesh.Changed = true;
    return true;
}

void TidyPathPoints(ClusteredMesh& mesh, bool dropDuplicates) {
    if (dropDuplicates) {
        DynArray<int>& p = mesh.PathPoints;
        // At most one repeat goes per call, because the removal shifts the indices being walked;
        // further repeats go on later calls, each with its own undo step.
        for (int i = 1; i < p.NValues; ++i) {
            if (p[i] != p[i - 1]) continue;
            PushRetopoUndo(1);
            // Both entries hold the same vertex, so the list comes out the same whichever goes. In
            // 4, 7, 7 entry 1 is removed and the cursor becomes 2, one past the end; in 4, 4, 7 it
            // becomes 1 and stands on the 7.
            p.RemoveRange(i == p.NValues - 1 ? i - 1 : i, 1);
            mesh.PathCursor = i;
            break;
        }
    }
    // Runs with or without dropDuplicates, since an edit of the mesh can leave old indices behind.
    // One bad index discards the whole path, and the loop must stop there because its storage has
    // just been freed.
    for (int v : mesh.PathPoints)
        if (v < 0 || v >= mesh.Positions.NValues) {
            mesh.PathPoints.Free();
            mesh.PathCursor = 0;
            break;
        }
}

void UVBrushStep(UV_map_Tool& tool, uint32_t elapsedMs, const cVec2& pointer, const cVec2& previous, bool held,
                 bool shift, bool ctrl) {
    ClusteredMesh& mesh = tool.Mesh;
    // Indices and weights are parallel arrays and are emptied together. An empty set also makes
    // DragUVBrushSet return at once.
    if (!held) {
        mesh.SoftIndices.Free();
        mesh.SoftWeights.Free();
        return;
    }
    UpdateUVViewScale();
    if (shift || ctrl) {
        const cVec2 c = ScreenToUV(pointer.x, pointer.y);
        const float s = UVBrushStrength(elapsedMs);
        // The pen radius is in pixels; mapping two screen points that far apart and measuring
        // between them gives it in UV units, with any constant offset of the view cancelled. Only
        // PullUVs needs it.
        const cVec2 r0 = ScreenToUV(0, 0), r1 = ScreenToUV(paint::PenRadius, 0);
        const float r = std::sqrt((r1 - r0).x * (r1 - r0).x + (r1 - r0).y * (r1 - r0).y);
        // Pulling and relaxing select afresh under the pen each frame, while the plain drag below
        // moves the set as it stands.
        mesh.SoftSelectUVInPen(true);
        if (ctrl)
            mesh.PullUVs(c.x, c.y, shift ? -s : s, r);
        else
            mesh.RelaxUVs();  // its own strength: the relaxation reads none, so pen pressure would change nothing
        mesh.ForceRefresh = true;
        mesh.Changed = true;
        return;
    }
    DragUVBrushSet(mesh, ScreenToUV(pointer.x, pointer.y) - ScreenToUV(previous.x, previous.y));
}

void DragUVBrushSet(ClusteredMesh& mesh, const cVec2& d) {
    // The shorter length keeps the loop inside both arrays.
    const int n = std::min(mesh.SoftIndices.NValues, mesh.SoftWeights.NValues);
    // Written as a negated comparison so that a NaN movement is turned away along with a zero one.
    if (n == 0 || !(d.x * d.x + d.y * d.y > 0)) return;
    const bool mirrored = paint::SymmetryFlags != 0;
    for (int i = 0; i < n; ++i) {
        const int t = mesh.SoftIndices[i];
        if (t < 0 || t >= mesh.UVVerts.NValues) continue;
        const float w = mesh.SoftWeights[i];
        mesh.UVVerts[t].TexU += d.x * w;
        mesh.UVVerts[t].TexV += d.y * w;
        if (!mirrored) continue;
        const MirrorUVLink* link = mesh.GetUVMirror(t);
        if (!link || link->MirrorUV < 0 || link->MirrorUV >= mesh.UVVerts.NValues) continue;
        // The map is applied to d as a row vector: with M = -1, 0, 0, 1 and weight 0.5, a move of
        // (0.1, 0) shifts the partner by (-0.05, 0).
        const float* M = link->Map;
        mesh.UVVerts[link->MirrorUV].TexU += (d.x * M[0] + d.y * M[2]) * w;
        mesh.UVVerts[link->MirrorUV].TexV += (d.x * M[1] + d.y * M[3]) * w;
    }
    mesh.Changed = true;
}

// ---------------------------------------------------------------------------
// The hook

void UV_map_Tool::RunFrameHook() {
    // This memory is shared by each tool that runs the hook, so a switch between tools carries the
    // last mode, pointer and body state over.
    FrameMemory& m = Memory();
    ClusteredMesh& mesh = Mesh;
    const bool held = app::Frame().buttons[0];
    const cVec2 pointer = Pointer();

    // 1. A new work mode unwraps the faces that have no UVs yet.
    if (UV_WorkMode != m.mode && ui::opt::AutoUnwrapAttachedFaces && mesh.IsUVSetPartlyMapped()) {
        UnwrapNewFaces(mesh);
        // Must follow the unwrap, so that the later steps of this frame work with connectivity
        // that includes the new UVs.
        mesh.RebuildConnectivity();
        mesh.Changed = true;
        mesh.SelFaces.Free();
    }
    // Stored whether or not anything was unwrapped, so turning the option on later has no effect
    // until the next mode change.
    m.mode = UV_WorkMode;

    // 2, 3.
    CreatePreviewWindow();
    if (DragState != 0 && app::IsUiCapturingInput()) DragState = 0;

    // 4 - 6. The current group stays a shown one; a mesh has a group.
    if (!held) FallBackToVisibleGroup(mesh);
    // The first frame takes the current pointer as the previous one; otherwise the first brush
    // drag would jump from (0, 0).
    if (!m.pointerTaken) {
        m.pointer[0] = pointer.x, m.pointer[1] = pointer.y;
        m.pointerTaken = true;
    }
    if (mesh.Groups.Count() == 0) {
        // Comes after the fallback, which does nothing on an empty list; the new group is visible,
        // so it needs no fallback itself.
        auto* group = new RetopoGroup;
        group->Visible = true;
        group->Name.string.Assign("RetopoGroup1");
        group->SetParent(&mesh.Groups);
        mesh.Groups.Add(group);
    }

    const int mode = GetWorkMode();
    // 7. The path modes.
    if (mode == kModeUVPath || mode == kModeSelPath) {
        // Repeats are dropped only between strokes: a point dragged across its neighbour's vertex
        // holds the same index for a moment and would otherwise vanish under the pointer.
        TidyPathPoints(mesh, mode == kModeSelPath && !ViewStrokeInProgress());
        const char* key = "DragPointsOrPressEnter";
        if (mesh.PathPoints.NValues == 0) {
            key = "PickPoint1";
            mesh.PathCursor = 0;
        } else if (mesh.PathPoints.NValues == 1) {
            key = "PickPoint2";
            mesh.PathCursor = 1;
        }
        // Renewed each frame, so the prompt stays while the mode does and runs out soon after.
        ui::ShowTimedHint(ui::GetLocalizedText(key), 500);
        if (ViewStrokeInProgress() && !app::IsUiCapturingInput() && mesh.Hover.Vertex != -1) {
            // With no point or one point the cursor was just set to the count, so the range test
            // below fails and nothing is dragged; moving a point takes a path of at least two.
            const int i = mesh.PathCursor;
            if (i >= 0 && i < mesh.PathPoints.NValues && mesh.PathPoints[i] != mesh.Hover.Vertex)
                mesh.PathPoints[i] = mesh.Hover.Vertex;
            UpdatePathVerts();
        }
    }

    // 8. The UV modes.
    if (mode < 3) {
        if (uvVerts) mesh.UVSelectionToUVVertices();
        if (uvEdges) mesh.UVSelectionToUVEdges();
        if (uvFaces) mesh.UVSelectionToFaces();
        // Body mode already on at the first pass does not count as being switched on.
        if (!m.bodyTaken) m.body = uvBody, m.bodyTaken = true;
        // Only the change from off to on grows the selection to whole islands; later picks in body
        // mode are not grown here.
        if (uvBody && !m.body) {
            mesh.UVSelectionToFaces();
            mesh.RebuildUVEdgeFaces();
            DynArray<int> faces;
            for (int f : mesh.SelFaces) faces.Add(f);
            // Grows until a call returns false; the round limit guarantees an end. The work is
            // done on a copy, which then replaces the selection.
            for (int round = 0; round < 1001 && mesh.GrowToUVIslands(faces); ++round) {
            }
            mesh.SelFaces.Free();
            for (int f : faces) mesh.SelFaces.Add(f);
        }
        // Updated only in the UV modes, so body mode switched on elsewhere is grown on the return
        // to one of them.
        m.body = uvBody;
        const uint32_t now = app::Ticks();
        if (uvBrush) {
            if (!m.brushTicking) m.brushTick = now, m.brushTicking = true;
            // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFFB to 5
            // gives 10.
            const uint32_t dt = now - m.brushTick;
            m.brushTick = now;
            UVBrushStep(*this, dt, pointer, cVec2(m.pointer[0], m.pointer[1]), held, app::IsShiftPressed(),
                        app::IsCtrlPressed());
        } else if (uvTweak) {
            // The tweak is the brush without its keys. The elapsed time of 0 is never used,
            // because strength is computed only with Shift or Ctrl.
            UVBrushStep(*this, 0, pointer, cVec2(m.pointer[0], m.pointer[1]), held, false, false);
        }
    }

    // 9. The groups panel of the retopology mesh.
    if (mesh.RetopoMode) UpdateGroupsPanel();

    // 10. The preview shows in the UV modes.
    if (UVView) ShowPreviewWindow(mode < 3);

    // 11.
    m.pointer[0] = pointer.x, m.pointer[1] = pointer.y;
}

void UV_map_Tool::UpdateGroupsPanel() {
    voxel::GetVoxelTool().UpdateLayerPanel();
    // Another room's page put the panel away: it comes back in its room.
    static ui::KeepShownInRoom keep("Retopo");
    keep.Frame(GroupsPanel, [this] { ui::OpenDockPanel(GroupsPanel); });
    FrameMemory& m = Memory();
    ClassArray<RetopoGroup>& groups = Mesh.Groups;
    const int hash = app::GetClassLayoutHash(&groups, &groups);
    // The panel is rebuilt only when the group layout changed or there is no panel, which keeps
    // the usual frame cheap.
    if (hash == m.groupsHash && GroupsPanel) return;
    if (GroupsPanel) GroupsPanel->MarkChildrenDead();
    groups.SetParent(&Mesh);
    ui::FrameWidget* panel = ui::BuildClassTreePanel(&groups, "RetopoGroups", "RetopoGroups", 300,
                                                     ui::TopBarHeight() + 16, 300, 300, true, 80, 640, 80, 2500,
                                                     true, 25);
    GroupsPanel = panel;
    // Returns before the hash is stored, so a failed build is tried again on the next frame.
    if (!panel) return;
    ui::WatchWidgetPointer(&GroupsPanel);

    // Same geometry as KeepRowAtBottom, which takes over from the first paint; change both
    // together.
    auto* row = ui::PlaceWidget(panel, new ui::FrameWidget, 1, panel->Height - 23, panel->Width - 1, 20);
    row->Colour = ui::opt::InterfaceColor1;
    row->SetCallback(ui::kEventPaint, ui::NewCallback(ui::GetPenInterface(), &KeepRowAtBottom));
    const int sheet = GroupIconSheet();
    for (int i = 0; i < 7; ++i) {
        auto* icon = ui::PlaceWidget(row, new ui::DrawTexRect, 20.0f * float(i) + 2, 2, 16, 16);
        // Without an icon sheet the buttons still work, only without pictures.
        if (sheet >= 0) icon->SetIcon(sheet, kGroupCells[i], 16, 2);
        icon->Colour = 0xFFFFFFFFu;
        icon->Shader = comms::RenderSystem::GetScreenShader("hud_smooth");
    }
    for (int i = 0; i < 7; ++i) {
        // Each button covers its icon's cell: icon 3 starts at 62 inside the button from 60 to 80.
        // Its own colour is 0 until hovered, so the icon shows through.
        auto* button = ui::PlaceWidget(row, new ui::PanelWidget, 20.0f * float(i), 0, 20, 20);
        button->Name = "$RtpGroupBtn" + std::to_string(i);
        button->SetHint(kGroupHints[i]);
        button->Colour = 0;
        button->SetCallback(ui::kEventPaint, ui::NewCallback(ui::GetPenInterface(), &TintOnHover));
        // The index is bound into the callback and becomes the case GroupButton runs.
        button->SetCallback(ui::kEventLeftDown, ui::NewCallback(ui::GetPenInterface(), &GroupButton,
                                                                static_cast<UV_map_Tool*>(this), i));
        if (i == 1)
            button->SetCallback(ui::kEventDrop, ui::NewCallback(ui::GetPenInterface(), &GroupDroppedOnDelete,
                                                                static_cast<UV_map_Tool*>(this)));
    }
    row->SendEvent(ui::kEventResized);
    ui::WatchWidgetPointer(&GroupsPanel);
    // Stored last, so the hash stands only for a panel that was built to the end.
    m.groupsHash = hash;
}

}  // namespace retopo
