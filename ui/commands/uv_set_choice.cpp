// The texture-set questions of the texture commands and their shared routines.
#include "ui/file_commands/command_files.h"
#include "ui/commands/uv_set_choice.h"

#include <cstdio>
#include <cstring>

#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"
#include "comms/core/image.h"
#include "paint/layers/layers.h"
#include "paint/curves/curve_tools.h"
#include "paint/transform/still_image.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/model/uv_sets.h"
#include "ui/commands/commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/panels/panels.h"
#include "ui/menus/room_commands.h"
#include "ui/options/texture_files.h"

namespace ui {

// Asks which texture set a file belongs to and makes the answer the scene's active set, so the
// import or export that follows works on the right one. The import and export questions share one
// routine, which refills the "UVLIST" values, corrects the remembered choice and runs the dialog
// on it. The picture import depends on that order: the question first, then the new layer, then
// the pixels. The rest are independent helpers for file names, pattern slots in XML and tool
// panels.
QUIL_MEMBERS(SelUV)
QUIL_INDEX_MEMBER(UVSET, "UVLIST");
QUIL_MEMBERS_END

namespace {

// Refills "UVLIST" with the listed sets; their count.
int FillSetList(const scene::PaintScene& scene, bool targets) {
    // The list is shared by the import and export questions, so it is emptied and refilled for
    // each one. The value of an entry is its set index, which is what UVSET stores; a null set
    // still gets a bare "#", so positions and indices stay equal.
    Enumerator* list = EnumeratorRegistry::GetOrCreate("UVLIST");
    list->Clear();
    const int n = targets ? scene.RenderTargets.Count() : scene.UVSets.Count();
    for (int i = 0; i < n; ++i) {
        const char* name = "";
        if (targets && scene.RenderTargets[i]) name = scene.RenderTargets[i]->Name.c_str();
        if (!targets && scene.UVSets[i]) name = scene.UVSets[i]->Name.c_str();
        std::string entry = "#";
        entry += name ? name : "";
        list->Add(entry.c_str(), i);
    }
    return n;
}

// The size is refreshed last because it belongs to the set that has just become active. The set
// may also be -2, when the export chose "SAVEALL".
void MakeCurrent(scene::PaintScene& scene, int set) {
    scene.ActiveTextureSet = set;
    scene.ActiveMaterial = -2;
    scene.RefreshTextureSetSize();
}

bool Ask(bool exportQuestion, bool allowAll) {
    scene::PaintScene& scene = scene::AppScene;
    bool targets;
    if (exportQuestion) {
        scene::SelectFirstNamedSubObject(scene);
        targets = AnyUVSetMarked();
    } else {
        // The import reads the marks before the sub-object is selected, the export after it. The
        // result is kept in one variable, so the record and the list always speak of the same kind
        // of set.
        targets = AnyUVSetMarked();
        scene::SelectFirstNamedSubObject(scene);
    }
    SelUV& choice = UVSetChoice(exportQuestion, targets);
    const int n = FillSetList(scene, targets);
    scene.ActiveMaterial = -2;
    // No set at all: nothing is chosen (set 0 does not exist).
    if (n == 0) return false;
    // With a single set the remembered choice is left untouched, so it is still there for the next
    // model with several sets.
    if (n == 1) {
        MakeCurrent(scene, 0);
        return true;
    }
    // A remembered index may come from a model with more sets. With n = 3 and a remembered 5, the
    // import falls back to 0 and the export to 2; -1 means never asked, and -2 passes through to
    // the check below.
    if (choice.UVSET == -1 || choice.UVSET >= n || choice.UVSET < -2) choice.UVSET = exportQuestion ? n - 1 : 0;
    // Added after the refill, which cleared the previous entry, so "SAVEALL" is in the list at
    // most once.
    if (exportQuestion && allowAll) EnumeratorRegistry::GetOrCreate("UVLIST")->Add("SAVEALL", -2);
    // "SAVEALL" remembered by an export that offered it is no choice here.
    if (choice.UVSET == -2 && !(exportQuestion && allowAll)) choice.UVSET = n - 1;
    if (DialogButtonsOkCancel.empty()) InitDialogButtonSets();
    const int pressed =
        exportQuestion ? ShowModalDialog("SEL_UVSET_TO_EXPORT", "SEL_UVSET_HEADER", DialogButtonsOkCancel, 0, &choice)
                       : ShowModalDialog("SEL_UVSET_TO_IMPORT", "SEL_UVSET_IMPORT_HEADER", DialogButtonsOkCancel, 0,
                                         &choice);
    // Only result 1 is a yes. After a refusal the active set is unchanged, but ActiveMaterial is
    // already -2.
    if (pressed != 1) return false;
    MakeCurrent(scene, choice.UVSET);
    return true;
}


}  // namespace

// Four records, made when first needed and kept for the run. Import and export, render targets and
// UV sets each remember their own choice, since an index into one list means nothing in the other.
SelUV& UVSetChoice(bool exportQuestion, bool renderTargets) {
    static SelUV* records[2][2] = {};
    SelUV*& r = records[exportQuestion ? 1 : 0][renderTargets ? 1 : 0];
    if (!r) {
        r = new SelUV;
        r->RegisterMembers();
    }
    return *r;
}

bool AskUVSetToImport() { return Ask(false, false); }

bool AskUVSetToExport(bool allowAll) { return Ask(true, allowAll); }

void ShowUVSetManager() {
    scene::PaintScene& scene = scene::AppScene;
    scene::RebuildMaterialTypeList(scene);
    // The dialog edits the scene's list directly, so its state is saved as XML beforehand; this is
    // the only way back on Cancel.
    XmlNode saved;
    scene.UVSets.SaveToXml(&saved, &scene.UVSets, nullptr);
    if (DialogButtonsOkCancel.empty()) InitDialogButtonSets();
    // Result 2 is Cancel; every other result keeps the edits.
    if (ShowModalDialog("", "UVSET_MANAGER", DialogButtonsOkCancel, 0, &scene.UVSets) != 2) return;
    // The edited list is reset before loading, so that sets added in the dialog do not mix with
    // the saved ones.
    scene.UVSets.ResetMembers(&scene.UVSets);
    scene.UVSets.LoadFromXml(&saved, &scene.UVSets, nullptr, nullptr);
}

void OpenUVSetManager() { ShowUVSetManager(); }

bool OpenImageAsNewLayer(const char* path) {
    // The question comes first because it makes the chosen set active before the layer is added
    // and written. A refusal also answers true: the file counts as handled.
    if (!AskUVSetToImport()) return true;
    scene::PaintScene& scene = scene::AppScene;
    const std::string name = PathFileName(path ? path : "");
    const int layer = paint::AddLayer(scene, true, -1, -1);
    if (scene::OneLayerInfo* info = scene.GetLayerById(layer)) info->Name.Set(name.c_str());
    comms::cImage image;
    if (!LoadImageRGBA(image, path)) return true;
    image.FlipVertical();
    scene.WriteImageToCurrentLayer(image, true);
    return true;
}

bool OpenImageAsPendingTexture(const char* path) {
    // A failed load gives -1 and leaves the earlier pending picture in place.
    const int texture = LoadTextureFile(path, false, false);
    // The picture the picture tools lay along their curves next.
    if (texture != -1) paint::PictColorTexture = texture;
    return true;
}

std::vector<UVSetFile> BuildPerUVSetFileNames(const std::string& chosenPath) {
    const scene::PaintScene& scene = scene::AppScene;
    std::vector<UVSetFile> files;
    const int sets = scene.UVSets.Count();
    if (sets < 2) {
        files.push_back({0, chosenPath});
        return files;
    }
    // The extension starts at the last dot of the file name, not of the folders. "out/head.v2.png"
    // with set "body" becomes "out/head.v2_body.png", while "out.v2/head" has no extension and
    // becomes "out.v2/head_body".
    const size_t slash = chosenPath.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = chosenPath.rfind('.');
    if (dot == std::string::npos || dot < nameStart) dot = chosenPath.size();
    const std::string stem = chosenPath.substr(0, dot), extension = chosenPath.substr(dot);
    for (int i = 0; i < sets; ++i) {
        // Unused sets are left out but the others keep their own index, so uvSet may skip numbers
        // and need not equal the position in the result.
        if (!scene::IsTextureSetInUse(scene, i)) continue;
        const char* name = scene.UVSets[i] ? scene.UVSets[i]->Name.c_str() : "";
        files.push_back({i, stem + "_" + (name ? name : "") + extension});
    }
    return files;
}

// What the XML lacks is left as the caller passed it, and the switch is only ever turned on here.
// Pass freshly made slots to get exactly what was stored.
void ReadPatternSlots(PatternSlot (&slots)[4], const XmlNode& element) {
    for (int i = 0; i < 4; ++i) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "Pattern%d", i);
        const XmlNode* slot = element.FindChild(tag);
        if (!slot) continue;
        if (const XmlNode* texture = slot->FindChild("Texture")) slots[i].texture = texture->GetValue();
        if (const XmlNode* enabled = slot->FindChild("Enabled"); enabled && std::strcmp(enabled->GetValue(), "true") == 0)
            slots[i].enabled = true;
    }
}

