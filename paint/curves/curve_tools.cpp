/*
 * Keeps a curve of user-placed points, turns it into a spline with a radius and depth profile, and
 * can lay pictures along it. Each tool object owns its point lists, while the settings are plain
 * variables shared by the curve, picture and text tools, so a change made in one tool's panel
 * holds for the others too. Edits, store files and undo steps write the point lists first and then
 * call Rebuild, which derives the spline that drawing and applying read. For pictures, DrawCurve
 * records the picture size, and Enter leads through ApplyPictures, which swaps in a temporary pen
 * and temporary modulators around the normal curve stroke. The member lists at the end bind the
 * variables and commands to the option panels.
 */
#include "paint/curves/curve_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "comms/render/batches.h"
#include "paint/fill/fill_members.h"
#include "paint/pens/general_pen.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/tools/store_files.h"
#include "paint/tools/tool_undo_data.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "voxel/brush/tool_input.h"

namespace paint {

// An index into the CURVE_WHAT_TO_DO list, so the order of names in EnsureCurveEnumerations gives
// it meaning: 0 is CURVE_PAINT and 1 is CURVE_ERASE, the two values PictureCoverage tests for.
int CurveWhatToDo = 0;
bool CurveIgnoreBackFaces = false;
bool CurveClosed = false;
bool CurveUseSpacing = false;
float CurveSpacing = 1.0f;
float CurveSpacingJitter = 0, CurvePosJitter = 0, CurveRotJitter = 0, CurveRadiusJitter = 0, CurveDepthJitter = 0;
int CurveProfile = 0;
float CurveProfileLength = 1.0f;
float CurveDepthModulator = 1.0f, CurveRadiusModulator = 1.0f, CurveOpacityModulator = 1.0f;
// Only the sign matters to PictureCoverage: a negative value mirrors the picture across the curve.
float CurveFlip = 1.0f;

// Texture ids, with -1 for no picture. The store file writes -1 as an empty name and reads it back
// as -1.
int PictDepthTexture = -1, PictColorTexture = -1, PictSpecularTexture = -1;
int PictRepeats = 1;
float PictFalloff = 0, PictExtrusion = 0;
// Size in pixels of the whole picture strip, repeats included. DrawCurve sets it, and
// ApplyPictures does no stroke while either side is 0.
float PictPictureWidth = 0, PictPictureHeight = 0;

int TextFont = 0;
// Empty at start, as the text tool's own record has it: the tool draws
// nothing until the user types a text.
_str TextToType;
bool TextFlip = false;

namespace {

// Adds the names only to a list that has none. Each tool's registration asks for the same lists,
// so without the count check the second tool would append every name again and the list would show
// doubles.
void FillWhenEmpty(const char* list, std::initializer_list<const char*> names) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(list);
    if (e->GetCount() != 0) return;
    for (const char* n : names) e->AddName(n);
}

FloatSliderRange* Modulator() { return fillreg::Range(0, 2, 1); }

// The member helpers of the curve family's lists.
template <class Tool>
void Command(Tool* tool, const char* name, void (CurveTool::*f)()) {
    if (auto* command = _method<CurveTool>::Make(f)) {
        // The flags are meant for the next registration, so they are set right before it and after
        // the method wrapper has been made.
        fillreg::NextFlags(false);
        tool->RegisterMember(tool, command, tool, name, nullptr, tool->GetClassName(), 0, -1);
    }
}
template <class Tool, class Own>
void OwnCommand(Tool* tool, const char* name, void (Own::*f)()) {
    if (auto* command = _method<Own>::Make(f)) {
        fillreg::NextFlags(false);
        tool->RegisterMember(tool, command, tool, name, nullptr, tool->GetClassName(), 0, -1);
    }
}
void Row(BaseClass* tool, const char* layout) {
    fillreg::NextFlags(true);
    ::RegisterMember<Delimiter>(tool, &GlobalDelimiter(), layout);
}
template <class H>
void Shared(BaseClass* tool, void* value, const char* name, void* extra = nullptr, int mask = -1) {
    BaseClass* handler = GetTypeHandler<H>();  // before the flags: a first lookup registers classes
    fillreg::NextFlags(true);
    tool->RegisterMember(tool, handler, value, name, extra, tool->GetClassName(), 0, mask);
}
// The list is fetched while the arguments are evaluated, which is before Shared sets the flags, so
// creating a list cannot come between the flags and the member they are for.
void SharedIndex(BaseClass* tool, int* value, const char* name, const char* list) {
    Shared<_index>(tool, value, name, EnumeratorRegistry::GetOrCreate(list));
}
// The curve editing rows, the store commands, the recent store files of the
// kind and the navigation row that close every curve-family list.
template <class Tool, class Own>
void CloseList(Tool* tool, const char* store, const char* restore, void (Own::*storeF)(), void (Own::*restoreF)(),
               const char* kind) {
    // The order of these calls is the order of the rows in the list. Tool is the class whose list
    // is being built, while Own is the class that declares the store and restore methods.
    Row(tool, "2");
    Command(tool, "SetCircle", &CurveTool::SetCircle);
    Command(tool, "SetLine", &CurveTool::SetLine);
    Row(tool, "2");
    Command(tool, "Subdiv", &CurveTool::Subdiv);
    Command(tool, "Equdist", &CurveTool::Equdist);
    Command(tool, "ToggleHardness", &CurveTool::ToggleHardness);
    Row(tool, "D");
    Row(tool, "2");
    OwnCommand(tool, store, storeF);
    OwnCommand(tool, restore, restoreF);
    fillreg::NextFlags(true);
    // Every list that ends here has registered _index members earlier, so this handler lookup is
    // not a first one and registers no class after the flags were set. The picked entry is one
    // shared variable, whatever the kind.
    tool->RegisterMember(tool, GetTypeHandler<_index>(), &RecentStoreFilePick(), "", EnumeratorRegistry::GetOrCreate(kind),
                         "CURR_STORE_IDX", 0, -1);
    fillreg::NextFlags(true);
    ::RegisterMember<Delimiter>(tool, &GlobalDelimiter(), "@NaviControl@", &CurveNavigator());
}

}  // namespace

