#pragma once
// The retopology mesh's groups and UV sets: every face of the mesh belongs
// to one group (a named piece that can be hidden) and one UV set (a named
// texture layout). The mesh keeps them in two owning class arrays.

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace retopo {

class ClusteredMesh;

// A retopology group ("RetopoGroup"): members "Visible" and "Name", the
// "ActivateGroup" command and a row delimiter.
class RetopoGroup : public BaseClass {
    QUIL_REFLECTED(RetopoGroup)
    bool Visible = true;
    _str Name;
    // The group's position in its array, refreshed before a reordering; not
    // stored.
    int32_t Index = 0;

    // Makes this group the owning mesh's current group and marks the mesh
    // changed.
    void ActivateGroup();
    // The group's drops and edits; each pushes its undo step first.
    // Moves group to position in the array.
    virtual void MoveTo(RetopoGroup* group, int position);
    // Removes group; its faces go to the group at position (numbered before
    // the removal). The flag is passed along unused.
    virtual void MergeInto(RetopoGroup* group, int position, bool flag);
    // A drop with Alt held: a move.
    virtual void AltDrop(RetopoGroup* group, int position);
    // Before a visibility edit: an undo step; after it: every face shows or
    // hides with its group.
    virtual void VisibilityEdited(bool before);
    // Marks the UV tool's mesh changed.
    virtual void MarkMeshChanged();
    // The UV tool's mesh's current group index.
    virtual int* CurrentIndexPtr();
    // The group is its array's current group.
    bool IsCurrent();
    // A row dropped on this group's row (y, height: the row's rectangle):
    // Alt moves, Shift or Ctrl merges, else the row is moved above or below
    // this one by the pointer's half of the row.
    void OnDrop(BaseClass* dragged, float pointerY, float y, float height);
    // The drop with the modifier keys given.
    void DropWithKeys(BaseClass* dragged, float pointerY, float y, float height, bool alt, bool shift, bool ctrl);
    // The solo view of the retopology tool's groups: this group alone is
    // shown, or, while a solo view is on, the groups shown before it come
    // back.
    void ToggleSolo();
    // Maps every face from the groups' Index (the order before the change)
    // to their present positions; faces of a group that went are removed.
    // Then the mesh is validated and its face index and selections renewed.
    void ApplyGroupOrder();
    // Writes every group's position into its Index.
    void RefreshIndices();
    // The array holding the group; null when none.
    ClassArray<RetopoGroup>* GetGroupArray();
    // Alt held while "Visible" changes: the group is shown alone, or a solo
    // view is undone. False always.
    bool OnMemberChanged(void* a, void* b, void* c, void* member) override;
    // The panel's drop slot: (dragged, member, label, &x, &y, &width, &height).
    bool DrawMemberWidget(void* a, void* b, void* c, void* d, void* e, void* f, void* g) override;

    // The group list's rows: the "ActivateGroup" row carries a drag handle
    // (offsets -2, 1) and takes drops; a dragged row's rectangle is saved
    // at the start of the drag and restored at its end.
    // Binds a row widget's callbacks: the "ActivateGroup" button paints
    // with the group's name and selection and renames on a double click;
    // a press on "Visible" records an undo step before the change and
    // makes the faces follow after it.
    void OnMemberWidget(void* memberName, void* widget) override;
    bool IsMemberAction(const char* name, int* outA, int* outB) override;
    bool IsMemberSpecial(const char* name) override;
    bool BeginMemberWidget(void* a) override;
    bool EndMemberWidget(void* a) override;

private:
    ClusteredMesh* OwningMesh();
    float SavedRect[4] = {0, 0, 0, 0};
};

// A UV set of the retopology mesh ("RetopoUVSet"): its "Name".
class RetopoUVSet : public BaseClass {
    QUIL_REFLECTED(RetopoUVSet)
    _str Name;
};

// Forgets the groups a solo view would show again (the scene reset).
void ForgetSoloGroups();

}  // namespace retopo
