// Pen presets, tool presets and the presets manager's lists.
#include "ui/options/presets.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "ui/options/app_options.h"
#include "ui/options/option_values.h"

namespace ui {

namespace {

// Stands in "" for a null c_str(), because strcmp in the lookups below must not be given a null
// pointer.
const char* Text(const _str& s) { return s.c_str() ? s.c_str() : ""; }

// Names of the pattern transform members, row by row: "M00" .. "M33".
const char* MatrixMemberName(int i) {
    // Static storage keeps the returned pointers valid after the call. Each 4-byte row fits three
    // characters and the terminator, and index 6 reads "M12" (6 / 4 = 1, 6 % 4 = 2). The index is
    // not checked, so it must be 0..15.
    static char names[16][4];
    // Static arrays start zeroed, so an empty first name means the table has not been filled yet;
    // later calls skip the loop.
    if (!names[0][0])
        for (int k = 0; k < 16; ++k) std::snprintf(names[k], sizeof names[k], "M%d%d", k / 4, k % 4);
    return names[i];
}

}  // namespace

// The reset runs after the in-class initializers and overrides them: StoreRadius ends up with the
// current value of the option, not the `true` in the declaration.
PresetsSettings::PresetsSettings() {
    RegisterMembers();
    ResetMembers(this);
}

// Writes to the object passed in, not to `this`, and does nothing for null. StorePenSettings is
// not assigned here and keeps whatever value it had.
void PresetsSettings::ResetMembers(void* obj) {
    auto* s = static_cast<PresetsSettings*>(obj);
    if (!s) return;
    s->StoreCurrentTool = true;
    s->StoreEMode = true;
    s->StorePenShape = true;
    s->StoreStrip = true;
    s->StoreRadius = opt::StorePenRadiusForTools;
    s->StoreDepth = true;
    s->StoreFocal = true;
    s->StoreSmooth = true;
    s->StoreColors = false;
    s->StoreOpacity = true;
    s->StoreSpecular = true;
    s->StoreSpeclOpacity = true;
    s->StoreMaterial = true;
    s->StoreFillPattern = true;
}

QUIL_MEMBERS(PresetsSettings)
QUIL_MEMBER(_bool, StoreCurrentTool);
QUIL_MEMBER(_bool, StoreEMode);
QUIL_MEMBER(_bool, StorePenShape);
QUIL_MEMBER(_bool, StorePenSettings);
QUIL_MEMBER(_bool, StoreStrip);
QUIL_MEMBER(_bool, StoreRadius);
QUIL_MEMBER(_bool, StoreDepth);
QUIL_MEMBER(_bool, StoreFocal);
QUIL_MEMBER(_bool, StoreSmooth);
QUIL_MEMBER(_bool, StoreColors);
QUIL_MEMBER(_bool, StoreOpacity);
QUIL_MEMBER(_bool, StoreSpecular);
QUIL_MEMBER(_bool, StoreSpeclOpacity);
QUIL_MEMBER(_bool, StoreMaterial);
QUIL_MEMBER(_bool, StoreFillPattern);
QUIL_MEMBERS_END

QUIL_MEMBERS(OneRandomPen)
QUIL_MEMBER(_str, Name);
QUIL_MEMBERS_END

OnePreset::OnePreset() { RegisterMembers(); }

QUIL_MEMBERS(OnePreset)
GetTypeHandler<OneRandomPen>();
GetTypeHandler<paint::SplinePoint2>();
QUIL_MEMBER(_str, Name);
QUIL_OBJECT_MEMBER(RPens);
QUIL_OBJECT_MEMBER(Sets);
QUIL_MEMBER(_str, MtlPreviewTexture);
QUIL_MEMBER(_str, PensFolder);
QUIL_MEMBER(_str, StripsFolder);
QUIL_MEMBER(_str, MtlsFolder);
QUIL_MEMBER(_str, ShapeName);
QUIL_MEMBER(_str, StripName);
QUIL_MEMBER(_str, BrushSettings);
QUIL_MEMBER(_str, ToolName);
QUIL_MEMBER(_str, SubTool);
QUIL_MEMBER(_str, ToolParam);
QUIL_MEMBER(_str, ToolParam2);
QUIL_MEMBER(_int, EModeHash);
QUIL_MEMBER(_int, PenPressureType);
QUIL_MEMBER(_bool, FlatternCurveChanged);
QUIL_MEMBER(_str, FlatternCurve);
QUIL_MEMBER(_bool, RadiusCurveChanged);
QUIL_MEMBER(_str, RadiusCurve);
QUIL_MEMBER(_bool, DepthCurveChanged);
QUIL_MEMBER(_str, DepthCurve);
QUIL_MEMBER(_bool, OpacityCurveChanged);
QUIL_MEMBER(_str, OpacityCurve);
QUIL_MEMBER(_bool, SpecCurveChanged);
QUIL_MEMBER(_str, SpecCurve);
QUIL_MEMBER(_bool, SmoothCurveChanged);
QUIL_MEMBER(_str, SmoothCurve);
QUIL_MEMBER(_bool, HasExtraEOptions);
QUIL_MEMBER(_bool, IgnoreBackFaces);
QUIL_MEMBER(_float, EBorderWidth);
QUIL_MEMBER(_bool, EAllowDepthLimit);
QUIL_MEMBER(_float, EDepthLimit);
QUIL_MEMBER(_bool, splTrnMode);
QUIL_MEMBER(_bool, splEditMode);
QUIL_MEMBER(_bool, splAddMode);
QUIL_OBJECT_MEMBER(SelPoints);
QUIL_MEMBER(_int, SelectionMode);
QUIL_MEMBER(_bool, AllowRadiusVariation);
QUIL_MEMBER(_bool, AllowDepthVariation);
QUIL_MEMBER(_bool, AllowOpacityVariation);
QUIL_MEMBER(_bool, AllowSpecVariation);
QUIL_MEMBER(_bool, AllowSmoothVariation);
QUIL_MEMBER(_bool, Interpolation);
QUIL_MEMBER(_float, InterpValue);
QUIL_MEMBER(_bool, StorePressureFlow);
QUIL_MEMBER(_str, PressureFlow);
QUIL_MEMBER(_bool, coBSplines);
QUIL_MEMBER(_bool, coClosedSpline);
QUIL_MEMBER(_bool, coSameRadius);
QUIL_MEMBER(_bool, coHideHelpers);
QUIL_MEMBER(_float, Radius);
QUIL_MEMBER(_float, Depth);
QUIL_MEMBER(_float, Focal);
QUIL_MEMBER(_float, Falloff);
QUIL_MEMBER(_float, Smooth);
QUIL_MEMBER(_int, Color);
QUIL_MEMBER(_int, Color2);
QUIL_MEMBER(_int, VoxelToolID);
QUIL_MEMBER(_bool, VoxSurfMode);
QUIL_MEMBER(_bool, InvertToolAction);
QUIL_MEMBER(_float, Opacity);
QUIL_MEMBER(_float, SpecOpacity);
QUIL_MEMBER(_float, Specular);
QUIL_MEMBER(_int, MtlIndex);
QUIL_MEMBER(_int, MappingType);
QUIL_MEMBER(_bool, IgnoreColor);
QUIL_MEMBER(_int, PrimIndex);
QUIL_MEMBER(_str, CustomPrimModel);
// The matrix is registered as sixteen separate floats, row by row. In the default identity the
// ones at indices 0, 5, 10 and 15 are therefore M00, M11, M22 and M33.
for (int i = 0; i < 16; ++i)
    AddMember<_float>(&PatternTransform[i], MatrixMemberName(i), "float", sizeof(float));
QUIL_MEMBER(_bool, EnableFillPattern);
QUIL_MEMBER(_str, Filler);
QUIL_MEMBERS_END

OneToolPreset::OneToolPreset() { RegisterMembers(); }

// OnePreset registers its own field as "ToolName" too, so the name occurs twice here. Adding the
// copy before InheritMembers is what puts it first; swapping the two calls would change the order.
QUIL_MEMBERS(OneToolPreset)
AddMember<_str>(&ToolNameCopy, "ToolName", "class", sizeof(_str));
InheritMembers(this, GetTypeHandler<OnePreset>());
QUIL_MEMBERS_END

QUIL_MEMBERS(OneQAItem)
QUIL_MEMBER(_int, PageID);
QUIL_MEMBER(_int, Key);
QUIL_MEMBER(_int, ACode);
QUIL_MEMBER(_str, ItemName);
QUIL_MEMBERS_END

PresetsManager::PresetsManager() { RegisterMembers(); }

QUIL_MEMBERS(PresetsManager)
QUIL_OBJECT_MEMBER(Presets);
QUIL_OBJECT_MEMBER(QA);
GetTypeHandler<OnePreset>();
GetTypeHandler<OneQAItem>();
GetTypeHandler<OneToolPreset>();
QUIL_MEMBERS_END

PresetsManager& Presets() {
    // Created on the first call and not deleted here, so the reference stays usable while other
    // static objects are destroyed at exit.
    static auto* manager = new PresetsManager();
    return *manager;
}

std::string PresetWritePath(const char* name) {
    // Must come before the return of `name` below, since building a std::string from a null
    // pointer is undefined.
    if (!name) return std::string();
    if (comms::IsAbsolutePath(name)) return name;
    return app::UserDataFile(name);  // makes the folders on the way
}

// A null name means kPresetsFile. The temporary path string lives until SaveXmlFile returns, so
// passing its c_str() is valid.
bool PresetsManager::Save(const char* fileName) {
    return SaveXmlFile(PresetWritePath(fileName ? fileName : kPresetsFile).c_str());
}

OneQAItem* PresetsManager::FindQAItem(int pageID, int key, const char* itemName) {
    for (int i = 0; i < QA.Count(); ++i) {
        OneQAItem* q = QA[i];
        if (!q || q->PageID != pageID) continue;
        if (key != -1 && q->Key != key) continue;
        if (itemName && std::strcmp(Text(q->ItemName), itemName) != 0) continue;
        return q;
    }
    return nullptr;
}

OneQAItem* PresetsManager::SetQAItem(int pageID, int key, int aCode, const char* itemName) {
    // The name is left out of the search, so an occupied slot is overwritten rather than doubled:
    // setting (2, 5) to "A" and then to "B" leaves one item named "B". A key of -1 would match the
    // page's first item, so pass a real slot.
    OneQAItem* q = FindQAItem(pageID, key, nullptr);
    if (!q) {
        q = new OneQAItem();
        q->PageID = pageID;
        q->Key = key;
        q->SetParent(&QA);
        QA.Add(q);
    }
    q->ACode = aCode;
    q->ItemName.Set(itemName ? itemName : "");
    return q;
}

void PresetsManager::RemoveQAItems(int pageID, int key, const char* itemName) {
    // Unlike FindQAItem this handles every match, and key -1 with no name empties the page.
    // Walking backwards keeps the indices still to be visited valid: with matches at 1 and 2,
    // deleting 2 first leaves 1 in place.
    for (int i = QA.Count() - 1; i >= 0; --i) {
        OneQAItem* q = QA[i];
        if (!q || q->PageID != pageID) continue;
        if (key != -1 && q->Key != key) continue;
        if (itemName && std::strcmp(Text(q->ItemName), itemName) != 0) continue;
        QA.DeleteAt(i);
    }
}

int EditModeHash(const OnePreset& p) {
    // Fixed weights and a non-zero addend: a block that was never captured
    // (everything zero) does not match.
    unsigned h = 0x3C1u;
    // Unsigned arithmetic makes overflow wrap instead of being undefined. Selection mode 2,
    // pressure type 1 and radius variation alone give 961 + 14 + 131 + 1021 = 2127; an all-zero
    // block gives 961, while EModeHash defaults to 0. EModeHash is a registered member, so
    // changing a weight makes values saved earlier disagree with new ones.
    h += unsigned(p.SelectionMode) * 7u;
    h += unsigned(p.PenPressureType) * 131u;
    h += (p.AllowRadiusVariation ? 1u : 0u) * 1021u;
    h += (p.AllowDepthVariation ? 1u : 0u) * 2053u;
    h += (p.AllowOpacityVariation ? 1u : 0u) * 4099u;
    h += (p.AllowSpecVariation ? 1u : 0u) * 8209u;
    h += (p.AllowSmoothVariation ? 1u : 0u) * 16411u;
    return int(h);
}

OnePreset& CurPreset() {
    static auto* p = new OnePreset();
    return *p;
}

PresetsSettings& PresSets() {
    static auto* s = new PresetsSettings();
    return *s;
}

// The comma expression asks for the type handler first and discards the result, so that call is
// complete before the array exists. Being a static initializer, it runs once.
ClassArray<OneToolPreset>& ToolPresets() {
    // The options loader makes the entries by class name.
    static auto* list = (GetTypeHandler<OneToolPreset>(), new ClassArray<OneToolPreset>());
    return *list;
}

// Turns "#3 a/b.c" into "_3 a_b_c"; spaces stay, and a null key gives an empty stem. Different
// keys can share a stem: "a.b" and "a/b" both become "a_b".
std::string ToolPresetFileStem(const char* key) {
    static const char kReplaced[] = "#!.,%$@*:\\/<>|\"'?&()";
    std::string name = key ? key : "";
    for (char& c : name)
        if (c && std::strchr(kReplaced, c)) c = '_';
    return name;
}

// A null or empty key still yields a path, "ToolsPresets/Tools/.xml", so test the key beforehand
// where that matters.
std::string ToolPresetPath(const char* key) { return "ToolsPresets/Tools/" + ToolPresetFileStem(key) + ".xml"; }

// Differs from the ResetMembers defaults in leaving material and fill pattern off.
void SetToolPresetSwitches(OnePreset& preset) {
    PresetsSettings& s = preset.Sets;
    s.StoreCurrentTool = s.StoreEMode = s.StorePenShape = s.StoreStrip = true;
    s.StoreDepth = s.StoreFocal = s.StoreSmooth = s.StoreOpacity = true;
    s.StoreSpecular = s.StoreSpeclOpacity = true;
    // Read at the time of the call; a later change of the option does not reach this preset until
    // the switches are set again.
    s.StoreRadius = opt::StorePenRadiusForTools;
    s.StoreColors = s.StoreMaterial = s.StoreFillPattern = false;
}

bool TakeFirstPreset(OnePreset& into) {
    ClonesArray<OnePreset>& list = Presets().Presets;
    // A null first entry also returns false and stays in the list. In both cases `into` is left
    // untouched.
    if (list.Count() == 0 || !list[0]) return false;
    // The copy has to come before DeleteAt, after which index 0 no longer refers to this preset.
    list[0]->CopyTo(&into, false);
    list.DeleteAt(0);
    return true;
}

}  // namespace ui
