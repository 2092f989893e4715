/*
 * Describes the export settings to the reflection system, keeps them inside their choice lists and
 * changes them by name for outside callers. An index member holds a position in a named
 * enumerator, so the lists are filled before a value is clamped or looked up by text.
 * GetMemberMask turns the current values into bits that decide which members are present. The
 * setters by name find a position in a table and pass it to the numbered setters, so tables and
 * switches must keep the same order. SwapYZ and UseLwoSubpatch live outside the record, so
 * changing them reaches beyond it.
 */
#include "io/exchange/export_options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "comms/io/meshio.h"
#include "io/exchange/export_state.h"
#include "io/exchange/model_import.h"
#include "ui/commands/commands.h"

namespace io {

namespace {

// A list that already has entries is left alone, so repeated calls add no duplicates.
void FillWhenEmpty(const char* name, std::initializer_list<const char*> entries) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    if (e->GetCount() == 0)
        for (const char* entry : entries) e->AddName(entry);
}

// The pending marks belong to the registration that follows, so they are set right before it.
// Separators share the one GlobalDelimiter and carry no value of the owner.
void AddSeparator(BaseClass* owner, const char* name, int mask = -1) {
    SetPendingStatic();
    SetPendingNoSave();
    ::RegisterMember<Delimiter>(owner, &GlobalDelimiter(), name, nullptr, mask);
}

// The list that the DisplExt member indexes at the given depth.
const char* DisplacementListOf(int depth) {
    return depth == 1 ? "DISPEXT16" : depth == 2 ? "DISPEXT32" : "DISPEXT8";
}

int ListSize(const char* name) { return EnumeratorRegistry::GetOrCreate(name)->GetCount(); }

// An empty list gives 0, because std::clamp with an upper bound of -1 below its lower bound of 0
// is undefined. With three entries, 7 becomes 2.
int Clamped(int value, int count) { return count <= 0 ? 0 : std::clamp(value, 0, count - 1); }

constexpr int kDisplacementOn = 512;
// The first of three neighbouring bits, one per displacement depth: 1024, 2048 and 4096 for
// DisplDepth 0, 1 and 2.
constexpr int kDepthGroup = 1024;
// A bit no group uses: the members shown always (mask -1) are present under
// every mask, also where the groups leave none (a mid-poly export of a model
// with a texel store clears its only group bit).
constexpr int kAlwaysShown = 1 << 30;

}  // namespace

// ---------------------------------------------------------------------------
// OneMorphInfo

QUIL_MEMBERS(OneMorphInfo)
GetTypeHandler<_str>();
GetTypeHandler<_index>();
GetTypeHandler<Delimiter>();
EnumeratorRegistry::GetOrCreate("NZLAYERS");
AddSeparator(this, "5");
AddSeparator(this, "MrName");
::RegisterMember<_str>(this, &MrName, "$MrName");
AddSeparator(this, "MorphSrc");
AddIndexMember(&LayerID, "$LayerID", "NZLAYERS");
SetPendingNoSave();
if (auto* command = _method<OneMorphInfo>::Make(&OneMorphInfo::DelMorph))
    RegisterMember(this, command, this, "&OneMorphInfo::DelMorph", nullptr, GetClassName(), 0, -1);
QUIL_MEMBERS_END

void OneMorphInfo::DelMorph() {
    // The cast gives null when the parent is missing or is not a morph array, and then there is
    // nothing to remove from.
    auto* list = dynamic_cast<ClassArray<OneMorphInfo>*>(parent);
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i)
        if ((*list)[i] == this) {
            // DeleteAt destroys this object, so the method returns at once and touches no member
            // afterwards.
            list->DeleteAt(i);
            return;
        }
}

// ---------------------------------------------------------------------------
// ExportOpt

ExportOpt::ExportOpt() {
    Morphs.SetParent(this);
    ResetMembers(this);
}

