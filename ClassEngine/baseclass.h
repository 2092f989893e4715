#pragma once
// BaseClass, the root of every reflected class, with its per-class member
// tables, the class registry that creates objects by class name and the
// registry of named value lists (enumerators).
//
// A reflected class describes its data members once, in its RegisterMembers;
// the framework then resets, copies, saves and loads any object of the class
// generically through the member table. Member storage is handed to the
// operations as "obj" (the object, or the address of a value member), and each
// member carries an "extra" parameter (the Enumerator of an _index member).

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "ClassEngine/dstring.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/khash.h"

class BaseClass;
class BinStream;
class Enumerator;
class XmlNode;
class _str;
struct ClassRecord;
struct ErrorCollector;
struct MemberEntry;

// The list of link handles that copying passes along.
using LinkHandleList = DynArray<int>;

// Result record of ListCreatableClasses (class panels).
struct CreatableClassList;

// Index offset that names a member table entry directly, whatever the mask.
constexpr int kTableIndexBase = 1 << 24;

// Reports a registration problem in the "Class engine error" box (OK, Cancel;
// the answer is not used).
void ClassEngineError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Flags that the next RegisterMember copies into its entry, then clears.
struct PendingMemberFlags {
    uint8_t listFlag = 0;
    uint8_t hiddenInPanel = 0;
    uint8_t isStatic = 0;
    uint8_t noSave = 0;
    void Clear() { listFlag = hiddenInPanel = isStatic = noSave = 0; }
};
PendingMemberFlags& PendingFlags();
// Raise the first of the flags (the list flag) for the next member.
void SetPendingListFlag();
void SetPendingStatic();
void SetPendingNoSave();

// Marks where a lock around registration would go; takes none.
struct RegistryLock {
    static void Lock() {}
    static void Unlock() {}
};

// Optional accessors of a member entry.
using MemberValueGetter = int (*)(void* obj);
using MemberAddressGetter = void* (*)(void* obj);
using MemberValueSetter = void (*)(void* obj, int value);
using MemberAddressSetter = void (*)(void* obj, void* address);

struct MemberEntry {
    BaseClass* handler = nullptr;
    char* name = nullptr;
    // Byte offset inside the object, or the absolute address of a static member
    // (pointer-sized so that addresses survive on 64-bit).
    intptr_t offset = 0;
    uint8_t listFlag = 0;
    uint8_t hiddenInPanel = 0;
    uint8_t isStatic = 0;
    uint8_t noSave = 0;
    void* extra = nullptr;
    MemberValueGetter getValue = nullptr;
    MemberAddressGetter getAddress = nullptr;
    MemberValueSetter setValue = nullptr;
    MemberAddressSetter setAddress = nullptr;
    char* ownerClass = nullptr;
    int mask = -1;

    ~MemberEntry();
    // Storage of the member inside obj.
    void* AddressIn(void* obj) const {
        return isStatic ? reinterpret_cast<void*>(offset) : static_cast<char*>(obj) + offset;
    }
    void CheckStatic(const char* memberName) const;
};

struct ClassRecord {
    BaseClass* prototype = nullptr;
    DynArray<MemberEntry*> members;
    DynArray<char*> derivedClasses;
    DynArray<char*> baseClasses;
    NameSet memberNames;
    char* text = nullptr;

    int MemberCount() const { return members.Count(); }
    MemberEntry* Member(int i) const {
        return i >= 0 && i < members.Count() ? members.Values[i] : nullptr;
    }
    void ClearMembers();
};

class BaseClass {
public:
    BaseClass() = default;
    BaseClass(const BaseClass&) {}  // a copy starts without a parent
    BaseClass& operator=(const BaseClass&) { return *this; }  // the parent stays

    static constexpr const char* kClassName = "BaseClass";

