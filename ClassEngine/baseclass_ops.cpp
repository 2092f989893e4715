// The default operations of BaseClass: member queries through the member
// table, parents, and the empty hooks that classes replace.

#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/member_scope.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"

namespace {

bool Intersects(const MemberEntry* e, int mask) { return mask == -1 || (e->mask & mask) != 0; }

void UndefinedClass(const BaseClass* object) {
    ClassEngineError("Undefined class found: \"%s\"\n", object->GetClassName());
}

// The members a name lookup walks: the table indices of the members the
// mask lets through, found once for the lookup. Without it every member
// passed asks the mask again and counts the table from its start, which
// for a class with a costly mask (the render settings) and many members
// made reading its XML quadratic. Bound to the one object and table size
// it was made for; any other query works as before.
struct MemberWalk {
    const BaseClass* object = nullptr;
    ClassRecord* record = nullptr;
    int tableSize = 0;
    std::vector<int> own;
    const std::vector<int>* visible = &own;
};
thread_local MemberWalk* g_memberWalk = nullptr;

// Looked up by the element's own text: no string is made for a lookup.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The first visible index of each member name of a class whose names are
// its table's own, for one table size, mask and visible count. Reading a
// class's XML looks every element's name up among the members; walking
// them all for each element made reading a class of many members (the
// voxel tool's settings, read at each activation) quadratic. Made again
// when the class, table, mask or count differs; a class that names its
// members itself (a container) is walked as before.
struct NameIndex {
    const std::type_info* type = nullptr;
    int tableSize = -1;
    int mask = 0;
    int count = -1;
    bool tableNames = false;
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> first;
};
thread_local std::unordered_map<const ClassRecord*, NameIndex> g_nameIndex;
// The index of the class looked up last: a read of one object's XML asks
// the same class for every element. The map's entries never move.
thread_local const ClassRecord* g_lastIndexRecord = nullptr;
thread_local NameIndex* g_lastIndex = nullptr;

NameIndex& NameIndexOf(const ClassRecord* record) {
    if (record != g_lastIndexRecord || !g_lastIndex) {
        g_lastIndex = &g_nameIndex[record];
        g_lastIndexRecord = record;
    }
    return *g_lastIndex;
}

// The lists of a MemberPassScope: bound to one object and its table as it
// stood when the scope opened; a few masks at most (a mask that differs at
// every query is counted as before).
struct PassLists {
    const BaseClass* object = nullptr;
    ClassRecord* record = nullptr;
    MemberEntry* const* table = nullptr;
    int tableSize = 0;
    std::vector<std::pair<int, std::vector<int>>> byMask;
    // The list the last count of the object's members went by.
    const std::vector<int>* counted = nullptr;
};
thread_local PassLists* g_passLists = nullptr;
constexpr size_t kPassMasks = 8;

// The visible table indices of `object` under `mask`, when a scope is open
// for it and its table is unchanged; null otherwise.
const std::vector<int>* PassVisible(const BaseClass* object, ClassRecord* record, int mask) {
    PassLists* p = g_passLists;
    if (!p || p->object != object || p->record != record || p->table != record->members.Values ||
        p->tableSize != record->MemberCount())
        return nullptr;
    for (const auto& [m, list] : p->byMask)
        if (m == mask) return &list;
    if (p->byMask.size() >= kPassMasks) return nullptr;
    std::vector<int> list;
    for (int t = 0; t < p->tableSize; ++t)
        if (Intersects(record->Member(t), mask)) list.push_back(t);
    p->byMask.emplace_back(mask, std::move(list));
    return &p->byMask.back().second;
}

// The members of `object` the count just made in its open scope went by,
// then forgotten; null when the count did not go by such a list (the class
// counts its members itself, or shows them all).
const std::vector<int>* TakeCountedList(const BaseClass* object) {
    PassLists* p = g_passLists;
    if (!p || p->object != object) return nullptr;
    const std::vector<int>* list = p->counted;
    p->counted = nullptr;
    return list;
}

// Nesting bound of the member pass of ApplyLoadingRules.
thread_local int g_loadingRulesDepth = 0;

}  // namespace

