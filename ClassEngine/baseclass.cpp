/*
 * Builds the run-time description of classes: a registry maps a class name to a record holding a
 * prototype object and its member entries, and a second registry does the same for named
 * enumerators. Adding a class creates the prototype from the passed object, then asks it to
 * register its members, which first copies the base class's entries and then appends its own.
 * Details of a member that do not fit the registration call travel in one shared set of pending
 * flags, set just before the call and cleared by it. Enumerators answer lookups from their own
 * entries and from an optional source, whose entries are numbered after their own.
 */
#include "ClassEngine/baseclass.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "ClassEngine/ctext.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"

namespace {

char* CopyText(const char* s) {
    // Null stays null, so an absent text remains distinct from an empty one. The copy is made with
    // new[] and has to be freed with delete[].
    if (!s) return nullptr;
    size_t n = std::strlen(s) + 1;
    char* t = new char[n];
    std::memcpy(t, s, n);
    return t;
}

Str_for_hash Key(const char* s) {
    Str_for_hash k;
    k.owned = 0;
    // The key points at the caller's text without copying it, so that text must stay alive while
    // the key is in use.
    k.text = s;
    return k;
}

// A registry: records in a list, the hash giving a name's position in it.
template <class T>
struct NamedList {
    DynArray<T*> items;
    Hash<Str_for_hash, 1027, 1024> index;

    T* Find(const char* name) {
        // The range check covers both a name the index does not know and a position that has no
        // item.
        int i = index.Find(Key(name));
        return i >= 0 && i < items.Count() ? items.Values[i] : nullptr;
    }
    // Adds name and its item in one step, so the hash's index is the position.
    int Insert(const char* name, T* item) {
        // With three items stored, a new name gets position 3, equal to the count, and the item is
        // appended there. A name already known gives a lower position: the item is then not stored
        // and stays with the caller.
        int i = index.Add(Key(name));
        if (i == items.Count()) items.Add(item);
        return i;
    }
};

NamedList<ClassRecord>& Classes() {
    static auto* list = new NamedList<ClassRecord>();  // lives until the program ends
    return *list;
}

NamedList<Enumerator>& Enumerators() {
    // Built on first use and never destroyed, like the class list, so it can be used from the
    // constructors and destructors of other statics.
    static auto* list = new NamedList<Enumerator>();
    return *list;
}

void AddNameOnce(DynArray<char*>& list, const char* name) {
    for (int i = 0; i < list.Count(); ++i)
        if (std::strcmp(list.Values[i], name) == 0) return;
    // The list gets its own copy, so the caller's name need not outlive the call.
    list.Add(CopyText(name));
}

}  // namespace

// ---------------------------------------------------------------------------
// Errors and pending flags

void ClassEngineError(const char* format, ...) {
    char text[4100];
    va_list args;
    va_start(args, format);
    ctext::FormatV(text, sizeof text, format, args);
    va_end(args);
    hooks::MessageBoxOkCancel("Class engine error", text, 2);  // the answer is not used
}

PendingMemberFlags& PendingFlags() {
    static PendingMemberFlags flags;
    return flags;
}

// These setters affect the next RegisterMember call alone, because it clears the pending flags
// when it finishes. Call them directly before the member they are meant for.
void SetPendingListFlag() { PendingFlags().listFlag = 1; }
void SetPendingStatic() { PendingFlags().isStatic = 1; }
void SetPendingNoSave() { PendingFlags().noSave = 1; }

// ---------------------------------------------------------------------------
// Member entries and records

MemberEntry::~MemberEntry() {
    // The entry owns these two copies. The handler and the extra pointer are not freed here.
    delete[] name;
    delete[] ownerClass;
}

// Tells a mix-up by size: a static member's offset field holds an absolute address, a normal
// member's holds a distance from its object. An offset of 16 marked static is reported, and so is
// a distance of 1000000 or more, in either direction, on a member not marked static. The entry is
// only reported, not changed.
void MemberEntry::CheckStatic(const char* memberName) const {
    const char* handlerName = handler ? handler->GetClassName() : "";
    if (isStatic) {
        if (offset <= 999999)
            ClassEngineError("CRITICAL: Non-static member <%s %s> registered like static", handlerName,
                             memberName);
    } else if (offset >= 1000000 || offset <= -1000000) {
        ClassEngineError("CRITICAL: Static member <%s %s> registered like non-static", handlerName, memberName);
    }
}

