/*
 * Sets up the sculpt tool: its mode lists, panel buttons, hot keys, starting pen radius and
 * registered members. The settings are program-wide variables rather than fields of the tool, so
 * the panel code, the frame step and the engine read the same values. EnsureSculptLists may be
 * called at any time, because it fills a list only while that list is empty. The member block at
 * the end tags its entries with mask 2 or 4, and GetMemberMask picks the group that belongs to the
 * current SculptMode. Activation prepares the engine's selection for the model, and deactivation
 * brings the painted texels in line with the moved vertices.
 */
#include "paint/sculpt/sculpt_tool.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "paint/fill/fill_members.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/store_files.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"
#include "ui/options/presets.h"
#include "ui/options/hot_keys.h"
#include "ui/panels/panels.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_callbacks.h"

namespace paint {

int SculptMode = 3;
int SelTransformMode = 0;
int SculptMoveMode = 1;
float SculptHardness = 1.0f;
bool SculptShowSelection = false;
bool SculptTransformDragging = false;

namespace {

// The position in this table is the value of SculptMode, and ApplyFrame switches on the same
// numbers: entry 3 is drawing, entry 9 smoothing. Reordering the names without changing that
// switch would give a button another brush.
const char* const kSculptModes[] = {"{1}SCULPT_DRAG",   "{1}SCULPT_SELTRANSFORM", "{1}SCULPT_NPOINTS",
                                    "{1}SCULPT_DRAW",   "{1}SCULP_COLLAPSE",      "{1}SCULP_EXPAND",
                                    "{1}SCULP_FOLLOW",  "{1}SCULP_FOLLOW_TANGENT", "{1}SCULP_PLANE",
                                    "{1}SCULP_SMOOTH"};
// Must equal the number of names above, since EnsureSculptLists indexes the table up to this
// count.
constexpr int kSculptModeCount = 10;

// Adds the names only to an empty list, so repeated calls neither duplicate entries nor touch a
// list that was filled elsewhere.
Enumerator* FillWhenEmpty(const char* name, std::initializer_list<const char*> entries) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    if (e->GetCount() == 0)
        for (const char* entry : entries) e->AddName(entry);
    return e;
}

// The selection-transform buttons in panel order, and the mode each stands
// for.
const char* const kTransformButtons[] = {"SELTRANSFORM_SELECT", "SELTRANSFORM_SELGRAD", "SELTRANSFORM_SELOBJ",
                                         "SELTRANSFORM_MOVE",   "SELTRANSFORM_ROTATE",  "SELTRANSFORM_SCALE"};
// Panel order differs from mode order because object selection, mode 5, sits third. With
// SelTransformMode 2, for instance, the fourth button (MOVE) is the pressed one.
const int kButtonModes[] = {0, 1, 5, 2, 3, 4};

// Matches by substring, so a widget name may carry a prefix or suffix around the command name.
bool IsTransformButton(const std::string& name) {
    for (const char* b : kTransformButtons)
        if (name.find(b) != std::string::npos) return true;
    return false;
}

// Depth-first walk that numbers the matching frames in the order it meets them. The two counters
// are references shared by the whole recursion, so a button's number depends on its place in the
// complete panel, not among its siblings. Transform frames after the sixth are shown unpressed.
void MarkWalk(ui::BaseWidget* w, int& sculptButton, int& transformButton) {
    if (!w) return;
    if (auto* frame = dynamic_cast<ui::TextWidget*>(w)) {
        if (w->Name.find("$SCULP") != std::string::npos) frame->Pressed = sculptButton++ == SculptMode;
        if (IsTransformButton(w->Name)) {
            const int at = transformButton++;
            frame->Pressed = at < 6 && kButtonModes[at] == SelTransformMode;
        }
    }
    for (ui::BaseWidget* child : w->Children) MarkWalk(child, sculptButton, transformButton);
}

}  // namespace