MemberPassScope::MemberPassScope(BaseClass* object) : saved_(g_passLists), own_(nullptr) {
    // A class's members are registered at its first query: registered here
    // first, so that the pass's table is the one its queries will find (a
    // scope opened on a class not yet asked would hold an empty table and
    // help none of them).
    if (object) object->RegisterMembers();
    ClassRecord* record = object ? object->GetClassRecord() : nullptr;
    if (!record) return;
    auto* p = new PassLists();
    p->object = object;
    p->record = record;
    p->table = record->members.Values;
    p->tableSize = record->MemberCount();
    // Never moved once made: a lookup's walk may point at one of them.
    p->byMask.reserve(kPassMasks);
    own_ = p;
    g_passLists = p;
}

MemberPassScope::~MemberPassScope() {
    g_passLists = static_cast<PassLists*>(saved_);
    delete static_cast<PassLists*>(own_);
}

// A record shown in a panel may go while the panel's rows still point at it
// (a layer deleted from a menu, a group list cleared by a rebuild): the
// program is told, so the rows drawn before the panel is built again skip it.
BaseClass::~BaseClass() { hooks::RecordGone(this); }

void BaseClass::ResetMembers(void* obj) {
    if (!HasMembers() || !obj) return;
    BaseClass* o = static_cast<BaseClass*>(obj);
    const MemberPassScope pass(o);
    ClassRecord* record = o->GetClassRecord();
    for (int i = 0; i < o->GetMemberCount(); ++i) {
        // The member's handler and address go by the members the count
        // just found, as a lookup by name does: a mask reads the object's
        // state, which nothing changes between the three questions, so
        // asking it again for each would find the same members.
        BaseClass* h = nullptr;
        void* a = nullptr;
        {
            MemberWalk walk;
            struct Restore {
                MemberWalk* outer = g_memberWalk;
                ~Restore() { g_memberWalk = outer; }
            } restore;
            if (const std::vector<int>* counted = TakeCountedList(o); counted && record) {
                walk.object = o;
                walk.record = record;
                walk.tableSize = record->MemberCount();
                walk.visible = counted;
                g_memberWalk = &walk;
            }
            h = o->GetMemberHandler(i);
            a = o->GetMemberAddress(i, obj);
        }
        if (h && a) h->ResetMembers(a);
    }
}

const char* BaseClass::GetClassName() const { return kClassName; }

void BaseClass::RegisterMembers() {}

int BaseClass::GetMemberCount() {
    RegisterMembers();
    ClassRecord* record = GetClassRecord();
    if (!record) {
        UndefinedClass(this);
        return 0;
    }
    int mask = GetMemberMask();
    if (mask == -1) return record->MemberCount();
    if (const std::vector<int>* visible = PassVisible(this, record, mask)) {
        g_passLists->counted = visible;
        return int(visible->size());
    }
    int n = 0;
    for (int i = 0; i < record->MemberCount(); ++i)
        if (Intersects(record->Member(i), mask)) ++n;
    return n;
}

int BaseClass::GetRealMemberIndex(int i) {
    if (i >= kTableIndexBase) return i - kTableIndexBase;
    ClassRecord* record = GetClassRecord();
    if (!record) {
        UndefinedClass(this);
        return 0;
    }
    if (MemberWalk* w = g_memberWalk;
        w && w->object == this && w->record == record && w->tableSize == record->MemberCount())
        return i >= 0 && i < int(w->visible->size()) ? (*w->visible)[size_t(i)] : 0;
    int mask = GetMemberMask();
    if (mask == -1) return i;
    if (const std::vector<int>* visible = PassVisible(this, record, mask))
        return i >= 0 && i < int(visible->size()) ? (*visible)[size_t(i)] : 0;
    int seen = 0;
    for (int t = 0; t < record->MemberCount(); ++t) {
        if (!Intersects(record->Member(t), mask)) continue;
        if (seen == i) return t;
        ++seen;
    }
    return 0;
}

