// The micro-vertex and Ptex import questions.
#include "io/exchange/import_questions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ClassEngine/slider_range.h"
#include "comms/core/image.h"
#include "comms/io/meshio.h"
#include "io/exchange/import_settings.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "scene/model/scene_utilities.h"
#include "scene/model/uv_sets.h"
#include "ui/commands/uv_tweak_undo.h"
#include "ui/menus/bridge_import.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"

namespace io {

// The angle sliders write straight into these two globals, so an answer outlives the question's
// record. Each question has its own angle and leaves the other's alone.
float AutoSmoothLimitAngle = 30.0f;
float PtexAutoSmoothLimitAngle = 30.0f;
// Selects the patch question, with its own header and member list, in AskMicroVertexImportOptions.
bool MergingRetopoMesh = false;

namespace {

FloatSliderRange g_resolutionRange{0.3f, 10.0f, 4.0f, 1.0f, 0};
FloatSliderRange g_angleRange{0.0f, 180.0f, 30.0f, 1.0f, 0};

void FillWhenEmpty(const char* name, std::initializer_list<const char*> entries) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    if (e->GetCount() == 0)
        for (const char* entry : entries) e->AddName(entry);
}

void Separator(BaseClass* owner, const char* name) {
    SetPendingStatic();
    SetPendingNoSave();
    ::RegisterMember<Delimiter>(owner, &GlobalDelimiter(), name);
}

// Prepares the type handlers and creates the lists by name before members refer to them. The lists
// may still be empty here; the code that asks the question fills them.
void Handlers() {
    GetTypeHandler<_str>();
    GetTypeHandler<_bool>();
    GetTypeHandler<_index>();
    GetTypeHandler<Delimiter>();
    GetTypeHandler<CtrlFSlider>();
    for (const char* list : {"POLS_ENUM", "UV_MAPPING_ENUM", "TEXTURE_SIZE_ENUM", "UV_SMOOTHING"})
        EnumeratorRegistry::GetOrCreate(list);
}

// Maps the current answers to the bits the members are registered with. Mapping 2, the full
// unwrap, shows one texture size for the whole model (64); the other mappings show the UV set rows
// and the UV smoothing (4). Mapping 0 with smoothing on gives 1 | 4 | 2 = 7, and ticking the
// automatic groups adds 8 for the angle slider. Without smoothing that slider stays hidden
// whatever the groups flag says.
int ObjectMask(int mapping, bool smooth, bool autoGroups, bool snapMark) {
    int mask = 1;
    mask |= mapping == 2 ? 64 : 4;
    if (smooth) mask |= 2;
    if (smooth && autoGroups) mask |= 8;
    if (snapMark) mask |= 2048;
    return mask;
}

bool Unattended() { return ui::BridgeImportRunning && ui::BridgeSkipImport; }

// An unattended bridge import counts as confirmed without a dialog, so the values put into the
// record beforehand become the answers. That is why callers fill in every proposal before asking.
bool Ask(const char* text, const char* caption, BaseClass* record) {
    if (Unattended()) return true;
    if (ui::DialogButtonsOkCancel.empty()) ui::InitDialogButtonSets();
    return ui::ShowModalDialog(text, caption, ui::DialogButtonsOkCancel, 0, record) == 1;
}

}  // namespace

// ---- the records

QUIL_MEMBERS(ImpUVSet)
Handlers();
QUIL_STR_MEMBER(UVSetName);
// Both sizes are positions in the size list, where k stands for 512 << k pixels: 0 is 512 and 4 is
// 8192.
QUIL_INDEX_MEMBER(TEXTURE_SIZE_X, "TEXTURE_SIZE_ENUM");
QUIL_INDEX_MEMBER(TEXTURE_SIZE_Y, "TEXTURE_SIZE_ENUM");
Separator(this, "D");
QUIL_MEMBERS_END

