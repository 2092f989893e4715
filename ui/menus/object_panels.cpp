// The material and sub-object pickers of the freeze and hide commands.
#include "ui/menus/object_panels.h"

#include <string>

#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/modal_dialog.h"
#include "ui/menus/panels.h"

namespace ui {

QUIL_MEMBERS(SelMtl)
QUIL_INDEX_MEMBER(MATERIAL, "MTLLIST");
QUIL_MEMBERS_END

QUIL_MEMBERS(SelObj)
QUIL_INDEX_MEMBER(OBJECT, "OBJSLIST");
QUIL_MEMBERS_END

namespace {

// Rebuilds the named list so that entry i carries the value i, which lets the pickers return a
// choice as an array index. A null element still gets an entry, a bare "#", so later ones keep
// their index.
template <class T>
int FillList(const char* listName, ClassArray<T>& elements) {
    Enumerator* list = EnumeratorRegistry::GetOrCreate(listName);
    list->Clear();
    for (int i = 0; i < elements.NValues; ++i)
        list->Add(("#" + std::string(elements[i] ? elements[i]->Name.c_str() : "")).c_str(), i);
    return elements.NValues;
}

// Fills the shared button sets on first use; both callers read a result of 1 as Ok.
int Ask(const char* textKey, const char* caption, BaseClass* record) {
    if (DialogButtonsOkCancel.empty()) InitDialogButtonSets();
    return ShowModalDialog(textKey ? textKey : "", caption, DialogButtonsOkCancel, 0, record);
}

}  // namespace

// The record is created and registered once and kept, so the last choice carries over to the next
// dialog.
SelMtl& MaterialChoice() {
    static SelMtl* choice = [] {
        auto* c = new SelMtl;
        c->RegisterMembers();
        return c;
    }();
    return *choice;
}

SelObj& ObjectChoice() {
    static SelObj* choice = [] {
        auto* c = new SelObj;
        c->RegisterMembers();
        return c;
    }();
    return *choice;
}

int PickMaterialDialog(const char* textKey) {
    SelMtl& choice = MaterialChoice();
    const int n = FillList("MTLLIST", scene::AppScene.Materials);
    // An index kept from a longer list falls to the last entry: 5 with three materials becomes 2.
    if (choice.MATERIAL < 0 || choice.MATERIAL >= n) choice.MATERIAL = n - 1;
    const int pressed = Ask(textKey, "SEL_MTL", &choice);
    // Ok over an empty list chooses nothing.
    return pressed == 1 && n > 0 ? choice.MATERIAL : -1;
}

int PickObjectDialog(const char* textKey) {
    SelObj& choice = ObjectChoice();
    const int n = FillList("OBJSLIST", scene::AppScene.SubObjects);
    // A single sub-object is returned without asking, and the kept choice stays as it was.
    if (n == 1) return 0;
    if (choice.OBJECT < 0 || choice.OBJECT >= n) choice.OBJECT = 0;
    const int pressed = Ask(textKey, "SEL_OBJ", &choice);
    // Over an empty list OBJECT was reset to 0, so n must be tested too.
    return pressed == 1 && n > 0 ? choice.OBJECT : -1;
}

}  // namespace ui
