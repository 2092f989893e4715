/*
 * Holds the shared slider values of the built-in patterns, builds the member tables that expose
 * pattern parameters, and carries out edits to a custom pattern. Built-in parameters are statics,
 * so one value serves every instance of a class, while a custom pattern registers fields of its
 * own object. A change to a custom pattern saves the library and then rebuilds the distortion list
 * at once. Deletion instead works on the list entry chosen by FillTool::DistortionType and moves
 * that selection.
 */
#include "paint/tools/fill_patterns.h"

#include "app/dialogutil.h"
#include "paint/tools/fill_members.h"
#include "paint/tools/fill_pattern_library.h"
#include "paint/tools/fill_tool.h"

namespace paint {

float BasicDistortion::Value(comms::cVec3) const { return 0.0f; }

// The base colour is white with the pattern value as the fourth component, so a pattern that
// overrides only Value still gets a usable Color. With the base Value the result is (1, 1, 1, 0).
comms::cVec4 BasicDistortion::Color(const comms::cVec3& position, const comms::cVec3&, const float*) const {
    return {1.0f, 1.0f, 1.0f, Value(position)};
}

// ---------------------------------------------------------------------------
// Class-wide parameters and member tables of the built-in patterns

float FractalNoise4::EdgeThickness = 0.3f;
float StepsShape::RelativeWidth = 0.5f;
float SawShape::MaximumsPos = 0.75f;
float RandSpheresShape::SpheresRandomShift = 0.5f;
float FractalPores::PoresSize = 0.5f;
float FractalPimples::PimplesSize = 0.5f;
// FractalWood2 and FractalWood3 build their member tables on the one of FractalWood1, so a change
// to these two statics or their sliders reaches all three woods.
float FractalWood1::DistortionDegree = 0.25f;
float FractalWood1::DistortionScale = 0.5f;

// One class-wide slider parameter.
#define QUIL_PATTERN_SLIDER(value, name, third)   \
    fillreg::PrepareHandlers();                   \
    fillreg::NextFlags(true);                     \
    AddMember<CtrlFSlider>(&(value), name, "float", sizeof(float), fillreg::Range(0.0f, 1.0f, third))

QUIL_MEMBERS(SimpleNoise)
QUIL_MEMBERS_END

QUIL_MEMBERS(GaussianNoise)
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalNoise)
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalNoise2)
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalNoise3)
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalNoise4)
QUIL_PATTERN_SLIDER(EdgeThickness, "EdgeThickness", 0.3f);
QUIL_MEMBERS_END

QUIL_MEMBERS(SinualShape)
QUIL_MEMBERS_END

QUIL_MEMBERS(StepsShape)
QUIL_PATTERN_SLIDER(RelativeWidth, "RelativeWidth", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS(SawShape)
QUIL_PATTERN_SLIDER(MaximumsPos, "MaximumsPos", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS(HexShape)
QUIL_MEMBERS_END

QUIL_MEMBERS(RandSpheresShape)
QUIL_PATTERN_SLIDER(SpheresRandomShift, "SpheresRandomShift", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalPores)
QUIL_PATTERN_SLIDER(PoresSize, "PoresSize", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalPimples)
QUIL_PATTERN_SLIDER(PimplesSize, "PimplesSize", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS(FractalWood1)
QUIL_PATTERN_SLIDER(DistortionDegree, "DistortionDegree", 0.25f);
QUIL_PATTERN_SLIDER(DistortionScale, "DistortionScale", 0.5f);
QUIL_MEMBERS_END

QUIL_MEMBERS_DERIVED(FractalWood2, FractalWood1)
QUIL_MEMBERS_END

QUIL_MEMBERS_DERIVED(FractalWood3, FractalWood1)
QUIL_MEMBERS_END

#undef QUIL_PATTERN_SLIDER

// ---------------------------------------------------------------------------
// CustomPattern

QUIL_MEMBERS(CustomPattern)
fillreg::PrepareHandlers();
// Make may give no command; the table is then built without the DeletePattern entry.
if (auto* command = _method<CustomPattern>::Make(&CustomPattern::DeletePattern)) {
    fillreg::NextFlags(false);
    RegisterMember(this, command, this, "DeletePattern", nullptr, GetClassName(), 0, -1);
}
fillreg::NextFlags(false);
::RegisterMember<_str>(this, &Name, "Name");
fillreg::NextFlags(false);
AddMember<_TextureID>(&ColorTexture, "ColorTexture", "int", sizeof(int));
fillreg::NextFlags(false);
AddMember<_TextureID>(&BumpTexture, "BumpTexture", "int", sizeof(int));
fillreg::NextFlags(false);
RegisterMember(this, GetTypeHandler<_index>(), &MappingType, "MappingType", EnumeratorRegistry::GetOrCreate("MTL_MAPTYPE"),
               GetClassName(), 0, -1);
fillreg::NextFlags(false);
AddMember<CtrlFSlider>(&EdgeContrast, "EdgeContrast", "float", sizeof(float), fillreg::Range(0.0f, 1.0f, 0.5f), 2);
fillreg::NextFlags(false);
AddMember<CtrlFSlider>(&RotationAngle, "RotationAngle", "float", sizeof(float), fillreg::Range(0.0f, 360.0f, 0.0f),
                       1);
fillreg::NextFlags(false);
AddMember<CtrlFSlider>(&U_shift, "U_shift", "float", sizeof(float), fillreg::Range(0.0f, 1.0f, 0.0f), 1);
fillreg::NextFlags(false);
AddMember<CtrlFSlider>(&V_shift, "V_shift", "float", sizeof(float), fillreg::Range(0.0f, 1.0f, 0.0f), 1);
QUIL_MEMBERS_END

void CustomPattern::ResetMembers(void* obj) {
    // A null obj resets this object. Otherwise obj must point to the BaseClass part of a
    // CustomPattern, because the void pointer is read as BaseClass before the downcast. Name is
    // left as it was.
    auto* p = static_cast<CustomPattern*>(static_cast<BaseClass*>(obj ? obj : this));
    p->MappingType = kCubeMapping;
    p->ColorTexture = -1;
    p->BumpTexture = -1;
    p->EdgeContrast = 0.75f;
    p->RotationAngle = 0.0f;
    p->U_shift = 0.0f;
    p->V_shift = 0.0f;
}

bool CustomPattern::OnMemberChanged(void*, void*, void*, void*) {
    SavePatternLibrary();
    BuildDistortionList();
    return false;
}

void CustomPattern::DeletePattern() {
    if (!app::AskYesNo("ARE_YOU_SURE_DELETE_PATTERN", "DELETING_PATTERN")) return;
    ClassArray<BasicDistortion>& list = FillPatternList();
    // DistortionType counts from 1 for list entries: 3 selects entry 2, and 0 gives index -1,
    // which the range check below turns into no removal.
    const int index = FillTool::DistortionType - 1;
    if (index >= 0 && index < list.Count()) list.RemoveMember(index);
    // The selection steps back to the entry before the removed one: deleting entry 2 takes
    // DistortionType from 3 to 2, which is entry 1. Deleting the first entry leaves 0, no entry of
    // the list.
    if (FillTool::DistortionType > 0) FillTool::DistortionType -= 1;
    // The edited copy is dropped, not copied back; the tool makes a new one
    // for the selection on its next frame and saves the library then.
    FillPatternPtr().ResetMembers(&FillPatternPtr());
    PreviousPatternIndex() = -1;
}

}  // namespace paint