MemberEntry* BaseClass::GetMemberEntry(int i) {
    ClassRecord* record = GetClassRecord();
    if (!record || record->MemberCount() == 0) return nullptr;
    return record->Member(GetRealMemberIndex(i));
}

const char* BaseClass::GetMemberName(int i) {
    ClassRecord* record = GetClassRecord();
    if (!record) {
        UndefinedClass(this);
        return nullptr;
    }
    MemberEntry* e = record->Member(GetRealMemberIndex(i));
    return e ? e->name : nullptr;
}

BaseClass* BaseClass::GetMemberHandler(int i) {
    ClassRecord* record = GetClassRecord();
    if (!record) {
        UndefinedClass(this);
        return nullptr;
    }
    MemberEntry* e = record->Member(GetRealMemberIndex(i));
    return e ? e->handler : nullptr;
}

void* BaseClass::GetMemberAddress(int i, void* obj) {
    ClassRecord* record = GetClassRecord();
    if (!record) {
        UndefinedClass(this);
        return nullptr;
    }
    MemberEntry* e = record->Member(GetRealMemberIndex(i));
    if (!e) return nullptr;
    if (e->getValue) {
        static int shared;  // the one shared temporary of computed values
        shared = e->getValue(obj);
        return &shared;
    }
    if (e->getAddress) return e->getAddress(obj);
    if (e->isStatic) return reinterpret_cast<void*>(e->offset);
    return obj ? static_cast<char*>(obj) + e->offset : nullptr;
}

void* BaseClass::GetMemberExtra(int i) {
    ClassRecord* record = GetClassRecord();
    if (!record) return nullptr;
    MemberEntry* e = record->Member(GetRealMemberIndex(i));
    return e ? e->extra : nullptr;
}

const char* BaseClass::GetMemberCaption(int i, const char* x) {
    if (HasMembers() && i < GetMemberCount()) {
        BaseClass* h = GetMemberHandler(i);
        if (h && h->HasMembers()) {
            void* a = GetMemberAddress(i, this);
            if (a) {
                try {
                    if (const char* c = static_cast<BaseClass*>(a)->GetCaption(x)) return c;
                } catch (...) {
                    return x;
                }
            }
        }
    }
    return GetMemberName(i);
}

const char* BaseClass::GetCaption(const char*) { return nullptr; }

bool BaseClass::RemoveMember(int) { return false; }