QUIL_MEMBERS(AskAboutUV_class)
Handlers();
Separator(this, "OBJ_READING_HEADER");
AddMember<CtrlFSlider>(&MESH_RESOLUTION, "MESH_RESOLUTION", "float", sizeof(float), &g_resolutionRange);
// The position chosen here is also the number of times the polygon count is multiplied by four,
// see FillPolygonCountList.
AddIndexMember(&CARCASS_RES, "CARCASS_RES", "POLS_ENUM", 1);
QUIL_MEMBER(_bool, ImportTilesAsUVSets);
QUIL_MEMBER(_bool, SMOOTH_OBJECT);
QUIL_INDEX_MEMBER(UV_MAPPING_TYPE, "UV_MAPPING_ENUM");
QUIL_MEMBER(_bool, InvertNormals);
QUIL_MEMBER(_bool, WeldVertices);
SetPendingStatic();
AddMember<_bool>(&comms::cMeshIO::m_SwapYZ, "SwapYZ", "bool", sizeof(bool), nullptr, -1);
// The members marked static from here on are globals, so the dialog changes them directly and they
// are not copied back from the record.
SetPendingStatic();
AddMember<_bool>(&ui::opt::Global_DontSnapSubdVertices, "DontSnapSubdVertices", "bool", sizeof(bool), nullptr, 2048);
SetPendingStatic();
AddMember<_bool>(&Global_DontCentrify, "DontCentrify", "bool", sizeof(bool), nullptr, 4096);
AddIndexMember(&UvSmoothType, "UvSmoothType", "UV_SMOOTHING", 4);
QUIL_MEMBER_MASKED(_bool, PRESERVE_POSITIONS, 2);
QUIL_MEMBER_MASKED(_bool, IgnoreSmoothingGroups, 2);
QUIL_MEMBER_MASKED(_bool, AUTO_SMOOTH_GROUPS, 2);
SetPendingStatic();
AddMember<CtrlFSlider>(&AutoSmoothLimitAngle, "AUTO_SMOOTH_LIMIT_ANGLE", "float", sizeof(float), &g_angleRange, 8);
Separator(this, "D");
// Bits 4 and 64 exclude each other in ObjectMask, so either the rows per UV set or the single size
// pair is present, not both.
AddObjectMember(UVSets, "UVSets", 4);
AddIndexMember(&TEXTURE_SIZE_X, "TEXTURE_SIZE_X", "TEXTURE_SIZE_ENUM", 64);
AddIndexMember(&TEXTURE_SIZE_Y, "TEXTURE_SIZE_Y", "TEXTURE_SIZE_ENUM", 64);
QUIL_MEMBERS_END

int AskAboutUV_class::GetMemberMask() {
    // Bit 4096 is added unconditionally, so DontCentrify is offered whichever model is being
    // imported.
    return ObjectMask(UV_MAPPING_TYPE, SMOOTH_OBJECT, AUTO_SMOOTH_GROUPS, SnapMark) | 4096;
}

QUIL_MEMBERS(AskAboutUVPatch_class)
Handlers();
Separator(this, "D");
AddMember<CtrlFSlider>(&MESH_RESOLUTION, "MESH_RESOLUTION", "float", sizeof(float), &g_resolutionRange);
AddIndexMember(&CARCASS_RES, "CARCASS_RES", "POLS_ENUM", 1);
QUIL_MEMBER(_bool, SMOOTH_OBJECT);
QUIL_MEMBER(_bool, WeldVertices);
QUIL_INDEX_MEMBER(UV_MAPPING_TYPE, "UV_MAPPING_ENUM");
SetPendingStatic();
AddMember<_bool>(&ui::opt::Global_DontSnapSubdVertices, "DontSnapSubdVertices", "bool", sizeof(bool), nullptr, 2048);
SetPendingStatic();
AddMember<_bool>(&Global_DontCentrify, "DontCentrify", "bool", sizeof(bool), nullptr, 4096);
AddIndexMember(&UvSmoothType, "UvSmoothType", "UV_SMOOTHING", 4);
QUIL_MEMBER_MASKED(_bool, PRESERVE_POSITIONS, 2);
QUIL_MEMBER_MASKED(_bool, AUTO_SMOOTH_GROUPS, 2);
SetPendingStatic();
AddMember<CtrlFSlider>(&AutoSmoothLimitAngle, "AUTO_SMOOTH_LIMIT_ANGLE", "float", sizeof(float), &g_angleRange, 8);
Separator(this, "D");
QUIL_INDEX_MEMBER(TEXTURE_SIZE_X, "TEXTURE_SIZE_ENUM");
QUIL_INDEX_MEMBER(TEXTURE_SIZE_Y, "TEXTURE_SIZE_ENUM");
QUIL_MEMBERS_END

int AskAboutUVPatch_class::GetMemberMask() {
    // Bit 4096 is left out here, which keeps DontCentrify hidden in the patch question.
    return ObjectMask(UV_MAPPING_TYPE, SMOOTH_OBJECT, AUTO_SMOOTH_GROUPS, SnapMark);
}

