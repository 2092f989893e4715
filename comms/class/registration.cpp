/*
 * Enters classes in the class registry, copies member records from base to derived classes and
 * keeps the list of objects bound to files or folders. Each class record holds one prototype, on
 * which the members are registered once; later registrations reuse it. Binding an object registers
 * the built-in types first, so that a file loaded at that moment finds its member types.
 */
#include "comms/class/registration.h"

#include <cstring>

#include "comms/class/members.h"
#include "comms/class/records.h"

namespace comms {

void RegisterClass(cClass* prototype, const char* group, const char* className, bool skipDotted) {
    if (!prototype) return;
    // Names such as "cClassList.cSpline" are passed over before a record is created for them.
    if (skipDotted && className && std::strchr(className, '.')) return;
    cClassRecord* record = FindOrCreateClassRecord(className);
    if (!record->Prototype) {
        // The record keeps its own instance, because callers delete the object they pass in. If
        // none can be made, the record stays without a prototype and a later call tries again.
        record->Prototype = prototype->CreateInstance();
        if (!record->Prototype) return;
    }
    // Members are registered on the lasting prototype, not on the caller's temporary, and only
    // while the record has none.
    if (record->Members.count == 0) record->Prototype->RegisterMembers();
    // The first group given wins; a null group leaves the way open for a later one.
    if (group && record->Group.IsEmpty()) record->Group = group;
}

void RegisterPrototype(cClass* prototype, const char* group) {
    if (prototype) RegisterClass(prototype, group, prototype->GetClassName(), false);
}

void RegisterMemberClass(cClass* prototype, const char* group) {
    if (prototype) RegisterClass(prototype, group, prototype->GetClassName(), true);
}

namespace {
template <class T>
void RegisterBuiltIn() {
    T* temp = new T;
    RegisterPrototype(temp, nullptr);
    delete temp;
}
}  // namespace

void RegisterBuiltInTypes() {
    static bool done = false;
    if (done) return;
    done = true;  // first, since the compound records reset themselves while registering
    RegisterBuiltIn<_cFloat>();
    RegisterBuiltIn<_cInt>();
    RegisterBuiltIn<_cStr>();
    RegisterBuiltIn<_cFloat2>();
    RegisterBuiltIn<_cFloat3>();
    RegisterBuiltIn<_cFloat4>();
    RegisterBuiltIn<_cVec2i>();
    RegisterBuiltIn<_cVec3i>();
    RegisterBuiltIn<_cColor>();
    RegisterBuiltIn<_cBool>();
    RegisterBuiltIn<_cBind>();
    RegisterBuiltIn<_cSliderI>();
    RegisterBuiltIn<_cSliderF>();
    RegisterBuiltIn<_cEditSliderI>();
    RegisterBuiltIn<_cEditSliderF>();
    RegisterBuiltIn<_cSliderRangedI>();
    RegisterBuiltIn<_cSliderRangedF>();
    RegisterBuiltIn<_cSeparator>();
    RegisterBuiltIn<_cImageFile>();
    RegisterBuiltIn<_cModelFile>();
    RegisterBuiltIn<_cAnimFile>();
    RegisterBuiltIn<_cCameraFile>();
    RegisterBuiltIn<_cBspFile>();
    RegisterBuiltIn<_cXmlFile>();
    RegisterBuiltIn<_cSoundFile>();
    RegisterBuiltIn<_cImageID>();
    RegisterBuiltIn<_cLabel>();
    RegisterBuiltIn<cImageSwatchFile>();
    RegisterBuiltIn<cColorEdit>();
    RegisterBuiltIn<cTransform>();
    // Registering the spline also enters cSpline_Node, which is why the node has no line of its
    // own here.
    RegisterBuiltIn<cSpline>();
}

void InheritMembers(cClass* derived, cClass* base) {
    if (!derived || !base) return;
    cClassRecord* baseRecord = base->GetClassRecord();
    cClassRecord* derivedRecord = derived->GetClassRecord();
    if (!baseRecord || !derivedRecord) return;
    const char* derivedName = derived->GetClassName();
    const char* baseName = base->GetClassName();
    // Keeps the base and derived name lists free of duplicates when the same pair is linked again.
    auto contains = [](const cList<cStr>& list, const char* name) {
        for (const cStr& s : list)
            if (s == name) return true;
        return false;
    };
    if (derivedName && !contains(baseRecord->DerivedClasses, derivedName))
        baseRecord->DerivedClasses.Add(cStr(derivedName));
    if (baseName && !contains(derivedRecord->BaseClasses, baseName)) derivedRecord->BaseClasses.Add(cStr(baseName));
    // When both objects share a record, copying would change the very list being walked.
    if (baseRecord == derivedRecord) return;
    for (int i = 0; i < baseRecord->Members.count; ++i) {
        cMemberRecord* m = baseRecord->Members[i];
        cMemberRecord* n = derivedRecord->AddMemberRecord(m->Name.text);
        // Each copied member gets a handler instance of its own, while Extra remains a pointer
        // shared with the base record. Offset is taken over without adjustment for where the base
        // part lies in the derived object.
        n->Type = m->Type ? m->Type->CreateInstance() : nullptr;
        n->Offset = m->Offset;
        n->Extra = m->Extra;
        n->OwnerClassName = m->OwnerClassName;
        n->NotSaved = m->NotSaved;
        n->ExpandedInExplorer = m->ExpandedInExplorer;
    }
}

// Bindings -----------------------------------------------------------------------

cList<cClassBinding>& GetClassBindings() {
    // Created on first use and never deleted, so the list stays usable while other static objects
    // are being destroyed.
    static cList<cClassBinding>* bindings = new cList<cClassBinding>;
    return *bindings;
}

cExplorerHistory& GetExplorerHistory() {
    static cExplorerHistory* history = new cExplorerHistory;
    return *history;
}

void BindObject(const char* name, cClass* object, const char* path) {
    RegisterBuiltInTypes();
    cClassBinding binding;
    binding.Name = name;
    binding.Object = object;
    cStr p(path);
    // "scene.XML" is taken as a file, "data/scenes" as a folder; the letter case of the extension
    // doesn't matter.
    if (StrICmp(p.GetExtension().text, "Xml") == 0)
        binding.File = p;
    else
        binding.Folder = p;
    // The result of the load isn't checked: the object is bound even when its file can't be read,
    // and keeps the values it had.
    if (!binding.File.IsEmpty() && object) object->LoadFile(binding.File.text);
    // Inserting at 0 keeps the newest binding first and moves the existing ones up by one index.
    GetClassBindings().InsertValues(0, binding);
}

}  // namespace comms