void ClassRecord::ClearMembers() {
    for (int i = 0; i < members.Count(); ++i) delete members.Values[i];
    members.Free();
    memberNames.Clear();
}

// ---------------------------------------------------------------------------
// Registration

void BaseClass::RegisterMember(void* obj, BaseClass* handler, void* address, const char* name, void* extra,
                               const char* ownerClass, int /*kind*/, int mask) {
    // The pointer arrives untyped, so it must be the address of the BaseClass part itself; the
    // cast from void* makes no adjustment for another base.
    BaseClass* self = static_cast<BaseClass*>(obj);
    ClassRecord* record = self->GetClassRecord();
    if (!record) record = ClassRegistry::GetOrCreateRecord(self->GetClassName());
    auto* e = new MemberEntry();
    e->name = CopyText(name ? name : "");
    // The entry and its name are appended together, here and in InheritMembers, so that both lists
    // keep the same order.
    record->members.Add(e);
    record->memberNames.Add(e->name);
    PendingMemberFlags& pending = PendingFlags();
    e->handler = handler;
    // A static member lives outside the object, so its address is stored as it is. Otherwise the
    // distance from obj is stored, which fits other objects of the class too: a member at 0x1010
    // in an object at 0x1000 gets offset 16.
    e->offset = pending.isStatic
                    ? reinterpret_cast<intptr_t>(address)
                    : static_cast<intptr_t>(static_cast<char*>(address) - static_cast<char*>(obj));
    e->extra = extra;
    e->ownerClass = CopyText(ownerClass);
    e->mask = mask;
    e->listFlag = pending.listFlag;
    e->hiddenInPanel = pending.hiddenInPanel;
    e->isStatic = pending.isStatic;
    e->noSave = pending.noSave;
    e->CheckStatic(e->name);
    // Without this the flags of one member would also apply to the next one registered.
    pending.Clear();
}

void BaseClass::CheckType(BaseClass* handler, const char* typeName, int size, const char* memberName) {
    // Runs after the member has been registered in both callers below, so a mismatch is reported
    // but the entry stays in the record.
    if (!handler->IsCompatibleType(typeName, size))
        ClassEngineError("Incompartible type used for %s %s::%s : %s", typeName, GetClassName(), memberName,
                         handler->GetClassName());
}

void BaseClass::AddIndexMember(int* address, const char* name, const char* enumName, int mask) {
    BaseClass* handler = GetTypeHandler<_index>();
    // The enumerator is created empty if the name is new, so a member may be registered before its
    // enumerator is filled. It is kept as the entry's extra pointer.
    Enumerator* e = EnumeratorRegistry::GetOrCreate(enumName);
    RegisterMember(this, handler, address, name, e, GetClassName(), 0, mask);
    CheckType(handler, "int", sizeof(int), name);
}

void BaseClass::AddListedMember(int* address, const char* name, const char* enumName) {
    BaseClass* handler = GetTypeHandler<_listed>();
    RegisterMember(this, handler, address, name, EnumeratorRegistry::GetOrCreate(enumName), GetClassName(), 0, -1);
    CheckType(handler, "int", sizeof(int), name);
}

// True tells the caller to go on and register its own members, and leaves the registry lock held
// for that; each false return leaves it released.
bool BaseClass::BeginRegisterMembers(bool& done, BaseClass* basePrototype) {
    if (done) return false;
    // Set before any work, so a nested or repeated call with the same flag returns at once.
    done = true;
    RegistryLock::Lock();
    ClassRecord* record = GetClassRecord();
    // When the record already has entries, member objects that have members of their own are still
    // given this object as parent, although nothing is registered again.
    if (record && HasMembers()) {
        for (int i = 0; i < record->MemberCount(); ++i) {
            MemberEntry* e = record->Member(i);
            if (e->handler && e->handler->HasMembers())
                static_cast<BaseClass*>(e->AddressIn(this))->SetParentRecursive(this);
        }
    }
    if (!record || record->MemberCount() > 0) {
        RegistryLock::Unlock();
        return false;
    }
    // Flags left over from elsewhere must not reach the first member. The base entries are copied
    // before the caller adds its own, so they come first in the record.
    PendingFlags().Clear();
    if (basePrototype) InheritMembers(this, basePrototype);
    return true;
}