QUIL_MEMBERS(AskAboutUV_Ptex)
Handlers();
// Six square sizes from 256 to 8192, built once; position k stands for a side of 256 << k.
if (Enumerator* sizes = EnumeratorRegistry::GetOrCreate("PTTSIZE"); sizes->GetCount() == 0)
    for (int side = 256; side <= 8192; side *= 2) {
        char text[32];
        std::snprintf(text, sizeof text, "#%dx%d", side, side);
        sizes->AddName(text);
    }
Separator(this, "OBJ_READING_HEADER");
AddMember<CtrlFSlider>(&MESH_RESOLUTION, "MESH_RESOLUTION", "float", sizeof(float), &g_resolutionRange);
AddIndexMember(&CARCASS_RES, "CARCASS_RES", "POLS_ENUM", 1);
SetPendingStatic();
AddIndexMember(&ui::opt::PtexTextureSize, "PtexTextureSizeForExport", "PTTSIZE", 1);
QUIL_MEMBER(_bool, SMOOTH_OBJECT);
QUIL_MEMBER(_bool, WeldVertices);
SetPendingStatic();
AddMember<_bool>(&ui::opt::Global_DontSnapSubdVertices, "DontSnapSubdVertices", "bool", sizeof(bool), nullptr, 2048);
SetPendingStatic();
AddMember<_bool>(&Global_DontCentrify, "DontCentrify", "bool", sizeof(bool), nullptr, 4096);
QUIL_MEMBER_MASKED(_bool, PRESERVE_POSITIONS, 2);
SetPendingStatic();
AddMember<_bool>(&comms::cMeshIO::m_SwapYZ, "SwapYZ", "bool", sizeof(bool), nullptr, -1);
QUIL_MEMBER(_bool, IgnoreSmoothingGroups);
QUIL_MEMBER(_bool, InvertNormals);
QUIL_MEMBER(_bool, AUTO_SMOOTH_GROUPS);
SetPendingStatic();
AddMember<CtrlFSlider>(&PtexAutoSmoothLimitAngle, "AUTO_SMOOTH_LIMIT_ANGLE", "float", sizeof(float), &g_angleRange,
                       8);
QUIL_MEMBERS_END

int AskAboutUV_Ptex::GetMemberMask() {
    // There is no mapping choice in this question, so bits 4 and 64 do not occur. DontCentrify
    // (4096) is offered only when the model is the application's own scene.
    int mask = 1;
    if (SMOOTH_OBJECT) mask |= 2;
    if (SMOOTH_OBJECT && AUTO_SMOOTH_GROUPS) mask |= 8;
    if (SnapMark) mask |= 2048;
    if (GlobalModel) mask |= 4096;
    return mask;
}

// ---- the shared steps

int FillPolygonCountList(int polygons) {
    Enumerator* list = EnumeratorRegistry::GetOrCreate("POLS_ENUM");
    // The entries depend on the model's polygon count, so this list is rebuilt for each question
    // instead of being filled once.
    list->Clear();
    // An empty model ends the question here: the list stays empty, and both callers return the -1
    // before they touch their outputs.
    if (polygons <= 0) {
        if (ui::DialogButtonsOk.empty()) ui::InitDialogButtonSets();
        ui::ShowModalDialog("The_model_is_empty", "Warning", ui::DialogButtonsOk, 0);
        return -1;
    }
    int preset = 0;
    // Counting in 64 bits keeps the multiplication by four from overflowing for a large model.
    int64_t n = polygons;
    for (int value = 0;; ++value) {
        char text[32];
        std::snprintf(text, sizeof text, "#%lld", static_cast<long long>(n));
        list->Add(text, value);
        // The preset is the last entry below 60000. For 10000 polygons the entries are 10000,
        // 40000, 160000 and 640000, and the preset is 1. A model of 60000 or more keeps preset 0,
        // its own count.
        if (n < 60000) preset = value;
        n *= 4;
        // The limit is tested after an entry was added, so even a model of several million
        // polygons gets one entry.
        if (n >= 1000000) break;
    }
    return preset;
}

int TextureSizeWithinBudget(int start, int sets, int64_t budget) {
    // Steps down from the wanted size until all sets together, at 8 bytes per texel, stay below
    // the budget. Four sets starting at 3 (4096) need 536870912 bytes; with a budget of 268435456
    // the result is 2, which needs 134217728. Size 0 is returned even when it does not fit, as
    // there is nothing smaller.
    int k = std::clamp(start, 0, 4);
    while (k > 0 && int64_t(sets) * (int64_t(512) << k) * (int64_t(512) << k) * 8 >= budget) --k;
    return k;
}