    // The operations, in the order every class lays them out.
    virtual ~BaseClass();
    virtual void ResetMembers(void* obj);
    virtual void SaveToXml(XmlNode* node, void* obj, void* extra);
    virtual bool LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra);
    virtual const char* GetClassName() const;
    virtual void RegisterMembers();
    virtual int GetMemberCount();
    virtual const char* GetMemberName(int i);
    virtual const char* GetMemberCaption(int i, const char* x);
    virtual const char* GetCaption(const char* x);
    virtual BaseClass* GetMemberHandler(int i);
    virtual void* GetMemberAddress(int i, void* obj);
    virtual void* GetMemberExtra(int i);
    virtual bool RemoveMember(int i);
    virtual void ApplyLoadingRules(void* obj, void* extra);
    virtual bool HasMembers();
    virtual int CreateMemberByClassName(const char* className, void* obj);
    virtual int GetContainerKind();
    virtual const char* GetElementClassName();
    virtual bool IsShownFlat();
    virtual bool SpareQuery1();
    virtual bool MoveMember(int i, int step);
    virtual bool AcceptsClass(void* arg, const char* className);
    virtual bool CopyMembers(void* src, void* srcExtra, BaseClass* dstHandler, void* dst, void* dstExtra,
                             LinkHandleList* links);
    virtual void WriteBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary,
                             Enumerator* exclusions);
    virtual void ReadBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary);
    virtual bool LoadXmlText(const char* path);
    virtual bool LoadXmlFile(const char* path);
    virtual bool SaveXmlFile(const char* path);
    virtual bool CopyTo(BaseClass* dst, bool keep);
    virtual void* SparePointer1();
    virtual int CountListedMembers(void* obj, int flags);
    virtual int GetListedMember(int k, void* obj, int flags);
    virtual BaseClass* GetListedHandler(int k, void* obj, int flags);
    virtual void* GetListedAddress(int k, void* obj, int flags);
    virtual void* GetListedExtra(int k, void* obj, int flags);
    virtual bool ListCreatableClasses(CreatableClassList* out, int k, void* obj, int flags, BaseClass* filter,
                                      void* filterArg);
    virtual bool IsMemberExpandable(int i, void* obj);
    virtual bool IsListedExpandable(int k, void* obj, int flags);
    virtual const char* GetListedName(int k, void* obj, int flags);
    virtual const char* GetListedCaption(int k, void* obj, const char* x, int flags);
    // The display name and hint of a member by its text ids. Not called
    // GetLocalizedText: inside every reflected class of the interface that
    // name would hide the interface's own GetLocalizedText(key).
    virtual void GetMemberLabelTexts(DString* nameOut, DString* hintOut, void* obj, const char* memberId);
    virtual void OnInvoke();
    virtual bool IsMethod();
    virtual void Invoke(void* target, void* arg);
    virtual void* SparePointer2();
    virtual void SpareAction1(void* a);
    virtual bool GetListedFlag(int k, void* obj, int flags);
    virtual bool IsListedHiddenInPanel(int k, void* obj, int flags);
    virtual int GetMemberMask();
    virtual int GetRealMemberIndex(int i);
    virtual _str* GetLinkName();
    virtual bool SpareQuery2();
    virtual int GetLinkHandle();
    virtual void SetLinkHandle(int handle);
    virtual BaseClass* GetParent();
    virtual void SetParentRecursive(BaseClass* newParent);
    virtual void SetParent(BaseClass* newParent);
    virtual void InitFromPrototype(BaseClass* prototype);
    virtual bool IsCompatibleType(const char* typeName, int size);
    virtual bool SaveOnlyChangedMembers();
    virtual bool GetValueText(_str* out, void* obj, void* extra, const char* name, void* unused);
    virtual void SpareAction2(void* a);
    virtual bool OnMemberChanged(void* a, void* b, void* c, void* d);
    virtual void SetEnumeratorName(const char* name);
    virtual int GetMemberState(const char* name);
    virtual void OnMemberWidget(void* a, void* b);
    virtual bool IsMemberAction(const char* name, int* outA, int* outB);
    virtual bool IsMemberSpecial(const char* name);
    virtual bool BeginMemberWidget(void* a);
    virtual bool EndMemberWidget(void* a);
    virtual bool DrawMemberWidget(void* a, void* b, void* c, void* d, void* e, void* f, void* g);
    virtual bool SpareQuery3();
    virtual void WriteXmlToStream(BinStream* stream);
    virtual void ReadXmlFromStream(BinStream* stream);
    virtual void SaveXmlToString(_str* out);
    virtual void LoadXmlFromString(_str* in);
    virtual BaseClass* CreateInstance();
    virtual ClassRecord* GetClassRecord();

    // Member registration (from RegisterMembers).
    void RegisterMember(void* obj, BaseClass* handler, void* address, const char* name, void* extra,
                        const char* ownerClass, int kind, int mask);
    static void InheritMembers(BaseClass* derived, BaseClass* basePrototype);
    static void RegisterPrototype(BaseClass* object, const char* text);

    // Member queries.
    bool FindMemberByName(const char* name, BaseClass*& outHandler, void*& outAddress, void*& outExtra,
                          void* obj);
    MemberEntry* GetMemberEntryByName(const char* name);
    MemberEntry* GetMemberEntry(int i);

    // Writes what equals the constructed defaults out of node (save-only-changed mode).
    void DropDefaultXmlChildren(XmlNode* node, void* obj, void* extra);

    BaseClass* parent = nullptr;