QUIL_MEMBERS(ExportOpt)
GetTypeHandler<_bool>();
GetTypeHandler<_float>();
GetTypeHandler<_index>();
GetTypeHandler<Delimiter>();
BuildExportEnumerators();
AddIndexMember(&ExportResolution, "ExportResolution", "MRESL");
// The value is a static of cMeshIO and not a field of this record; the import questions edit the
// same variable.
SetPendingStatic();
AddMember<_bool>(&comms::cMeshIO::m_SwapYZ, "SwapYZ", "bool", sizeof(bool));
AddIndexMember(&ColorFileExtension, "ColorFileExtension", "TEXEXT");
AddIndexMember(&SpecNormExtension, "SpecNormExtension", "TEXEXT");
QUIL_MEMBER(_bool, ExportUVSetsAsTiles);
QUIL_MEMBER(_bool, ExportColor);
QUIL_MEMBER(_bool, ExportSpecular);
QUIL_MEMBER(_bool, ExportSpecularColor);
QUIL_MEMBER(_bool, ExportEmissive);
QUIL_MEMBER(_bool, ExportEmissivePower);
QUIL_MEMBER(_bool, ExportNormalmap);
QUIL_MEMBER(_bool, ExportSpecularAsNormalmapAlpha);
AddSeparator(this, "D", kDisplacementOn);
QUIL_MEMBER(_bool, ExportDispl);
AddIndexMember(&DisplDepth, "DisplDepth", "VMADEP", kDisplacementOn);
AddIndexMember(&DisplNorm, "DisplNorm", "VMAPTYPE", kDisplacementOn);
// One field is registered three times under one name, each time with its own extension list.
// GetMemberMask sets just one of the three depth bits, so the list shown matches the chosen depth.
AddIndexMember(&DisplExt, "DisplExt", "DISPEXT8", kDepthGroup);
AddIndexMember(&DisplExt, "DisplExt", "DISPEXT16", kDepthGroup << 1);
AddIndexMember(&DisplExt, "DisplExt", "DISPEXT32", kDepthGroup << 2);
AddSeparator(this, "D", kDisplacementOn);
QUIL_MEMBER_MASKED(_bool, PickSourcePositions, 1);
QUIL_MEMBER_MASKED(_bool, PickDepthFromLayer0, 2);
QUIL_MEMBER(_bool, CoarseMesh);
AddSeparator(this, "D");
QUIL_MEMBER(_bool, CreatePadding);
QUIL_MEMBER_MASKED(_bool, PreserveInitialNodes, 128);
// This option is a global too, and bit 128 makes it present only for an LWO target.
SetPendingStatic();
AddMember<_bool>(&UseLwoSubpatch, "UseLwoSubpatch", "bool", sizeof(bool), nullptr, 128);
QUIL_MEMBER(_bool, ApplyMeasurementScale);
QUIL_MEMBER_MASKED(_float, MeasurementScale, 256);
AddSeparator(this, "4");
SetPendingNoSave();
if (auto* command = _method<ExportOpt>::Make(&ExportOpt::AddMorph))
    RegisterMember(this, command, this, "&ExportOpt::AddMorph", nullptr, GetClassName(), 0, -1);
AddSeparator(this, "");
AddSeparator(this, "");
AddSeparator(this, "");
QUIL_OBJECT_MEMBER(Morphs);
QUIL_MEMBERS_END

void ExportOpt::ResetMembers(void*) {
    ExportResolution = 1;
    ColorFileExtension = 0;
    SpecNormExtension = 0;
    ExportUVSetsAsTiles = false;
    ExportColor = true;
    ExportSpecular = true;
    ExportNormalmap = true;
    ExportSpecularAsNormalmapAlpha = false;
    PickDepthFromLayer0 = false;
    CoarseMesh = false;
    CreatePadding = true;
    PreserveInitialNodes = false;
    ApplyMeasurementScale = false;
}

