/*
 * Maps class names to records of named members with offsets, and uses those records to reset,
 * release, re-parent and copy objects through plain addresses. AddMember fills a record and uses
 * up the pending marks. GetMemberCount sets registration off by calling RegisterMembers, while the
 * lookups by index or name only read the record and so rely on registration having run. A record
 * belongs to a class name and not to one object, so an offset is added to the address of the
 * object at hand. The registry and the pending marks are process-wide state.
 */
#include "comms/class/class.h"

#include <cstdarg>
#include <cstdlib>
#include <cxxabi.h>

#include "comms/class/registration.h"
#include "comms/class/xml.h"
#include "comms/core/log.h"

namespace comms {

// Registry --------------------------------------------------------------------

cMemberRecord* cClassRecord::AddMemberRecord(const char* name) {
    cMemberRecord* m = new cMemberRecord;
    m->Name = name;
    Members.Add(m);
    return m;
}

cClassRegistry& GetClassRegistry() {
    // Built on the first call, so classes can register during static initialisation in any order;
    // being held by pointer, it is not destroyed at exit while other static objects may still use
    // it.
    static cClassRegistry* registry = new cClassRegistry;  // lives until exit
    return *registry;
}

cClassRecord* CreateClassRecord(const char* name) {
    cClassRegistry& r = GetClassRegistry();
    // The index takes the current count, which is the slot the record fills two lines down: with 3
    // records present the name maps to 3 and the record becomes Records[3]. Adding the record
    // first would leave the name pointing one past it.
    r.Index.Add(name, r.Records.count);
    cClassRecord* record = new cClassRecord;
    r.Records.Add(record);
    return record;
}

cClassRecord* FindClassRecord(const char* name) {
    cClassRegistry& r = GetClassRegistry();
    int i = r.Index.Find(name);
    return i >= 0 ? r.Records[i] : nullptr;
}

cClassRecord* FindOrCreateClassRecord(const char* name) {
    if (cClassRecord* record = FindClassRecord(name)) return record;
    return CreateClassRecord(name);
}

cClass* FindPrototype(const char* name) {
    cClassRecord* record = FindClassRecord(name);
    return record ? record->Prototype : nullptr;
}

namespace {
// Set ahead of a registration and consumed by the next AddMember, whichever class makes that call.
bool g_PendingNotSaved = false;
bool g_PendingExpanded = false;
}  // namespace

void SetNotSavedMark() { g_PendingNotSaved = true; }
void SetExpandedMark() { g_PendingExpanded = true; }

cPendingMarks TakePendingMarks() {
    cPendingMarks marks{g_PendingNotSaved, g_PendingExpanded};
    g_PendingNotSaved = g_PendingExpanded = false;
    return marks;
}

void RestorePendingMarks(const cPendingMarks& marks) {
    g_PendingNotSaved = marks.notSaved;
    g_PendingExpanded = marks.expanded;
}

void LogClassWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    cStr message = cStr::FormatV(format, args);
    va_end(args);
    // The finished message is passed as an argument to %s, so a percent sign in it is not read as
    // a format again.
    LogError("--------------------------------------------------\r\nClass engine warning!\r\n%s\r\n", message.text);
}

cStr NormaliseTypeName(const char* mangledName) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangledName, nullptr, nullptr, &status);
    // A name that cannot be demangled is used as it stands. The demangled buffer comes from
    // malloc, hence the free, which accepts null after a failure.
    cStr name(status == 0 && demangled ? demangled : mangledName);
    std::free(demangled);
    name.Replace("comms::", "");
    name.Replace("class ", "");
    name.Replace("struct ", "");
    // Has to run before commas become dots: "cVec<int, 2>" goes to "cVec<int,2>", "cVec.int,2>",
    // "cVec.int,2" and then "cVec.int.2". The other way round the blank would stay behind the dot.
    name.Replace(", ", ",");
    name.Replace("<", ".");
    name.Replace(">", "");
    name.Replace(",", ".");
    return name;
}

// cClass ----------------------------------------------------------------------

cClass::~cClass() = default;

cClassRecord* cClass::GetClassRecord() {
    const char* name = GetClassName();
    if (name) return FindOrCreateClassRecord(name);
    // Objects without a class name share this one record. It is cached here because a null name
    // cannot be found in the index, and FindOrCreateClassRecord would make a new record on each
    // call.
    static cClassRecord* unnamed = nullptr;
    if (!unnamed) unnamed = CreateClassRecord(nullptr);
    return unnamed;
}

