#include "retopo/mesh/retopo_groups.h"

#include <cstring>

#include "ClassEngine/containers.h"
#include <cstdio>

#include "app/input/input_boxes.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/uv/uv_map_tool.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"

namespace retopo {

QUIL_MEMBERS(RetopoGroup)
QUIL_DELIMITER("2");
QUIL_MEMBER(_bool, Visible);
{
    // One command object per class, kept with the member table; it runs on
    // the group it is invoked for.
    auto* command = new _method<RetopoGroup>(this, &RetopoGroup::ActivateGroup);
    RegisterMember(this, command, this, "ActivateGroup", nullptr, GetClassName(), 0, -1);
}
// The name is the caption of the group's button (renamed by a double click
// on it), so the groups list shows one row per group; it is still saved.
PendingFlags().hiddenInPanel = 1;
QUIL_STR_MEMBER(Name);
QUIL_MEMBERS_END

QUIL_MEMBERS(RetopoUVSet)
QUIL_STR_MEMBER(Name);
QUIL_MEMBERS_END

ClusteredMesh* RetopoGroup::OwningMesh() {
    ClusteredMesh* mesh = nullptr;
    for (BaseClass* p = parent; p && !mesh; p = p->GetParent()) mesh = dynamic_cast<ClusteredMesh*>(p);
    if (mesh) return mesh;
    // The array is a member of the mesh and need not carry the mesh as its
    // parent: the UV tool's or the retopology tool's mesh when it owns it.
    ClassArray<RetopoGroup>* owner = GetGroupArray();
    for (UV_map_Tool* tool : {GetUVMapTool(), GetRetopoTool()})
        if (owner == &tool->Mesh.Groups) return &tool->Mesh;
    return nullptr;
}

ClassArray<RetopoGroup>* RetopoGroup::GetGroupArray() { return dynamic_cast<ClassArray<RetopoGroup>*>(parent); }

void RetopoGroup::ActivateGroup() {
    ClassArray<RetopoGroup>* owner = GetGroupArray();
    ClusteredMesh* mesh = OwningMesh();
    if (!owner || !mesh) return;
    for (int i = 0; i < owner->Count(); ++i)
        if ((*owner)[i] == this) mesh->CurGroup = i;
    MarkMeshChanged();
}

void RetopoGroup::MarkMeshChanged() { GetUVMapTool()->Mesh.Changed = true; }

int* RetopoGroup::CurrentIndexPtr() { return &GetUVMapTool()->Mesh.CurGroup; }

bool RetopoGroup::IsCurrent() {
    ClassArray<RetopoGroup>* owner = GetGroupArray();
    const int current = *CurrentIndexPtr();
    return owner && current >= 0 && current < owner->Count() && (*owner)[current] == this;
}

namespace {

// The gate of the group rows' plain-function callbacks.
ui::BaseWidget* Gate() {
    static ui::BaseWidget gate;
    return &gate;
}

// A row's group is still one of the UV tool's mesh: rows outlive a state
// read that replaces the groups until the panel is rebuilt.
bool Live(RetopoGroup* g) {
    const ClassArray<RetopoGroup>& groups = GetUVMapTool()->Mesh.Groups;
    for (int i = 0; i < groups.Count(); ++i)
        if (groups[i] == g) return true;
    return false;
}

bool UpdateGroupWidget(RetopoGroup* g) {
    auto* frame = dynamic_cast<ui::FrameWidget*>(ui::GetCurrentWidget());
    if (!frame || !Live(g)) return false;
    frame->Text = g->Name.string.TextOr("");
    frame->Selected = g->IsCurrent();
    frame->Colour = ui::opt::ButtonsColor1 & 0x40FFFFFFu;
    return false;
}

bool RenameFromWidget(RetopoGroup* g) {
    ui::BaseWidget* w = ui::GetCurrentWidget();
    if (!w || !Live(g)) return false;
    char text[app::kInputTextBoxSize] = {};
    std::snprintf(text, sizeof text, "%s", g->Name.string.TextOr(""));
    const int x = int(w->ScreenX + w->Width / 2), y = int(w->ScreenY + w->Height / 2);
    if (app::InputTextBox(x, y, text) && Live(g)) g->Name.string.Assign(text);
    return true;
}

bool VisibilityChange(RetopoGroup* g, bool before) {
    if (Live(g)) g->VisibilityEdited(before);
    return false;
}

}  // namespace

void RetopoGroup::OnMemberWidget(void* memberName, void* widget) {
    const char* name = static_cast<const char*>(memberName);
    auto* w = static_cast<ui::BaseWidget*>(widget);
    if (!name || !w) return;
    if (std::strcmp(name, "ActivateGroup") == 0) {
        w->SetCallback(ui::kEventPaint, ui::NewCallback(Gate(), &UpdateGroupWidget, this));
        w->SetCallback(ui::kEventLeftDouble, ui::NewCallback(Gate(), &RenameFromWidget, this));
    } else if (std::strcmp(name, "Visible") == 0) {
        w->PrependCallback(ui::kEventLeftDown, ui::NewCallback(Gate(), &VisibilityChange, this, true));
        w->SetCallback(ui::kEventLeftDown, ui::NewCallback(Gate(), &VisibilityChange, this, false));
    }
}

void RetopoGroup::VisibilityEdited(bool before) {
    if (before) {
        PushRetopoUndo(0);
        return;
    }
    ClusteredMesh& mesh = GetUVMapTool()->Mesh;
    for (ClusteredFace& f : mesh.Faces)
        if (f.Group >= 0 && f.Group < mesh.Groups.Count() && mesh.Groups[f.Group])
            f.Shown = mesh.Groups[f.Group]->Visible;
    MarkMeshChanged();
}

bool RetopoGroup::IsMemberAction(const char* name, int* outA, int* outB) {
    if (!name || std::strcmp(name, "ActivateGroup") != 0) return false;
    if (outA) *outA = -2;
    if (outB) *outB = 1;
    return true;
}

bool RetopoGroup::IsMemberSpecial(const char* name) { return name && std::strcmp(name, "ActivateGroup") == 0; }

bool RetopoGroup::BeginMemberWidget(void*) {
    if (ui::BaseWidget* w = ui::GetCurrentWidget()) {
        SavedRect[0] = w->X, SavedRect[1] = w->Y, SavedRect[2] = w->Width, SavedRect[3] = w->Height;
        w->Flags |= 0x08;
    }
    return false;
}

bool RetopoGroup::EndMemberWidget(void*) {
    if (ui::BaseWidget* w = ui::GetCurrentWidget()) {
        w->X = SavedRect[0], w->Y = SavedRect[1], w->Width = SavedRect[2], w->Height = SavedRect[3];
        w->Flags &= uint8_t(~0x08);
    }
    return false;
}

}  // namespace retopo
