// The retopology tool's pen panel and option bar: the UV-set choice, then
// the controls of the stored or effective work mode, each bound to a tool
// member, a switch of the room or an application option.
#include <string>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/snapping.h"
#include "retopo/tool/retopo_room_tool.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/uv/uv_layout_ops.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_pen_panel.h"
#include "retopo/mesh/vertex_paths.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/panels/pen_bar_controls.h"
#include "ui/options/hot_keys.h"
#include "ui/options/option_values.h"

namespace retopo {

// Bound to a check box that BuildPenPanel adds in mode 14. At namespace scope it outlives any
// panel that points to it.
bool QuadsOnly = false;

namespace {

// The Windows virtual-key code of F1. The function keys follow one another, so adding i gives F1
// for 0 and F6 for 5.
constexpr int kVkF1 = 0x70;

void Sep() { ui::AddPanelSeparator(); }

// Forms the hint key from the label key: "AutoSnap" becomes "AutoSnap_HINT".
std::string Hint(const char* key) { return std::string(key) + "_HINT"; }

// The box works on the caller's variable through the pointer, so the target has to live as long as
// the panel. Boxes with the same nonzero group exclude one another; the default 0 leaves a box
// independent. The result may be null.
ui::TextWidget* Check(bool* target, const char* key, int group = 0) {
    ui::TextWidget* box = ui::AddPanelCheckbox(target, key, Hint(key).c_str());
    if (box) box->RadioGroup = group;
    return box;
}

// The work mode that each entry of "EXTRATOOL" stands for.
Enumerator* ExtraToolList() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("EXTRATOOL");
    // The registry hands back the same list at each panel build, so it is filled only while empty;
    // otherwise the entries would pile up.
    if (e->GetCount() == 0) {
        // The number is the work mode and not the position in the list: the second entry,
        // "TopToolAddCaps", stands for mode 15.
        static const struct {
            const char* key;
            int mode;
        } kEntries[] = {{"TopToolAddPolygones", 3}, {"TopToolAddCaps", 15},    {"TopToolAddQuads", 4},
                        {"TopToolDeletePolygones", 5}, {"TopToolDeleteEdges", 9}, {"TopToolCollapseEdges", 10},
                        {"TopToolSplitEdges", 8},    {"TopToolTweakVerts", 6},  {"TopToolSlideEdges", 11}};
        for (const auto& entry : kEntries) e->Add(entry.key, entry.mode);
    }
    return e;
}

// The selection-kind check boxes of one exclusive group, with F1 onwards
// where those keys are free.
void TweakKinds(RetopoTool& t, bool withLoops) {
    // Keys and flags are parallel arrays and must keep the same order. Edge loops and rings come
    // last so that a count of 4 leaves them out.
    static const char* const kKeys[6] = {"TweakAuto", "TweakVerts", "TweakEdges", "TweakFaces", "TweakEdgeLoops",
                                         "TweakEdgeRings"};
    bool* flags[6] = {&t.TweakAuto, &t.TweakVerts, &t.TweakEdges, &t.TweakFaces, &t.TweakEdgeLoops, &t.TweakEdgeRings};
    const int count = withLoops ? 6 : 4;
    for (int i = 0; i < count; ++i) {
        ui::TextWidget* box = Check(flags[i], kKeys[i], 1);
        if (!box) continue;
        // For i = 2 the box is bound to TweakEdges, gets the name "$TweakEdges" and is offered F3
        // without modifier keys.
        box->Name = std::string("$") + kKeys[i];
        ui::SetDefaultHotKeyForWidget(box, kVkF1 + i, false, false, false);
    }
}

// The UV-set commands open their text box at the clicked entry.
bool RetopoUVSetCommand(ClusteredMesh* mesh, int which) {
    // A null mesh or an unknown command number returns false; the three known commands return true
    // whatever they changed.
    if (!mesh) return false;
    ui::BaseWidget* w = ui::GetCurrentWidget();
    // The text box is placed at the middle of the current widget, or at 0, 0 when there is none.
    // Deleting unused sets needs no position.
    const int x = w ? int(w->ScreenX + w->Width / 2) : 0, y = w ? int(w->ScreenY + w->Height / 2) : 0;
    switch (which) {
        case 0: AddRetopoUVSet(*mesh, x, y); break;
        case 1: DeleteUnusedRetopoUVSets(*mesh); break;
        case 2: RenameRetopoUVSet(*mesh, x, y); break;
        default: return false;
    }
    return true;
}

// Runs after the checker list has changed its option, so the faces are refreshed with the new
// value.
bool RetopoCheckerChanged(RetopoTool* tool) {
    if (tool) OnUVCheckerChanged(*tool);
    return false;
}

bool MoveToRetopoUVSet(ClusteredMesh* mesh, int a) {
    if (mesh) MoveSelectedFacesToRetopoUVSet(*mesh, a);
    return true;
}

// A set named "Default" becomes "#Default". A null set still yields "#", so it takes up an entry
// and the list positions keep matching the indices in UVSets.
std::string SetEntry(const RetopoUVSet* set) { return set ? std::string("#") + set->Name.c_str() : "#"; }

// The UV set of the mesh with its three commands.
ui::ComboBox* UVSetCombo(ClusteredMesh& mesh) {
    // The sets are added first, so that an entry's position equals its index in UVSets, which is
    // what CurUVSet holds. The commands follow behind a separator.
    ui::ComboBox* box = ui::AddPenBarCombo("UVSET_HINT", 100);
    if (!box) return nullptr;
    ui::PenInterface* pi = ui::GetPenInterface();
    for (int i = 0; i < mesh.UVSets.Count(); ++i) box->AddListItem(SetEntry(mesh.UVSets[i]).c_str(), "");
    // The limit equals the number of sets: with two sets, indices 0 and 1 are choices, and the
    // command entries lie beyond it.
    box->IndexLimit = mesh.UVSets.Count();
    box->Bound = &mesh.CurUVSet;
    box->Selected = mesh.CurUVSet;
    box->AddSeparator();
    // The position of each key is the number passed to RetopoUVSetCommand, so this order must
    // match its switch: 0 adds, 1 deletes, 2 renames.
    static const char* const kCommands[3] = {"add_new_uvset", "delete_unused_uvsets", "rename_curr_uvset"};
    for (int k = 0; k < 3; ++k)
        if (ui::TextWidget* item = box->AddTextItem(kCommands[k], ""))
            item->SetCallback(ui::kEventLeftDown, ui::NewCallback(pi, &RetopoUVSetCommand, &mesh, k));
    return box;
}

// The list that moves the selected faces into a UV set: "[moveto]" shown,
// one entry per set (UV modes only).
void UVMoveCombo(ClusteredMesh& mesh) {
    // Unlike UVSetCombo, this list is bound to no variable: each entry acts through its callback,
    // which carries the index of the target set.
    ui::ComboBox* move = ui::AddPenBarCombo("UVMOVE_HINT", 100);
    if (!move) return;
    ui::PenInterface* pi = ui::GetPenInterface();
    move->AddListItem("[moveto]", "");
    // Only "[moveto]" lies within the limit; the sets added after it are commands and not values
    // to select.
    move->IndexLimit = 1;
    for (int a = 0; a < mesh.UVSets.Count(); ++a)
        if (ui::TextWidget* item = move->AddTextItem(SetEntry(mesh.UVSets[a]).c_str(), ""))
            item->SetCallback(ui::kEventLeftDown, ui::NewCallback(pi, &MoveToRetopoUVSet, &mesh, a));
}

}  // namespace

