/*
 * Loads the interface settings and the icon list from XML through the class registry and answers
 * icon queries by identifier. RegisterMembers ties three global variables and the shared list to
 * one record, so that reading a file fills them directly. LoadInterfaceIcons then corrects the
 * dock gap, rebuilds the identifier table and loads the textures. The table is only a cache of
 * positions: the list decides, and GetIconicText appends to both.
 */
#include "ui/kit/ui_basics.h"

#include <unordered_map>

#include "ui/kit/docking.h"
#include "ui/kit/localized_text.h"
#include "ui/options/texture_files.h"

template class ClassArray<ui::IconicText>;

namespace ui {

int DockSpaceDist = 5;
bool SimpleButtons = false;
int IconSizeInToolset = 24;

namespace {

constexpr int kDefaultDockSpaceDist = 5;

// Identifier -> position in the icon list. The list may be reloaded behind
// the table's back, so every answer is checked against the list and the
// table is rebuilt when it no longer matches.
std::unordered_map<std::string, int>& Lookup() {
    static std::unordered_map<std::string, int> table;
    return table;
}

void RebuildLookup() {
    Lookup().clear();
    ClassArray<IconicText>& icons = InterfaceIcons();
    // Null entries get no place, and emplace keeps the first of equal identifiers: for "a", "b",
    // "a" the table holds a at 0 and b at 1.
    for (int i = 0; i < icons.Count(); ++i)
        if (IconicText* t = icons.Values[i]) Lookup().emplace(t->ID.c_str(), i);
}

IconicText* FindIcon(const std::string& key) {
    ClassArray<IconicText>& icons = InterfaceIcons();
    // Pass 0 uses the table as it stands, pass 1 looks again after a rebuild. A hit counts only if
    // the entry at that position still carries the key.
    for (int pass = 0; pass < 2; ++pass) {
        auto it = Lookup().find(key);
        if (it != Lookup().end() && it->second < icons.Count()) {
            IconicText* t = icons.Values[it->second];
            if (t && key == t->ID.c_str()) return t;
        } else if (it == Lookup().end() && pass == 0 && int(Lookup().size()) == icons.Count()) {
            // With as many table entries as list entries a miss is final, which spares a rebuild
            // for an unknown identifier. Null or duplicate entries make the table smaller, and a
            // miss then rebuilds it.
            return nullptr;
        }
        RebuildLookup();
    }
    return nullptr;
}

void CheckMember(BaseClass* handler, const char* typeName, int size, const char* name) {
    if (!handler->IsCompatibleType(typeName, size))
        ClassEngineError("Incompartible type used for %s %s::%s : %s", typeName, UI_basics::kClassName, name,
                         handler->GetClassName());
}

}  // namespace

// An entry that is given no picture keeps "-1", which LoadInterfaceIcons skips.
IconicText::IconicText() { Texture.Set("-1"); }

ClassArray<IconicText>& InterfaceIcons() {
    // Allocated once and not deleted, so the reference stays valid while static objects are
    // destroyed at exit.
    static ClassArray<IconicText>* icons = new ClassArray<IconicText>;
    return *icons;
}

UI_basics& InterfaceBasics() {
    static UI_basics* record = [] {
        auto* r = new UI_basics;
        ClassRegistry::RegisterWithText(r, nullptr);
        return r;
    }();
    return *record;
}

}  // namespace ui

QUIL_MEMBERS(ui::IconicText)
QUIL_MEMBER(_str, ID);
QUIL_MEMBER(_str, ToolName);
QUIL_MEMBER(_str, Texture);
QUIL_MEMBERS_END

void ui::UI_basics::RegisterMembers() {
    static bool done_ = false;
    if (!BeginRegisterMembers(done_)) return;
    auto plain = [&](BaseClass* handler, void* variable, const char* name, const char* typeName, int size) {
        // The caller has looked up the handler before the lambda is entered, so nothing can
        // register members between this mark and the registration it is meant for.
        SetPendingStatic();
        RegisterMember(this, handler, variable, name, nullptr, kClassName, 0, -1);
        CheckMember(handler, typeName, size, name);
    };
    plain(GetTypeHandler<_int>(), &DockSpaceDist, "DockSpaceDist", "int", sizeof(int));
    plain(GetTypeHandler<_bool>(), &SimpleButtons, "SimpleButtons", "bool", sizeof(bool));
    plain(GetTypeHandler<_int>(), &IconSizeInToolset, "IconSizeInToolset", "int", sizeof(int));
    GetTypeHandler<IconicText>();  // loading creates the entries by class name
    SetPendingStatic();
    ClassArray<IconicText>& icons = InterfaceIcons();
    BaseClass* handler = GetTypeHandler<ClassArray<IconicText>>(icons.GetClassName());
    SetPendingStatic();  // the lookup may have registered members
    RegisterMember(this, handler, &icons, "Icons", nullptr, kClassName, 1, -1);
    icons.SetParentRecursive(this);
    EndRegisterMembers();
}

namespace ui {

void LoadInterfaceIcons() {
    GetTypeHandler<IconicText>();
    Lookup().clear();
    ClassArray<IconicText>& icons = InterfaceIcons();
    icons.ResetMembers(&icons);
    UI_basics& basics = InterfaceBasics();
    basics.LoadXmlFile("ui2.xml");
    if (icons.Count() == 0) basics.LoadXmlFile("ui.xml");
    // Checked after both reads, so the final value counts: 0 or 11 becomes 5, while 1 and 10 stay.
    if (DockSpaceDist < 1 || DockSpaceDist > 10) DockSpaceDist = kDefaultDockSpaceDist;
    RebuildLookup();
    for (int i = 0; i < icons.Count(); ++i) {
        IconicText* t = icons.Values[i];
        if (!t) continue;
        t->IconTexture = t->TooltipTexture = -1;
        const std::string file = t->Texture.c_str();
        if (file.empty() || file == "-1") continue;
        t->IconTexture = LoadTextureFile(("textures/icons64/" + file).c_str(), true, false);
        t->TooltipTexture = LoadTextureFile(("textures/tooltips/" + file).c_str(), true, false);
        // Without a tooltip picture the icon serves for both, so this stays -1 only when neither
        // was loaded.
        if (t->TooltipTexture == -1) t->TooltipTexture = t->IconTexture;
    }
}

IconicText* FindIconicText(const char* id) { return FindIcon(id ? id : ""); }

IconicText* GetIconicText(const char* id) {
    const std::string key = id ? id : "";
    IconicText* t = FindIcon(key);
    if (!t) {
        t = new IconicText;
        t->ID.Set(key.c_str());
        ClassArray<IconicText>& icons = InterfaceIcons();
        icons.Add(t);
        t->parent = &icons;
        // The new entry is the last one. Recording it here keeps the table as long as the list, so
        // the next query needs no rebuild.
        Lookup()[key] = icons.Count() - 1;
    }
    if (!*t->ToolName.c_str()) t->ToolName.Set(GetLocalizedText(key.c_str()));
    return t;
}

}  // namespace ui