void EnsureCurveEnumerations() {
    // The position of a name is the number stored in the setting, so names may be added at the
    // end, but reordering them changes what existing values mean.
    FillWhenEmpty("CURVE_SHAPES_ENUM", {"STRIGHT_CURVE", "SHARP_CURVE", "OBTUSE_CURVE", "ARROW_CURVE", "BACKARROW_CURVE",
                                        "DOUBLEARROW_CURVE", "ARROW_CURVE1", "BACKARROW_CURVE1", "DOUBLEARROW_CURVE1"});
    FillWhenEmpty("CURVE_WHAT_TO_DO", {"CURVE_PAINT", "CURVE_ERASE", "CURVE_FREEZE", "CURVE_SETPLANE", "CURVE_ABSOLUTE"});
}

// Built on the first call and shared by all the curve-family lists, so the navigation row of each
// list points to the same object.
CurveNavy& CurveNavigator() {
    static CurveNavy navy;
    return navy;
}

// ---------------------------------------------------------------------------
// CurveTool

CurveTool::CurveTool() { RegisterMembers(); }

// Empties the five parallel lists together and lets go of the grabbed point, whose index would
// otherwise point into a list that is gone. Profile, Spline and Length are not touched here;
// Rebuild remakes them from the new points.
void CurveTool::Clear() {
    Positions.RemoveRange(0, Positions.Count());
    Directions.RemoveRange(0, Directions.Count());
    Radii.RemoveRange(0, Radii.Count());
    Depths.RemoveRange(0, Depths.Count());
    SharpFlags.RemoveRange(0, SharpFlags.Count());
    grabbedPoint = -1;
}

// Derives Spline, Profile and Length from the point lists. Spline and Profile get the same
// parameters, so a position and its direction, radius and depth can be looked up with one value
// from 0 to 1. Fewer than two points make no segment, and the method then returns before changing
// anything.
void CurveTool::Rebuild() {
    const int n = PointCount();
    if (n < 2) return;
    Profile.Clear();
    // A closed curve visits its first point once more at the end, so the closing segment gets its
    // own share of the parameter range. With 4 points, m is 5 and the indices run 0, 1, 2, 3, 0.
    const int m = CurveClosed ? n + 1 : n;
    // Radii, Depths, Directions and SharpFlags may be shorter than Positions; a missing entry
    // takes a default instead of being read past the end.
    auto radius = [&](int i) { return i < Radii.Count() ? Radii[i] : 0.0f; };
    std::vector<comms::CurvePoint> points(static_cast<size_t>(m));
    std::vector<int> of(static_cast<size_t>(m));
    float length = 0;
    for (int k = 0; k < m; ++k) {
        const int i = k % n;
        if (k > 0) {
            const int prev = of[size_t(k - 1)];
            // The distance in mean radii of the two points.
            const float sum = radius(prev) + radius(i);
            // Dividing by the mean radius makes thin parts count as longer. Points 10 apart with
            // radii 2 and 3 add 10 * 2 / 5 = 4. The tiny floor avoids a division by zero; when all
            // radii are 0 it is common to every step and cancels out below, leaving parameters in
            // proportion to plain distance.
            length += (Positions[i] - Positions[prev]).Length() * 2 / std::max(sum, 1e-20f);
        }
        comms::CurvePoint& p = points[size_t(k)];
        p.x = Positions[i].x, p.y = Positions[i].y, p.z = Positions[i].z;
        p.param = length;
        p.corner = i < SharpFlags.Count() && SharpFlags[i] ? 1 : 0;
        p.averaged = 0;
        of[size_t(k)] = i;
    }
    // Parameters 0..1; points all at one place spread evenly.
    const bool spread = !(length > 0) || !std::isfinite(length);
    // Dividing by m - 1 is fine because m is at least 2 here. Steps of 4 and 12 give the
    // parameters 0, 0.25 and 1.
    for (int k = 0; k < m; ++k)
        points[size_t(k)].param = spread ? float(k) / float(m - 1) : points[size_t(k)].param / length;
    // Set outright, so that rounding in the division cannot leave the last key short of the end of
    // the range.
    points[size_t(m - 1)].param = 1.0f;
    for (int k = 0; k < m; ++k) {
        const int i = of[size_t(k)];
        const comms::cVec3 d = i < Directions.Count() ? Directions[i] : comms::cVec3(0, 0, -1);
        CurveProfileValue v;
        // The key layout is direction in 0 to 2, radius in 3 and depth in 4. A point without a
        // direction takes (0, 0, -1).
        v[0] = d.x, v[1] = d.y, v[2] = d.z, v[3] = radius(i), v[4] = i < Depths.Count() ? Depths[i] : 0.0f;
        Profile.AddKey(points[size_t(k)].param, v, 0, 0, 0);
    }
    Spline.Build(points.data(), m, CurveClosed);
    // Length is measured in mean radii, not in scene units, and is 0 when the points gave no
    // usable length.
    Length = spread ? 0 : length;
}

