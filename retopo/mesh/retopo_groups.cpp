#include "retopo/mesh/retopo_groups.h"

#include <cstring>

#include "ClassEngine/containers.h"
#include "retopo/uv/uv_map_tool.h"
#include "ui/kit/widget_tree.h"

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
QUIL_STR_MEMBER(Name);
QUIL_MEMBERS_END

QUIL_MEMBERS(RetopoUVSet)
QUIL_STR_MEMBER(Name);
QUIL_MEMBERS_END

void RetopoGroup::ActivateGroup() {
    auto* owner = dynamic_cast<ClassArray<RetopoGroup>*>(parent);
    ClusteredMesh* mesh = nullptr;
    for (BaseClass* p = parent; p && !mesh; p = p->GetParent()) mesh = dynamic_cast<ClusteredMesh*>(p);
    if (!mesh) {
        // The array is a member of the mesh and need not carry the mesh as
        // its parent: the UV tool's mesh when it owns the array.
        ClusteredMesh& tool = GetUVMapTool()->Mesh;
        if (owner == &tool.Groups) mesh = &tool;
    }
    if (!owner || !mesh) return;
    for (int i = 0; i < owner->Count(); ++i)
        if ((*owner)[i] == this) mesh->CurGroup = i;
    MarkMeshChanged();
}

void RetopoGroup::MarkMeshChanged() { GetUVMapTool()->Mesh.Changed = true; }

int* RetopoGroup::CurrentIndexPtr() { return &GetUVMapTool()->Mesh.CurGroup; }

bool RetopoGroup::IsCurrent() {
    auto* owner = dynamic_cast<ClassArray<RetopoGroup>*>(parent);
    const int current = *CurrentIndexPtr();
    return owner && current >= 0 && current < owner->Count() && (*owner)[current] == this;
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
