#pragma once
// cClassList<T>: an owning list of reflected objects of element class T (or
// classes derived from it), named "cClassList." + T's class name; and
// _cButton<T>: a member shown as a push button that calls a function of its
// owner.

#include <cstring>

#include "comms/class/class.h"
#include "comms/class/registration.h"
#include "comms/class/xml.h"

namespace comms {

template <class T>
class cClassList : public cClass {
public:
    cList<T*> elements;  // owned; an entry may be null

    cClassList() { ResetToDefaults(this); }
    ~cClassList() override { DeleteElements(); }

    int Count() const { return elements.count; }
    T* operator[](int i) const { return elements[i]; }
    // Appends an element (owned from now on) with the list as its parent.
    int Add(T* element) {
        if (element) element->SetParent(this);
        return elements.Add(element);
    }

    const char* GetClassName() override {
        static cStr* name = nullptr;
        if (!name) {
            T* temp = new T;
            name = new cStr(cStr::Concat("cClassList.", static_cast<cClass*>(temp)->GetClassName()));
            delete temp;
        }
        return name->text;
    }
    cClass* CreateInstance() override { return new cClassList<T>; }
    cClassRecord* GetClassRecord() override {
        static cClassRecord* record = nullptr;
        if (!record) record = FindOrCreateClassRecord(GetClassName());
        return record;
    }
    bool IsClass() override { return true; }
    int GetContainerKind() override { return 2; }

    void ResetToDefaults(void* object) override {
        RegisterBuiltInTypes();
        cClassList* list = static_cast<cClassList*>(AsObject(object));
        if (ResetListElementsFlag()) {
            for (T* e : list->elements)
                if (e) e->ResetToDefaults(static_cast<cClass*>(e));
            return;
        }
        list->DeleteElements();
    }

    int GetMemberCount() override { return elements.count; }
    const char* GetMemberName(int index) override {
        if (index < 0 || index >= elements.count) return nullptr;
        T* e = elements[index];
        return e ? static_cast<cClass*>(e)->GetClassName() : "NULL";
    }
    cClass* GetMemberType(int index) override {
        return index >= 0 && index < elements.count ? elements[index] : nullptr;
    }
    void* GetMemberAddress(int index, void* object) override {
        cClassList* list = object ? static_cast<cClassList*>(AsObject(object)) : this;
        if (index < 0 || index >= list->elements.count) return nullptr;
        return static_cast<cClass*>(list->elements[index]);
    }
    void RemoveMembers(int first, int count) override {
        if (first < 0 || count <= 0 || first + count > elements.count) return;
        for (int i = first; i < first + count; ++i) delete elements[i];
        elements.RemoveRange(first, count);
    }
    // Creates an element of the named class when its prototype is a T: the
    // list holds T pointers, and an object of another class stored among them
    // would be used as a T (the names come from files and the explorer).
    int CreateMemberByName(const char* className, void* object) override {
        cClassList* list = object ? static_cast<cClassList*>(AsObject(object)) : this;
        cClass* prototype = FindPrototype(className);
        if (!prototype || !dynamic_cast<T*>(prototype)) return -1;
        cClass* created = prototype->CreateInstance();
        T* element = dynamic_cast<T*>(created);
        if (!element) {
            delete created;
            return -1;
        }
        list->Add(element);
        return list->elements.count - 1;
    }
    int FindMemberIndex(cClass* member) override {
        for (int i = 0; i < elements.count; ++i)
            if (elements[i] && static_cast<cClass*>(elements[i]) == member) return i;
        return -1;
    }
    const char* GetElementClassName() override {
        static T* kept = nullptr;
        if (!kept) kept = new T;
        return static_cast<cClass*>(kept)->GetClassName();
    }
    bool MoveMember(int index, int delta) override {
        if (delta == 0) return true;
        int other = index + delta;
        if (index < 0 || index >= elements.count || other < 0 || other >= elements.count) return false;
        T* t = elements[index];
        elements[index] = elements[other];
        elements[other] = t;
        return true;
    }
    bool CopyValue(void* source, void*, cClass*, void* target, void*) override {
        if (source == target) return true;
        if (!source || !target) return false;
        cClassList* from = static_cast<cClassList*>(AsObject(source));
        cClassList* to = static_cast<cClassList*>(AsObject(target));
        to->ResetToDefaults(to);
        for (T* e : from->elements) {
            if (!e) continue;
            cClass* src = e;
            cClass* created = src->CreateInstance();
            T* copy = dynamic_cast<T*>(created);
            if (!copy) {
                delete created;
                continue;
            }
            to->Add(copy);
            src->CopyValue(src, nullptr, copy, static_cast<cClass*>(copy), nullptr);
        }
        return true;
    }

private:
    void DeleteElements() {
        for (T* e : elements) delete e;
        elements.Free();
    }
};

// The button member: no value of its own; Invoke calls the bound function on
// the owner. Either a member function of T or a free function taking a T*.
template <class T>
class _cButton : public cClass {
public:
    using Method = void (T::*)();
    using Function = void (*)(T*);

    _cButton() = default;
    explicit _cButton(Method m) : method_(m) {}
    explicit _cButton(Function f) : function_(f) {}

    const char* GetClassName() override { return "_cButton"; }
    cClass* CreateInstance() override { return new _cButton; }
    cClassRecord* GetClassRecord() override {
        static cClassRecord* record = nullptr;
        if (!record) record = FindOrCreateClassRecord(GetClassName());
        return record;
    }
    void WriteXml(cXmlNode*, void*, void*) override {}
    bool ReadXml(cXmlNode*, void*, cXmlErrors*, void*) override { return true; }
    void Invoke(void* object, void*) override {
        if (!object) return;
        T* owner = static_cast<T*>(AsObject(object));
        if (method_)
            (owner->*method_)();
        else if (function_)
            function_(owner);
    }

private:
    Method method_ = nullptr;
    Function function_ = nullptr;
};

// Registers a button bound to a function of the owner; the owner's own address
// is the member address, so Invoke is handed the owner.
template <class T>
void RegisterButton(T* owner, const char* name, typename _cButton<T>::Method method) {
    cClass* self = owner;
    self->AddMember(new _cButton<T>(method), self, name, nullptr, self->GetClassName());
}
template <class T>
void RegisterButton(T* owner, const char* name, typename _cButton<T>::Function function) {
    cClass* self = owner;
    self->AddMember(new _cButton<T>(function), self, name, nullptr, self->GetClassName());
}

}  // namespace comms
