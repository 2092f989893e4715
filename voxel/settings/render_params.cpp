/*
 * Holds the one program-wide record of render settings and its list of extra lights, registers
 * both in the member tables, and derives sizes, file names, light choice and frame geometry from
 * them. The member mask decides which registered members show and, as a side effect, keeps the
 * view size and the list of output sizes in step with the viewport. Values read from a file are
 * meant to pass through the range and file name steps before use. Moving a light marks it in the
 * shared record, and the state signature turns that mark and the settings stamp into a number
 * whose change tells the renderer to restart.
 */
#include "voxel/settings/render_params.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <strings.h>

#include "ClassEngine/diskfile.h"
#include "ClassEngine/slider_range.h"
#include "app/startup/app_main.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "platform/win32/diskfile.h"
#include "ui/menus/interface.h"
#include "ui/options/draw2d.h"
#include "voxel/settings/member_registrar.h"

namespace voxel {

ui::BaseWidget* RenderFrameWidget = nullptr;
ui::BaseWidget* RenderFrameCompanion = nullptr;
bool CastShadows = false;
bool VoxelSurfacePass = true;
bool MorphRenderRequested = false;

namespace {

constexpr int kMaxImageSide = 16384;

// The result is lo whenever v is below it, so a caller whose hi is itself a field must have
// brought that field into range first.
int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
void Finite(float& v, float fallback) {
    if (!std::isfinite(v)) v = fallback;
}

}  // namespace

// The record is made on the first call and its pointer is never deleted, so destructors that run
// at exit may still reach it.
RenderParams& RenderParamsInstance() {
    static RenderParams* record = new RenderParams();  // lives until exit, like the tools
    return *record;
}

// Works on obj, not on this, and a null obj is ignored. The pointer must have been a BaseClass
// pointer before it became void*, because the cast goes back by the same way. The values come from
// a freshly built record, so the defaults stand only in the class definition. A new plain field
// needs its own line here to be reset; the names and the lights are not copied by these lines.
void RenderParams::ResetMembers(void* obj) {
    if (!obj) return;
    BaseClass::ResetMembers(obj);
    auto* r = static_cast<RenderParams*>(static_cast<BaseClass*>(obj));
    const RenderParams d;
    r->ViewSize = d.ViewSize;
    r->ViewSizeX = d.ViewSizeX;
    r->ViewSizeY = d.ViewSizeY;
    r->RenderSize = d.RenderSize;
    r->RealtimeRender = d.RealtimeRender;
    r->Lightness = d.Lightness;
    r->AO_Percent = d.AO_Percent;
    r->DOF_Degree = d.DOF_Degree;
    r->DOF_Shift = d.DOF_Shift;
    r->ShowDOFPlane = d.ShowDOFPlane;
    r->StoreAlphaChannel = d.StoreAlphaChannel;
    r->Use_AA = d.Use_AA;
    r->WithoutShadow = d.WithoutShadow;
    r->_32bitRendering = d._32bitRendering;
    r->HideGuides = d.HideGuides;
    r->ShowRetopoMesh = d.ShowRetopoMesh;
    r->RenderFramesSeq = d.RenderFramesSeq;
    r->SaveAsBMP = d.SaveAsBMP;
    r->DontOverwriteFiles = d.DontOverwriteFiles;
    r->ClosedSpline = d.ClosedSpline;
    r->UseCameraShortcuts = d.UseCameraShortcuts;
    r->MaxRenederSteps = d.MaxRenederSteps;
    r->NumFinalFrames = d.NumFinalFrames;
    r->CCW = d.CCW;
    r->RenderSubSequence = d.RenderSubSequence;
    r->StartSubFrame = d.StartSubFrame;
    r->EndSubFrame = d.EndSubFrame;
}

// Not a pure getter: it refreshes ViewSizeX and ViewSizeY and may refill the size list, so the
// caller needs a live record and not just its flags.
int RenderParams::GetMemberMask() {
    // The work viewport the frame set up: the clip rectangle in force (a
    // panel's, while the panel that shows these settings is drawn) must not
    // change the sizes, and with them the member mask.
    float view[4] = {0, 0, 0, 0};
    if (!ui::WorkArea(view)) ui::GetViewportRect(view);
    // Without a viewport (no camera yet) the sizes stay as they are.
    const bool hasView = view[2] >= 1 && view[3] >= 1 && view[2] < 1e7f && view[3] < 1e7f;
    // Taken before the sizes are refreshed, so a resize reaches the mask one call later: when 640
    // x 480 grows to 800 x 600, this call still carries 1120 and the next one 1400.
    const int old = ViewSizeX + ViewSizeY;
    int bits = 0;
    if (ViewSize == 1) {
        bits = 16;
    } else if (hasView) {
        // Whole screen follows the viewport on each call, and the cast drops any fraction. With a
        // custom size this branch is skipped, so typed values survive.
        ViewSizeX = int(view[2]);
        ViewSizeY = int(view[3]);
    }
    // The mask is asked for at every member a lookup by name passes: the
    // list is built anew only when it differs from the ten sizes it should
    // hold, as refilling it costs ten allocations each time.
    Enumerator* sizes = EnumeratorRegistry::GetOrCreate("RENDERSIZE");
    // The ten texts are written again only when the sizes differ from
    // those they were last written for.
    thread_local int namedX = 0, namedY = 0;
    // The cached texts belong to the calling thread while the list itself is shared, which is why
    // the list is still compared with them below even when the sizes have not changed.
    thread_local bool named = false;
    thread_local char names[10][48];
    if (!named || namedX != ViewSizeX || namedY != ViewSizeY) {
        // Entry k is the view size times k + 1: 640 x 480 gives "640 x 480", "1280 x 960" and so
        // on up to "6400 x 4800". The product is formed in 64 bits so that a large typed size does
        // not overflow during the multiplication.
        for (int k = 0; k < 10; ++k)
            std::snprintf(names[k], sizeof names[k], "%d x %d", int((int64_t(k) + 1) * ViewSizeX),
                          int((int64_t(k) + 1) * ViewSizeY));
        named = true;
        namedX = ViewSizeX;
        namedY = ViewSizeY;
    }
    // The counts are checked before the loop reads values and names by index; a shorter list would
    // otherwise be read past its end. The loop stops at the first entry that differs.
    bool filled = sizes->OwnCount() == 10 && sizes->names.Count() == 10 && sizes->hints.Count() == 0 &&
                  sizes->hintIndex.Count() == 10;
    for (int k = 0; k < 10 && filled; ++k)
        filled = sizes->values[k] == k && sizes->hintIndex[k] == -1 && std::strcmp(sizes->names.GetName(k), names[k]) == 0;
    if (!filled) {
        sizes->Clear();
        for (int k = 0; k < 10; ++k) sizes->AddName(names[k]);
    }
    // Changes nothing for whole screen, whose sizes were just taken from the view. It cuts a
    // custom size: 2000 wide in a view 1600 wide becomes 1600.
    if (hasView) {
        if (ViewSizeX > int(view[2])) ViewSizeX = int(view[2]);
        if (ViewSizeY > int(view[3])) ViewSizeY = int(view[3]);
    }
    // A single image answers 8, a sequence 1, and a sequence with a sub-range 5, which is 4 | 1,
    // so the sequence name stays visible beside the range fields.
    const int s = RenderFramesSeq ? (RenderSubSequence ? 5 : 1) : 8;
    // The low 8 bits are kept for visibility, so a new visibility bit must stay below 256. With
    // 640 x 480, whole screen and a single image the result is 1120 * 256 + 8 = 286728. The shift
    // is done unsigned, so a large sum wraps instead of overflowing.
    return int(uint32_t(old) << 8) | bits | s;
}

// Converting an out-of-range floating value to an integer is undefined in C++, so the ends are
// handled before the cast. Values at or below the 64-bit minimum give 0, those at or above the
// maximum give 0xFFFFFFFF, and -1.5 truncates to -1, which also gives 0xFFFFFFFF.
uint32_t StampBits(long double value) {
    if (std::isnan(value)) return 0;
    constexpr long double lo = static_cast<long double>(std::numeric_limits<int64_t>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<int64_t>::max());
    if (value <= lo) return uint32_t(uint64_t(std::numeric_limits<int64_t>::min()));
    if (value >= hi) return uint32_t(uint64_t(std::numeric_limits<int64_t>::max()));
    return uint32_t(uint64_t(int64_t(value)));
}

// Settings are scaled by 1000 so that changes in the third decimal survive the truncation. A
// record with default settings and no lights gives (25 + 0.1 + 0) * 1000 + 2 for Use_AA = 25102. A
// setting that should restart the render has to enter here, since RenderStateSignature sees the
// settings through this value.
uint32_t RenderParams::ComputeStateStamp() {
    const long double sum = static_cast<long double>(AO_Percent) + DOF_Degree + DOF_Shift;
    uint32_t h = StampBits(sum * 1000 + 2 * ShowDOFPlane + 2 * Use_AA + _32bitRendering);
    for (int i = 0; i < Lights.Count(); ++i) {
        const ExtraLight* l = Lights[i];
        if (!l) continue;
        h += l->Color;
        // The running value is added before truncation, so each light's result carries over into
        // the next one. Null entries were skipped above and leave the stamp as it is.
        h = StampBits(static_cast<long double>(l->Power) * 1000 + h);
        h = StampBits((static_cast<long double>(l->xPos) + l->yPos) * 1000 + h);
    }
    return h;
}

void RenderParams::Sanitize() {
    const RenderParams d;
    ViewSize = ViewSize == 1 ? 1 : 0;
    ViewSizeX = ClampInt(ViewSizeX, 1, kMaxImageSide);
    ViewSizeY = ClampInt(ViewSizeY, 1, kMaxImageSide);
    RenderSize = ClampInt(RenderSize, 0, 9);
    MaxRenederSteps = ClampInt(MaxRenederSteps, 1, 100000);
    NumFinalFrames = ClampInt(NumFinalFrames, 1, 1000000);
    // NumFinalFrames must already be clamped here, as it is the upper bound: with 360 frames, an
    // end of 500 becomes 360. Start and end are limited separately and are not put in order.
    StartSubFrame = ClampInt(StartSubFrame, 0, NumFinalFrames);
    EndSubFrame = ClampInt(EndSubFrame, 0, NumFinalFrames);
    Finite(Lightness, d.Lightness);
    Finite(AO_Percent, d.AO_Percent);
    Finite(DOF_Degree, d.DOF_Degree);
    Finite(DOF_Shift, d.DOF_Shift);
    // Supplies the fallback values for each light in the loop, so they follow the class defaults.
    const ExtraLight fresh;
    for (int i = 0; i < Lights.Count(); ++i) {
        ExtraLight* l = Lights[i];
        if (!l) continue;
        Finite(l->xPos, fresh.xPos);
        Finite(l->yPos, fresh.yPos);
        Finite(l->Light_Scatter, fresh.Light_Scatter);
        Finite(l->Power, fresh.Power);
    }
}

namespace {

// The name kept inside "RenderedImages/": as it is, its last part, or none.
std::string InsideRenderedImages(const char* what, const std::string& name) {
    // A name that stays inside is returned untouched, subfolders included. Otherwise only the text
    // after the last slash or backslash is tried: "../../a/pic.png" becomes "pic.png", and a name
    // ending in a separator becomes empty.
    if (name.empty() || StaysInRenderedImages(name.c_str())) return name;
    const size_t cut = name.find_last_of("/\\");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (!StaysInRenderedImages(last.c_str())) last.clear();
    comms::LogMessage("Render settings: the %s \"%s\" leads out of RenderedImages; \"%s\" taken there.", what,
                      name.c_str(), last.c_str());
    return last;
}

}  // namespace

void RenderParams::KeepFileNamesInside() {
    // A scene is anybody's file: what it names for the render to write must
    // not reach the person's other files.
    SequenceName.Set(InsideRenderedImages("frame folder", SequenceName.c_str()).c_str());
    RenderResult.Set(InsideRenderedImages("picture file", RenderResult.c_str()).c_str());
    // Copied after the name was cut down, so that a later comparison with RenderResult matches
    // until the member is changed.
    resultFromFile = RenderResult.c_str();
}

bool StaysInRenderedImages(const char* name) {
    const char* user = app::GetUserDataFolder();
    const std::string images = std::string(user ? user : "") + "/RenderedImages";
    return diskfile::IsNameInside(name, images.c_str());
}

// A name counts as absolute when FullPath gives it back unchanged, compared without regard to case
// and with slashes turned to backslashes. A null result is treated like an empty one.
std::string StillFileFor(const char* result) {
    const std::string name = result ? result : "";
    if (name.empty()) return name;
    std::string slashed = name;
    for (char& c : slashed)
        if (c == '/') c = '\\';
    const comms::cStr full = comms::cIO::FullPath(name.c_str());
    if (strcasecmp(full.c_str(), slashed.c_str()) == 0) return name;
    const char* user = app::GetUserDataFolder();
    return std::string(user ? user : "") + "/RenderedImages/" + name;
}

void RenderParams::Render() { RenderCurrentView(); }

// Only raises the flag and returns; no frame is rendered during the command.
void RenderParams::RenderAnimation() { MorphRenderRequested = true; }

void RenderParams::AddLight() {
    auto* light = new ExtraLight();
    // The parent link is how the light later finds its list: GetMemberMask and DelLight both go
    // through GetParent.
    light->SetParent(&Lights);
    Lights.Add(light);
}

// Uses the same test for an absolute name as StillFileFor, so pictures and sequences resolve
// alike. "shots" ends up as the user data folder plus "/RenderedImages/shots\".
std::string ImagesFolderFor(const char* sequenceName) {
    std::string name = sequenceName ? sequenceName : "";
    std::string slashed = name;
    for (char& c : slashed)
        if (c == '/') c = '\\';
    const comms::cStr full = comms::cIO::FullPath(name.c_str());
    std::string folder;
    if (strcasecmp(full.c_str(), slashed.c_str()) != 0) {
        const char* user = app::GetUserDataFolder();
        folder = std::string(user ? user : "") + "/RenderedImages/" + name;
    } else {
        folder = full.c_str();
    }
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '\\';
    return folder;
}

void RenderParams::ShowImagesFolder() {
    // The name may come from a scene file: only a folder on this machine is
    // opened, handed to the desktop as one argument.
    const char* name = SequenceName.c_str();
    // This check comes before any folder is created, so a name with a scheme leaves nothing on
    // disk. The search for "://" also catches schemes that IsURL does not report.
    if (comms::cIO::IsURL(name) || std::strstr(name, "://")) {
        comms::LogMessage("Render images folder \"%s\" is not a local folder; not opened.", name);
        return;
    }
    const std::string folder = ImagesFolderFor(name);
    comms::cIO::CreateFolders(folder.c_str());
    struct stat st{};
    // The result of CreateFolders is not consulted; what counts is that a directory now stands at
    // the path. A plain file of that name is refused too.
    if (::stat(win32::DiskPath(folder.c_str()).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        comms::LogMessage("Render images folder \"%s\" could not be made; not opened.", folder.c_str());
        return;
    }
    comms::ShellExplore(folder.c_str());
}

void ResetExtraLights() {
    RenderParams& r = RenderParamsInstance();
    r.Lights.ResetMembers(&r.Lights);
    r.Lights.Add(new ExtraLight());
}

void AddExtraLight() {
    RenderParams& r = RenderParamsInstance();
    r.Lights.OnMemberChanged(&r.Lights, nullptr, nullptr, nullptr);
    r.AddLight();
}

// All lengths are in world units and fov is in degrees. The corners run lower left, lower right,
// upper right, upper left, as seen along the view. On false, out is left unwritten.
bool FocusPlaneCorners(const comms::cVec3& eye, const comms::cVec3& forward, const comms::cVec3& right,
                       const comms::cVec3& up, float fov, float nearZ, float shift, comms::cVec3 out[4]) {
    const float f2 = forward.LengthSq();
    // The negated comparisons here and below also reject values that are not numbers, for which
    // any ordering test is false.
    if (!(f2 > 0) || !std::isfinite(f2) || !std::isfinite(shift)) return false;
    // forward . X = shift |forward|^2 on the plane; the view axis eye + t f.
    const float t = shift - forward.Dot(eye) / f2;
    if (!(t > nearZ) || !std::isfinite(t)) return false;
    const comms::cVec3 centre = eye + forward * t;
    // Half the side is t * tan(fov / 2): t = 10 with 90 degrees gives 10, a square 20 wide. The
    // angle is held to 1 .. 170 because the tangent grows without bound toward 180.
    float half = t * std::tan(std::fmin(std::fmax(fov, 1.0f), 170.0f) * 0.5f * 3.14159265f / 180.0f);
    if (!(half > 0) || !std::isfinite(half)) half = t;
    comms::cVec3 r = right, u = up;
    if (!(r.Normalize() > 0) || !(u.Normalize() > 0)) return false;
    out[0] = centre - r * half - u * half;
    out[1] = centre + r * half - u * half;
    out[2] = centre + r * half + u * half;
    out[3] = centre - r * half + u * half;
    return true;
}

int ShadowLightIndex(const RenderParams& params) {
    const int n = params.Lights.Count();
    if (params.ShadowLight >= 0 && params.ShadowLight < n && params.Lights[params.ShadowLight]) return params.ShadowLight;
    int best = -1;
    float power = 0;
    for (int i = 0; i < n; ++i) {
        const ExtraLight* l = params.Lights[i];
        // The strict comparison keeps the first of equal lights and passes over lights without
        // power: powers 0.5, 1, 1 give index 1.
        if (l && l->Power > power) best = i, power = l->Power;
    }
    return best;
}

// A light without a light list as its parent answers 2, as a single light does, so its delete
// command stays hidden.
int ExtraLight::GetMemberMask() {
    auto* list = dynamic_cast<ClassArray<ExtraLight>*>(GetParent());
    return list && list->Count() > 1 ? 1 : 2;
}

// Matches "xPos" and "yPos" by the shared part of their names; colour and power changes pass by.
// The light is looked up by address in the program's record, so a light held elsewhere sets
// nothing.
bool ExtraLight::OnMemberChanged(void*, void*, void*, void* d) {
    const char* name = static_cast<const char*>(d);
    if (!name || !std::strstr(name, "Pos")) return false;
    RenderParams& r = RenderParamsInstance();
    for (int i = 0; i < r.Lights.Count(); ++i)
        if (r.Lights[i] == this) {
            r.LightEditIndex = i;
            r.LightEdited = 1;
            break;
        }
    return false;
}

void ExtraLight::DelLight() {
    auto* list = dynamic_cast<ClassArray<ExtraLight>*>(GetParent());
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i)
        if ((*list)[i] == this) {
            // The light itself is destroyed by this call, so the function must return at once
            // without touching its members or the loop again.
            list->DeleteAt(i);
            return;
        }
}

void RenderImageRect(float out[4]) {
    const RenderParams& r = RenderParamsInstance();
    out[0] = 0, out[1] = 0, out[2] = float(r.ViewSizeX), out[3] = float(r.ViewSizeY);
}

// The viewport is x, y, width, height. In an 800 x 600 view the margins are limited to 380 and
// 280, so a margin of 500 leaves a frame 800 - 2 * 380 = 40 wide. The stored margins are not
// changed, and the full frame returns when the view grows.
void PlaceRenderFrame(const float viewport[4], float out[4]) {
    const RenderParams& r = RenderParamsInstance();
    const float w = viewport[2], h = viewport[3];
    int mx = r.FrameMarginX, my = r.FrameMarginY;
    const int limitX = int(w / 2 - 20), limitY = int(h / 2 - 20);
    if (mx > limitX) mx = limitX;
    if (my > limitY) my = limitY;
    out[0] = viewport[0] + float(mx);
    out[1] = viewport[1] + float(my);
    out[2] = w - float(2 * mx);
    out[3] = h - float(2 * my);
}

// The counter lets a light being dragged restart the render even when the stamp comes out equal.
// LightEdited is read but not cleared here, so the value keeps changing on each full call while
// the flag is set. Quick and full results are different kinds of number and must not be compared
// with each other.
int32_t RenderStateSignature(bool quick) {
    static int32_t counter = 0;
    RenderParams& r = RenderParamsInstance();
    if (quick) return r._32bitRendering ? 1 : 0;
    if (r.LightEdited) ++counter;
    return int32_t(r.ComputeStateStamp()) + counter;
}

}  // namespace voxel

