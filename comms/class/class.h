#pragma once
// comms::cClass: the engine library's run-time reflection.
//
// One base class serves two roles. A *class* (IsClass true) is an object with
// named members, described once per class by a class record in the global
// class registry. A *type handler* (IsClass false) holds no data of its own and
// resets, copies, writes and reads one kind of value at an address it is
// handed (the typed members of members.h). A class's prototype serves as the
// type handler of members that are objects of that class.
//
// Addresses handed to the operations are plain pointers. For a class they
// point at the cClass part of the object, which is always the first base of a
// reflected record, so the address of a record and of its cClass part agree.

#include <cstdint>
#include <typeinfo>

#include "comms/core/list.h"
#include "comms/core/model.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/str.h"

namespace comms {

class cClass;
class cXmlNode;
struct cXmlErrors;
struct cClassRecord;

// A list of {name, index} kept sorted by StrCmp order (case-sensitive) and
// searched by binary search; the engine's enumeration name table.
class cNameIndex : public cEnumNameTable {
public:
    int Count() const { return items.count; }
    void Clear() { items.Reset(); }
};

// One registered member.
struct cMemberRecord {
    cClass* Type = nullptr;    // the member's type handler
    cStr Name;                 // member name, also its XML tag
    int32_t Offset = 0;        // member address minus object address
    uint8_t NotSaved = 0;      // 1: WriteXml skips the member
    uint8_t ExpandedInExplorer = 0;
    void* Extra = nullptr;     // slider range pair, enum of an index member
    const char* OwnerClassName = nullptr;
};

// The member description of one class, built once.
struct cClassRecord {
    cClass* Prototype = nullptr;
    cList<cMemberRecord*> Members;
    cList<cStr> DerivedClasses;
    cList<cStr> BaseClasses;
    cStr Group;

    // Appends a member record with that name (all other fields zero).
    cMemberRecord* AddMemberRecord(const char* name);
};

// The global class registry.
struct cClassRegistry {
    cList<cClassRecord*> Records;  // creation order
    cNameIndex Index;              // class name -> position in Records
};

cClassRegistry& GetClassRegistry();
// The record of the name, created empty when missing. A null name is never
// indexed, so each null lookup makes a new unnamed record.
cClassRecord* FindOrCreateClassRecord(const char* name);
cClassRecord* CreateClassRecord(const char* name);
// The record of the name without creating one; null when unknown.
cClassRecord* FindClassRecord(const char* name);
// The prototype of the named class; null when unknown or not registered.
cClass* FindPrototype(const char* name);

// The pending marks: each applies to the next AddMember only.
void SetNotSavedMark();
void SetExpandedMark();
// Takes the marks off while a handler is found (finding one may register
// another class, whose first member must not take them) and puts them back.
struct cPendingMarks {
    bool notSaved = false;
    bool expanded = false;
};
cPendingMarks TakePendingMarks();
void RestorePendingMarks(const cPendingMarks& marks);

// "Class engine warning!" in the log, the formatted message as plain text.
void LogClassWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The type name used by the registration check: the demangled name with
// "comms::", "class " and "struct " removed, "<" and "," made ".", ">" and the
// blanks after commas removed ("cVec<int, 2>" gives "cVec.int.2").
cStr NormaliseTypeName(const char* mangledName);

class cClass {
public:
    cClass* Parent = nullptr;
    uint8_t ExplorerFlags = 0;

    cClass() = default;
    cClass(const cClass&) = delete;
    cClass& operator=(const cClass&) = delete;