bool BaseClass::FindMember(const char* name, BaseClass*& outHandler, void*& outAddress, void*& outExtra,
                           void* obj, MemberEntry** outEntry) {
    if (outEntry) *outEntry = nullptr;
    if (!name) return false;
    int created = CreateMemberByClassName(name, obj);
    if (created >= 0) {
        outHandler = GetMemberHandler(created);
        outAddress = GetMemberAddress(created, obj);
        return true;
    }
    int n = GetMemberCount();
    MemberWalk walk;
    MemberWalk* outer = g_memberWalk;
    ClassRecord* record = n > 0 ? GetClassRecord() : nullptr;
    int mask = -1;
    if (record) {
        mask = GetMemberMask();
        if (mask != -1) {
            walk.object = this;
            walk.record = record;
            walk.tableSize = record->MemberCount();
            if (const std::vector<int>* visible = PassVisible(this, record, mask)) {
                walk.visible = visible;
            } else {
                walk.own.reserve(size_t(n));
                for (int t = 0; t < walk.tableSize; ++t)
                    if (Intersects(record->Member(t), mask)) walk.own.push_back(t);
            }
            g_memberWalk = &walk;
        }
    }
    struct Restore {
        MemberWalk* outer;
        ~Restore() { g_memberWalk = outer; }
    } restore{outer};
    auto found = [&](int i) {
        outHandler = GetMemberHandler(i);
        outAddress = GetMemberAddress(i, obj);
        outExtra = GetMemberExtra(i);
        if (outEntry) *outEntry = GetMemberEntry(i);
        return true;
    };
    if (record) {
        NameIndex& index = NameIndexOf(record);
        const std::type_info* type = &typeid(*this);
        if (index.type != type || index.tableSize != record->MemberCount() || index.mask != mask || index.count != n) {
            index.type = type;
            index.tableSize = record->MemberCount();
            index.mask = mask;
            index.count = n;
            index.first.clear();
            // Only names that are the table's own, member by member.
            index.tableNames = mask == -1 ? n <= index.tableSize : int(walk.visible->size()) == n;
            for (int i = 0; index.tableNames && i < n; ++i) {
                const MemberEntry* e = record->Member(mask == -1 ? i : (*walk.visible)[size_t(i)]);
                const char* m = GetMemberName(i);
                if (!e || !m || m != e->name) index.tableNames = false;
                else index.first.emplace(m, i);  // the first member of a name is the one found
            }
            if (!index.tableNames) index.first.clear();
        }
        if (index.tableNames) {
            const auto at = index.first.find(std::string_view(name));
            if (at != index.first.end()) {
                const char* m = GetMemberName(at->second);
                if (m && std::strcmp(m, name) == 0) return found(at->second);
            }
            // A name the class does not have is looked for member by member
            // below, as any other lookup.
        }
    }
    for (int i = 0; i < n; ++i) {
        const char* m = GetMemberName(i);
        if (m && std::strcmp(m, name) == 0) return found(i);
    }
    return false;
}

bool BaseClass::FindMemberByName(const char* name, BaseClass*& outHandler, void*& outAddress, void*& outExtra,
                                 void* obj) {
    return FindMember(name, outHandler, outAddress, outExtra, obj, nullptr);
}

MemberEntry* BaseClass::GetMemberEntryByName(const char* name) {
    if (!name) return nullptr;
    int n = GetMemberCount();
    for (int i = 0; i < n; ++i) {
        const char* m = GetMemberName(i);
        if (!m || std::strcmp(m, name) != 0) continue;
        ClassRecord* record = GetClassRecord();
        if (!record) {
            ClassEngineError("class not registered: \"%s\"", GetClassName());
            continue;
        }
        return record->Member(HasMembers() ? GetRealMemberIndex(i) : i);
    }
    return nullptr;
}

void BaseClass::ApplyLoadingRules(void* obj, void* extra) {
    if (!obj || !HasMembers()) return;
    BaseClass* o = static_cast<BaseClass*>(obj);
    BaseClass* h = nullptr;
    void* a = nullptr;
    void* x = nullptr;
    if (o->FindMemberByName("SourceFile", h, a, x, obj) && h && a &&
        std::strcmp(h->GetClassName(), _str::kClassName) == 0) {
        const char* path = static_cast<_str*>(static_cast<BaseClass*>(a))->string.TextOr("");
        BaseClass* rh = nullptr;
        void* ra = nullptr;
        void* rx = nullptr;
        if (o->FindMemberByName("LoadingRules", rh, ra, rx, obj) && ra && *static_cast<uint8_t*>(ra) != 0) {
            XmlNode tree;
            if (tree.Load(path)) {
                ErrorCollector silent;
                ResetMembers(obj);
                LoadFromXml(&tree, obj, &silent, extra);
            }
        }
    }
    // Then each member object gets its own rules, once; value members have none.
    if (g_loadingRulesDepth >= 32) return;
    ++g_loadingRulesDepth;
    for (int i = 0; i < o->GetMemberCount(); ++i) {
        BaseClass* mh = o->GetMemberHandler(i);
        void* ma = o->GetMemberAddress(i, obj);
        if (!mh || !ma || ma == obj || !mh->HasMembers()) continue;
        void* mx = o->GetMemberExtra(i);
        mh->ApplyLoadingRules(ma, mx ? mx : extra);
    }
    --g_loadingRulesDepth;
}