void cClass::AddMember(cClass* type, const void* address, const char* name, void* extra,
                       const char* ownerClassName) {
    cClassRecord* record = GetClassRecord();
    cMemberRecord* m = record->AddMemberRecord(name);
    m->Type = type;
    // The distance from this object to its member holds for other objects of the class too: an
    // object at 1000 with the member at 1024 gives 24. The subtraction is only meaningful when the
    // address lies inside this object.
    m->Offset = address ? int32_t(static_cast<const char*>(address) - reinterpret_cast<const char*>(this)) : 0;
    m->Extra = extra;
    // Only the pointer is kept, so the text must live as long as the record.
    m->OwnerClassName = ownerClassName;
    m->NotSaved = (!address || g_PendingNotSaved) ? 1 : 0;
    m->ExpandedInExplorer = g_PendingExpanded ? 1 : 0;
    g_PendingNotSaved = false;
    g_PendingExpanded = false;
}

bool cClass::BeginRegistration() {
    cClassRecord* record = GetClassRecord();
    // A type handler has no members inside itself, so adding offsets to its address is limited to
    // classes. This part runs on each call, because every new object needs the parent set in its
    // own members.
    if (IsClass()) {
        for (cMemberRecord* m : record->Members)
            if (m->Type && m->Type->IsClass())
                AsObject(reinterpret_cast<char*>(this) + m->Offset)->SetParent(this);
    }
    // Registered members are recognised by a non-empty list, so a class that has none gets true
    // each time.
    return record->Members.count == 0;
}

// A mismatch is only logged; the caller gets no result and registration goes on.
void cClass::CheckMemberType(cClass* handler, const std::type_info& type, int size, const char* sourceName) {
    cStr typeName = NormaliseTypeName(type.name());
    if (!handler->IsCompatibleType(typeName.text, size)) {
        const char* owner = GetClassName();
        const char* handlerName = handler->GetClassName();
        LogClassWarning("Incompatible type used for \"%s\" %s::%s : %s", typeName.text, owner ? owner : "",
                        sourceName ? sourceName : "", handlerName ? handlerName : "");
    }
}

namespace {
void WarnUndefined(cClass* c) {
    const char* name = c->GetClassName();
    LogClassWarning("Undefined class found: \"%s\"\n", name ? name : "");
}
}  // namespace

int cClass::GetMemberCount() {
    RegisterMembers();
    cClassRecord* record = GetClassRecord();
    if (!record) {
        WarnUndefined(this);
        return 0;
    }
    return record->Members.count;
}

cMemberRecord* cClass::GetMemberRecord(int index) {
    cClassRecord* record = GetClassRecord();
    if (!record) {
        WarnUndefined(this);
        return nullptr;
    }
    // An index outside the list gives no record (and the accessors below
    // null) rather than a read past the list.
    if (index < 0 || index >= record->Members.count) return nullptr;
    return record->Members[index];
}

cMemberRecord* cClass::GetMemberRecordByName(const char* name) {
    cClassRecord* record = GetClassRecord();
    if (!record) {
        const char* own = GetClassName();
        LogClassWarning("class not registered: \"%s\"", own ? own : "");
        return nullptr;
    }
    // A null name matches nothing and ends in null, without a warning.
    for (cMemberRecord* m : record->Members)
        if (name && m->Name == name) return m;
    return nullptr;
}

const char* cClass::GetMemberName(int index) {
    cMemberRecord* m = GetMemberRecord(index);
    return m ? m->Name.text : nullptr;
}

cClass* cClass::GetMemberType(int index) {
    cMemberRecord* m = GetMemberRecord(index);
    return m ? m->Type : nullptr;
}

void* cClass::GetMemberAddress(int index, void* object) {
    cMemberRecord* m = GetMemberRecord(index);
    if (!m || !object) return nullptr;
    // A member registered with a null address has offset 0, so this returns the object's own
    // address for it.
    return static_cast<char*>(object) + m->Offset;
}

void* cClass::GetMemberExtra(int index) {
    cMemberRecord* m = GetMemberRecord(index);
    return m ? m->Extra : nullptr;
}