// Mid-poly with displacement at DisplDepth 1 gives 2 | 512 | 2048, plus kAlwaysShown. Low-poly
// starts at 3, which offers both PickSourcePositions and PickDepthFromLayer0; once source
// positions are picked it drops to 1 and the depth choice disappears.
int ExportOpt::GetMemberMask() {
    int mask = ExportResolution == 1 ? 2 : PickSourcePositions ? 1 : 3;
    if (TargetIsLwo) mask |= 128;
    if (ApplyMeasurementScale) mask |= 256;
    if (ui::AnyUVSetMarked()) mask &= ~2;
    // The depth is clamped for the shift, so an out-of-range value still selects one of the three
    // depth bits.
    if (ExportDispl) mask |= kDisplacementOn | (kDepthGroup << Clamped(DisplDepth, 3));
    return mask | kAlwaysShown;
}

void ExportOpt::AddMorph() {
    auto* morph = new OneMorphInfo();
    char name[32];
    // The count is taken before the new morph is added, so the first one is named Morph1.
    std::snprintf(name, sizeof name, "Morph%d", Morphs.Count() + 1);
    morph->MrName.Set(name);
    morph->LayerID = 0;
    // DelMorph finds its list through this parent; without it the morph could not remove itself.
    morph->SetParent(&Morphs);
    Morphs.Add(morph);
}

ExportOpt& ExportOptions() {
    static auto* options = new ExportOpt();
    return *options;
}

// The order of the entries carries meaning, because members store positions: GetMemberMask, for
// instance, takes ExportResolution 1 as MID-POLY. A new entry belongs at the end of its list, or
// stored numbers change their meaning.
void BuildExportEnumerators() {
    FillWhenEmpty("MRESL", {"LOW-POLY", "MID-POLY"});
    FillWhenEmpty("TEXEXT", {"TGA", "BMP", "PNG", "JPG", "TIF", "TIFF", "EXR"});
    FillWhenEmpty("VMADEP", {"8 bits", "16 bits", "32 bits"});
    FillWhenEmpty("VMAPTYPE", {"GREYBASED", "ZEROBASED", "ZEROBASED_NORM", "ZEROBASED_ABS"});
    FillWhenEmpty("DISPEXT", {"BMP", "TGA", "PNG", "TIFF", "TIF", "EXR"});
    FillWhenEmpty("DISPEXT8", {"BMP", "TGA", "PNG"});
    FillWhenEmpty("DISPEXT16", {"TIF"});
    FillWhenEmpty("DISPEXT32", {"TIFF", "EXR"});
}

void ClampExportOptions(ExportOpt& o) {
    BuildExportEnumerators();
    o.ExportResolution = Clamped(o.ExportResolution, ListSize("MRESL"));
    o.ColorFileExtension = Clamped(o.ColorFileExtension, ListSize("TEXEXT"));
    o.SpecNormExtension = Clamped(o.SpecNormExtension, ListSize("TEXEXT"));
    // The depth is clamped before the extension because it selects the extension's list. With
    // depth 1 and extension 2, the single entry of DISPEXT16 brings the extension down to 0.
    o.DisplDepth = Clamped(o.DisplDepth, ListSize("VMADEP"));
    o.DisplNorm = Clamped(o.DisplNorm, ListSize("VMAPTYPE"));
    o.DisplExt = Clamped(o.DisplExt, ListSize(DisplacementListOf(o.DisplDepth)));
}

void SetExportOptionFromText(int kind, const char* text) {
    BuildExportEnumerators();
    if (!text) return;
    ExportOpt& o = ExportOptions();
    int* member = nullptr;
    const char* list = nullptr;
    switch (kind) {
        case 0: member = &o.DisplDepth, list = "VMADEP"; break;
        case 1: member = &o.DisplNorm, list = "VMAPTYPE"; break;
        // The lookup uses the depth as it stands now, so a caller sets the depth first: "TIF" is
        // found at depth 1, but at depth 0 it matches nothing and the old extension stays.
        case 2: member = &o.DisplExt, list = DisplacementListOf(o.DisplDepth); break;
        case 3: member = &o.ColorFileExtension, list = "TEXEXT"; break;
        case 4: member = &o.SpecNormExtension, list = "TEXEXT"; break;
        case 5: member = &o.ExportResolution, list = "MRESL"; break;
        default: return;
    }
    Enumerator* e = EnumeratorRegistry::GetOrCreate(list);
    int found = -1;
    for (int i = 0; i < e->GetCount(); ++i) {
        const char* name = e->GetName(i);
        if (name && std::strcmp(name, text) == 0) found = i;
    }
    if (found >= 0) *member = found;
}

