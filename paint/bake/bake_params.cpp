/*
 * Registers the bake settings with the reflection system, giving some members visibility bits, and
 * computes the current mask from the same bits. The bits come in exclusive pairs (512 or 1024, 4
 * or 8, 1 or 2), so a new masked member has to use a bit GetMemberMask can produce.
 */
#include "paint/bake/bake_params.h"

#include <cstring>

#include "ClassEngine/slider_range.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/option_values.h"

namespace paint {

namespace {

void FillWhenEmpty(const char* name, std::initializer_list<const char*> entries) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    // Names go in only while the list is empty, so registering a second time adds no duplicates.
    if (e->GetCount() == 0)
        for (const char* entry : entries) e->AddName(entry);
}

FloatSliderRange g_scanDepthRange{0.0f, 20.0f, 6.0f, 1.0f, 0};

}  // namespace

QUIL_MEMBERS(BakeParams)
FillWhenEmpty("VMAPTYPE", {"GREYBASED", "ZEROBASED", "ZEROBASED_NORM", "ZEROBASED_ABS"});
EnumeratorRegistry::GetOrCreate("UV_SMOOTHING");
EnumeratorRegistry::GetOrCreate("TEXTURE_SIZE_ENUM");
EnumeratorRegistry::GetOrCreate("NMAPEXPORT_ENUM");
QUIL_DELIMITER("D");
QUIL_DELIMITER("InputMesh");
// One field is registered under two names with bits 1024 and 512, so either mask matches just one
// of them.
AddMember<_bool>(&UseCurrentLoPolyMesh, "UseCurrentLoPolyMesh", "bool", sizeof(bool), nullptr, 1024);
AddMember<_bool>(&UseCurrentLoPolyMesh, "Use_retopo_mesh_to_bake", "bool", sizeof(bool), nullptr, 512);
::RegisterMember<_str>(this, &MeshName, "MeshName", nullptr, 4);
QUIL_MEMBER_MASKED(_bool, UseOriginalPositions, 8);
QUIL_MEMBER(_bool, SmoothMesh);
QUIL_MEMBER_MASKED(_bool, PreservePositionsWhileSmoothing, 1);
AddIndexMember(&UvSmoothType, "UvSmoothType", "UV_SMOOTHING", 1);
QUIL_MEMBER(_bool, PreferOuterDetails);
QUIL_DELIMITER("D");
QUIL_INDEX_MEMBER(TexSizeX, "TEXTURE_SIZE_ENUM");
QUIL_INDEX_MEMBER(TexSizeY, "TEXTURE_SIZE_ENUM");
AddMember<CtrlFSlider>(&InScanDepth, "InScanDepth", "float", sizeof(float), &g_scanDepthRange);
AddMember<CtrlFSlider>(&OutScanDepth, "OutScanDepth", "float", sizeof(float), &g_scanDepthRange);
QUIL_MEMBER(_bool, CreatePadding);
QUIL_DELIMITER("D");
QUIL_DELIMITER("OutputTexture");
QUIL_STR_MEMBER(ColorMap);
QUIL_STR_MEMBER(SpecMap);
// The normal-map convention is the application's option, not a field here.
SetPendingStatic();
AddIndexMember(&ui::opt::NMAP_EXPORT_TYPE, "NMAP_EXPORT_TYPE", "NMAPEXPORT_ENUM");
QUIL_STR_MEMBER(TangentNormalMap);
QUIL_MEMBER(_bool, StoreSpecularToTSNM);
QUIL_STR_MEMBER(WorldSpaceNormalMap);
QUIL_MEMBER(_bool, StoreSpecularToWSNM);
::RegisterMember<_str>(this, &DisplcementMap, "DisplcementMap", nullptr, 1);
AddIndexMember(&DispNormType, "DispNormType", "VMAPTYPE", 1);
SetPendingStatic();
::RegisterMember<Delimiter>(this, &GlobalDelimiter(), "DISP_UNAVAILABLE", nullptr, 2);
QUIL_MEMBERS_END

int BakeParams::GetMemberMask() {
    // With RetopoTool active, UseCurrentLoPolyMesh on and SmoothMesh off the mask is 512 + 8 + 2 =
    // 522. That leaves out MeshName (4) and the displacement members (1) and takes in
    // DISP_UNAVAILABLE (2).
    BasicTool* active = GetActiveTool();
    const bool retopo = active && std::strcmp(active->name.c_str(), "RetopoTool") == 0;
    return (retopo ? 512 : 1024) + (UseCurrentLoPolyMesh ? 8 : 4) + (SmoothMesh ? 1 : 0) + (SmoothMesh ? 0 : 2);
}

}  // namespace paint