int TextureSizeIndexOf(int pixels) {
    // Rounds up to the next listed size: 1500 pixels give 2, that is 2048.
    int e = 0;
    // The list ends at "8192": a larger picture takes the largest size.
    while (e < 4 && (512 << e) < pixels) ++e;
    return e;
}

namespace {

// Steps 10 to 12 shared by the two questions for the smoothing answers.
void GiveSmoothing(bool ignoreGroups, bool autoGroups, float angle, bool* autoSmooth, float* smoothAngle) {
    *autoSmooth = autoGroups;
    *smoothAngle = angle;
    // Ignoring the file's groups overrides the answer about automatic groups and the slider's
    // angle.
    if (ignoreGroups) {
        *autoSmooth = true;
        *smoothAngle = 180.0f;
    }
}

// Multiplies by four per level, so 5000 at level 2 becomes 80000. It stops once 2^40 is reached,
// which keeps the 64-bit value from overflowing; the callers then cap the result at INT32_MAX.
int64_t Multiplied(int polygons, int levels) {
    int64_t n = polygons;
    for (int i = 0; i < levels && n < (int64_t(1) << 40); ++i) n *= 4;
    return n;
}

}  // namespace

// Proposes answers from the loaded scene, asks, then applies the answers to the scene and the
// options. uvMapping and polygonCount work both ways: uvMapping brings in the proposed mapping and
// takes out the mesh resolution, polygonCount brings in the model's count and takes out the
// multiplied one.
int AskMicroVertexImportOptions(float* uvMapping, bool* autoSmooth, float* smoothAngle, bool* preservePositions,
                                int* polygonCount, int* uvSmoothType, scene::PaintScene& scene) {
    FillWhenEmpty("UV_MAPPING_ENUM", {"REMAIN_UV", "REMAIN_CLUSTERS", "FULL_UNWRAP"});
    FillWhenEmpty("TEXTURE_SIZE_ENUM", {"512", "1024", "2048", "4096", "8192"});
    FillWhenEmpty("UV_SMOOTHING", {"NO_UV_SMOOTHING", "KEEP_UV_CLUSTERS_EDGES", "FULL_UV_SMOOTHING", "KEEP_UV_CORNERS"});
    FillWhenEmpty("SMOOTH_METHOD_ENUM", {"SUBDIVISION", "ADAPTIVE_SUBDIV"});
    const int preset = FillPolygonCountList(*polygonCount);
    if (preset < 0) return -1;

    AskAboutUV_class plain;
    AskAboutUVPatch_class patch;
    const bool merging = MergingRetopoMesh;
    // The patch record is an AskAboutUV_class as well, so the code below fills and reads either
    // through one reference, while its own GetMemberMask decides what is shown.
    AskAboutUV_class& q = merging ? patch : plain;
    q.RegisterMembers();
    q.UVSets.ResetMembers(&q.UVSets);
    using ui::opt::TexSizeX;
    using ui::opt::TexSizeY;
    // The remembered sizes are positions, and a proposal starts at 3 (4096) at most, although 4
    // can still be chosen in the dialog.
    TexSizeX = std::clamp(TexSizeX, 0, 3);
    TexSizeY = std::clamp(TexSizeY, 0, 3);

    const int sets = scene.UVSets.Count();
    const int k = TextureSizeWithinBudget(TexSizeX, sets, std::min(kTextureMemoryBudget, kTextureMemoryCap));
    for (int i = 0; i < sets; ++i) {
        const scene::RTUVSet* set = scene.UVSets[i];
        auto* row = new ImpUVSet;
        row->RegisterMembers();
        row->UVSetName.Set(set ? set->Name.c_str() : "");
        row->TEXTURE_SIZE_X = row->TEXTURE_SIZE_Y = k;
        int width = 0, height = 0;
        // The last material of the set whose picture loads decides the proposal. A picture of 3000
        // by 1000 proposes positions 3 and 1, that is 4096 by 1024; without a picture the budget
        // size k stays.
        for (int m = 0; set && m < set->MtlsList.Count(); ++m) {
            const int material = set->MtlsList[m] ? set->MtlsList[m]->MtlIndex : -1;
            if (material < 0 || material >= scene.Materials.Count() || !scene.Materials[material]) continue;
            comms::cImage image;
            const char* file = scene.Materials[material]->TexName.c_str();
            if (file && *file && ui::LoadImageRGBA(image, file) && image.width > 0)
                width = image.width, height = image.height;
        }
        if (width > 0) {
            row->TEXTURE_SIZE_X = TextureSizeIndexOf(width);
            row->TEXTURE_SIZE_Y = TextureSizeIndexOf(height);
        }
        row->SetParent(&q.UVSets);
        q.UVSets.Add(row);
    }

    q.GlobalModel = &scene == &scene::AppScene;
    q.SnapMark = scene.SnapSubdivision;
    // The float is cut to a whole number and clamped, so it can be used as a position in
    // UV_MAPPING_ENUM.
    q.UV_MAPPING_TYPE = std::clamp(int(*uvMapping), 0, 2);
    q.SMOOTH_OBJECT = true;
    q.CARCASS_RES = preset;
    q.PRESERVE_POSITIONS = false;
    q.AUTO_SMOOTH_GROUPS = false;
    q.TEXTURE_SIZE_X = TexSizeX;
    q.TEXTURE_SIZE_Y = TexSizeY;
    q.MESH_RESOLUTION = ui::opt::MillionsOfPolygons;
    q.UvSmoothType = 0;
    q.InvertNormals = scene::FacesTurnInward(scene);  // a closed model turned inside out is offered turned over
    q.IgnoreSmoothingGroups = false;
    // Several tiles override the caller's mapping: the proposal becomes one UV set per tile with
    // the existing UVs kept, which is position 0.
    if (ui::HasSeveralUvTiles(scene)) {
        q.ImportTilesAsUVSets = true;
        q.UV_MAPPING_TYPE = 0;
    }
    // Remembered because the dialog edits m_SwapYZ itself; only a comparison afterwards shows
    // whether the user changed it.
    const bool swapBefore = comms::cMeshIO::m_SwapYZ;

    const bool confirmed = merging ? Ask("PATCH_IMPORTING_HEADER", "PATCH_IMPORTING", &q)
                                   : Ask("REMAIN_UV_MAPPING", "OBJ_READING", &q);
    if (q.ImportTilesAsUVSets) scene.SplitUVTiles();
    if (q.WeldVertices) scene.WeldVertices();
    // A full unwrap or a patch takes one texture size for everything, so the sizes in the rows are
    // replaced further down.
    const bool oneSize = q.UV_MAPPING_TYPE == 2 || merging;
    q.TEXTURE_SIZE_X = std::clamp(q.TEXTURE_SIZE_X, 0, 4);
    q.TEXTURE_SIZE_Y = std::clamp(q.TEXTURE_SIZE_Y, 0, 4);
    if (confirmed) {
        // Splitting the tiles can change the number of sets, so rows and sets are paired only as
        // far as both lists reach.
        for (int i = 0; i < scene.UVSets.Count() && i < q.UVSets.Count(); ++i)
            if (scene.UVSets[i] && q.UVSets[i]) scene.UVSets[i]->Name.Set(q.UVSets[i]->UVSetName.c_str());
        if (q.InvertNormals) scene::InvertFaceOrientation(scene, scene.Faces.Count());
        // Starts from the smallest position so that the maximum taken below is the largest size
        // among the rows: rows with 1 and 3 leave 3.
        TexSizeX = TexSizeY = 0;
        ui::opt::MillionsOfPolygons = q.MESH_RESOLUTION;
        for (int i = 0; i < q.UVSets.Count(); ++i) {
            ImpUVSet* row = q.UVSets[i];
            if (!row) continue;
            if (oneSize) row->TEXTURE_SIZE_X = q.TEXTURE_SIZE_X, row->TEXTURE_SIZE_Y = q.TEXTURE_SIZE_Y;
            row->TEXTURE_SIZE_X = std::clamp(row->TEXTURE_SIZE_X, 0, 4);
            row->TEXTURE_SIZE_Y = std::clamp(row->TEXTURE_SIZE_Y, 0, 4);
        }
        for (int i = 0; i < scene.UVSets.Count(); ++i) {
            scene::RTUVSet* set = scene.UVSets[i];
            const ImpUVSet* row = i < q.UVSets.Count() ? q.UVSets[i] : nullptr;
            if (!set || !row) continue;
            // Each set gets a render target of its own name, and the set's texture size is kept
            // equal to the target's. The positions become pixels here, so 2 gives 2048.
            auto* target = new scene::MRenderTarget;
            target->Name.Set(set->Name.c_str());
            target->rtSizeX = 512 << row->TEXTURE_SIZE_X;
            target->rtSizeY = 512 << row->TEXTURE_SIZE_Y;
            scene.RenderTargets.Add(target);
            set->TexSizeX = target->rtSizeX;
            set->TexSizeY = target->rtSizeY;
            TexSizeX = std::max(TexSizeX, row->TEXTURE_SIZE_X);
            TexSizeY = std::max(TexSizeY, row->TEXTURE_SIZE_Y);
        }
    }
    if (oneSize) {
        // The scene stores pixels, while TexSizeX and TexSizeY keep the positions for the next
        // proposal.
        scene.TextureWidth = 512 << q.TEXTURE_SIZE_X;
        scene.TextureHeight = 512 << q.TEXTURE_SIZE_Y;
        TexSizeX = q.TEXTURE_SIZE_X;
        TexSizeY = q.TEXTURE_SIZE_Y;
    }
    *uvMapping = q.MESH_RESOLUTION;
    *preservePositions = q.PRESERVE_POSITIONS;
    GiveSmoothing(q.IgnoreSmoothingGroups, q.AUTO_SMOOTH_GROUPS, AutoSmoothLimitAngle, autoSmooth, smoothAngle);
    *polygonCount = int(std::min<int64_t>(Multiplied(*polygonCount, q.CARCASS_RES), INT32_MAX));
    *uvSmoothType = q.UvSmoothType;
    // The model was loaded under the old axis setting, so a changed answer has to be applied to
    // the geometry already in the scene.
    if (comms::cMeshIO::m_SwapYZ != swapBefore) scene.CycleAxes();
    q.UVSets.ResetMembers(&q.UVSets);
    if (!confirmed) return -1;
    // The mapping is returned as 1 to 3, with 8 added for a smoothed object: a full unwrap with
    // smoothing returns 2 + 1 + 8 = 11. A cancelled question returns -1.
    return (q.UV_MAPPING_TYPE + 1) + (q.SMOOTH_OBJECT ? 8 : 0);
}

