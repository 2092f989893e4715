/*
 * Holds the fill tool and the magic wand that shares its code: their settings, the option members
 * made from them and the preview window. Apart from object fields such as FillWithFreeze, the
 * settings are class-wide, so both tools work on the same values. RegisterMembers gives groups of
 * options mask bits, and GetMemberMask returns the bits that fit the current settings. OnActivate
 * and OnDeactivate belong together: the stroke mode saved by the first is put back by the second,
 * which also discards the window made by BuildOptionsPanel.
 */
#include "paint/fill/fill_tool.h"

#include "ClassEngine/containers.h"
#include "comms/render/batches.h"
#include "paint/fill/fill_members.h"
#include "paint/fill/fill_pattern_library.h"
#include "paint/fill/fill_patterns.h"
#include "paint/fill/fill_preview.h"
#include "paint/fill/fill_whole_area.h"
#include "paint/fill/noise_tables.h"
#include "paint/tools/store_files.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/draw2d.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/widget_tree.h"

namespace paint {

// ---------------------------------------------------------------------------
// GlobalModificator

comms::cVec4 GlobalModificator::Evaluate(comms::cVec3, const comms::cVec3&, const float*) {
    // The neutral modifier: it evaluates to zero, and the functions below leave their arguments as
    // they came, so a modifier need override just what it affects.
    return comms::cVec4::Zero;
}
void GlobalModificator::ModifyDepth(float&, const comms::cVec4&) {}
void GlobalModificator::ModifyColor(comms::cVec3&, float&, const comms::cVec4&) {}
void GlobalModificator::ModifySpecular(float&, float, const comms::cVec4&) {}
void GlobalModificator::ModifyFreeze(float&, const comms::cVec4&) {}

// ---------------------------------------------------------------------------
// The choice dialog records

QUIL_MEMBERS(SelMtl2)
fillreg::PrepareHandlers();
fillreg::NextFlags(false);
RegisterMember(this, GetTypeHandler<_index>(), &MATERIAL, "MATERIAL", EnumeratorRegistry::GetOrCreate("MTLLIST"),
               GetClassName(), 0, -1);
fillreg::NextFlags(false);
AddMember<_bool>(&UsePreview, "UsePreview", "bool", sizeof(bool));
QUIL_MEMBERS_END

QUIL_MEMBERS(SelObj2)
fillreg::PrepareHandlers();
fillreg::NextFlags(false);
RegisterMember(this, GetTypeHandler<_index>(), &OBJECT, "OBJECT", EnumeratorRegistry::GetOrCreate("OBJSLIST"),
               GetClassName(), 0, -1);
fillreg::NextFlags(false);
AddMember<_bool>(&UsePreview, "UsePreview", "bool", sizeof(bool));
QUIL_MEMBERS_END

SelMtl2& FillMaterialChoice() {
    // Made on the first call and kept until exit, so the member addresses registered for it stay
    // valid.
    static auto* record = new SelMtl2();
    return *record;
}

SelObj2& FillObjectChoice() {
    static auto* record = new SelObj2();
    return *record;
}

// ---------------------------------------------------------------------------
// Class-wide settings

bool FillTool::UseColorDiff = true;
float FillTool::ColorDiff = 32.0f;
float FillTool::FreezeDegree = 1.0f;
bool FillTool::FillWithSmooth = false;
bool FillTool::LinesMode = false;
// With 0 the preview blends the primary pen colour into the secondary; with 2 it fades the fill's
// opacity and relief instead.
int FillTool::GradientType = 0;
int FillTool::GradientShape = 0;
bool FillTool::UseInOtherTools = false;
// 0 means no pattern; n selects entry n - 1 of the pattern list.
int FillTool::DistortionType = 0;
float FillTool::Scale = 1.0f;
float FillTool::Anisotropy = 1.0f;
bool FillTool::DistortDepth = true;
float FillTool::Amplitude = 0.25f;
float FillTool::ExtrudeValue = 0.0f;
bool FillTool::DistortColor = true;
float FillTool::ColorShift = 0.0f;
float FillTool::Opacity2 = 1.0f;
uint32_t FillTool::COLOR2 = 0xFF403020u;
float FillTool::Opacity1 = 1.0f;
uint32_t FillTool::COLOR1 = 0xFFAA7080u;
bool FillTool::DistortSpecular = true;
float FillTool::Specular2 = 1.0f;
float FillTool::Specular1 = 1.0f;
// The stroke mode found on activation, put back on deactivation.
int FillTool::SavedPenPressMode = 0;

void FillTool::RegisterMembers() {
    static bool done = false;
    if (!BeginRegisterMembers(done)) return;
    // The pattern and choice lists are prepared ahead of the members that refer to them by
    // enumerator name.
    InitPatternsAndLists();
    BuildDistortionList();
    fillreg::PrepareHandlers();

    // The helpers capture this by reference, so an assignment to mask holds for the registrations
    // after it until the next assignment. -1 has every bit set and so shares one with whatever
    // GetMemberMask returns.
    int mask = -1;
    const auto Bool = [&](bool& v, const char* name) {
        fillreg::NextFlags(true);
        AddMember<_bool>(&v, name, "bool", sizeof(bool), nullptr, mask);
    };
    const auto Slider = [&](float& v, const char* name, float lo, float hi, float third) {
        fillreg::NextFlags(true);
        AddMember<CtrlFSlider>(&v, name, "float", sizeof(float), fillreg::Range(lo, hi, third), mask);
    };
    const auto Colour = [&](uint32_t& v, const char* name) {
        fillreg::NextFlags(true);
        AddMember<_color>(&v, name, "int", sizeof(int), nullptr, mask);
    };
    const auto Index = [&](int& v, const char* name, Enumerator* values) {
        BaseClass* handler = GetTypeHandler<_index>();
        fillreg::NextFlags(true);
        RegisterMember(this, handler, &v, name, values, GetClassName(), 0, mask);
    };
    const auto HiddenFloat = [&](float& v, const char* name) {
        fillreg::NextFlags(true, true);
        AddMember<_float>(&v, name, "float", sizeof(float), nullptr, mask);
    };
    // A separator inside the tool object.
    const auto Separator = [&](const char* name) {
        fillreg::NextFlags(false);
        ::RegisterMember<Delimiter>(this, &separator, name, nullptr, mask);
    };
    // A class-wide separator that is not written to XML.
    const auto UnsavedSeparator = [&](const char* name) {
        fillreg::NextFlags(true, false, true);
        ::RegisterMember<Delimiter>(this, &GlobalDelimiter(), name, nullptr, mask);
    };
    const auto Command = [&](const char* name, void (FillTool::*f)()) {
        auto* command = _method<FillTool>::Make(f);
        if (!command) return;
        fillreg::NextFlags(false);
        RegisterMember(this, command, this, name, nullptr, GetClassName(), 0, mask);
    };

    Separator("3");
    Command("ApplyToAll", &FillTool::ApplyToAll);
    Command("ApplyToMaterial", &FillTool::ApplyToMaterial);
    Command("ApplyToObject", &FillTool::ApplyToObject);
    Bool(UseColorDiff, "FILL_DIFF");
    // UseColorDiff sets this bit in GetMemberMask, so the slider goes with its switch.
    mask = 0x2000;
    Slider(ColorDiff, "ColorDiff", 1.0f, 512.0f, 32.0f);
    mask = -1;
    // FillWithFreeze is a field of the object, unlike the class-wide settings around it, so the
    // one fill tool instance supplies the address.
    Bool(GetFillTool().FillWithFreeze, "FillWithFreeze");
    mask = 0x1000;
    Slider(FreezeDegree, "FreezeDegree", 0.0f, 1.0f, 1.0f);
    // Bits 1 and 2 stand for a fill without and with a pattern while freezing is off, so this
    // option drops out when freezing.
    mask = 3;
    Bool(FillWithSmooth, "FillWithSmooth");
    mask = -1;
    Bool(LinesMode, "LinesMode");
    // 0x800 and 0x4000 together: lines mode sets one or the other depending on freezing, and the
    // gradient options belong to both cases.
    mask = 0x4800;
    // The gradient's kind and shape get a row each: side by side, half the
    // panel's width cut "Primary to secondary colour" to "Primary to ...".
    // The separator stays, so that the members keep their positions.
    UnsavedSeparator("1");
    Index(GradientType, "$GradientType", EnumeratorRegistry::GetOrCreate("FGRTYPE"));
    Index(GradientShape, "$GradientShape", EnumeratorRegistry::GetOrCreate("FGRSHAPE"));
    UnsavedSeparator("2");
    Command("PickPoint1", &FillTool::PickPoint1);
    Command("PickPoint2", &FillTool::PickPoint2);
    mask = 2;
    Bool(UseInOtherTools, "UseInOtherTools");
    mask = -1;
    Index(DistortionType, "DistortionType", EnumeratorRegistry::GetOrCreate("DISTORTION_TYPE"));
    fillreg::NextFlags(true);
    ::RegisterMember<ClassPtr<BasicDistortion>>(this, &FillPatternPtr(), "Ptr", nullptr, 0x1002);
    // This bit is set when the chosen pattern depends on position, which scale and anisotropy go
    // with.
    mask = 0x400;
    Slider(Scale, "Scale", 0.1f, 10.0f, 1.0f);
    Slider(Anisotropy, "Anisotropy", 0.25f, 4.0f, 1.0f);
    mask = 2;
    Separator("D");
    Bool(DistortDepth, "DistortDepth");
    // The bits 4, 8 and 0x10 used from here on follow the depth, colour and specular switches;
    // GetMemberMask sets them just with a pattern chosen and freezing off.
    mask = 4;
    Slider(Amplitude, "Amplitude", 0.0f, 1.0f, 0.5f);
    Slider(ExtrudeValue, "ExtrudeValue", -1.0f, 1.0f, 0.0f);
    mask = 2;
    Separator("D");
    Bool(DistortColor, "DistortColor");
    mask = 8;
    Slider(ColorShift, "ColorShift", -1.0f, 1.0f, 0.0f);
    Slider(Opacity2, "Opacity2", 0.0f, 1.0f, 1.0f);
    Colour(COLOR2, "COLOR2");
    Slider(Opacity1, "Opacity1", 0.0f, 1.0f, 1.0f);
    Colour(COLOR1, "COLOR1");
    mask = 2;
    Separator("D");
    Bool(DistortSpecular, "DistortSpecular");
    mask = 0x10;
    Slider(Specular2, "Specular2", 0.0f, 1.0f, 1.0f);
    Slider(Specular1, "Specular1", 0.0f, 1.0f, 1.0f);
    mask = -1;
    Separator("D");
    mask = 0x1002;
    Separator("2");
    Command("STORE_FILL", &FillTool::StoreFill);
    Command("RESTORE_FILL", &FillTool::RestoreFill);
    Index(RecentStoreFilePick(), "", EnumeratorRegistry::GetOrCreate("Filler"));
    ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    // The colours belong to the pen options but are registered here, without the flag that keeps a
    // member out of the XML, so that a stored fill carries them along.
    HiddenFloat(pen.Color[0], "GeneralPen::Color.x");
    HiddenFloat(pen.Color[1], "GeneralPen::Color.y");
    HiddenFloat(pen.Color[2], "GeneralPen::Color.z");
    HiddenFloat(pen.Color[3], "GeneralPen::Color.w");
    HiddenFloat(pen.Color2[0], "GeneralPen::Color2.x");
    HiddenFloat(pen.Color2[1], "GeneralPen::Color2.y");
    HiddenFloat(pen.Color2[2], "GeneralPen::Color2.z");
    HiddenFloat(pen.Color2[3], "GeneralPen::Color2.w");
    EndRegisterMembers();
}

// DistortionType counts patterns from 1: a value of 3 gives list[2]. 0, a negative value or one
// past the end gives null, which callers have to check.
BasicDistortion* FillTool::ChosenPattern() {
    ClassArray<BasicDistortion>& list = FillPatternList();
    const int i = DistortionType - 1;
    return i >= 0 && i < list.Count() ? list[i] : nullptr;
}

// With lines mode, colour difference, depth and colour distortion on, freezing and specular
// distortion off and a position-dependent pattern chosen, the result is 0x800 + 0x2000 + 2 + 4 + 8
// + 0x400 = 0x2C0E. It is never 0, because one of 1, 2 and 0x1000 is always in it.
int FillTool::GetMemberMask() {
    int m = 0;
    if (LinesMode) m |= FillWithFreeze ? 0x4000 : 0x800;
    if (UseColorDiff) m |= 0x2000;
    // Without a pattern the distortion switches keep their values, but their bits stay out of the
    // mask.
    if (DistortionType == 0) return m | (FillWithFreeze ? 0x1000 : 1);
    if (FillWithFreeze) {
        m |= 0x1000;
    } else {
        m |= 2;
        if (DistortDepth) m |= 4;
        if (DistortColor) m |= 8;
        if (DistortSpecular) m |= 0x10;
    }
    if (DistortionType > 0) {
        if (BasicDistortion* p = ChosenPattern(); p && p->DependsOnPosition()) m |= 0x400;
    }
    return m;
}

void FillTool::OnActivate() {
    SavedPenPressMode = StrokeMode;
    active = true;
    pickState = 0;
    FillPreviewHighlighted = false;
    // The patterns may first be evaluated on fill workers: make their tables now.
    NoiseJitter(0.0f, 0.0f, 0.0f);
}

void FillTool::OnDeactivate() {
    SavePatternLibrary();
    StrokeMode = SavedPenPressMode;
    active = false;
    if (ui::BaseWidget* root = ui::InterfaceRoot())
        if (ui::BaseWidget* window = root->FindChild("MTL_PREVIEW", true)) window->MarkDead();
    // The window has just been marked dead. FillPreviewRect, UpdateFillPreview and
    // DrawPreviewFrame use this pointer whenever it is not null, so it must not outlast the
    // window.
    previewWindow = nullptr;
    FillPreviewHighlighted = false;
}

void FillTool::ResetState() {
    // With no patterns in the list the library is not written.
    if (FillPatternList().Count() > 0) SavePatternLibrary();
    FillToolPreview().Clear();
}

bool FillTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    const bool built = ui::BuildToolParamsPanel(panel, "FILL_TOOL", this);
    if (!showsPreview) return built;
    float view[4] = {0, 0, 0, 0};
    ui::GetViewportRect(view);
    // OnDeactivate finds the window by this name, so the two must stay the same.
    ui::BaseWidget* window = ui::CreatePanelWindow("MTL_PREVIEW", "MTL_PREVIEW_HDR", -view[2] / 2.0f,
                                                   view[3] / 2.0f - 80.0f, 200.0f, 200.0f, true, 64, 1000, 64, 1000);
    if (!window) return built;
    previewWindow = window;
    auto* text = new ui::TextWidget();
    text->Text = ui::GetLocalizedText("DRAG_PREVIEW");
    text->X = 3;
    text->Y = 3;
    text->Width = window->Width - 6;
    text->Height = window->Height - 6;
    window->AddChild(text);
    // The text goes along as the callback's argument, so that DrawPreviewFrame can show, hide and
    // resize it.
    window->SetCallback(15, ui::NewCallback(this, &FillTool::DrawPreviewFrame, text));
    return built;
}