// Appends without looking for entries already there, so the derived record should still be empty,
// as BeginRegisterMembers makes sure.
void BaseClass::InheritMembers(BaseClass* derived, BaseClass* basePrototype) {
    if (!derived || !basePrototype) return;
    ClassRecord* base = basePrototype->GetClassRecord();
    ClassRecord* own = derived->GetClassRecord();
    if (!base || !own) return;
    AddNameOnce(base->derivedClasses, derived->GetClassName());
    AddNameOnce(own->baseClasses, basePrototype->GetClassName());
    for (int i = 0; i < base->MemberCount(); ++i) {
        const MemberEntry* b = base->Member(i);
        auto* e = new MemberEntry();
        e->name = CopyText(b->name);
        own->members.Add(e);
        own->memberNames.Add(e->name);
        if (b->handler) {
            // The derived class gets a handler object of its own, set up from the base's, while
            // the extra pointer below is shared by both entries.
            e->handler = b->handler->CreateInstance();
            if (e->handler) e->handler->InitFromPrototype(b->handler);
        }
        // Copied unchanged, which is right only while the base part starts at the same address as
        // the derived object.
        e->offset = b->offset;
        e->extra = b->extra;
        e->getValue = b->getValue;
        e->getAddress = b->getAddress;
        e->setValue = b->setValue;
        e->setAddress = b->setAddress;
        // The owner remains the class named in the base's entry, so an inherited member can be
        // told from one the derived class added.
        e->ownerClass = CopyText(b->ownerClass);
        e->mask = b->mask;
        e->listFlag = b->listFlag;
        e->hiddenInPanel = b->hiddenInPanel;
        e->isStatic = b->isStatic;
        e->noSave = b->noSave;
    }
}

void BaseClass::RegisterPrototype(BaseClass* object, const char* text) {
    if (object) ClassRegistry::Add(object, text, object->GetClassName(), false);
}

// ---------------------------------------------------------------------------
// Registries

void ClassRegistry::NormaliseClassName(DString& name) {
    name.ReplaceAll("struct ", "");
    name.ReplaceAll("class ", "");
    name.ReplaceAll("<", ".");
    name.ReplaceAll(">", "");
    name.ReplaceAll(",", ".");
}

void ClassRegistry::Add(BaseClass* object, const char* text, const char* className, bool refuseDotted) {
    if (!object || !className) return;
    DString name(className);
    NormaliseClassName(name);
    const char* n = name.TextOr("");
    if (refuseDotted && std::strchr(n, '.')) return;
    // GetOrCreateRecord and BeginRegisterMembers take this lock again while it is held here, so it
    // has to allow nesting on one thread.
    RegistryLock::Lock();
    ClassRecord* record = GetOrCreateRecord(n);
    // A prototype whose GetClassName throws is dropped together with its member entries, so that
    // the steps below build both anew.
    if (record->prototype) {
        try {
            (void)record->prototype->GetClassName();
        } catch (...) {
            record->prototype = nullptr;
            record->ClearMembers();
        }
    }
    if (!record->prototype) {
        BaseClass* prototype = nullptr;
        try {
            // The registry keeps a new instance, not the object passed in, which remains the
            // caller's. If none can be made, the record stays without a prototype and a later Add
            // tries again.
            prototype = object->CreateInstance();
        } catch (...) {
            prototype = nullptr;
        }
        if (!prototype) {
            RegistryLock::Unlock();
            return;
        }
        record->prototype = prototype;
    }
    if (record->MemberCount() == 0) record->prototype->RegisterMembers();
    // The first text given for a class is kept; later ones are ignored.
    if (text && !record->text) record->text = CopyText(text);
    RegistryLock::Unlock();
}

void ClassRegistry::RegisterWithText(BaseClass* object, const char* text) {
    if (object) Add(object, text, object->GetClassName(), true);
}

BaseClass* ClassRegistry::FindPrototype(const char* className) {
    if (!className) return nullptr;
    DString name(className);
    // The same rewriting as in Add, so both a raw type name and a registry key find the class.
    NormaliseClassName(name);
    ClassRecord* record = Classes().Find(name.TextOr(""));
    return record ? record->prototype : nullptr;
}

// Uses the name exactly as given; a caller holding a raw type name has to normalise it first, as
// Add does, to reach the same record.
ClassRecord* ClassRegistry::GetOrCreateRecord(const char* name) {
    const char* n = name ? name : "";
    NamedList<ClassRecord>& list = Classes();
    if (ClassRecord* r = list.Find(n)) return r;
    RegistryLock::Lock();
    auto* record = new ClassRecord();
    list.Insert(n, record);
    RegistryLock::Unlock();
    return record;
}

Enumerator* EnumeratorRegistry::GetOrCreate(const char* name) {
    if (Enumerator* e = Enumerators().Find(name ? name : "")) return e;
    return Create(name);
}