bool cClass::FindMember(const char* name, cClass** type, void** address, void** extra, void* object) {
    if (!name) return false;
    // For a class the object itself answers, as its members may differ from those of the prototype
    // the call came through; a handler answers for itself.
    cClass* obj = (IsClass() && object) ? AsObject(object) : this;
    // Gives the type the chance to create the member; the base version returns -1 and the search
    // below follows. When an index comes back, extra is left untouched, so callers should
    // initialise it.
    int index = CreateMemberByName(name, object);
    if (index >= 0) {
        if (type) *type = obj->GetMemberType(index);
        if (address) *address = obj->GetMemberAddress(index, object);
        return true;
    }
    const int n = obj->GetMemberCount();
    for (int i = 0; i < n; ++i) {
        const char* memberName = obj->GetMemberName(i);
        if (memberName && StrCmp(memberName, name) == 0) {
            if (type) *type = obj->GetMemberType(i);
            if (address) *address = obj->GetMemberAddress(i, object);
            if (extra) *extra = obj->GetMemberExtra(i);
            return true;
        }
    }
    return false;
}

// Level 1 is the parent, and 0 or less gives the parent too; level 3 takes two further steps up.
// Going past the root gives null.
cClass* cClass::GetAncestor(int level) {
    cClass* c = Parent;
    for (int i = 1; i < level && c; ++i) c = c->Parent;
    return c;
}

bool cClass::IsFlat() {
    if (!IsClass()) return false;
    return Parent ? Parent->IsFlat() : false;
}

cStr cClass::GetTreeCaption(bool* append) {
    if (append) *append = false;
    return GetCaption();
}

void cClass::ResetToDefaults(void* object) {
    RegisterBuiltInTypes();
    if (!IsClass() || !object) return;
    cClass* obj = AsObject(object);
    const int n = obj->GetMemberCount();
    for (int i = 0; i < n; ++i)
        if (cClass* type = obj->GetMemberType(i)) type->ResetToDefaults(obj->GetMemberAddress(i, object));
    // Runs after the members' own resets, so the values a class sets here win over the general
    // defaults of its member types.
    obj->SetDefaults();
}

void cClass::Release(void* object) {
    if (!IsClass() || !object) return;
    cClass* obj = AsObject(object);
    // Comes before the members are released, so FreeResources can still use them. The object
    // itself is not deleted.
    obj->FreeResources();
    const int n = obj->GetMemberCount();
    for (int i = 0; i < n; ++i)
        if (cClass* type = obj->GetMemberType(i)) type->Release(obj->GetMemberAddress(i, object));
}

void cClass::SetParent(cClass* parent) {
    Parent = parent;
    cClassRecord* record = GetClassRecord();
    // Without a prototype the walk stops at this object and its members keep their parents.
    if (!record || !record->Prototype) return;
    // Each member object repeats this for its own members, so the call reaches down the whole
    // tree.
    for (cMemberRecord* m : record->Members)
        if (m->Type && m->Type->IsClass()) AsObject(reinterpret_cast<char*>(this) + m->Offset)->SetParent(this);
}

// Copies member by member when the source class has registered members, otherwise by way of XML.
// The member route pairs members by name, so source and target may be of different classes, and it
// does not look at NotSaved.
bool cClass::CopyValue(void* source, void* sourceExtra, cClass* targetType, void* target, void* targetExtra) {
    if (source == target) return true;
    if (!source || !target || !targetType) return false;
    cClassRecord* record = IsClass() ? GetClassRecord() : nullptr;
    if (record && record->Members.count > 0) {
        for (cMemberRecord* m : record->Members) {
            cClass* tType = nullptr;
            void* tAddress = nullptr;
            void* tExtra = nullptr;
            // Members the target does not have are skipped, and the copy still counts as a
            // success.
            if (!targetType->FindMember(m->Name.text, &tType, &tAddress, &tExtra, target)) continue;
            if (!m->Type || !tType || !tAddress) continue;
            void* sAddress = static_cast<char*>(source) + m->Offset;
            // An object member is asked directly instead of through its prototype, so the
            // comparison below sees the class name of the actual object.
            cClass* sEffective = m->Type->IsClass() ? AsObject(sAddress) : m->Type;
            cClass* tEffective = tType->IsClass() ? AsObject(tAddress) : tType;
            const char* a = sEffective->GetClassName();
            const char* b = tEffective->GetClassName();
            // Only members whose types report the same name are copied; a null name on either side
            // leaves the target's value as it was.
            if (a && b && StrCmp(a, b) == 0 && sAddress != tAddress)
                sEffective->CopyValue(sAddress, m->Extra, tEffective, tAddress, tExtra);
        }
        return true;
    }
    // The value is written to a temporary node and read back by the target's type, which lets two
    // different handlers exchange it if the target can read what the source wrote. The result is
    // that of the reading; the collected errors end with this call.
    cXmlNode node;
    WriteXml(&node, source, sourceExtra);
    cXmlErrors errors;
    return targetType->ReadXml(&node, target, &errors, targetExtra);
}

}  // namespace comms