void FillTool::BuildPenPanel() {
    for (int channel = 0; channel < 3; ++channel) ui::AddChannelToggle(channel);  // depth, colour, specular
    ui::BuildPenOptionsBar(true);
    ui::AddPenOpacitySection();
    ui::AddPenSpecularSection();
}

bool FillTool::DrawPreviewFrame(ui::TextWidget* text) {
    ui::BaseWidget* window = previewWindow;
    if (!window) return false;
    if (text) {
        if (FillToolPreview().samples.Count() == 0)
            text->State |= ui::kStateVisible;
        else
            text->State &= uint8_t(~ui::kStateVisible);
        text->X = 3;
        text->Y = 3;
        text->Width = window->Width - 6;
        text->Height = window->Height - 6;
        if (text->Height < 32) text->IconTexture = -1;
    }
    comms::RenderSystem::ResetShaderOverride();
    // While a highlight is on, FillPreviewStep draws the grid over the whole view, so the window
    // draws neither samples nor frame.
    if (!FillPreviewHighlighted) {
        DrawFillPreview();
        const float rect[4] = {window->ScreenX, window->ScreenY, window->Width, window->Height};
        ui::DrawRectFrame(rect, 0.0f, 0xFF30B030u);
        comms::RenderSystem::FlushAll();
    }
    return false;
}

