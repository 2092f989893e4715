// The material and sub-object pickers of the freeze and hide commands.
#include "ui/panels/object_panels.h"

#include <string>
#include <vector>

#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"

namespace ui {

QUIL_MEMBERS(SelMtl)
QUIL_INDEX_MEMBER(MATERIAL, "MTLLIST");
QUIL_MEMBERS_END

QUIL_MEMBERS(SelObj)
QUIL_INDEX_MEMBER(OBJECT, "OBJSLIST");
QUIL_MEMBERS_END

namespace {

// One entry of a pick list: its shown name and the value it stands for.
struct Candidate {
    std::string name;
    int value;
};

template <class T>
void AddElements(std::vector<Candidate>& out, ClassArray<T>& elements) {
    for (int i = 0; i < elements.NValues; ++i)
        out.push_back({elements[i] ? elements[i]->Name.c_str() : "", i});
}

void FillList(const char* listName, const std::vector<Candidate>& candidates) {
    Enumerator* list = EnumeratorRegistry::GetOrCreate(listName);
    list->Clear();
    // "#" shows the name as written, not as a text key.
    for (const Candidate& c : candidates) list->Add(("#" + c.name).c_str(), c.value);
}

bool Offers(const std::vector<Candidate>& candidates, int value) {
    for (const Candidate& c : candidates)
        if (c.value == value) return true;
    return false;
}

// The caption is the asking command's key; the question is the picker's.
int Ask(const char* textKey, const char* captionKey, BaseClass* record) {
    if (DialogButtonsOkCancel.empty()) InitDialogButtonSets();
    return ShowModalDialog(textKey, captionKey ? captionKey : " ", DialogButtonsOkCancel, 0, record);
}

}  // namespace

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

int PickMaterialDialog(const char* captionKey) {
    SelMtl& choice = MaterialChoice();
    std::vector<Candidate> candidates;
    AddElements(candidates, scene::AppScene.Materials);
    FillList("MTLLIST", candidates);
    const int n = int(candidates.size());
    if (n == 0) return -1;  // nothing to choose from: no question either
    if (choice.MATERIAL < 0 || choice.MATERIAL >= n) choice.MATERIAL = n - 1;
    if (Ask("SEL_MTL", captionKey, &choice) != 1) return -1;
    return choice.MATERIAL >= 0 && choice.MATERIAL < n ? choice.MATERIAL : -1;
}

int PickObjectDialog(const char* captionKey) {
    SelObj& choice = ObjectChoice();
    std::vector<Candidate> candidates;
    AddElements(candidates, scene::AppScene.SubObjects);
    // Volumes in surface mode are painted beside the model: they stand for
    // themselves as -2 - their place in the volume list.
    if (ShowVoxelsInPaintRoom && opt::ShowBetaTools)
        for (int i = 0; i < voxel::VolumeList.Count(); ++i)
            if (const voxel::VolumeObject* v = voxel::VolumeList[i]; v && v->visible && v->surfaceMode)
                candidates.push_back({v->name.c_str(), -2 - i});
    FillList("OBJSLIST", candidates);
    if (candidates.empty()) return -1;
    // A single candidate is taken without a question. One sub-object beside
    // volumes still asks: answering the sub-object at once would leave the
    // volumes offered in the list out of reach.
    if (candidates.size() == 1) return candidates[0].value;
    if (!Offers(candidates, choice.OBJECT)) choice.OBJECT = candidates[0].value;
    if (Ask("SEL_OBJ", captionKey, &choice) != 1) return -1;
    return Offers(candidates, choice.OBJECT) ? choice.OBJECT : -1;
}

}  // namespace ui