comms::cVec3 CurveTool::Centroid() const {
    comms::cVec3 c(0, 0, 0);
    const int n = PointCount();
    // With no points the origin is returned, which also avoids dividing by zero below.
    if (n == 0) return c;
    for (int i = 0; i < n; ++i) c = c + Positions[i];
    return c * (1.0f / float(n));
}

// Writes n entries of every list, whatever their real counts, so the reader needs just one count.
// A point takes 12 + 12 + 4 + 4 + 1 = 33 bytes, and 4 bytes for the closed setting follow. The
// order of the lists must match ReadDensePointLists, and the caller writes n itself.
void WriteDensePointLists(BinStream& s, const CurveTool& t, int n) {
    auto dense = [&](const auto& a, int size) {
        // Twelve zero bytes cover the largest entry, a vector, so a missing entry of any list can
        // be written from here.
        static const char zero[12] = {};
        for (int i = 0; i < n; ++i) s.Write(i < a.Count() ? static_cast<const void*>(&a[i]) : zero, size);
    };
    dense(t.Positions, 12);
    dense(t.Directions, 12);
    dense(t.Radii, 4);
    dense(t.Depths, 4);
    dense(t.SharpFlags, 1);
    s.WriteDWORD(CurveClosed ? 1 : 0);
}

// Fills the lists straight into the tool. A short read clears them all, so no lists of unequal
// length remain, and the closed setting changes only on success. The caller checks that n fits the
// stream and calls Rebuild afterwards.
bool ReadDensePointLists(BinStream& s, CurveTool& t, int n) {
    t.Clear();
    if (!t.Positions.ReadRaw(s, n) || !t.Directions.ReadRaw(s, n) || !t.Radii.ReadRaw(s, n) ||
        !t.Depths.ReadRaw(s, n) || !t.SharpFlags.ReadRaw(s, n)) {
        t.Clear();
        return false;
    }
    CurveClosed = s.ReadDWORD() != 0;
    return true;
}

// The record is the tag, the point count, one byte for OnSurface, and then the dense lists with
// the closed setting. ReadCurves takes them in the same order.
void CurveTool::WriteCurves(BinStream& s) {
    const int n = PointCount();
    s.WriteDWORD(int(kCurveTagV2));
    s.WriteDWORD(n);
    const uint8_t on = OnSurface ? 1 : 0;
    s.Write(&on, 1);
    WriteDensePointLists(s, *this, n);
}

// Reads a record of any of the three tags. Everything goes into local lists first, so a record
// that is refused or cut short leaves the tool's points and settings as they were. The stream is
// not moved back on failure.
bool CurveTool::ReadCurves(BinStream& s) {
    const int64_t start = s.ReadPos();
    if (int64_t(s.Size()) - start < 8) return false;
    const uint32_t tag = s.ReadDWORD();
    if (tag != kCurveTagV0 && tag != kCurveTagV1 && tag != kCurveTagV2) return false;
    const int n = int(s.ReadDWORD());
    const bool v2 = tag == kCurveTagV2, flags = tag != kCurveTagV0;
    // The count must fit in what the stream has left.
    const int64_t perPoint = flags ? 33 : 32, extra = v2 ? 5 : 0;
    const int64_t left = int64_t(s.Size()) - s.ReadPos();
    // The product is taken in 64 bits, so a huge count cannot wrap round and pass. The check comes
    // before the lists are filled, so a damaged count is never used as a size.
    if (n < 0 || int64_t(n) * perPoint + extra > left) {
        hooks::Log("Curve tool: a curve record of %d points does not fit in %lld bytes, not read", n, (long long)left);
        return false;
    }
    uint8_t on = OnSurface ? 1 : 0;
    if (v2) s.Read(&on, 1);
    DynArray<comms::cVec3> positions, directions;
    DynArray<float> radii, depths;
    DynArray<uint8_t> sharp;
    if (!positions.ReadRaw(s, n) || !directions.ReadRaw(s, n) || !radii.ReadRaw(s, n) || !depths.ReadRaw(s, n))
        return false;
    if (flags) {
        if (!sharp.ReadRaw(s, n)) return false;
    } else {
        // Records without flags get a 0 for each point, which makes all of them smooth and keeps
        // the lists equally long.
        sharp.AddCopies(0, n);
    }
    const bool closed = v2 ? s.ReadDWORD() != 0 : CurveClosed;
    Clear();
    Positions = std::move(positions);
    Directions = std::move(directions);
    Radii = std::move(radii);
    Depths = std::move(depths);
    SharpFlags = std::move(sharp);
    // The older tags do not hold these two settings, so the current values stay.
    if (v2) {
        OnSurface = on != 0;
        CurveClosed = closed;
    }
    // Must come after CurveClosed is set, because Rebuild reads it to decide on the closing
    // segment.
    Rebuild();
    return true;
}