// Makes sure CurUVSet has a set to refer to. A mesh that already has sets is left alone, so
// calling this at every panel build adds nothing more.
void EnsureDefaultUVSet(ClusteredMesh& mesh) {
    if (mesh.UVSets.Count() > 0) return;
    auto* set = new RetopoUVSet;
    set->Name.string.Assign("Default");
    mesh.UVSets.Add(set);
}

// The stored mode picks the main controls and most of the extra ones, while the effective mode
// from GetWorkMode decides the selection kinds of mode 13, the modifier tools of mode 14 and the
// islands preview. The two can differ, so keep each test on its own value. The default set must
// exist before the first list is built.
void RetopoTool::BuildPenPanel() {
    EnsureDefaultUVSet(Mesh);
    UVSetCombo(Mesh);
    const int stored = UV_WorkMode;
    const int mode = GetWorkMode();
    // Tested before the next branch, because 16 and 17 are also above 2 and would otherwise get
    // the snapping controls instead of the path criteria.
    if (stored == 16 || stored == 17) {
        ui::AddPanelLabel("Criterium", "");
        Check(&PathLength, "Path_length");
        Sep();
        Check(&PathStraightness, "Path_straightness");
        Sep();
        Check(&PreferSeams, "Prefer_seams");
    } else if (stored > 2) {
        ui::AddBarSeparator();
        ui::AddBarCheckBox(&AutoSnap, "AutoSnap", "AutoSnap_HINT");
        // The choice is held in an option and not in the tool, so the order of these entries has
        // to agree with the values that SnappingMethod2 takes.
        if (ui::ComboBox* box = ui::AddPenBarCombo("SnappingMethod_HINT", 120)) {
            for (const char* k : {"SnapToOuter", "SnapToNearestAlongNormal", "SnapToNearestVertex"})
                box->AddListItem(k, "");
            box->Bound = &ui::opt::SnappingMethod2;
        }
    } else {
        // Stored modes up to 2 arrive here, the UV modes, which work on faces and sets and so get
        // neither snapping nor path controls.
        UVMoveCombo(Mesh);
        static bool* const kinds[6] = {&uvVerts, &uvEdges, &uvFaces, &uvBody, &uvBrush, &uvTweak};
        static const char* const kKinds[6] = {"uvVerts", "uvEdges", "uvFaces", "uvBody", "uvBrush", "uvTweak"};
        // Group 2 makes the six kinds exclusive among themselves and keeps them apart from the
        // Tweak boxes, which use group 1.
        for (int i = 0; i < 6; ++i) Check(kinds[i], kKinds[i], 2);
        // Selecting and manipulating are not offered while the brush or the tweak kind is on.
        if (!uvBrush && !uvTweak) {
            Sep();
            Check(&uvSelect, "uvSelect");
            Check(&uvManipulate, "uvManipulate");
        }
        Sep();
        static const ui::PanelChoice kCheckers[] = {
            {"NoChecker", nullptr}, {"SimpleChecker", nullptr}, {"ComplexChecker", nullptr}, {"CustomTexture", nullptr}};
        // A new choice redraws the faces; "CustomTexture" asks for its picture.
        if (ui::ComboBox* checker =
                ui::AddPanelDropDown("UV_CHECKER_HINT", 100, &ui::opt::UVChecker, "RetopoUVChecker", kCheckers, 4)) {
            checker->Name = "UV_CHECKER_HINT";
            // The callback carries this tool, so the tool must outlive the panel.
            checker->SetCallback(ui::kEventValueChanged,
                                 ui::NewCallback(ui::GetPenInterface(), &RetopoCheckerChanged, this));
        }
        if (uvBrush) {
            Sep();
            ui::AddStrokeOptionsPanel(true, true);
            ui::BuildPenOptionsBar(false);
        }
    }
    // From here on the controls no longer depend on the branch above; the radius appears whenever
    // the tool picks in 3D, in UV and other modes alike.
    if (PicksIn3D()) ui::AddPanelSlider("PEN_RADIUS", "PEN_RADIUS_HINT", 120, 0, 50, &ui::opt::GeneralPen.PenRadius);
    ui::AddBarSeparator();
    // The same member is passed to the exports as their extrusion and moves the new surface along
    // its normals in the merges, so this slider changes more than the display.
    ui::AddBarFloatSlider("RetopoExtrusion", "RetopoExtrusion_HINT", 180, &RetopoExtrusion, 0, 10);
    ui::AddBarFloatSlider("ViewBias", "ViewBias_HINT", 180, &ui::opt::ViewBias, 0, 10);
    ui::AddBarPercentSlider("RtpOpacity", "RtpOpacity_HINT", 120, &ui::opt::RtpOpacity, 0, 1);
    // This chain adds the options of one stored mode; modes without a branch get nothing extra.
    if (stored == 4) {
        Sep();
        ui::AddPanelLabel("EdgeExtrudeMethod", "");
        static const ui::PanelChoice kMethods[] = {{"ExtrudeTrapezoid", "ExtrudeTrapezoid_HINT"},
                                                   {"ExtrudeDirect", "ExtrudeDirect_HINT"},
                                                   {"ExtrudeParallel", "ExtrudeParallel_HINT"},
                                                   {"ExtrudeTwoPoints", "ExtrudeTwoPoints_HINT"}};
        ui::AddPanelDropDown("EdgeExtrudeMethod_HINT", 90, &EdgeExtrudeMethod, "RetopoEdgeExtrudeMethod", kMethods, 4);
        ui::AddPanelSlider("SnapForce", "SnapForce_HINT", 180, 1, 200, &SnapForce);
    } else if (stored == 6) {
        Sep();
        TweakKinds(*this, true);
    } else if (stored == 7) {
        Sep();
        Check(&KeepEdgesWhileSmoothing, "KeepEdgesWhileSmoothing");
    } else if (stored == 9) {
        // The same members as in TweakKinds, so a choice made here carries over to mode 6. Without
        // a group the two boxes can both be on.
        Sep();
        Check(&TweakEdgeRings, "TweakEdgeRings");
        Check(&TweakEdgeLoops, "TweakEdgeLoops");
    } else if (stored == 11) {
        Sep();
        Check(&TweakEdgeLoops, "TweakEdgeLoops");
    } else if (stored == 12) {
        Sep();
        Check(&SoftSplines, "SoftSplines");
        // Three segments are the fewest that can form a closed ring.
        ui::AddBarIntSlider("NumCylinderSegments", "NumCylinderSegments_HINT", 150, &NumCylinderSegments, 3, 32);
        // On a percent slider the range 0.1 to 4 runs from 10% to 400%.
        ui::AddBarPercentSlider("AutoSplineDencity", "AutoSplineDencitys_HINT", 150, &AutoSplineDencity, 0.1f, 4);
    }
    if (mode == 13) {
        Sep();
        // Leaves out edge loops and rings, so four boxes are added, offered F1 to F4.
        TweakKinds(*this, false);
        // The function captures nothing and reaches the tool through GlobalRetopoTool when
        // clicked, not through this object.
        if (ui::FrameWidget* button = ui::AddPanelButton("ClearSelection", "ClearRtpSelection_HINT", [] {
                GlobalRetopoTool().ClearSelection();
                return true;
            }))
            button->Name = "$CLEARSEL";
    }
    if (mode == 14) {
        ui::AddPanelCheckbox(&QuadsOnly, "QuadsOnly", "");
        static const char* const kLabels[3] = {"CTRL_Tool", "SHIFT_Tool", "CTRL_SHIFT_Tool"};
        // In the same order as the labels: the mode chosen under "SHIFT_Tool" goes to
        // ShiftToolMode.
        int* targets[3] = {&CtrlToolMode, &ShiftToolMode, &CtrlShiftToolMode};
        for (int i = 0; i < 3; ++i) {
            Sep();
            ui::AddPanelLabel(kLabels[i], "");
            // The three lists share the one enumerator, which the first call fills and later calls
            // reuse.
            ui::AddPanelDropDown("", 45, targets[i], ExtraToolList());
        }
    }
    // Any symmetry flag brings these controls up; with no symmetry on they are left out.
    if (paint::SymmetryFlags != 0) {
        Sep();
        Check(&InvSymmDirection, "InvSymmDirection");
        ui::AddBarPercentSlider("SymmSnapValue", "SymmSnapValue_HINT", 180, &ui::opt::SymmSnapValue, 0, 10);
    }
    // Tests the effective mode, unlike the UV controls above, which follow the stored one.
    if (mode <= 2) {
        Sep();
        ui::AddPanelCheckbox(&ui::opt::RealtimeUVPreview, "IslandsPreview", "IslandsPreview_HINT");
    }
}

}  // namespace retopo
