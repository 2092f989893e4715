#pragma once
// The registration steps that the voxel records share: each member is
// registered under the registrar's mask with the pending flags set just
// before it (static, not saved, hidden in panels).

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace voxel {

struct MemberRegistrar {
    BaseClass* owner;
    int mask = -1;
    bool hidden = false;  // the members that follow are hidden in panels

    void Marks(bool isStatic, bool noXml) const {
        PendingFlags().Clear();
        if (isStatic) SetPendingStatic();
        if (noXml) SetPendingNoSave();
        if (hidden) PendingFlags().hiddenInPanel = 1;
    }
    // The one global delimiter, static and not saved.
    void Delim(const char* name) const {
        GetTypeHandler<Delimiter>();
        Marks(true, true);
        ::RegisterMember<Delimiter>(owner, &GlobalDelimiter(), name, nullptr, mask);
    }
    template <class H>
    void Value(void* address, const char* name, bool isStatic = false, void* extra = nullptr) const {
        BaseClass* handler = GetTypeHandler<H>();
        Marks(isStatic, false);
        owner->RegisterMember(owner, handler, address, name, extra, owner->GetClassName(), 0, mask);
    }
    void Index(int* address, const char* name, Enumerator* values, bool isStatic = false) const {
        BaseClass* handler = GetTypeHandler<_index>();
        Marks(isStatic, false);
        owner->RegisterMember(owner, handler, address, name, values, owner->GetClassName(), 0, mask);
    }
    template <class C>
    void Command(const char* name, void (C::*f)()) const {
        auto* command = _method<C>::Make(f);
        if (!command) return;
        Marks(false, false);
        owner->RegisterMember(owner, command, owner, name, nullptr, owner->GetClassName(), 0, mask);
    }
    void Object(BaseClass& member, const char* name, bool isStatic = false) const {
        ClassRegistry::RegisterWithText(&member, nullptr);
        BaseClass* handler = ClassRegistry::FindPrototype(member.GetClassName());
        Marks(isStatic, false);
        owner->RegisterMember(owner, handler ? handler : &member, &member, name, nullptr, owner->GetClassName(), 1,
                              mask);
    }
};

// The named value list, filled with the names when it is still empty.
inline Enumerator* FillWhenEmpty(const char* enumName, std::initializer_list<const char*> names) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(enumName);
    if (e && e->GetCount() == 0)
        for (const char* name : names) e->AddName(name);
    return e;
}

}  // namespace voxel