void CurveTool::SaveStoreFile(const char* path) {
    FileWriteBinStream out(path);
    if (!out.IsOpen()) return;
    WriteCurves(out);
    out.Close();
}

bool CurveTool::LoadStoreFile(const char* path) {
    FileReadBinStream in(path);
    if (!in.IsOpen()) return false;
    ReadCurves(in);
    in.Close();
    return false;
}

ToolIcon CurveTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 18;
    return icon;
}

namespace {
// One variable for all tools that run this refresh, so moving between two tools with different
// masks also rebuilds the panel.
int lastCurveMask = -1;  // the member mask the options panel was built with
}  // namespace

// Compares the member mask with the one from the last rebuild and rebuilds the panel only on a
// change, not on every call.
void CurveTool::ProcessInput() {
    const int mask = GetMemberMask();
    if (mask == lastCurveMask) return;
    RebuildToolPanel();
    lastCurveMask = mask;
}

bool CurveTool::BuildOptionsPanel(ui::BaseWidget* panel) { return ui::BuildToolParamsPanel(panel, "CURVE_TOOL", this); }

// Either pointer may be null when the caller wants only the other value. The kind is the same word
// that the tool passes to CloseList for its recent files.
void CurveTool::GetStoreKind(_str* kind, _str* extension) {
    if (kind) kind->Set("Curve");
    if (extension) extension->Set("curv");
}

// The plain curve has no picture, so every place counts in full and the stamp position is left
// untouched.
float CurveTool::PictureCoverage(float*, float, float) { return 1.0f; }
float CurveTool::PictureTexelCoverage(float*, float, float) { return 1.0f; }

void CurveTool::StoreCurve() { StoreToolData(this); }
void CurveTool::RestoreCurve() { RestoreToolData(this); }

// ---------------------------------------------------------------------------
// PictTool

PictTool::PictTool() { RegisterMembers(); }

ToolIcon PictTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 21;
    return icon;
}

bool PictTool::BuildOptionsPanel(ui::BaseWidget* panel) { return ui::BuildToolParamsPanel(panel, "PICT_TOOL", this); }

void PictTool::GetStoreKind(_str* kind, _str* extension) {
    if (kind) kind->Set("Pict");
    if (extension) extension->Set("pict");
}

void PictTool::StorePict() { StoreToolData(this); }
void PictTool::RestorePict() { RestoreToolData(this); }

void PictTool::ProcessInput() {
    // The inherited curve members follow "UseSpacing" (the member mask);
    // without the curve tool's refresh the panel would keep showing the
    // members of the other setting.
    CurveTool::ProcessInput();
    if (!firstUse) return;
    PictColorTexture = hooks::LoadTextureFile("Textures\\Pictures\\Snake skin.jpg", 0, 0);
    // Depth and specular start with the same texture id.
    PictDepthTexture = PictSpecularTexture = hooks::LoadTextureFile("Textures\\Pictures\\Snake skin depth.jpg", 0, 0);
    firstUse = false;
}

// Draws the first picture that is set, trying colour, depth and specular in turn, and a
// placeholder when there is none.
void PictTool::DrawCurve(bool) {
    int t = PictColorTexture;
    bool& colourOn = ui::opt::EnableChannels[1];
    // The channel switch is a user setting reached through a reference, so its value is kept here
    // and put back on the way out. It is off during the draw when there is no colour picture, as
    // the texture shown is then not a colour one.
    const bool colourWas = colourOn;
    if (t == -1) {
        t = PictDepthTexture;
        colourOn = false;
    }
    if (t == -1) t = PictSpecularTexture;
    if (t == -1) {
        static int placeholder = -1;
        if (placeholder == -1) placeholder = hooks::LoadTextureFile("Textures\\Pictures\\ChooseTexture.dds", 0, 0);
        t = placeholder;
    }
    if (t != -1) {
        // Only the width grows with the repeats, as they follow each other along the curve: a 256
        // x 128 picture repeated 3 times gives 768 x 128.
        PictPictureWidth = float(comms::RenderSystem::GetTextureWidth(t) * PictRepeats);
        PictPictureHeight = float(comms::RenderSystem::GetTextureHeight(t));
        DrawPictureOverCurve(PictFalloff, t, PictPictureWidth, PictPictureHeight, true, false);
    }
    colourOn = colourWas;
}

