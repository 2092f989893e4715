/*
 * Holds the program-wide import answers, describes them to the member system and converts
 * texture-size indices to pixels and back. FillImportEnumerators supplies the lists that the index
 * members name, and an entry's position in its list is the value stored. The member masks follow
 * the current answers and the flags set before the question. Rows are appended to the shared
 * record, and Width and Height resolve their sizes on demand.
 */
#include "io/exchange/import_settings.h"

#include <algorithm>
#include <cstdio>

#include "ClassEngine/slider_range.h"
#include "comms/io/meshio.h"
#include "io/exchange/model_import.h"
#include "ui/options/option_values.h"

namespace io {

bool Global_DontCentrify = false;
DynArray<std::pair<int, int>> ForcedTextureSizes;
int LargestTextureWidth = 0;
int LargestTextureHeight = 0;
bool ImportDialogOpen = false;

namespace {

void PrepareHandlers() {
    GetTypeHandler<_str>();
    GetTypeHandler<_bool>();
    GetTypeHandler<_int>();
    GetTypeHandler<_float>();
    GetTypeHandler<_index>();
    GetTypeHandler<Delimiter>();
    GetTypeHandler<CtrlFSlider>();
}

// The delimiter is one shared object, not a field of the owner, so both pending marks are set just
// before its registration.
void AddDelimiter(BaseClass* owner, const char* name) {
    SetPendingStatic();
    SetPendingNoSave();
    ::RegisterMember<Delimiter>(owner, &GlobalDelimiter(), name);
}

}  // namespace

// ---------------------------------------------------------------------------
// ImpUV2

QUIL_MEMBERS(ImpUV2)
PrepareHandlers();
QUIL_STR_MEMBER(UVSetName);
AddIndexMember(&TEXTURE_SIZE_X, "TEXTURE_SIZE_X", "DPTEXTURE_SIZE_ENUM");
// Mask bit 2 is present only while TEXTURE_SIZE_X is 0, which ties this member to the "CustomSize"
// entry; bit 4 does the same for the height.
AddMember<_int>(&CUSTOM_SIZE_X, "CUSTOM_SIZE_X", "int", sizeof(int), nullptr, 2);
AddIndexMember(&TEXTURE_SIZE_Y, "TEXTURE_SIZE_Y", "DPTEXTURE_SIZE_ENUM");
AddMember<_int>(&CUSTOM_SIZE_Y, "CUSTOM_SIZE_Y", "int", sizeof(int), nullptr, 4);
AddDelimiter(this, "D");
QUIL_MEMBERS_END

int ImpUV2::GetMemberMask() { return 1 | (TEXTURE_SIZE_X == 0 ? 2 : 0) | (TEXTURE_SIZE_Y == 0 ? 4 : 0); }
int ImpUV2::Width() const { return TextureSizeOfIndex(TEXTURE_SIZE_X, CUSTOM_SIZE_X); }
int ImpUV2::Height() const { return TextureSizeOfIndex(TEXTURE_SIZE_Y, CUSTOM_SIZE_Y); }

// ---------------------------------------------------------------------------
// DPSettings

QUIL_MEMBERS(DPSettings)
PrepareHandlers();
AddIndexMember(&InitialSubdivision, "InitialSubdivision", "INSUBD");
AddIndexMember(&UVMapping, "UVMapping", "UVMapping");
AddIndexMember(&UVSetSubdivision, "UVSetSubdivision", "UV_SMOOTHING");
// The static mark precedes members whose address lies outside this record: editing them changes a
// global.
SetPendingStatic();
AddMember<_bool>(&comms::cMeshIO::m_SwapYZ, "SwapYZ", "bool", sizeof(bool));
QUIL_MEMBER_MASKED(_bool, StandZUpright, 16384);
QUIL_MEMBER(_bool, ImportTilesAsUVSets);
QUIL_MEMBER(_bool, Triangulate);
QUIL_MEMBER(_bool, WeldVertices);
QUIL_MEMBER(_bool, InvertNormals);
QUIL_MEMBER(_bool, LockNormals);
SetPendingStatic();
AddMember<_bool>(&ui::opt::Global_DontSnapSubdVertices, "DontSnapSubdVertices", "bool", sizeof(bool), nullptr, 2048);
SetPendingStatic();
AddMember<_bool>(&Global_DontCentrify, "DontCentrify", "bool", sizeof(bool), nullptr, 4096);
QUIL_MEMBER(_bool, AUTO_SMOOTH_GROUPS);
AddMember<CtrlFSlider>(&AUTO_SMOOTH_LIMIT_ANGLE, "AUTO_SMOOTH_LIMIT_ANGLE", "float", sizeof(float),
                       new FloatSliderRange{0.0f, 180.0f, 30.0f, 1.0f, 0}, 8);
AddDelimiter(this, "D");
QUIL_OBJECT_MEMBER(UVSets);
QUIL_MEMBERS_END

int DPSettings::GetMemberMask() {
    // With the snap mark and smoothing groups on and no Z-up offer this gives 4096 + 2048 + 8 =
    // 6152; with all three off, 4097.
    return 4096 | (SnapMark ? 2048 : 0) | (AUTO_SMOOTH_GROUPS ? 8 : 1) | (OfferZUp ? 16384 : 0);
}

// Built on the first call and never deleted, so the reference stays valid and answers persist
// between calls.
DPSettings& ImportSettings() {
    static DPSettings* settings = new DPSettings();
    return *settings;
}

void AppendImportUVSetRecord(const char* uvSetName, int copyFrom) {
    DPSettings& settings = ImportSettings();
    auto* row = new ImpUV2();
    row->UVSetName.Set(uvSetName ? uvSetName : "");
    // An index outside the rows, such as -1, leaves the default index 5, which is 1024 pixels.
    if (copyFrom >= 0 && copyFrom < settings.UVSets.Count() && settings.UVSets[copyFrom]) {
        row->TEXTURE_SIZE_X = settings.UVSets[copyFrom]->TEXTURE_SIZE_X;
        row->TEXTURE_SIZE_Y = settings.UVSets[copyFrom]->TEXTURE_SIZE_Y;
    }
    row->SetParent(&settings.UVSets);
    settings.UVSets.Add(row);
}

// ---------------------------------------------------------------------------

int TextureSizeOfIndex(int index, int custom) {
    // The shift is 64-bit because index 29 gives 17179869184, too large for an int before the
    // clamp. A custom size of 0 becomes 1; a negative index, or one from 30 up, gives 16384.
    const int64_t size = index == 0 ? int64_t(custom) : index > 0 && index < 30 ? int64_t(32) << index : 16384;
    return int(std::clamp<int64_t>(size, 1, 16384));
}

// Starts at 1, so the custom entry 0 is never answered: 1000 pixels give 5 (1024), and 64 or fewer
// give 1.
int TextureSizeIndexFor(int pixels) {
    int n = 1;
    while (n < 30 && (int64_t(32) << n) < pixels) ++n;
    return n;
}

void FillImportEnumerators(int faces) {
    Enumerator* sizes = EnumeratorRegistry::GetOrCreate("DPTEXTURE_SIZE_ENUM");
    sizes->Clear();
    // The order must match TextureSizeOfIndex: "1024" sits at position 5, and 32 << 5 is 1024.
    for (const char* name : {"CustomSize", "64", "128", "256", "512", "1024", "2048", "4096", "8192", "16384"})
        sizes->AddName(name);
    Enumerator* levels = EnumeratorRegistry::GetOrCreate("INSUBD");
    levels->Clear();
    levels->AddName("NOSUBD");
    int64_t count = faces;
    // The first count is added unconditionally, and the last may pass the limit: 10000 faces list
    // 40000, 160000, 640000 and 2560000. Zero faces list only "#0".
    do {
        count *= 4;
        char text[32];
        std::snprintf(text, sizeof text, "#%lld", static_cast<long long>(count));
        levels->AddName(text);
    } while (count < 1000000 && count > 0);
    Enumerator* smoothing = EnumeratorRegistry::GetOrCreate("UV_SMOOTHING");
    smoothing->Clear();
    for (const char* name : {"NO_UV_SMOOTHING", "KEEP_UV_CLUSTERS_EDGES", "FULL_UV_SMOOTHING", "KEEP_UV_CORNERS"})
        smoothing->AddName(name);
    Enumerator* mapping = EnumeratorRegistry::GetOrCreate("UVMapping");
    mapping->Clear();
    mapping->AddName("REMAIN_UV");
    mapping->AddName("FULL_UNWRAP");
}

// Hands out pointers into the shared record, which keeps ownership; both are null while the
// question is closed.
bool ImportTextureSizeRecords(BaseClass** uvSets, BaseClass** remembered) {
    if (!ImportDialogOpen) {
        *uvSets = nullptr, *remembered = nullptr;
        return false;
    }
    DPSettings& s = ImportSettings();
    *uvSets = &s.UVSets;
    *remembered = &s.FirstRowCopy;
    return true;
}

}  // namespace io