// Each list is tested separately, so one that already has entries is kept while the others are
// filled. In "SCULPTMODES" every mode carries its own index as value, and the leading "*Sculpt"
// entry has -1, which matches no mode.
void EnsureSculptLists() {
    Enumerator* modes = EnumeratorRegistry::GetOrCreate("SCULPT_MODE");
    if (modes->GetCount() == 0)
        for (const char* m : kSculptModes) modes->AddName(m);
    FillWhenEmpty("SELTRANSFORM_MODE", {"SELTRANSFORM_SELECT", "SELTRANSFORM_SELGRAD", "SELTRANSFORM_MOVE",
                                     "SELTRANSFORM_ROTATE", "SELTRANSFORM_SCALE"});
    FillWhenEmpty("DRAGPOINT_MODE", {"SELTRANSFORM_MOVE", "SELTRANSFORM_ROTATE", "SELTRANSFORM_SCALE"});
    Enumerator* list = EnumeratorRegistry::GetOrCreate("SCULPTMODES");
    if (list->GetCount() == 0) {
        list->Add("*Sculpt", -1);
        for (int i = 0; i < kSculptModeCount; ++i) list->Add(kSculptModes[i], i);
    }
}

// Both counters start at zero for each call, so the panel passed in has to contain the full set of
// buttons for the numbering to fit.
void MarkSculptModeButtons(ui::BaseWidget* panel) {
    int sculptButton = 0, transformButton = 0;
    MarkWalk(panel, sculptButton, transformButton);
}

SculptTool::SculptTool() { RegisterMembers(); }

// Collects the world length of every usable face edge and takes the median, which a few very long
// or very short edges hardly shift. An edge shared by two faces is counted once for each. Corner
// and vertex indices are range-checked first, and zero or non-finite lengths are left out.
float SculptReachRadius(const scene::PaintScene& s) {
    std::vector<float> lengths;
    for (int f = 0; f < s.Faces.NValues; ++f)
        scene::ForEachLoopPair(s, f, [&](int a, int b) {
            if (a < 0 || b < 0 || a >= s.Corners.NValues || b >= s.Corners.NValues) return;
            const int u = int(s.Corners[a].VertexIndex), v = int(s.Corners[b].VertexIndex);
            if (u < 0 || v < 0 || u >= s.Vertices.NValues || v >= s.Vertices.NValues) return;
            const float d = (s.Vertices[u].Position - s.Vertices[v].Position).Length() * s.DisplayScale;
            if (d > 0 && std::isfinite(d)) lengths.push_back(d);
        });
    if (lengths.empty()) return 0;
    // For an even count this is the upper of the two middle values: lengths 1, 2, 3 and 10 give
    // index 2, so 3, and a radius of 6. nth_element places just that element and avoids a full
    // sort.
    auto middle = lengths.begin() + std::ptrdiff_t(lengths.size() / 2);
    std::nth_element(lengths.begin(), middle, lengths.end());
    // A median of 150 would give 300 and is cut to 200.
    return std::min(2 * *middle, 200.0f);
}

void SculptTool::OnActivate() {
    active = true;
    // The brushes move vertices: a pen smaller than the polygons reaches
    // none, and the program's first pen is sized for painting texels. The
    // tool keeps its own pen once it has been left (its tool preset); until
    // then it starts with one that reaches the model's vertices.
    radiusFitPending = ui::opt::StorePenRadiusForTools && !ui::ToolPresetStored(name.c_str());
    FreeFaceBufferCache();
    SculptSelectionStart();
}

// The gizmos go first, while the engine still holds its selection; the value true tells the texel
// follow-up that the tool is being left.
void SculptTool::OnDeactivate() {
    RemoveGizmos();
    FreeFaceBufferCache();
    SculptSelectionEnd(true);
    active = false;
}

// The returned pointer refers to a static string, so it stays valid only until the next call. An
// index outside the list gives the bare "_HINT".
const char* SculptTool::GetWorkHintKey() {
    static std::string hint;
    EnsureSculptLists();
    // In the selection mode the hint names the drag list's entry at the
    // mode's index.
    Enumerator* list = EnumeratorRegistry::GetOrCreate(SculptMode == 1 ? "DRAGPOINT_MODE" : "SCULPT_MODE");
    const char* text = SculptMode >= 0 && SculptMode < list->GetCount() ? list->GetName(SculptMode) : "";
    hint = text ? text : "";
    hint += "_HINT";
    return hint.c_str();
}

