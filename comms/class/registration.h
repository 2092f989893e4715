#pragma once
// Class registration, the built-in member types, member registration helpers
// and the object bindings that the Class Explorer lists.

#include <typeinfo>

#include "comms/class/class.h"

namespace comms {

// Enters a class: the record gets a prototype (CreateInstance of the given
// template object, which the caller deletes) and its members. With skipDotted
// a name containing "." is skipped. A later registration keeps the first
// prototype and group.
void RegisterClass(cClass* prototype, const char* group, const char* className, bool skipDotted);
void RegisterPrototype(cClass* prototype, const char* group);
void RegisterMemberClass(cClass* prototype, const char* group);
// Registers the built-in member types and compound records, once per run.
void RegisterBuiltInTypes();
// Copies the base class's member records into the derived class.
void InheritMembers(cClass* derived, cClass* base);

// The registered prototype of T's class, registering one first when missing;
// when that fails, a new T that the caller owns.
template <class T>
cClass* GetOrCreatePrototype(const char* name) {
    cClass* p = FindPrototype(name);
    if (!p) {
        T* temp = new T;
        RegisterPrototype(temp, nullptr);
        delete temp;
        p = FindPrototype(name);
    }
    return p ? p : new T;
}

// Member registration: a value member with the typed member Handler. The
// handler is a fresh instance of the type's prototype; the declared type V is
// checked against it (sourceName names the field in the source).
template <class Handler, class V>
void RegisterValueMember(cClass* owner, V& field, const char* name, const char* sourceName, void* extra = nullptr) {
    cPendingMarks marks = TakePendingMarks();
    cClass* handler = GetOrCreatePrototype<Handler>(Handler::kName)->CreateInstance();
    RestorePendingMarks(marks);
    owner->AddMember(handler, &field, name, extra, owner->GetClassName());
    owner->CheckMemberType(handler, typeid(V), int(sizeof(V)), sourceName);
}

// A member without an address (a separator): never saved.
template <class Handler>
void RegisterBareMember(cClass* owner, const char* name) {
    cPendingMarks marks = TakePendingMarks();
    cClass* handler = GetOrCreatePrototype<Handler>(Handler::kName)->CreateInstance();
    RestorePendingMarks(marks);
    owner->AddMember(handler, nullptr, name, nullptr, owner->GetClassName());
}

// An object member of a reflected class T: its prototype is the handler, its
// class is registered (names with "." skipped) and it gets the owner as parent.
template <class T>
void RegisterObjectMember(cClass* owner, T& field, const char* name, const char* sourceName) {
    cClass* object = &field;
    cPendingMarks marks = TakePendingMarks();
    cClass* handler = GetOrCreatePrototype<T>(object->GetClassName());
    RestorePendingMarks(marks);
    owner->AddMember(handler, object, name, nullptr, owner->GetClassName());
    owner->CheckMemberType(handler, typeid(T), int(sizeof(T)), sourceName);
    RegisterMemberClass(object, nullptr);
    object->SetParent(owner);
}

class cExplorerUndo;

// One object bound to a file for the Class Explorer.
struct cClassBinding {
    cStr Name;
    cClass* Object = nullptr;  // not owned
    cStr Folder;
    cStr File;
    cList<cExplorerUndo*> Undo;  // the explorer's edit records of this object
    int32_t UndoPos = -1;
    int32_t ScrollX = 0, ScrollY = 0;
    struct {
        cClass* type = nullptr;
        void* memberAddress = nullptr;
        void* valueAddress = nullptr;
        void* extra = nullptr;
        int32_t widgetKind = 0;
    } Selection;
};

// The bindings, newest first.
cList<cClassBinding>& GetClassBindings();
// The explorer's navigation history of binding indices and its position (-1).
struct cExplorerHistory {
    cList<int> entries;
    int position = -1;
};
cExplorerHistory& GetExplorerHistory();

// Binds the object under the name: a path whose extension is "Xml" (any case)
// is its file and is loaded at once; any other path is its folder.
void BindObject(const char* name, cClass* object, const char* path);

}  // namespace comms
