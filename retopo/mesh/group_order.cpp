// The retopology groups' order, merging, visibility solo and the new-group
// command: the faces keep pointing at their group objects through every
// change of the array.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/input/input_queries.h"
#include "retopo/mesh/retopo_groups.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "ui/kit/input_routing.h"

namespace retopo {

namespace {

using GroupList = DynArray<RetopoGroup*>;

int IndexIn(ClassArray<RetopoGroup>& groups, const RetopoGroup* g) {
    for (int i = 0; i < groups.Count(); ++i)
        if (groups[i] == g) return i;
    return -1;
}

// The groups that were shown when the solo view began; a null entry keeps
// the list non-empty while a solo view is on. Entries are compared, never
// followed.
std::vector<const RetopoGroup*>& SoloList() {
    // One list for the whole program, not one per mesh, created on first use.
    static std::vector<const RetopoGroup*> list;
    return list;
}

}  // namespace

// With the list empty, the next ToggleSolo starts a new solo view instead of restoring an old one.
void ForgetSoloGroups() { SoloList().clear(); }

// Index records where a group stands before the array changes, and ApplyGroupOrder later reads it
// as the old number. This must therefore run before a move or removal, not between that and
// ApplyGroupOrder.
void RetopoGroup::RefreshIndices() {
    ClassArray<RetopoGroup>* groups = GetGroupArray();
    if (!groups) return;
    for (int i = 0; i < groups->Count(); ++i)
        if ((*groups)[i]) (*groups)[i]->Index = i;
}

void RetopoGroup::MoveTo(RetopoGroup* group, int position) {
    PushRetopoUndo(0);
    if (!group) return;
    group->RefreshIndices();
    ClassArray<RetopoGroup>* groups = group->GetGroupArray();
    if (!groups || position == -1) return;
    const int from = IndexIn(*groups, group);
    if (from < 0) return;
    GroupList& list = *groups;
    // The old slot is blanked rather than removed, so that position still means the place the drop
    // saw. Moving A to 2 in A B C D gives null B C D, then null B A C D, and B A C D once the null
    // is taken out.
    list[from] = nullptr;
    list.Insert(std::clamp(position, 0, list.NValues), group);
    group->SetParent(groups);
    for (int i = 0; i < list.NValues; ++i)
        if (!list[i]) {
            list.RemoveRange(i, 1);
            break;
        }
    group->ApplyGroupOrder();
}

// The unnamed flag has no effect, so Shift and Ctrl drops merge alike. The position is an index
// from before the removal.
void RetopoGroup::MergeInto(RetopoGroup* group, int position, bool) {
    PushRetopoUndo(0);
    if (!group) return;
    group->RefreshIndices();
    ClassArray<RetopoGroup>* groups = group->GetGroupArray();
    ClusteredMesh* mesh = group->OwningMesh();
    if (!groups || !mesh || position == -1) return;
    const int from = IndexIn(*groups, group);
    if (from < 0) return;
    // The dropped group leaves the array; a survivor does the renumbering.
    static_cast<GroupList&>(*groups).RemoveRange(from, 1);
    // Faces take the target's old number, which ApplyGroupOrder then translates. Merging A into C
    // in A B C turns 0 into 2; B and C still hold Index 1 and 2 but stand at 0 and 1, so those
    // faces end at 1, where C now is.
    for (ClusteredFace& f : mesh->Faces)
        if (f.Group == from) f.Group = position;
    RetopoGroup* survivor = groups->Count() ? (*groups)[0] : nullptr;
    if (survivor)
        survivor->ApplyGroupOrder();
    else {
        // No group is left: every face goes with it.
        for (int f = 0; f < mesh->Faces.NValues; ++f) mesh->DeleteFace(f, false);
        mesh->ValidateTopology(false);
        mesh->RebuildFaceIndex();
        mesh->DropDeadSelections();
        mesh->CurGroup = 0;
    }
    // The group is deleted last, after the array and the faces have stopped referring to it.
    delete group;
}

void RetopoGroup::AltDrop(RetopoGroup* group, int position) { MoveTo(group, position); }

// Renumbers the faces from each group's Index, the old number, to its present place in the array.
// Index itself is not updated, so a second call without RefreshIndices in between would apply the
// same shift again.
void RetopoGroup::ApplyGroupOrder() {
    ClassArray<RetopoGroup>* groups = GetGroupArray();
    ClusteredMesh* mesh = OwningMesh();
    if (!groups || !mesh) return;
    int m = -1;
    for (int i = 0; i < groups->Count(); ++i)
        if ((*groups)[i]) m = std::max(m, (*groups)[i]->Index);
    if (m < 0) return;
    // Old number to new place, with -1 for a number that no group holds any more. For the order B
    // A C D with Index values 1 0 2 3, map[0] is 1 and map[1] is 0.
    std::vector<int> map(size_t(m) + 1, -1);
    for (int i = 0; i < groups->Count(); ++i)
        if (RetopoGroup* g = (*groups)[i]; g && g->Index >= 0) map[size_t(g->Index)] = i;
    for (int f = 0; f < mesh->Faces.NValues; ++f) {
        int& group = mesh->Faces[f].Group;
        if (group >= 0 && group <= m) {
            group = map[size_t(group)];
            // The faces of a vanished group are deleted, and the slot is set to group 0 so that it
            // does not keep -1.
            if (group == -1) {
                mesh->DeleteFace(f, false);
                group = 0;
            }
        } else {
            group = 0;
        }
    }
    // The current group stays one of the groups.
    mesh->CurGroup = std::clamp(mesh->CurGroup, 0, std::max(0, groups->Count() - 1));
    mesh->ValidateTopology(false);
    mesh->RebuildFaceIndex();
    mesh->DropDeadSelections();
    mesh->Changed = true;
}

void RetopoGroup::OnDrop(BaseClass* dragged, float pointerY, float y, float height) {
    DropWithKeys(dragged, pointerY, y, height, app::IsAltPressed(), app::IsShiftPressed(), app::IsCtrlPressed());
}

// This group is the row dropped on, and dragged is the one being moved. Alt takes precedence over
// Shift and Ctrl.
void RetopoGroup::DropWithKeys(BaseClass* dragged, float pointerY, float y, float height, bool alt, bool shift,
                               bool ctrl) {
    auto* group = dynamic_cast<RetopoGroup*>(dragged);
    ClassArray<RetopoGroup>* groups = GetGroupArray();
    if (!group || group == this || !groups) return;
    int position = IndexIn(*groups, this);
    if (position < 0) return;
    // For a row at y 100 with height 20, a pointer at 112 is past the middle at 110 and places the
    // group after this one. A merge skips this step because it needs the row itself as its target.
    if (!shift && !ctrl && y + height / 2 < pointerY) ++position;  // the lower half of the row
    if (alt)
        AltDrop(group, position);
    else if (shift || ctrl)
        MergeInto(group, position, !ctrl);
    else
        MoveTo(group, position);
}

bool RetopoGroup::DrawMemberWidget(void* a, void*, void*, void*, void* e, void*, void* g) {
    // The row's rectangle and the pointer, both in the panel's screen
    // coordinates.
    auto value = [](void* p) { return p ? *static_cast<const float*>(p) : 0.0f; };
    // A null pointer for the row's top or height counts as 0.
    OnDrop(static_cast<BaseClass*>(a), float(ui::Input().MouseY), value(e), value(g));
    return false;
}

bool RetopoGroup::OnMemberChanged(void*, void*, void*, void* member) {
    const char* name = static_cast<const char*>(member);
    if (name && std::strcmp(name, "Visible") == 0 && app::IsAltPressed()) ToggleSolo();
    return false;
}

void RetopoGroup::ToggleSolo() {
    ClusteredMesh& mesh = GetRetopoTool()->Mesh;
    ClassArray<RetopoGroup>& groups = mesh.Groups;
    std::vector<const RetopoGroup*>& solo = SoloList();
    // Set first so that the group clicked is among those remembered and stays shown, whatever the
    // click did to its box.
    Visible = true;
    if (!solo.empty()) {
        // With A and B shown and C hidden, a solo on A hides B and remembers A and B. The next
        // toggle, from whichever group, shows A and B and hides C, this group included if it was
        // not remembered.
        for (int i = 0; i < groups.Count(); ++i)
            if (RetopoGroup* g = groups[i])
                g->Visible = std::find(solo.begin(), solo.end(), g) != solo.end();
        solo.clear();
    } else {
        solo.assign(1, nullptr);
        for (int i = 0; i < groups.Count(); ++i)
            if (RetopoGroup* g = groups[i]; g && g->Visible) {
                solo.push_back(g);
                if (g != this) g->Visible = false;
            }
    }
    mesh.Changed = true;
}

void UV_map_Tool::AddRetopoGroup() {
    PushRetopoUndo(0);
    auto* group = new RetopoGroup();
    group->Visible = true;
    char name[32];
    // Takes the lowest free number: with RetopoGroup1 and RetopoGroup3 present, the new group
    // becomes RetopoGroup2.
    for (int d = 1; d <= 9999; ++d) {
        std::snprintf(name, sizeof name, "RetopoGroup%d", d);
        bool taken = false;
        for (int i = 0; i < Mesh.Groups.Count() && !taken; ++i)
            if (const RetopoGroup* g = Mesh.Groups[i]) taken = std::strcmp(g->Name.string.TextOr(""), name) == 0;
        if (!taken) {
            group->Name.string.Assign(name);
            break;
        }
    }
    group->SetParent(&Mesh.Groups);
    Mesh.CurGroup = Mesh.Groups.Add(group);
}

}  // namespace retopo