    virtual ~cClass();
    virtual void ResetToDefaults(void* object);
    virtual void Release(void* object);
    virtual void SetDefaults() {}
    virtual void FreeResources() {}
    virtual void WriteXml(cXmlNode* node, void* object, void* extra);
    virtual bool ReadXml(cXmlNode* node, void* object, cXmlErrors* errors, void* extra);
    virtual const char* GetClassName() { return nullptr; }
    virtual void RegisterMembers() {}
    virtual int GetMemberCount();
    virtual const char* GetMemberName(int index);
    virtual const char* GetLabelOverride(void* /*context*/) { return nullptr; }
    virtual cClass* GetMemberType(int index);
    virtual void* GetMemberAddress(int index, void* object);
    virtual void* GetMemberExtra(int index);
    virtual void RemoveMembers(int /*first*/, int /*count*/) {}
    virtual void ApplyLoadingRules(void* object, void* extra);
    virtual bool IsClass() { return false; }
    virtual int CreateMemberByName(const char* /*className*/, void* /*object*/) { return -1; }
    virtual int GetContainerKind() { return 0; }
    virtual int FindMemberIndex(cClass* /*member*/) { return -1; }
    virtual const char* GetElementClassName() { return nullptr; }
    // For a class the parent's answer (false at the root); false for a handler.
    virtual bool IsFlat();
    virtual bool MoveMember(int /*index*/, int /*delta*/) { return false; }
    virtual bool AcceptsClass(void* /*context*/, const char* /*className*/) { return true; }
    virtual bool CopyValue(void* source, void* sourceExtra, cClass* targetType, void* target, void* targetExtra);
    virtual bool LoadXmlBuffer(NamedBuffer& buffer);
    virtual bool LoadFile(const char* path);
    virtual bool LoadXmlFile(const char* path);
    virtual bool SaveToBuffer(NamedBuffer& buffer);
    virtual bool SaveFile(const char* path);
    virtual bool SaveToStr(cStr& out);
    virtual bool LoadFromStr(const cStr& in);
    // Row queries of the Class Explorer, asked of the listed object's type
    // (for an object member, the member object itself). flags: 1 leaf rows,
    // 2 branch rows, 4 the "add..." row of a container (mapped to index -1).
    virtual int GetVisibleMemberCount(void* object, int flags);
    virtual int GetVisibleMemberIndex(int row, void* object, int flags);
    virtual cClass* GetVisibleMemberType(int row, void* object, int flags);
    virtual void* GetVisibleMemberAddress(int row, void* object, int flags);
    virtual void* GetVisibleMemberExtra(int row, void* object, int flags);
    virtual bool HasVisibleMembers(int index, void* object);
    virtual bool VisibleHasMembers(int row, void* object, int flags);
    virtual const char* GetVisibleMemberName(int row, void* object, int flags);
    virtual const char* GetVisibleMemberLabel(int row, void* object, void* context, int flags);
    virtual bool IsVisibleMemberExpanded(int row, void* object, int flags);
    virtual const char* GetMemberLabel(int index, void* context);
    // Classes the "add..." row offers: names, group texts and one group
    // position per name (-1 none). False when none is offered.
    virtual bool GetAddableClasses(cList<cStr>& classNames, cList<cStr>& groups, cList<int>& groupOfClass, int row,
                                   void* object, int flags, cClass* filter, void* filterContext);
    virtual void Invoke(void* /*object*/, void* /*context*/) {}
    virtual cClass* GetParent() { return Parent; }
    virtual void SetParent(cClass* parent);
    virtual bool IsCompatibleType(const char* /*typeName*/, int /*size*/) { return true; }
    virtual bool SaveOnlyChanged() { return true; }
    virtual cStr GetCaption() { return cStr(); }
    virtual cStr GetTreeCaption(bool* append);
    virtual void Update() {}
    virtual bool IsMemberEnabled(const char* /*memberName*/) { return true; }
    virtual cClass* CreateInstance() { return new cClass; }
    virtual cClassRecord* GetClassRecord();

    // Appends a member record to this object's class record and clears the
    // pending marks. A null address gives offset 0 and a not-saved member.
    void AddMember(cClass* type, const void* address, const char* name, void* extra, const char* ownerClassName);
    cMemberRecord* GetMemberRecord(int index);
    cMemberRecord* GetMemberRecordByName(const char* name);
    bool FindMember(const char* name, cClass** type, void** address, void** extra, void* object);
    cClass* GetAncestor(int level);
    // ExplorerFlags &= mask through the object and every object below it.
    void MaskExplorerFlags(void* object, uint8_t mask);

    // Registration body helpers (see RegisterMembers of the records).
    // Sets the parent of every class member and answers whether the members
    // still have to be registered (only the first time per class).
    bool BeginRegistration();
    // Checks a registered member's declared type against its handler.
    void CheckMemberType(cClass* handler, const std::type_info& type, int size, const char* sourceName);
};

// Casts an address handed to a class handler to its object.
inline cClass* AsObject(void* address) { return static_cast<cClass*>(address); }

// GetClassName, CreateInstance and GetClassRecord (with its own cache) of a
// reflected class.
#define COMMS_REFLECTED_CLASS(Type, Name)                                          \
    const char* GetClassName() override { return Name; }                         \
    ::comms::cClass* CreateInstance() override { return new Type; }              \
    ::comms::cClassRecord* GetClassRecord() override {                           \
        static ::comms::cClassRecord* record = nullptr;                          \
        if (!record) record = ::comms::FindOrCreateClassRecord(GetClassName()); \
        return record;                                                           \
    }

}  // namespace comms
