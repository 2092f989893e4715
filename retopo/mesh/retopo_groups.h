#pragma once
// The retopology mesh's groups and UV sets: every face of the mesh belongs
// to one group (a named piece that can be hidden) and one UV set (a named
// texture layout). The mesh keeps them in two owning class arrays.

#include <cstdint>

#include "ClassEngine/members.h"

namespace retopo {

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
    // Marks the UV tool's mesh changed.
    void MarkMeshChanged();
    // The UV tool's mesh's current group index.
    int* CurrentIndexPtr();
    // The group is its array's current group.
    bool IsCurrent();

    // The group list's rows: the "ActivateGroup" row carries a drag handle
    // (offsets -2, 1) and takes drops; a dragged row's rectangle is saved
    // at the start of the drag and restored at its end.
    // Binds a row widget's callbacks: the "ActivateGroup" button paints
    // with the group's name and selection and renames on a double click;
    // a press on "Visible" records an undo step before the change and
    // makes the faces follow after it.
    void OnMemberWidget(void* memberName, void* widget) override;
    // Before a visibility edit: an undo step; after it: every face shows or
    // hides with its group.
    void OnVisibilityChange(bool before);
    bool IsMemberAction(const char* name, int* outA, int* outB) override;
    bool IsMemberSpecial(const char* name) override;
    bool BeginMemberWidget(void* a) override;
    bool EndMemberWidget(void* a) override;

private:
    float SavedRect[4] = {0, 0, 0, 0};
};

// A UV set of the retopology mesh ("RetopoUVSet"): its "Name".
class RetopoUVSet : public BaseClass {
    QUIL_REFLECTED(RetopoUVSet)
    _str Name;
};

}  // namespace retopo