void SetExportFlagFromBridge(int index, bool on) {
    ExportOpt& o = ExportOptions();
    switch (index) {
        case 0: o.PickSourcePositions = on; break;
        case 1: o.PickDepthFromLayer0 = on; break;
        case 2: o.CoarseMesh = on; break;
        case 3: comms::cMeshIO::m_SwapYZ = on; break;
        case 4: o.ApplyMeasurementScale = on; break;
        case 5: o.ExportUVSetsAsTiles = on; break;
        default: break;
    }
}

void SetExportMapFlagFromBridge(int index, bool on) {
    ExportOpt& o = ExportOptions();
    switch (index) {
        case 0: o.ExportColor = on; break;
        case 1: o.ExportSpecular = on; break;
        case 2: o.ExportNormalmap = on; break;
        case 3: o.ExportDispl = on; break;
        case 4: o.ExportSpecularColor = on; break;
        case 5: o.ExportEmissive = on; break;
        case 6: o.ExportEmissivePower = on; break;
        default: break;
    }
}

const char* ExportOptionsFile() { return "Export.xml"; }

// ---------------------------------------------------------------------------
// The entry points of model_import.h

void LoadExportOptions() {
    BuildExportEnumerators();
    GetTypeHandler<OneMorphInfo>();
    ExportOpt& o = ExportOptions();
    o.Morphs.ResetMembers(&o.Morphs);
    o.LoadXmlFile(ExportOptionsFile());
    // The file can hold any number, so the clamping comes after the reading.
    ClampExportOptions(o);
}

void SaveExportOptions() {
    BuildExportEnumerators();
    ExportOptions().SaveXmlFile(ExportOptionsFile());
}

void SetExportOption(const char* member, int value) {
    if (!member) return;
    // The position of a name is the index SetExportFlagFromBridge switches on: CoarseMesh stands
    // third and passes 2. Reordering one side alone would set a different option.
    static const char* const kFlags[] = {"PickSourcePositions", "PickDepthFromLayer0", "CoarseMesh",
                                         "SwapYZ",              "ApplyMeasurementScale", "ExportUVSetsAsTiles"};
    // These positions follow SetExportMapFlagFromBridge in the same way. Whole names are compared,
    // so ExportSpecular does not catch ExportSpecularColor, and a name in neither table changes
    // nothing.
    static const char* const kMapFlags[] = {"ExportColor",         "ExportSpecular", "ExportNormalmap",
                                            "ExportDispl",         "ExportSpecularColor", "ExportEmissive",
                                            "ExportEmissivePower"};
    for (int i = 0; i < int(std::size(kFlags)); ++i)
        if (std::strcmp(member, kFlags[i]) == 0) return SetExportFlagFromBridge(i, value != 0);
    for (int i = 0; i < int(std::size(kMapFlags)); ++i)
        if (std::strcmp(member, kMapFlags[i]) == 0) return SetExportMapFlagFromBridge(i, value != 0);
}

void SetExportOptionName(const char* member, const char* valueName) {
    if (!member) return;
    // The positions are the kinds of SetExportOptionFromText, so DisplExt passes 2.
    static const char* const kKinds[] = {"DisplDepth",        "DisplNorm",         "DisplExt",
                                         "ColorFileExtension", "SpecNormExtension", "ExportResolution"};
    for (int i = 0; i < int(std::size(kKinds)); ++i)
        if (std::strcmp(member, kKinds[i]) == 0) return SetExportOptionFromText(i, valueName);
}

}  // namespace io
