// Copying of reflected objects member by member, and the link registry.

#include <cstring>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/links.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"

bool BaseClass::CopyMembers(void* src, void* srcExtra, BaseClass* dstHandler, void* dst, void* dstExtra,
                            LinkHandleList* links) {
    if (src == dst) return true;
    // Nothing to copy from or into (a member whose storage is missing).
    if (!src || !dst || !dstHandler) return false;
    RegisterMembers();
    const int mask = GetMemberMask();
    ClassRecord* record = GetClassRecord();
    if (!HasMembers() || !record || record->MemberCount() == 0) {
        XmlNode tree;
        SaveToXml(&tree, src, srcExtra);
        ErrorCollector silent;
        return dstHandler->LoadFromXml(&tree, dst, &silent, dstExtra);
    }
    for (int t = 0; t < record->MemberCount(); ++t) {
        MemberEntry* e = record->Member(t);
        if (!e || !(mask == -1 || (e->mask & mask) != 0)) continue;
        BaseClass* h2 = nullptr;
        void* a2 = nullptr;
        void* x2 = nullptr;
        if (!dstHandler->FindMemberByName(e->name, h2, a2, x2, dst) || !h2) continue;
        void* a1 = GetMemberAddress(t + kTableIndexBase, src);
        BaseClass* h1 = e->handler;
        if (!h1) continue;
        if (h1->HasMembers()) h1 = a1 ? static_cast<BaseClass*>(a1) : nullptr;
        if (h2->HasMembers()) h2 = a2 ? static_cast<BaseClass*>(a2) : nullptr;
        if (!h1 || !h2 || std::strcmp(h1->GetClassName(), h2->GetClassName()) != 0) continue;
        if (a1 != a2) h1->CopyMembers(a1, e->extra, h2, a2, x2, links);
        if (e->setValue && a2) e->setValue(dstHandler, *static_cast<int*>(a2));
        else if (e->setAddress) e->setAddress(dst, a2);
    }
    return true;
}

bool BaseClass::CopyTo(BaseClass* dst, bool keep) {
    if (!HasMembers() || !dst) return false;
    if (std::strcmp(GetClassName(), dst->GetClassName()) != 0) return false;
    // An object copied onto itself stays as it is: with keep false the reset
    // would clear it first and the copy would then read the cleared values.
    if (dst == this) return true;
    if (!keep) dst->ResetMembers(dst);
    LinkHandleList links;
    CollectLinkHandles(this, links);
    bool ok = CopyMembers(this, nullptr, dst, dst, nullptr, &links);
    links.Free();
    return ok;
}

// Link registry ------------------------------------------------------------------

namespace {

struct LinkTable {
    DynArray<LinkRecord*> records;
    DynArray<LinkRecord*> freeList;
};

LinkTable* Tables() {
    static LinkTable* tables = new LinkTable[LinkRegistry::kTables];
    return tables;
}

bool HasLinkName(BaseClass* object) {
    _str* name = object ? object->GetLinkName() : nullptr;
    return name && name->string.length > 0;
}

void ResetRecord(LinkRecord* r) {
    r->handle = 0;
    r->object = nullptr;
    r->pending = nullptr;
    r->linkName = nullptr;
    r->name.Clear();
}

bool g_linkFailureLogged = false;

}  // namespace

int LinkRegistry::Checksum(const char* className) {
    unsigned sum = 0;
    if (className)
        for (int i = 0; className[i]; ++i) sum += static_cast<unsigned char>(className[i]) * (i + 1u);
    return static_cast<int>(sum & 0xFF);
}

LinkRecord* LinkRegistry::Find(int handle) {
    if (handle < 0) return nullptr;
    const int table = (handle >> 24) & 0xFF;
    const int index = handle & 0xFFFFFF;
    LinkTable& t = Tables()[table];
    return index < t.records.Count() ? t.records.Values[index] : nullptr;
}

LinkRecord* LinkRegistry::AddRecord(const char* name, const char* className) {
    LinkTable& t = Tables()[Checksum(className)];
    auto* r = new LinkRecord();
    r->name.Assign(name ? name : "");
    r->className.Assign(className ? className : "");
    t.records.Add(r);
    return r;
}

void LinkRegistry::AddRef(int handle) {
    if (LinkRecord* r = Find(handle)) ++r->refCount;
}

void LinkRegistry::Release(int handle) {
    LinkRecord* r = Find(handle);
    if (!r) return;
    if (--r->refCount <= 0 && !r->object) {
        r->refCount = 0;
        ResetRecord(r);
        Tables()[(handle >> 24) & 0xFF].freeList.Add(r);
    }
}

void LinkRegistry::Unbind(BaseClass* object) {
    if (!HasLinkName(object)) return;
    const int handle = object->GetLinkHandle();
    LinkRecord* r = Find(handle);
    if (!r || !r->object) return;
    r->object = nullptr;
    r->linkName = nullptr;
    if (r->refCount <= 0) {
        ResetRecord(r);
        Tables()[(handle >> 24) & 0xFF].freeList.Add(r);
    }
}

void LinkRegistry::Clear() {
    for (int t = 0; t < kTables; ++t) {
        LinkTable& table = Tables()[t];
        for (int i = 0; i < table.records.Count(); ++i) delete table.records.Values[i];
        table.records.Free();
        table.freeList.Free();
    }
}

void CollectLinkHandles(BaseClass* object, LinkHandleList& out) {
    if (!object) return;
    if (HasLinkName(object)) out.Add(object->GetLinkHandle());
    if (!object->HasMembers()) return;
    const int n = object->GetMemberCount();
    for (int i = 0; i < n; ++i) {
        BaseClass* h = object->GetMemberHandler(i);
        if (!h || !h->HasMembers() || std::strstr(h->GetClassName(), "ClassRef.")) continue;
        void* a = object->GetMemberAddress(i, object);
        if (a && a != object) CollectLinkHandles(static_cast<BaseClass*>(a), out);
    }
}

int TryToLinkClass(BaseClass* object) {
    if (!HasLinkName(object)) return -1;
    try {
        const char* className = object->GetClassName();
        const int table = LinkRegistry::Checksum(className);
        LinkTable& t = Tables()[table];
        const char* linkName = object->GetLinkName()->string.TextOr("");
        LinkRecord* bound = nullptr;
        for (int i = 0; i < t.records.Count(); ++i) {
            LinkRecord* r = t.records.Values[i];
            if (!r || r->object || r->name.length == 0 || r->className.length == 0) continue;
            if (std::strcmp(r->name.text, linkName) != 0 || std::strcmp(r->className.text, className) != 0)
                continue;
            if (!bound) {
                bound = r;
                r->object = object;
                r->linkName = object->GetLinkName();
                LinkRegistry::Unbind(object);
                r->handle = i + (table << 24);
                object->SetLinkHandle(r->handle);
                r->pending = nullptr;
            } else if (r->pending) {
                LinkRegistry::Release(r->pending->handle);
                r->pending->handle = bound->handle;
                LinkRegistry::AddRef(bound->handle);
            }
        }
    } catch (...) {
        if (!g_linkFailureLogged) {
            g_linkFailureLogged = true;
            hooks::Log("TryToLinkClass failed!");
        }
    }
    return -1;
}
