#include "ClassEngine/containers.h"

#include <string>

#include "ClassEngine/binrecord.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/dstring.h"
#include "ClassEngine/hooks.h"

// ---------------------------------------------------------------- ClassArray

int ClassArrayBase::AddByClassName(const char* name, ClassArrayBase* target) {
    if (!target) target = this;
    DString normalised(name ? name : "");
    ClassRegistry::NormaliseClassName(normalised);
    // Only looked up: the names come from files, and a record made for each
    // name no class has would stay for the rest of the run, one more for
    // every file that names another.
    BaseClass* prototype = ClassRegistry::FindPrototype(normalised.TextOr(""));
    if (!prototype) return -1;
    BaseClass* made = prototype->CreateInstance();
    if (!made) return -1;
    if (target->AdoptElement(made) < 0) {
        delete made;  // of another class than the elements
        return -1;
    }
    if (target != this) made->SetParentRecursive(this);
    return target->ElementCount() - 1;
}

bool ClassArrayBase::CopyMembers(void* src, void*, BaseClass* dstHandler, void* dst, void*, LinkHandleList* links) {
    if (src == dst) return true;
    ClassArrayBase* from = Target(src);
    ClassArrayBase* to = dynamic_cast<ClassArrayBase*>(dst ? static_cast<BaseClass*>(dst) : dstHandler);
    if (!to) return false;
    const int n = from->ElementCount();
    for (int i = 0; i < n; ++i) {
        BaseClass* e = from->ElementAt(i);
        if (!e) continue;
        BaseClass* copy = e->CreateInstance();
        if (!copy) continue;
        if (to->AdoptElement(copy) < 0) {
            delete copy;  // another element class (arrays that share a class name)
            continue;
        }
        e->CopyMembers(e, nullptr, copy, copy, nullptr, links);
    }
    return true;
}

void ClassArrayBase::WriteBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary,
                                 Enumerator* exclusions) {
    ClassArrayBase* a = Target(obj);
    const int n = a->ElementCount();
    int present = 0;
    for (int i = 0; i < n; ++i)
        if (a->ElementAt(i)) ++present;
    // Null entries have no class to name: they are left out.
    stream->WriteDWORD(present);
    for (int i = 0; i < n; ++i) {
        BaseClass* e = a->ElementAt(i);
        if (!e) continue;
        const char* name = e->GetClassName();
        WriteBinaryString(stream, name, SafeStrLen(name), dictionary);
        e->WriteBinary(e, extra, stream, dictionary, exclusions);
    }
}

void ClassArrayBase::ReadBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary) {
    BinaryReadScope scope;
    ClassArrayBase* a = Target(obj);
    a->ResetMembers(obj);
    if (BinaryReadFailed()) return;
    uint32_t count = stream->ReadDWORD();
    if (count > static_cast<uint32_t>(BinaryBytesLeft(stream))) {
        FailBinaryRead("%u elements of %s with %d bytes left", count, a->GetClassName(), BinaryBytesLeft(stream));
        return;
    }
    DString name;
    std::string lastName;  // elements of one class follow each other: look it up once
    BaseClass* prototype = nullptr;
    for (uint32_t i = 0; i < count && !BinaryReadFailed(); ++i) {
        if (!ReadBinaryString(stream, &name, dictionary)) return;
        const char* n = name.TextOr("");
        if (!prototype || lastName != n) {
            lastName = n;
            prototype = ClassRegistry::FindPrototype(n);
        }
        BaseClass* made = prototype ? prototype->CreateInstance() : nullptr;
        int index = made ? a->AdoptElement(made) : -1;
        if (index < 0) {
            delete made;
            FailBinaryRead("element class \"%s\" of %s cannot be created", n, a->GetClassName());
            return;
        }
        BaseClass* e = a->ElementAt(index);
        e->ReadBinary(e, extra, stream, dictionary);
    }
}

// ---------------------------------------------------------------- ClassPtr

bool ClassPtrBase::CopyMembers(void* src, void*, BaseClass* dstHandler, void* dst, void*, LinkHandleList* links) {
    if (src == dst) return true;
    BaseClass* held = Target(src)->Held();
    if (!held) return true;
    ClassPtrBase* to = dynamic_cast<ClassPtrBase*>(dst ? static_cast<BaseClass*>(dst) : dstHandler);
    if (!to) return true;
    BaseClass* copy = held->CreateInstance();
    if (!copy) return true;
    if (!to->Adopt(copy)) {
        delete copy;
        return true;
    }
    held->CopyMembers(held, nullptr, copy, copy, nullptr, links);
    return true;
}

void ClassPtrBase::WriteBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary,
                               Enumerator* exclusions) {
    BaseClass* held = Target(obj)->Held();
    stream->WriteBYTE(held ? 1 : 0);
    if (!held) return;
    const char* name = held->GetClassName();
    WriteBinaryString(stream, name, SafeStrLen(name), dictionary);
    held->WriteBinary(held, extra, stream, dictionary, exclusions);
}

void ClassPtrBase::ReadBinary(void* obj, void* extra, BinStream* stream, Enumerator* dictionary) {
    BinaryReadScope scope;
    ClassPtrBase* p = Target(obj);
    p->ResetMembers(obj);
    if (BinaryReadFailed()) return;
    int present = stream->ReadBYTE();
    if (present == 0) return;
    if (present != 1) {
        FailBinaryRead("presence byte %d of %s", present, p->GetClassName());
        return;
    }
    DString name;
    if (!ReadBinaryString(stream, &name, dictionary)) return;
    if (p->CreateMemberByClassName(name.TextOr(""), obj) < 0 || !p->Held()) {
        FailBinaryRead("class \"%s\" of %s cannot be created", name.TextOr(""), p->GetClassName());
        return;
    }
    BaseClass* held = p->Held();
    held->ReadBinary(held, extra, stream, dictionary);
}

// ---------------------------------------------------------------- owned widget

void OwnedWidget::Release() {
    if (!widget) return;
    void* w = widget;
    widget = nullptr;
    hooks::RemoveWidget(w, true);
}
