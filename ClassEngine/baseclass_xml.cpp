// The XML operations of BaseClass: an object written into a tree and filled
// from a tree, with their file, string and stream forms.

#include <cstring>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/member_scope.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"

namespace {

// On only inside SaveXmlFile of a class that saves only changed members.
bool g_saveOnlyChanged = false;

}  // namespace

void BaseClass::SaveToXml(XmlNode* node, void* obj, void* extra) {
    if (!node) return;
    if (obj) {
        BaseClass* o = static_cast<BaseClass*>(obj);
        o->RegisterMembers();
        const int n = o->GetMemberCount();
        for (int i = 0; i < n; ++i) {
            MemberEntry* e = o->GetMemberEntry(i);
            if (e && e->noSave) continue;
            XmlNode* child = XmlNode::Alloc();
            child->SetTag(o->GetMemberName(i));
            void* address = o->GetMemberAddress(i, obj);
            void* x = o->GetMemberExtra(i);
            if (!x) x = extra;
            BaseClass* h = o->GetMemberHandler(i);
            if (!address) child->SetValue("NULL");
            else if (h) h->SaveToXml(child, address, x);
            node->AddChild(child);
        }
        if (g_saveOnlyChanged) DropDefaultXmlChildren(node, obj, extra);
    }
    if (node->tag.length == 0) node->SetTag(GetClassName());
}

void BaseClass::DropDefaultXmlChildren(XmlNode* node, void* obj, void* extra) {
    if (!HasMembers() || extra || !obj) return;
    BaseClass* o = static_cast<BaseClass*>(obj);
    if (o->GetMemberCount() == 0) return;
    BaseClass* fresh = o->CreateInstance();
    if (!fresh) return;
    const bool mode = g_saveOnlyChanged;
    g_saveOnlyChanged = false;
    XmlNode defaults;
    fresh->SaveToXml(&defaults, fresh, nullptr);
    g_saveOnlyChanged = mode;
    for (int i = node->ChildCount() - 1; i >= 0; --i) {
        XmlNode* c = node->Child(i);
        if (!c || c->ChildCount() > 0) continue;
        XmlNode* d = defaults.FindChild(c->GetTag());
        if (d && std::strcmp(c->GetValue(), d->GetValue()) == 0) node->RemoveChild(i);
    }
    delete fresh;
}

bool BaseClass::LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) {
    if (!node || !obj) return true;
    BaseClass* o = static_cast<BaseClass*>(obj);
    o->RegisterMembers();
    const MemberPassScope pass(o);
    for (int i = 0; i < node->ChildCount(); ++i) {
        XmlNode* child = node->Child(i);
        if (!child) continue;
        BaseClass* h = nullptr;
        void* address = nullptr;
        void* x = nullptr;
        MemberEntry* entry = nullptr;
        if (!o->FindMember(child->GetTag(), h, address, x, obj, &entry) || !h) {
            ReportXmlProblem(errors, child, "Unknown identifier %s of class %s.\n", child->GetTag(),
                             o->GetClassName());
            continue;
        }
        if (!x) x = extra;
        // A member without storage (its getter gives none) has nothing to
        // read into: reading would write through a null address.
        if (!address) continue;
        if (HasMembers() && h->HasMembers()) static_cast<BaseClass*>(address)->SetParentRecursive(o);
        h->LoadFromXml(child, address, errors, x);
        if (entry && entry->setValue) entry->setValue(obj, *static_cast<int*>(address));
        else if (entry && entry->setAddress) entry->setAddress(obj, address);
    }
    return true;
}

bool BaseClass::LoadXmlText(const char* path) { return LoadXmlFile(path); }

bool BaseClass::LoadXmlFile(const char* path) {
    if (!HasMembers()) return false;
    XmlNode tree;
    if (!tree.Load(path)) return false;
    ErrorCollector silent;
    LoadFromXml(&tree, this, &silent, nullptr);
    return true;
}

bool BaseClass::SaveXmlFile(const char* path) {
    if (!HasMembers()) return false;
    XmlNode tree;
    g_saveOnlyChanged = SaveOnlyChangedMembers();
    SaveToXml(&tree, this, nullptr);
    g_saveOnlyChanged = false;
    // The file's own answer: a save that wrote nothing is not reported to
    // the caller as done.
    return tree.SaveFile(path);
}

void BaseClass::SaveXmlToString(_str* out) {
    if (!out) return;
    XmlNode tree;
    SaveToXml(&tree, this, nullptr);
    tree.Write(out->string, 0);
}

void BaseClass::LoadXmlFromString(_str* in) {
    XmlNode tree;
    tree.Parse(in ? in->string.TextOr("") : "");
    ErrorCollector silent;
    LoadFromXml(&tree, this, &silent, nullptr);
}

void BaseClass::WriteXmlToStream(BinStream* stream) {
    if (!stream) return;
    XmlNode tree;
    SaveToXml(&tree, this, nullptr);
    DString text;
    tree.Write(text, 0);
    stream->WriteDWORD(text.length);
    if (text.length > 0) stream->Write(text.text, text.length);
}

void BaseClass::ReadXmlFromStream(BinStream* stream) {
    if (!stream) return;
    const int n = static_cast<int>(stream->ReadDWORD());
    // The length comes from a file: one longer than what the stream holds
    // is refused rather than taken for an allocation.
    const long long remaining = static_cast<long long>(stream->Size()) - stream->ReadPos();
    if (n < 0 || n > remaining) {
        hooks::Log("XML text of %s refused: length %d with %lld bytes left", GetClassName(), n,
                   remaining < 0 ? 0 : remaining);
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    int got = n > 0 ? stream->Read(buffer.data(), n) : 0;
    buffer[got > 0 ? got : 0] = 0;
    XmlNode tree;
    tree.Parse(buffer.data());
    ErrorCollector silent;
    LoadFromXml(&tree, this, &silent, nullptr);
}