void WritePatternSlots(const PatternSlot (&slots)[4], XmlNode& element) {
    for (int i = 0; i < 4; ++i) {
        // The tag carries the slot's index, so gaps survive: with only slots 0 and 2 filled,
        // "Pattern0" and "Pattern2" are written and read back into the same places. The switch of
        // a slot without a path is not stored.
        if (slots[i].texture.empty()) continue;
        char tag[16];
        std::snprintf(tag, sizeof tag, "Pattern%d", i);
        XmlNode* slot = XmlNode::Alloc();
        slot->SetTag(tag);
        XmlNode* texture = XmlNode::Alloc();
        texture->SetTag("Texture");
        texture->SetValue(slots[i].texture.c_str());
        slot->AddChild(texture);
        XmlNode* enabled = XmlNode::Alloc();
        enabled->SetTag("Enabled");
        enabled->SetValue(slots[i].enabled ? "true" : "false");
        slot->AddChild(enabled);
        element.AddChild(slot);
    }
}

int RemoveToolParamPanels() {
    char name[40];
    for (int i = 0; i <= 5; ++i) {
        std::snprintf(name, sizeof name, "TOOL_PARAM%d", i);
        HideAndRemoveWidget(name);
        std::snprintf(name, sizeof name, "TOOL_PARAM%d_SINGLE", i);
        HideAndRemoveWidget(name);
    }
    return 6;
}

void AppendNameWithComma(std::string& text, const char* name) {
    // The test looks at the text, not at a count of names: "a" then "b" gives "a,b", but an empty
    // first name leaves no comma behind.
    if (!text.empty()) text += ",";
    text += name ? name : "";
}

}  // namespace ui