bool SculptTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    EnsureSculptLists();
    const struct {
        const char* command;
        int key;
    } keys[] = {{"SELTRANSFORM_SELECT", 'A'}, {"SELTRANSFORM_SELGRAD", 'Q'}, {"SELTRANSFORM_MOVE", 'W'},
                {"SELTRANSFORM_ROTATE", 'E'}, {"SELTRANSFORM_SCALE", 'R'}};
    // A default key is set only where IsDefaultKeyAllowed accepts that same key with the same
    // modifier flags.
    for (const auto& k : keys)
        if (ui::IsDefaultKeyAllowed(k.key, true, false, false)) ui::SetDefaultHotKey(k.command, k.key, true, false, false);

    // The panel holds the members of the current mode: the selection's in
    // "Select and transform", the handles' in "Handles". The brushes have
    // none, and an empty panel would only cover the view.
    if (GetMemberCount() == 0) return false;
    const bool built = ui::BuildToolParamsPanel(panel, "SCULPT_TOOL", this);
    // The callback marks the pressed buttons at each paint, so a mode changed by a hot key shows
    // without rebuilding the panel.
    if (panel) panel->SetCallback(ui::kEventPaint, ui::NewCallback(this, &SculptTool::MarkButtons, panel));
    return built;
}

void SculptTool::BuildPenPanel() {
    ui::AddStrokeOptionsPanel(true, true);
    ui::BuildPenOptionsBar(true);
}

// Either argument may be null when the caller wants just the other one. The kinds are also the
// names of the lists that SculptStoreIndex binds, so both places have to agree.
void SculptTool::GetStoreKind(_str* kind, _str* extension) {
    const bool handles = SculptMode == 2;
    if (kind) kind->Set(handles ? "Handler" : "VertSelection");
    if (extension) extension->Set(handles ? "roi" : "vsel");
}

// True for dragging, handles, collapse, expand and both follow modes; selection, drawing, plane
// and smoothing leave the radius free to vary.
bool SculptTool::LocksRadiusVariation() {
    switch (SculptMode) {
        case 0: case 2: case 4: case 5: case 6: case 7: return true;
        default: return false;
    }
}

Enumerator* SculptTool::GetModeList() {
    EnsureSculptLists();
    return EnumeratorRegistry::GetOrCreate("SCULPTMODES");
}

// The index is stored as given, without a range check, and has to be set before the pen panel is
// rebuilt for it.
int SculptTool::SetMode(int i) {
    SculptMode = i;
    RebuildPenPanel();
    return SculptMode;
}

void SculptTool::Store() { StoreToolData(this); }
void SculptTool::Restore() { RestoreToolData(this); }

SculptTool& GetSculptTool() {
    static SculptTool* tool = new SculptTool();  // lives until exit, like every tool
    return *tool;
}

// The tolerance itself still counts as equal, and a NaN coordinate makes the result false.
bool NearlyEqual(const comms::cVec3& a, const comms::cVec3& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

}  // namespace paint

using namespace paint;

