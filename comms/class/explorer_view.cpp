// What the Class Explorer asks of a reflected object: its rows, their labels,
// the classes a list accepts and the explorer bits kept on every object.
#include "comms/class/class.h"

namespace comms {

namespace {

// Row filter bits that combine: 3 asks for leaf and branch members alike, 7 for the "add..." row
// of a container as well.
constexpr int kLeafRows = 1, kBranchRows = 2, kAddRow = 4;

// The object whose members are the rows: the object itself for a class (the
// type stands in when no address is given), the type for a value handler,
// which has no members.
cClass* Listed(cClass* type, void* object) {
    if (type->IsClass() && object) return AsObject(object);
    return type;
}

// IsBranch turns the members of a flat object into leaves, so a request for leaves has to bring
// the add row too: flags 1 become 5.
int AdjustFlags(cClass* type, void* object, int flags) {
    if (type->IsClass() && object && AsObject(object)->IsFlat() && (flags & kLeafRows)) flags |= kAddRow;
    return flags;
}

// Whether member j of the listed object is a branch row.
bool IsBranch(cClass* type, cClass* listed, void* object, int j) {
    // The tests below override one another and the last one that applies wins: having rows makes a
    // branch, a flat member is a leaf, under an object without a parent even a flat member is a
    // branch, and under a flat object each member is a leaf.
    bool branch = type->HasVisibleMembers(j, object);
    cClass* memberType = listed->GetMemberType(j);
    if (memberType && memberType->IsClass()) {
        void* address = listed->GetMemberAddress(j, listed);
        if (address && AsObject(address)->IsFlat()) branch = false;
    }
    if (type->IsClass() && object) {
        if (!listed->Parent) branch = true;
        if (listed->IsFlat()) branch = false;
    }
    return branch;
}

}  // namespace

// Uses the same filter as GetVisibleMemberIndex; the two must stay in step, or row numbers no
// longer match the count.
int cClass::GetVisibleMemberCount(void* object, int flags) {
    cClass* listed = Listed(this, object);
    flags = AdjustFlags(this, object, flags);
    const int n = listed->GetMemberCount();
    int count = 0;
    // With both kinds asked for, no member has to be classified. This also ends the recursion:
    // IsBranch calls HasVisibleMembers, which comes back here with both bits set.
    if ((flags & (kLeafRows | kBranchRows)) == (kLeafRows | kBranchRows)) {
        count = n;
    } else {
        for (int j = 0; j < n; ++j) {
            const bool branch = IsBranch(this, listed, object, j);
            if (branch ? (flags & kBranchRows) : (flags & kLeafRows)) ++count;
        }
    }
    // The add row follows the members. A container of 3 members counts 4 rows with flags 7, and
    // row 3 then maps to index -1.
    if (listed->GetContainerKind() != 0 && (flags & kAddRow)) ++count;
    return count;
}

// Translates a row into a member index by walking the members and counting those that pass the
// filter. For leaf, branch, leaf and flags 1, row 1 gives index 2. The result -1 stands for the
// add row and equally for a row out of range.
int cClass::GetVisibleMemberIndex(int row, void* object, int flags) {
    if (row < 0) return -1;
    cClass* listed = Listed(this, object);
    flags = AdjustFlags(this, object, flags);
    const int n = listed->GetMemberCount();
    if ((flags & (kLeafRows | kBranchRows)) == (kLeafRows | kBranchRows)) return row < n ? row : -1;
    int counted = 0;
    for (int j = 0; j < n; ++j) {
        const bool branch = IsBranch(this, listed, object, j);
        if (branch ? (flags & kBranchRows) : (flags & kLeafRows)) {
            if (counted == row) return j;
            ++counted;
        }
    }
    return -1;
}

cClass* cClass::GetVisibleMemberType(int row, void* object, int flags) {
    const int index = GetVisibleMemberIndex(row, object, flags);
    return index < 0 ? nullptr : Listed(this, object)->GetMemberType(index);
}

void* cClass::GetVisibleMemberAddress(int row, void* object, int flags) {
    const int index = GetVisibleMemberIndex(row, object, flags);
    if (index < 0) return nullptr;
    cClass* listed = Listed(this, object);
    // The listed object is passed as its own address, so this also works when the caller gave no
    // object and the type stands in.
    return listed->GetMemberAddress(index, listed);
}

void* cClass::GetVisibleMemberExtra(int row, void* object, int flags) {
    const int index = GetVisibleMemberIndex(row, object, flags);
    return index < 0 ? nullptr : Listed(this, object)->GetMemberExtra(index);
}

bool cClass::HasVisibleMembers(int index, void* object) {
    cClass* listed = Listed(this, object);
    if (index < 0 || index >= listed->GetMemberCount()) return false;
    cClass* type = listed->GetMemberType(index);
    void* address = listed->GetMemberAddress(index, listed);
    if (!type || !address) return false;
    // Looks one level down only. An empty container still has its add row and so counts as having
    // rows.
    return type->GetVisibleMemberCount(address, kLeafRows | kBranchRows | kAddRow) > 0;
}

bool cClass::VisibleHasMembers(int row, void* object, int flags) {
    const int index = GetVisibleMemberIndex(row, object, flags);
    return index >= 0 && HasVisibleMembers(index, object);
}

const char* cClass::GetVisibleMemberName(int row, void* object, int flags) {
    const int index = GetVisibleMemberIndex(row, object, flags);
    // Index -1 is taken as the add row, so callers should keep the row below
    // GetVisibleMemberCount.
    return index < 0 ? "add..." : Listed(this, object)->GetMemberName(index);
}

const char* cClass::GetVisibleMemberLabel(int row, void* object, void* context, int flags) {
    const int index = GetVisibleMemberIndex(row, object, flags);
    return index < 0 ? "add..." : Listed(this, object)->GetMemberLabel(index, context);
}

bool cClass::IsVisibleMemberExpanded(int row, void* object, int flags) {
    const int index = GetVisibleMemberIndex(row, object, flags);
    if (index < 0) return false;
    cMemberRecord* m = Listed(this, object)->GetMemberRecord(index);
    return m && m->ExpandedInExplorer;
}

// A member object's own label goes before its member name. The address is looked up with this as
// the object, so the call has to be made on the listed object, not on a mere type. A null type,
// address or label falls back to the name.
const char* cClass::GetMemberLabel(int index, void* context) {
    if (IsClass() && index >= 0 && index < GetMemberCount()) {
        cClass* type = GetMemberType(index);
        if (type && type->IsClass()) {
            if (void* address = GetMemberAddress(index, this))
                if (const char* label = AsObject(address)->GetLabelOverride(context)) return label;
        }
    }
    return GetMemberName(index);
}

// Fills the choices behind the add row. classNames and groupOfClass run in parallel: classes with
// no group, "Fx", "Ui" and "Fx" give the groups "Fx", "Ui" and the positions -1, 0, 1, 0.
bool cClass::GetAddableClasses(cList<cStr>& classNames, cList<cStr>& groups, cList<int>& groupOfClass, int row,
                               void* object, int flags, cClass* filter, void* filterContext) {
    cClass* listed = Listed(this, object);
    const int kind = listed->GetContainerKind();
    // A row that maps to a member has nothing to add, and neither has an object that is no
    // container.
    if (GetVisibleMemberIndex(row, object, flags) != -1 || kind == 0) return false;
    const char* elementName = listed->GetElementClassName();
    if (!elementName) return false;
    cClassRecord* element = FindOrCreateClassRecord(elementName);
    bool added = false;
    for (const cStr& name : element->DerivedClasses) {
        // The element class itself is not offered, only the other names in its list.
        if (name == elementName) continue;
        if (filter && filterContext && !filter->AcceptsClass(filterContext, name.text)) continue;
        classNames.Add(name);
        added = true;
        cClassRecord* record = FindClassRecord(name.text);
        int position = -1;
        if (record && !record->Group.IsEmpty()) {
            for (int g = 0; g < groups.count; ++g)
                if (groups[g] == record->Group.text) position = g;
            if (position < 0) position = groups.Add(record->Group);
        }
        groupOfClass.Add(position);
    }
    // A single group divides nothing, so the list is emptied. groupOfClass can still hold 0 then;
    // check groups.count before using a position.
    if (groups.count <= 1) groups.Free();
    return added;
}

// Ands the mask into the explorer bits of an object and of the objects below it: a mask of 0xFE
// clears bit 0 and keeps the rest. Value handlers return at once, because they are no class and
// keep no bits for a value.
void cClass::MaskExplorerFlags(void* object, uint8_t mask) {
    if (!IsClass() || !object) return;
    cClass* obj = AsObject(object);
    obj->ExplorerFlags &= mask;
    const int n = obj->GetMemberCount();
    for (int i = 0; i < n; ++i) {
        cClass* type = obj->GetMemberType(i);
        void* address = obj->GetMemberAddress(i, object);
        // A member registered without an address lies at the object itself;
        // descending into it would never end.
        if (type && address && address != object) type->MaskExplorerFlags(address, mask);
    }
}

}  // namespace comms