Enumerator* EnumeratorRegistry::Create(const char* name) {
    const char* n = name ? name : "";
    NamedList<Enumerator>& list = Enumerators();
    if (Enumerator* e = list.Find(n)) return e;
    RegistryLock::Lock();
    auto* e = new Enumerator();
    int i = list.Insert(n, e);
    // Read back from the index at the position Insert returned, so the enumerator carries the key
    // that lookups match.
    e->registryName = list.index.GetKey(i);
    RegistryLock::Unlock();
    return e;
}

// ---------------------------------------------------------------------------
// Enumerator

Enumerator::~Enumerator() { Clear(); }

const char* Enumerator::GetHint(int i) {
    int own = OwnCount();
    // An own entry without a hint gives null and does not fall through to the source.
    if (i >= 0 && i < own) {
        int h = i < hintIndex.Count() ? hintIndex.Values[i] : -1;
        return h >= 0 ? hints.GetName(h) : nullptr;
    }
    if (source && i >= own) return source->HintAt(i - own);
    return nullptr;
}

int Enumerator::Add(const char* name, int value) {
    if (!name) return -1;
    int i = names.IndexOf(name);
    if (i >= 0) {
        // A known name takes the new value but keeps its position and its hint.
        values.Values[i] = value;
        return i;
    }
    names.Add(name);
    // The names, values and hint positions are parallel lists, so each new entry needs a place
    // here; -1 means no hint.
    hintIndex.Add(-1);
    return values.Add(value);
}

void Enumerator::SetHint(int i, const char* hint) {
    if (i < 0 || i >= OwnCount() || !hint) return;
    // Equal hint texts are stored once, and entries refer to them by position. Only own entries
    // can be given a hint.
    int h = hints.IndexOf(hint);
    if (h < 0) {
        hints.Add(hint);
        h = hints.IndexOf(hint);
    }
    hintIndex.Values[i] = h;
}

void Enumerator::Clear() {
    names.Clear();
    hints.Clear();
    values.Free();
    hintIndex.Free();
}

// Valid indexes run over the own entries first, then the source's: with 3 own and 2 source entries
// the count is 5, and index 4 is the source's entry 1.
int Enumerator::GetCount() { return OwnCount() + (source ? source->Count() : 0); }

int Enumerator::GetValueByName(const char* name) {
    if (!name) return -1;
    if (source) {
        // The source is asked before the own names, so its value wins when both know the name. An
        // answer of -1 from it counts as not found.
        int v = source->ValueOfName(name);
        if (v != -1) return v;
    }
    int i = names.IndexOf(name);
    return i >= 0 ? values.Values[i] : -1;
}

int Enumerator::IndexOfName(const char* name) {
    if (!name) return -1;
    int i = names.IndexOf(name);
    if (i >= 0) return i;
    if (source) {
        int own = OwnCount();
        int n = source->Count() - own;
        for (int k = 0; k < n; ++k) {
            const char* s = source->NameAt(k);
            if (s && std::strcmp(s, name) == 0) return k + own;
        }
    }
    return -1;
}

int Enumerator::IndexOfValue(int value) {
    int own = OwnCount();
    for (int i = 0; i < own; ++i)
        if (values.Values[i] == value) return i;
    if (source) {
        int n = source->Count() - own;
        for (int k = 0; k < n; ++k)
            if (source->ValueAt(k) == value) return k + own;
    }
    return -1;
}

const char* Enumerator::GetName(int i) {
    int own = OwnCount();
    if (i >= 0 && i < own) return names.GetName(i);
    if (source && i >= own && i - own < source->Count()) {
        const char* s = source->NameAt(i - own);
        return s ? s : "";
    }
    return "";
}

int Enumerator::GetValue(int i) {
    int own = OwnCount();
    if (i >= 0 && i < own) return values.Values[i];
    // An index past both ranges gives 0, which looks the same as an entry whose value is 0; check
    // against GetCount where that matters.
    if (source && i >= own && i - own < source->Count()) return source->ValueAt(i - own);
    return 0;
}

const char* Enumerator::GetNameOfValue(int value) {
    if (source) {
        // Any non-null answer from the source ends the search, even an empty text. Among own
        // entries sharing a value, the first one added gives the name.
        if (const char* s = source->NameOfValue(value)) return s;
    }
    int own = OwnCount();
    for (int i = 0; i < own; ++i)
        if (values.Values[i] == value) return names.GetName(i);
    return "";
}