protected:
    // Steps of RegisterMembers before the members: false when the table is
    // already filled (or the class was done before). basePrototype, when given,
    // is the prototype whose members this class inherits.
    bool BeginRegisterMembers(bool& done, BaseClass* basePrototype = nullptr);
    void EndRegisterMembers() { RegistryLock::Unlock(); }

    // Registers a value member of handler type H with the type check.
    template <class H>
    void AddMember(void* address, const char* name, const char* typeName, int size, void* extra = nullptr,
                   int mask = -1);
    // Registers a member that is itself a reflected object.
    template <class T>
    void AddObjectMember(T& member, const char* name, int mask = -1);
    // Registers an _index member with the named enumerator.
    void AddIndexMember(int* address, const char* name, const char* enumName, int mask = -1);
    // An int written as a number and shown by the names of a value list.
    void AddListedMember(int* address, const char* name, const char* enumName);

    // Finds a member and its entry (null for container elements).
    bool FindMember(const char* name, BaseClass*& outHandler, void*& outAddress, void*& outExtra, void* obj,
                    MemberEntry** outEntry);

private:
    void CheckType(BaseClass* handler, const char* typeName, int size, const char* memberName);
};

// The global registry of classes by name.
class ClassRegistry {
public:
    static void Add(BaseClass* object, const char* text, const char* className, bool refuseDotted);
    static void RegisterWithText(BaseClass* object, const char* text);
    static BaseClass* FindPrototype(const char* className);
    static ClassRecord* GetOrCreateRecord(const char* name);
    static void NormaliseClassName(DString& name);
};

// The source of further entries of an Enumerator.
class EnumeratorSource {
public:
    virtual const char* NameOfValue(int value) = 0;
    virtual int ValueOfName(const char* name) = 0;
    virtual int Count() = 0;
    virtual const char* NameAt(int i) = 0;
    virtual int ValueAt(int i) = 0;
    virtual const char* HintAt(int i) = 0;

protected:
    ~EnumeratorSource() = default;
};

// A named list of (name, value) entries.
class Enumerator {
public:
    virtual ~Enumerator();
    virtual const char* GetHint(int i);

    int Add(const char* name, int value);
    int AddName(const char* name) { return Add(name, OwnCount()); }
    // Adds a second text to entry i.
    void SetHint(int i, const char* hint);
    void Clear();
    int GetCount();
    int GetValueByName(const char* name);
    int IndexOfName(const char* name);
    int IndexOfValue(int value);
    const char* GetName(int i);
    int GetValue(int i);
    const char* GetNameOfValue(int value);
    int OwnCount() const { return values.Count(); }

    NameSet names;
    DynArray<int> values;
    EnumeratorSource* source = nullptr;
    NameSet hints;
    DynArray<int> hintIndex;
    const char* registryName = nullptr;
};

class EnumeratorRegistry {
public:
    static Enumerator* GetOrCreate(const char* name);
    static Enumerator* Create(const char* name);
};