// Turns a place on the strip, u along the curve and v across it, into a position on the stamp from
// -0.5 to 0.5 and returns its weight. Places on or beyond the border weigh 0 and leave the stamp
// unset.
float PictTool::PictureCoverage(float stamp[2], float u, float v) {
    if (u <= 0 || u >= 1 || v <= 0 || v >= 1) return 0;
    if (CurveFlip < 0) v = 1 - v;
    // Finds the place within one repeat. With 3 repeats, u = 0.5 gives 1.5, which comes down to
    // 0.5, the middle of the second copy.
    float c = float(PictRepeats) * u;
    while (c >= 1) c -= 1;
    stamp[0] = c - 0.5f;
    stamp[1] = v - 0.5f;
    float w = 1;
    if (CurveWhatToDo == 1) {
        // Erasing follows the colour picture's coverage; without a colour
        // picture the sample reads 0 and nothing is erased.
        const float none[4] = {0, 0, 0, 0};
        float sample[4];
        // The row is taken as 1 - v, the same turn that PictPen::ColorAndSpecular makes, so
        // erasing and painting read the same pixel.
        SampleTextureBilinear(ColorPicture, c, 1 - v, false, false, none, sample);
        w = sample[3] / 255.0f;
    }
    // Painting leaves without the falloff, since PictPen::ColorAndSpecular already applies the
    // same curve to the colour's opacity and to the depth.
    if (CurveWhatToDo == 0) return w;
    const float y = v - 0.5f;
    float d = 1 - 4 * y * y;
    d = d < 0 ? 0 : (d > 1 ? 1 : d);
    // The weight is 1 on the centre line and sinks towards the edges. At v = 0.75, y is 0.25 and d
    // is 0.75; a falloff of 0.5 gives the exponent 2 and a weight of 0.5625. A falloff of 0 gives
    // the exponent 0 and so full weight everywhere.
    return w * std::pow(d, 8 * PictFalloff * PictFalloff);
}

bool PictTool::OnKeyDown(int key) {
    // Key 13 is Enter. With a modifier held, or for any other key, the normal curve handling
    // decides.
    if (key != 13 || !voxel::NoModifierKeysDown()) return CurveKey(key);
    ApplyPictures(key);
    return true;
}

// Loads the three pictures, runs the ordinary curve stroke with a picture pen and adjusted
// modulators, then undoes all of it. The pictures are held only for the length of this call.
void PictTool::ApplyPictures(int key) {
    PictPen pen(ColorPicture, DepthPicture, SpecularPicture, PictExtrusion, PictFalloff);
    const struct {
        PatternImage* picture;
        int texture;
    } loads[] = {{&DepthPicture, PictDepthTexture}, {&ColorPicture, PictColorTexture}, {&SpecularPicture, PictSpecularTexture}};
    for (const auto& l : loads) {
        l.picture->Free();
        if (l.texture != -1) l.picture->LoadFromFile(hooks::GetTextureName(l.texture), false);
    }
    // The pen lives on this function's stack, so the former pen has to be back in CurrentPen
    // before the function returns.
    BasicPenShape* previous = CurrentPen;
    CurrentPen = &pen;
    const int n = PointCount();
    if (PictPictureWidth > 0 && PictPictureHeight > 0 && n >= 2) {
        // The curve's length in local radii.
        const int samples = 30 * n;
        const float total = Spline.segments.count ? Spline.segments[Spline.segments.count - 1].param : 0;
        double length = 0;
        comms::cVec3 last;
        for (int i = 0; i < samples; ++i) {
            const float e = float(i) / float(samples - 1);
            const comms::cVec3 p = Spline.PointAt(e * total);
            const float r = CurveRadiusAt(e);
            // Each step is measured against the radius at that place. A piece 40 long with a
            // constant radius of 2 counts as 20. Places without a radius add nothing.
            if (i > 0 && r > 0) length += (p - last).Length() / r;
            last = p;
        }
        // Scales the radius so that the strip keeps the picture's proportions. With a length of 20
        // radii and a 1000 x 100 strip, k = 100 * 20 / 1000 / 2 = 1: the band is then 20 radii
        // long and 2 wide, which is 10 to 1 like the picture.
        const float k = PictPictureHeight * float(length) / PictPictureWidth / 2;
        const float depthWas = CurveDepthModulator, radiusWas = CurveRadiusModulator;
        const bool spacingWas = CurveUseSpacing;
        // Stands as the value to use if GetPenParam does not write one.
        float deep = 1;
        GetPenParam("GeneralPen::DeepDegree", &deep);
        // CurveKey takes no such arguments, so the changes are passed through the shared settings.
        // All three are restored right after the call, or the panel's values would drift with
        // every Enter.
        CurveDepthModulator = 2 * deep * depthWas;
        CurveRadiusModulator = k * radiusWas;
        CurveUseSpacing = false;
        CurveKey(key);
        CurveDepthModulator = depthWas;
        CurveRadiusModulator = radiusWas;
        CurveUseSpacing = spacingWas;
    }
    ColorPicture.Free();
    DepthPicture.Free();
    SpecularPicture.Free();
    CurrentPen = previous;
}

// Blends the radii by position in the point list, not by distance along the curve. For radii 1, 3
// and 5, e = 0.25 gives at = 0.5 and a radius of 2.
float CurveTool::CurveRadiusAt(float e) const {
    const int n = Radii.Count();
    if (n == 0) return 0;
    // The radius between the points, by the fraction of the point list.
    const float at = e * float(n - 1);
    int i = int(at);
    // Covers the end of the curve and a list of one entry, where there is no next radius to blend
    // with.
    if (i >= n - 1) return Radii[n - 1];
    if (i < 0) i = 0;
    const float f = at - float(i);
    return Radii[i] * (1 - f) + Radii[i + 1] * f;
}