// The shorter form of the question, without UV sets, render targets or a mapping choice. uvMapping
// is only written here, with the mesh resolution, and the result is just 8 for a smoothed object
// or 0, with -1 for a cancelled question.
int AskPtexImportOptions(float* uvMapping, bool* autoSmooth, float* smoothAngle, bool* preservePositions,
                         int* polygonCount, int* uvSmoothType, scene::PaintScene& scene) {
    const int preset = FillPolygonCountList(*polygonCount);
    if (preset < 0) return -1;
    AskAboutUV_Ptex q;
    q.RegisterMembers();
    q.GlobalModel = &scene == &scene::AppScene;
    q.SnapMark = scene.SnapSubdivision;
    q.SMOOTH_OBJECT = true;
    q.CARCASS_RES = preset;
    q.MESH_RESOLUTION = ui::opt::MillionsOfPolygons;
    q.InvertNormals = scene::FacesTurnInward(scene);  // a closed model turned inside out is offered turned over
    const bool swapBefore = comms::cMeshIO::m_SwapYZ;
    const bool confirmed = Ask("PTEX_IMPORTING_HEADER", "OBJ_READING", &q);
    if (q.WeldVertices) scene.WeldVertices();
    if (confirmed) {
        if (q.InvertNormals) scene::InvertFaceOrientation(scene, scene.Faces.Count());
        ui::opt::TexSizeX = ui::opt::TexSizeY = 0;
        ui::opt::MillionsOfPolygons = q.MESH_RESOLUTION;
    }
    *uvMapping = q.MESH_RESOLUTION;
    *preservePositions = q.PRESERVE_POSITIONS;
    // Uses the angle of this question's own slider, not the one of the micro-vertex question.
    GiveSmoothing(q.IgnoreSmoothingGroups, q.AUTO_SMOOTH_GROUPS, PtexAutoSmoothLimitAngle, autoSmooth, smoothAngle);
    *polygonCount = int(std::min<int64_t>(Multiplied(*polygonCount, q.CARCASS_RES), INT32_MAX));
    *uvSmoothType = 0;
    if (comms::cMeshIO::m_SwapYZ != swapBefore) scene.CycleAxes();
    if (!confirmed) return -1;
    return q.SMOOTH_OBJECT ? 8 : 0;
}

}  // namespace io