bool BaseClass::HasMembers() { return false; }
int BaseClass::CreateMemberByClassName(const char*, void*) { return -1; }
int BaseClass::GetContainerKind() { return 0; }
const char* BaseClass::GetElementClassName() { return nullptr; }

bool BaseClass::IsShownFlat() {
    if (HasMembers() && parent) return parent->IsShownFlat();
    return false;
}

bool BaseClass::SpareQuery1() { return false; }
bool BaseClass::MoveMember(int, int) { return false; }
bool BaseClass::AcceptsClass(void*, const char*) { return true; }

// WriteBinary and ReadBinary: binrecord.cpp.

void* BaseClass::SparePointer1() { return nullptr; }

// CountListedMembers, GetListedMember, ListCreatableClasses, IsMemberExpandable,
// GetMemberLabelTexts and the per-line operations: memberlists.cpp.

void BaseClass::OnInvoke() {}
bool BaseClass::IsMethod() { return false; }
void BaseClass::Invoke(void*, void*) { OnInvoke(); }
void* BaseClass::SparePointer2() { return nullptr; }
void BaseClass::SpareAction1(void*) {}

int BaseClass::GetMemberMask() { return -1; }
_str* BaseClass::GetLinkName() { return nullptr; }
bool BaseClass::SpareQuery2() { return false; }
int BaseClass::GetLinkHandle() { return -1; }
void BaseClass::SetLinkHandle(int) {}
BaseClass* BaseClass::GetParent() { return parent; }

void BaseClass::SetParentRecursive(BaseClass* newParent) {
    parent = newParent;
    ClassRecord* record = GetClassRecord();
    if (!record || !record->prototype) return;
    for (int i = 0; i < record->MemberCount(); ++i) {
        MemberEntry* e = record->Member(i);
        if (!e->handler || !e->handler->HasMembers()) continue;
        auto* member = static_cast<BaseClass*>(e->AddressIn(this));
        if (member != this && member != newParent) member->SetParentRecursive(this);
    }
}

void BaseClass::SetParent(BaseClass* newParent) { parent = newParent; }
void BaseClass::InitFromPrototype(BaseClass*) {}
bool BaseClass::IsCompatibleType(const char*, int) { return true; }
bool BaseClass::SaveOnlyChangedMembers() { return false; }

bool BaseClass::GetValueText(_str* out, void* obj, void* extra, const char* name, void*) {
    if (out && name && std::strcmp(name, "value") == 0) {
        XmlNode tree;
        SaveToXml(&tree, obj, extra);
        out->string.Assign(tree.GetValue());
    }
    return false;
}

void BaseClass::SpareAction2(void*) {}
bool BaseClass::OnMemberChanged(void*, void*, void*, void*) { return false; }
void BaseClass::SetEnumeratorName(const char*) {}
int BaseClass::GetMemberState(const char*) { return 0; }
void BaseClass::OnMemberWidget(void*, void*) {}
bool BaseClass::IsMemberAction(const char*, int*, int*) { return false; }
bool BaseClass::IsMemberSpecial(const char*) { return false; }
bool BaseClass::BeginMemberWidget(void*) { return false; }
bool BaseClass::EndMemberWidget(void*) { return false; }
bool BaseClass::DrawMemberWidget(void*, void*, void*, void*, void*, void*, void*) { return false; }
bool BaseClass::SpareQuery3() { return false; }

BaseClass* BaseClass::CreateInstance() { return new BaseClass(); }

ClassRecord* BaseClass::GetClassRecord() {
    static ClassRecord* record = ClassRegistry::GetOrCreateRecord(kClassName);
    return record;
}