// ---- the PIC2 store file

namespace {

// Stores the length with the closing zero byte counted in, followed by the text. A length of 0
// means no picture.
void WriteName(BinStream& s, int texture) {
    const char* name = texture != -1 ? hooks::GetTextureName(texture) : nullptr;
    if (!name || !*name) {
        s.WriteDWORD(0);
        return;
    }
    const int n = int(std::strlen(name)) + 1;
    s.WriteDWORD(n);
    s.Write(name, n);
}

// A name of L bytes that must end within them; false for a length the file
// cannot hold.
bool ReadName(BinStream& s, std::string& out) {
    if (s.Size() - s.ReadPos() < 4) return false;
    const uint32_t n = s.ReadDWORD();
    // Tested before the string is made, so a damaged length cannot ask for a huge block of memory.
    if (n > uint32_t(s.Size() - s.ReadPos())) return false;
    std::string text(n, '\0');
    if (n && s.Read(text.data(), int(n)) != int(n)) return false;
    const size_t end = text.find('\0');
    if (n && end == std::string::npos) return false;  // the name must end within its length
    out.assign(text, 0, n ? end : 0);
    return true;
}

}  // namespace

// Writes the tag, the count, the dense lists with the closed setting, extrusion, falloff, repeats,
// and the colour, depth and specular names. LoadStoreFile relies on exactly this order. Textures
// are stored by name, as ids are looked up again on loading.
void PictTool::SaveStoreFile(const char* path) {
    MemoryBinStream s;
    const int n = PointCount();
    s.WriteDWORD(int(kPictFileTag));
    s.WriteDWORD(n);
    WriteDensePointLists(s, *this, n);
    s.Write(&PictExtrusion, 4);
    s.Write(&PictFalloff, 4);
    s.WriteDWORD(PictRepeats);
    WriteName(s, PictColorTexture);
    WriteName(s, PictDepthTexture);
    WriteName(s, PictSpecularTexture);
    s.SaveAs(path);
}

bool PictTool::LoadStoreFile(const char* path) {
    MemoryBinStream s;
    s.Open(path);
    if (s.Size() < 8 || s.ReadDWORD() != kPictFileTag) {
        hooks::Log("Picture tool: %s is not a PIC2 file", path ? path : "");
        return false;
    }
    const uint32_t n = s.ReadDWORD();
    // 33 bytes a point and 16 of settings must fit in the file.
    const int64_t left = int64_t(s.Size()) - s.ReadPos();
    // The 16 bytes are the closed setting, extrusion, falloff and repeats; the 12 are the lengths
    // of the three names. A file with 2 points must therefore have at least 66 + 28 = 94 bytes
    // left.
    if (int64_t(n) * 33 + 16 + 12 > left) {
        hooks::Log("Picture tool: %s holds %u points in %lld bytes, not read", path, n, (long long)left);
        return false;
    }
    if (!ReadDensePointLists(s, *this, int(n))) return false;
    s.Read(&PictExtrusion, 4);
    s.Read(&PictFalloff, 4);
    const int repeats = int(s.ReadDWORD());
    // Kept to 1 to 10, so 0 becomes 1 and 50 becomes 10. A count of 0 would make the strip's width
    // 0.
    PictRepeats = repeats < 1 ? 1 : (repeats > 10 ? 10 : repeats);
    Rebuild();
    int* textures[3] = {&PictColorTexture, &PictDepthTexture, &PictSpecularTexture};
    // A damaged name costs only its own picture; the points and settings read before it stay
    // loaded.
    for (int* t : textures) {
        std::string name;
        if (!ReadName(s, name)) {
            hooks::Log("Picture tool: a texture name of %s is damaged; no picture there", path);
            name.clear();
        }
        *t = name.empty() ? -1 : hooks::LoadTextureFile(name.c_str(), 0, 0);
    }
    return true;
}

// ---------------------------------------------------------------------------
// PictPen

void PictPen::ColorAndSpecular(float x, float y, float* colour, float* factors, float) {
    const float s = x + 0.5f, t = 1 - (y + 0.5f);
    const float none[4] = {0, 0, 0, 0};
    float c[4] = {0, 0, 0, 0};
    if (colour_.Width > 0) SampleTextureBilinear(colour_, s, t, false, false, none, c);
    for (int i = 0; i < 4; ++i) colour[i] = c[i] / 255.0f;
    float base = 1 - 4 * y * y;
    base = base < 0 ? 0 : base;
    // The same falloff as in PictTool::PictureCoverage. It weakens opacity and depth, but not the
    // specular factor.
    const float f = std::pow(base, 8 * falloff_ * falloff_);
    colour[3] *= f;
    float depth = 0, specular = 1;
    if (depth_.Width > 0) {
        float d[4];
        SampleTextureBilinear(depth_, s, t, false, false, none, d);
        // Extrusion moves the level that counts as flat. At 0, a sample of 128 gives 0 and 255
        // gives about 0.5, while darker samples go below zero. At 1 the flat level is 0, so the
        // picture only raises; at -1 it is 256, so it only lowers.
        depth = (d[1] - (1 - extrusion_) * 128) * f / 255.0f;
    }
    if (specular_.Width > 0) {
        float p[4];
        SampleTextureBilinear(specular_, s, t, false, false, none, p);
        specular = p[1] / 255.0f;
    }
    factors[0] = depth;
    factors[1] = specular;
    factors[2] = factors[3] = 0;
}