namespace {

// Registers a panel button that calls a method of the tool. When no command object could be made,
// the entry is left out.
void SculptCommand(SculptTool* tool, const char* name, void (SculptTool::*f)(), int mask) {
    if (auto* command = _method<SculptTool>::Make(f)) {
        fillreg::NextFlags(false);
        tool->RegisterMember(tool, command, tool, name, nullptr, tool->GetClassName(), 0, mask);
    }
}

// Registers a layout row between the buttons. Global rows share one delimiter object, the others
// use the tool's own separator.
void SculptRow(SculptTool* tool, const char* layout, int mask, bool global) {
    fillreg::NextFlags(global);
    ::RegisterMember<Delimiter>(tool, global ? &GlobalDelimiter() : &tool->separator, layout, nullptr, mask);
}

void SculptStoreIndex(SculptTool* tool, const char* kind, int mask) {
    BaseClass* handler = GetTypeHandler<_index>();
    fillreg::NextFlags(true);
    // The pick's type text is the one every tool's recent-store pick carries,
    // so the panel shows it as the store files' list.
    tool->RegisterMember(tool, handler, &RecentStoreFilePick(), "", EnumeratorRegistry::GetOrCreate(kind),
                         "CURR_STORE_IDX", 0, mask);
}

// Registers a program-wide value under the handler of type H. What extra means depends on that
// handler: a list for _index, a range for the slider, null for the plain flag.
template <class H>
void SculptShared(SculptTool* tool, void* value, const char* name, void* extra, int mask) {
    BaseClass* handler = GetTypeHandler<H>();
    fillreg::NextFlags(true);
    tool->RegisterMember(tool, handler, value, name, extra, tool->GetClassName(), 0, mask);
}

}  // namespace

QUIL_MEMBERS(paint::SculptTool)
fillreg::PrepareHandlers();
// The lists come first, so that "DRAGPOINT_MODE" has its entries when the MoveMode member is bound
// to it.
EnsureSculptLists();
SculptRow(this, "SelMode", 2, true);
// These six buttons must keep the order of kTransformButtons, because MarkWalk finds the mode of a
// button by counting.
SculptCommand(this, "SELTRANSFORM_SELECT", &SculptTool::SelectMode, 2);
SculptCommand(this, "SELTRANSFORM_SELGRAD", &SculptTool::SelectGradientMode, 2);
SculptCommand(this, "SELTRANSFORM_SELOBJ", &SculptTool::SelectObjectMode, 2);
SculptRow(this, "3", 2, true);
SculptCommand(this, "SELTRANSFORM_MOVE", &SculptTool::MoveMode, 2);
SculptCommand(this, "SELTRANSFORM_ROTATE", &SculptTool::RotateMode, 2);
SculptCommand(this, "SELTRANSFORM_SCALE", &SculptTool::ScaleMode, 2);
SculptShared<_index>(this, &SculptMoveMode, "MoveMode", EnumeratorRegistry::GetOrCreate("DRAGPOINT_MODE"), 4);
SculptRow(this, "D", 2, false);
SculptRow(this, "2", 2, false);
SculptCommand(this, "Smooth", &SculptTool::Smooth, 2);
SculptCommand(this, "Wide", &SculptTool::Wide, 2);
SculptRow(this, "2", 2, false);
SculptCommand(this, "Expand", &SculptTool::Expand, 2);
SculptCommand(this, "Conract", &SculptTool::Contract, 2);
SculptRow(this, "2", 2, false);
SculptCommand(this, "ClearSel", &SculptTool::ClearSelection, 2);
SculptCommand(this, "GrowSel", &SculptTool::GrowSelection, 2);
SculptRow(this, "D", 2, false);
SculptRow(this, "2", 2, false);
// Store and Restore appear again in the handle group under other names; GetStoreKind decides from
// SculptMode which kind of file they handle.
SculptCommand(this, "STORE_VSEL", &SculptTool::Store, 2);
SculptCommand(this, "RESTORE_VSEL", &SculptTool::Restore, 2);
SculptStoreIndex(this, "VertSelection", 2);
SculptCommand(this, "DELETE_HANDLERS", &SculptTool::DeleteHandles, 4);
SculptShared<CtrlFSlider>(this, &SculptHardness, "scp.Hardness", fillreg::Range(0.1f, 3, 1), 4);
SculptShared<_bool>(this, &SculptShowSelection, "ShowSelection", nullptr, 4);
SculptRow(this, "D", 4, false);
SculptRow(this, "2", 4, false);
SculptCommand(this, "STORE_HAND", &SculptTool::Store, 4);
SculptCommand(this, "RESTORE_HAND", &SculptTool::Restore, 4);
SculptStoreIndex(this, "Handler", 4);
QUIL_MEMBERS_END
