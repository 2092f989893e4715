#pragma once
// Member lists of the class panels: which members an object shows as lines of a
// list or tree, the "add..." line of containers, and the classes that may be
// created in a container.

#include "ClassEngine/dynarray.h"

// Flags of the member-list operations.
enum ListedMemberFlags {
    kListPlainMembers = 1,       // members that are not expandable
    kListExpandableMembers = 2,  // members that open a sub-tree
    kListAllMembers = 3,         // every member, without testing
    kListAddLine = 4,            // the "add..." line of a container
};

// Result of ListCreatableClasses: class names, registration texts, and per name
// the index of its text in `texts` or -1. The texts point into the registry.
struct CreatableClassList {
    DynArray<const char*> names;
    DynArray<const char*> texts;
    DynArray<int> textIndex;

    CreatableClassList() = default;
    CreatableClassList(const CreatableClassList&) = delete;
    CreatableClassList& operator=(const CreatableClassList&) = delete;
    ~CreatableClassList() { Clear(); }
    void Clear() {
        names.Free();
        texts.Free();
        textIndex.Free();
    }
};