// ---------------------------------------------------------------------------
// TextTool and the font type

bool _WinFont::IsCompatibleType(const char* typeName, int) { return typeName && std::strstr(typeName, "int"); }

TextTool::TextTool() { RegisterMembers(); }

void TextTool::GetStoreKind(_str* kind, _str* extension) {
    if (kind) kind->Set("Text");
    if (extension) extension->Set("text");
}

void TextTool::StoreText() { StoreToolData(this); }
void TextTool::RestoreText() { RestoreToolData(this); }

// ---------------------------------------------------------------------------
// The curve's arrays for the undo steps

namespace {
CurveTool* CurveToolAt(int id) { return dynamic_cast<CurveTool*>(ToolAt(id)); }
// Copies the bits rather than converting the number, so a float comes back from the undo data
// exactly as it was.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
float FromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
}  // namespace

// Gives the active tool's place in the registry, which GetCurveArrays and SetCurveArrays take as
// their id, or -1 when the active tool is not a curve tool. Tools derived from CurveTool count as
// well.
int ActiveCurveToolId() {
    BasicTool* active = GetActiveTool();
    if (!dynamic_cast<CurveTool*>(active)) return -1;
    for (int i = 0; i < ToolCount(); ++i)
        if (ToolAt(i) == active) return i;
    return -1;
}

// Copies the points into flat arrays, three floats for each vector, with the bits of the radius in
// first and of the depth in second. Entries missing from a shorter list stay zero. With no curve
// tool at this id, out is left unchanged.
bool GetCurveArrays(int toolId, CurveArrays& out) {
    CurveTool* tool = CurveToolAt(toolId);
    if (!tool) return false;
    const int n = tool->PointCount();
    out.positions.assign(size_t(n) * 3, 0.0f);
    out.vectors.assign(size_t(n) * 3, 0.0f);
    out.first.assign(size_t(n), 0);
    out.second.assign(size_t(n), 0);
    out.flags.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        for (int a = 0; a < 3; ++a) {
            out.positions[size_t(i) * 3 + size_t(a)] = tool->Positions[i][a];
            if (i < tool->Directions.Count()) out.vectors[size_t(i) * 3 + size_t(a)] = tool->Directions[i][a];
        }
        if (i < tool->Radii.Count()) out.first[size_t(i)] = Bits(tool->Radii[i]);
        if (i < tool->Depths.Count()) out.second[size_t(i)] = Bits(tool->Depths[i]);
        if (i < tool->SharpFlags.Count()) out.flags[size_t(i)] = tool->SharpFlags[i];
    }
    return true;
}

bool SetCurveArrays(int toolId, const CurveArrays& in) {
    CurveTool* tool = CurveToolAt(toolId);
    if (!tool) return false;
    tool->Clear();
    // The flags array sets the number of points, so it has to hold one entry for each point even
    // when no point is sharp.
    const size_t n = in.flags.size();
    for (size_t i = 0; i < n; ++i) {
        // Entries the arrays lack take the origin and zero.
        auto at = [](const std::vector<float>& v, size_t k) { return k < v.size() ? v[k] : 0.0f; };
        tool->Positions.Add(comms::cVec3(at(in.positions, i * 3), at(in.positions, i * 3 + 1), at(in.positions, i * 3 + 2)));
        tool->Directions.Add(comms::cVec3(at(in.vectors, i * 3), at(in.vectors, i * 3 + 1), at(in.vectors, i * 3 + 2)));
        tool->Radii.Add(i < in.first.size() ? FromBits(in.first[i]) : 0.0f);
        tool->Depths.Add(i < in.second.size() ? FromBits(in.second[i]) : 0.0f);
        tool->SharpFlags.Add(in.flags[i]);
    }
    // The closed setting is not part of the arrays, so the curve is rebuilt with whatever it is
    // now.
    tool->Rebuild();
    return true;
}

// ---------------------------------------------------------------------------
// The instances

CurveTool& GetCurveTool() {
    // Built on the first call, and the constructor registers the members at that moment.
    static CurveTool* tool = new CurveTool();  // lives until exit, like every tool
    return *tool;
}
PictTool& GetPictTool() {
    static PictTool* tool = new PictTool();
    return *tool;
}
TextTool& GetTextTool() {
    static TextTool* tool = new TextTool();
    return *tool;
}

}  // namespace paint

using namespace paint;