// Handler lookup of a type: the registered prototype, registered on first use.
template <class T>
BaseClass* GetTypeHandler(const char* className = T::kClassName) {
    BaseClass* p = ClassRegistry::FindPrototype(className);
    if (!p) {
        T* temporary = new T();
        BaseClass::RegisterPrototype(temporary, nullptr);
        delete temporary;
        p = ClassRegistry::FindPrototype(className);
    }
    return p ? p : new T();
}

// Type names checked against the handler at registration.
template <class F>
constexpr const char* MemberTypeName() {
    if constexpr (std::is_same_v<F, bool>) return "bool";
    else if constexpr (std::is_same_v<F, float>) return "float";
    else if constexpr (std::is_same_v<F, double>) return "double";
    else if constexpr (std::is_same_v<F, int>) return "int";
    else if constexpr (std::is_same_v<F, unsigned>) return "unsigned int";
    else if constexpr (std::is_same_v<F, char>) return "char";
    else if constexpr (std::is_same_v<F, unsigned char>) return "unsigned char";
    else if constexpr (std::is_same_v<F, short>) return "short";
    else if constexpr (std::is_same_v<F, unsigned short>) return "unsigned short";
    else return "class";
}

template <class H>
void BaseClass::AddMember(void* address, const char* name, const char* typeName, int size, void* extra,
                          int mask) {
    BaseClass* handler = GetTypeHandler<H>();
    RegisterMember(this, handler, address, name, extra, GetClassName(), 0, mask);
    CheckType(handler, typeName, size, name);
}

template <class T>
void BaseClass::AddObjectMember(T& member, const char* name, int mask) {
    ClassRegistry::RegisterWithText(&member, nullptr);
    member.SetParentRecursive(this);
    BaseClass* handler = GetTypeHandler<T>(member.GetClassName());
    RegisterMember(this, handler, &member, name, nullptr, GetClassName(), 0, mask);
}

// Declares the class-level operations of a reflected class with members; the
// class then defines RegisterMembers with QUIL_MEMBERS ... QUIL_MEMBERS_END.
#define QUIL_REFLECTED(ClassName)                                                         \
public:                                                                                   \
    static constexpr const char* kClassName = #ClassName;                                 \
    const char* GetClassName() const override { return kClassName; }                      \
    BaseClass* CreateInstance() override { return new ClassName(); }                      \
    ClassRecord* GetClassRecord() override {                                              \
        static ClassRecord* record = ClassRegistry::GetOrCreateRecord(kClassName);        \
        return record;                                                                    \
    }                                                                                     \
    bool HasMembers() override { return true; }                                           \
    void RegisterMembers() override;

// Begins RegisterMembers of a class without (QUIL_MEMBERS) or with a reflected
// base class whose members it inherits (QUIL_MEMBERS_DERIVED).
#define QUIL_MEMBERS(ClassName)                      \
    void ClassName::RegisterMembers() {              \
        static bool done_ = false;                   \
        if (!BeginRegisterMembers(done_)) return;
#define QUIL_MEMBERS_DERIVED(ClassName, BaseName)                          \
    void ClassName::RegisterMembers() {                                    \
        static bool done_ = false;                                         \
        if (!BeginRegisterMembers(done_, GetTypeHandler<BaseName>())) return;
#define QUIL_MEMBERS_END \
    EndRegisterMembers(); \
    }

// Member registration inside QUIL_MEMBERS: handler type H for field f.
#define QUIL_MEMBER(H, f) AddMember<H>(&(f), #f, MemberTypeName<decltype(f)>(), sizeof(f))
#define QUIL_MEMBER_MASKED(H, f, mask) \
    AddMember<H>(&(f), #f, MemberTypeName<decltype(f)>(), sizeof(f), nullptr, (mask))
#define QUIL_OBJECT_MEMBER(f) AddObjectMember((f), #f)
#define QUIL_INDEX_MEMBER(f, enumName) AddIndexMember(&(f), #f, (enumName))
#define QUIL_LISTED_MEMBER(f, enumName) AddListedMember(&(f), #f, (enumName))