namespace {
// The arguments are the lower end, the upper end and the start value. The start values used below
// repeat the field defaults of the classes, such as 125 for Lightness, so change both together.
FloatSliderRange* Range(float lo, float hi, float start) { return new FloatSliderRange{lo, hi, start, 1.0f, 0}; }
}  // namespace

QUIL_MEMBERS(voxel::ExtraLight)
{
    GetTypeHandler<CtrlFSlider>();
    GetTypeHandler<_color>();
    voxel::MemberRegistrar r{this};
    r.Delim("D");
    r.Value<CtrlFSlider>(&xPos, "xPos", false, Range(-180, 180, 45));
    r.Value<CtrlFSlider>(&yPos, "yPos", false, Range(-90, 90, 45));
    r.Value<CtrlFSlider>(&Light_Scatter, "Light_Scatter", false, Range(0, 1, 0.05f));
    r.Value<_color>(&Color, "Color");
    // Power is registered twice on the same field: under mask 1 together with the delete command,
    // and under mask 2 alone. GetMemberMask answers one of the two, so a single slider shows.
    r.mask = 1;
    r.Delim("122");
    r.Value<CtrlFSlider>(&Power, "Power", false, Range(0, 1, 1));
    r.Command("DelLight", &voxel::ExtraLight::DelLight);
    r.mask = 2;
    r.Value<CtrlFSlider>(&Power, "Power", false, Range(0, 1, 1));
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::RenderParams)
{
    using voxel::RenderParams;
    // The lights are made by class name when a record is loaded.
    GetTypeHandler<voxel::ExtraLight>();
    GetTypeHandler<_int>();
    GetTypeHandler<_bool>();
    GetTypeHandler<_str>();
    GetTypeHandler<CtrlFSlider>();
    GetTypeHandler<CtrlISlider>();
    Enumerator* viewSizes = voxel::FillWhenEmpty("RVIEWSIZE", {"WholeScreen", "CustomRenderSize"});
    Enumerator* renderSizes = EnumeratorRegistry::GetOrCreate("RENDERSIZE");
    // Static, so the address handed to the slider below stays valid after this function returns;
    // all records share it.
    static IntSliderRange steps{100, 2000, 100};
    voxel::MemberRegistrar r{this};
    r.Command("Render", &RenderParams::Render);
    r.Command("RenderAnimation", &RenderParams::RenderAnimation);
    r.Index(&ViewSize, "ViewSize", viewSizes);
    // A mask applies to the members registered after it until it is set again. 16 is the bit
    // GetMemberMask adds for a custom size, and -1 has every bit set, so those members always
    // show.
    r.mask = 16;
    r.Value<_int>(&ViewSizeX, "ViewSizeX");
    r.Value<_int>(&ViewSizeY, "ViewSizeY");
    r.mask = -1;
    r.Index(&RenderSize, "RenderSize", renderSizes);
    r.Value<_bool>(&RealtimeRender, "RealtimeRender");
    r.Value<CtrlFSlider>(&Lightness, "Lightness", false, Range(0, 300, 125));
    r.Value<CtrlFSlider>(&AO_Percent, "AO_Percent", false, Range(0, 100, 25));
    r.Value<CtrlFSlider>(&DOF_Degree, "DOF_Degree", false, Range(0, 5, 0.1f));
    r.Value<CtrlFSlider>(&DOF_Shift, "DOF_Shift", false, Range(-200, 200, 0));
    r.Delim("D");
    r.Delim("ExtraLights");
    r.Marks(false, false);
    AddObjectMember(Lights, "Lights");
    r.Delim("D");
    r.Command("AddLight", &RenderParams::AddLight);
    r.Delim("D");
    r.Value<_bool>(&ShowDOFPlane, "ShowDOFPlane");
    r.Value<_bool>(&StoreAlphaChannel, "StoreAlphaChannel");
    r.Value<_bool>(&Use_AA, "Use_AA");
    r.Value<_bool>(&WithoutShadow, "WithoutShadow");
    r.Value<_bool>(&_32bitRendering, "_32bitRendering");
    r.Value<_bool>(&HideGuides, "HideGuides");
    r.Value<_bool>(&ShowRetopoMesh, "ShowRetopoMesh");
    r.Value<_bool>(&RenderFramesSeq, "RenderFramesSeq");
    // The picture name shows under 8 and the folder name under 1; GetMemberMask sets just one of
    // these two bits, so one of the two fields is visible at a time.
    r.mask = 8;
    r.Value<_str>(&RenderResult, "RenderResult", false, const_cast<char*>("save:*.png;*.jpg;*.bmp;*.tga"));
    r.mask = 1;
    r.Value<_str>(&SequenceName, "SequenceName");
    r.mask = -1;
    r.Command("ShowImagesFolder", &RenderParams::ShowImagesFolder);
    r.Value<_bool>(&SaveAsBMP, "SaveAsBMP");
    r.Value<_bool>(&DontOverwriteFiles, "DontOverwriteFiles");
    r.Value<_bool>(&ClosedSpline, "ClosedSpline");
    r.Value<_bool>(&UseCameraShortcuts, "UseCameraShortcuts");
    r.Value<CtrlISlider>(&MaxRenederSteps, "MaxRenederSteps", false, &steps);
    r.Value<_int>(&NumFinalFrames, "NumFinalFrames");
    r.Value<_bool>(&CCW, "CCW");
    r.Value<_bool>(&RenderSubSequence, "RenderSubSequence");
    // Bit 4 is set only when both RenderFramesSeq and RenderSubSequence are on, so the range
    // fields stay hidden for a single image even if the sub-range switch was left on.
    r.mask = 4;
    r.Delim("2");
    r.Value<_int>(&StartSubFrame, "StartSubFrame");
    r.Value<_int>(&EndSubFrame, "EndSubFrame");
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