QUIL_MEMBERS(paint::CurveTool)
fillreg::PrepareHandlers();
EnsureCurveEnumerations();
SharedIndex(this, &CurveWhatToDo, "WhatToDo", "CURVE_WHAT_TO_DO");
Shared<_bool>(this, &CurveIgnoreBackFaces, "IgnoreBackFaces");
Shared<_bool>(this, &CurveClosed, "ClosedCurve");
Shared<_bool>(this, &CurveUseSpacing, "UseSpacing");
fillreg::NextFlags(false);
::RegisterMember<Delimiter>(this, &separator, "D", nullptr, 1);
Shared<CtrlFSlider>(this, &CurveSpacing, "Spacing", new FloatSliderRange{0.25f, 10, 1, 100, 0}, 1);
Shared<CtrlFSlider>(this, &CurveSpacingJitter, "SpacingJitter", fillreg::Range(0, 1, 0), 1);
Shared<CtrlFSlider>(this, &CurvePosJitter, "PosJitter", fillreg::Range(0, 2, 0), 1);
Shared<CtrlFSlider>(this, &CurveRotJitter, "RotJitter", fillreg::Range(0, 360, 0), 1);
Shared<CtrlFSlider>(this, &CurveRadiusJitter, "RadiusJitter", fillreg::Range(0, 1, 0), 1);
Shared<CtrlFSlider>(this, &CurveDepthJitter, "DepthJitter", fillreg::Range(0, 1, 0), 1);
fillreg::NextFlags(false);
::RegisterMember<Delimiter>(this, &separator, "D", nullptr, 1);
// The stored number is a position in CURVE_SHAPES_ENUM, although the member goes by another name.
SharedIndex(this, &CurveProfile, "CURVE_PROFILE", "CURVE_SHAPES_ENUM");
Shared<CtrlFSlider>(this, &CurveProfileLength, "CurveProfileLength", fillreg::Range(0, 1, 0));
Shared<CtrlFSlider>(this, &CurveDepthModulator, "CurveDepthModulator", Modulator());
Shared<CtrlFSlider>(this, &CurveRadiusModulator, "CurveRadiusModulator", Modulator());
Shared<CtrlFSlider>(this, &CurveOpacityModulator, "CurveOpacityModulator", Modulator());
CloseList(this, "STORE_CURVE", "RESTORE_CURVE", &CurveTool::StoreCurve, &CurveTool::RestoreCurve, "Curve");
QUIL_MEMBERS_END

QUIL_MEMBERS(paint::PictTool)
fillreg::PrepareHandlers();
EnsureCurveEnumerations();
SharedIndex(this, &CurveWhatToDo, "WhatToDo", "CURVE_WHAT_TO_DO");
Shared<_TextureID>(this, &PictDepthTexture, "DepthTexture");
Shared<_TextureID>(this, &PictColorTexture, "ColorTexture");
Shared<_TextureID>(this, &PictSpecularTexture, "SpecularTexture");
// The same limits that LoadStoreFile clamps to; change both together.
Shared<CtrlISlider>(this, &PictRepeats, "NumRepeats", new IntSliderRange{1, 10, 1});
Shared<CtrlFSlider>(this, &PictFalloff, "Falloff", fillreg::Range(0, 1, 0));
Shared<CtrlFSlider>(this, &PictExtrusion, "PExtrusion", fillreg::Range(-1, 1, 0));
Row(this, "D");
Shared<_bool>(this, &CurveIgnoreBackFaces, "IgnoreBackFaces");
Shared<_bool>(this, &CurveClosed, "ClosedCurve");
Shared<CtrlFSlider>(this, &CurveDepthModulator, "CurveDepthModulator", Modulator());
Shared<CtrlFSlider>(this, &CurveRadiusModulator, "CurveRadiusModulator", Modulator());
Shared<CtrlFSlider>(this, &CurveOpacityModulator, "CurveOpacityModulator", Modulator());
CloseList(this, "STORE_PICT", "RESTORE_PICT", &PictTool::StorePict, &PictTool::RestorePict, "Pict");
QUIL_MEMBERS_END

QUIL_MEMBERS(paint::TextTool)
fillreg::PrepareHandlers();
// The result is not needed; the call makes the first lookup, which registers the font type before
// any member uses it.
GetTypeHandler<_WinFont>();
EnsureCurveEnumerations();
Shared<_WinFont>(this, &TextFont, "TextFont");
fillreg::NextFlags(true);
::RegisterMember<_str>(this, &TextToType, "TypeTextThere");
SharedIndex(this, &CurveWhatToDo, "WhatToDo", "CURVE_WHAT_TO_DO");
Shared<_bool>(this, &CurveIgnoreBackFaces, "IgnoreBackFaces");
Shared<_bool>(this, &CurveClosed, "ClosedCurve");
Shared<_bool>(this, &TextFlip, "FlipText");
Shared<CtrlFSlider>(this, &CurveDepthModulator, "CurveDepthModulator", Modulator());
Shared<CtrlFSlider>(this, &CurveRadiusModulator, "CurveRadiusModulator", Modulator());
Shared<CtrlFSlider>(this, &CurveOpacityModulator, "CurveOpacityModulator", Modulator());
CloseList(this, "STORE_TEXT", "RESTORE_TEXT", &TextTool::StoreText, &TextTool::RestoreText, "Text");
QUIL_MEMBERS_END