void FillTool::GetStoreKind(_str* kind, _str* extension) {
    if (kind) kind->Set("Filler");
    if (extension) extension->Set("fill");
}

void FillTool::StoreFill() { StoreToolData(this); }
void FillTool::RestoreFill() { RestoreToolData(this); }

// ---------------------------------------------------------------------------
// MagicWand

MagicWand::MagicWand() {
    // Freezing and the missing preview concern the wand object itself, but UseColorDiff,
    // FillWithSmooth and DistortionType are class-wide: making the wand also sets them for the
    // fill tool.
    FillWithFreeze = true;
    FillWithSmooth = false;
    DistortionType = 0;
    UseColorDiff = true;
    showsPreview = false;
    selects = true;
}

void MagicWand::RegisterMembers() {
    static bool done = false;
    if (!BeginRegisterMembers(done)) return;
    InitPatternsAndLists();
    BuildDistortionList();
    fillreg::PrepareHandlers();
    // These three settings are the fill tool's own variables registered a second time, so a value
    // changed through one tool holds in the other.
    fillreg::NextFlags(true);
    AddMember<_bool>(&UseColorDiff, "FILL_DIFF", "bool", sizeof(bool));
    fillreg::NextFlags(true);
    AddMember<CtrlFSlider>(&ColorDiff, "ColorDiff", "float", sizeof(float), fillreg::Range(1.0f, 512.0f, 32.0f));
    fillreg::NextFlags(true);
    AddMember<CtrlFSlider>(&FreezeDegree, "FreezeDegree", "float", sizeof(float), fillreg::Range(0.0f, 1.0f, 1.0f));
    if (auto* command = _method<MagicWand>::Make(&MagicWand::InvertFreezeCommand)) {
        fillreg::NextFlags(false);
        RegisterMember(this, command, this, "MENU_INVERT_FREEZE", nullptr, GetClassName(), 0, -1);
    }
    EndRegisterMembers();
}

// The command is made from a member function pointer, so this wraps the free function.
void MagicWand::InvertFreezeCommand() { InvertFreeze(); }

FillTool& GetFillTool() {
    static FillTool* tool = new FillTool();  // lives until exit, like every tool
    return *tool;
}

MagicWand& GetMagicWand() {
    GetFillTool();  // the fill tool first: the wand's shared start values win
    static MagicWand* tool = new MagicWand();
    return *tool;
}

}  // namespace paint
