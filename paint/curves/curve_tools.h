#pragma once
// The curve family of paint tools: CurveTool draws strokes along an edited
// curve on the painted surface, PictTool lays up to three pictures (colour,
// depth, specular) along it with its pen shape PictPen, and TextTool lays a
// typed text along it. Their settings are shared by the three tools, so the
// panels of all three edit the same values.

#include <cstdint>
#include <string>
#include <vector>

#include "ClassEngine/dstring.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"
#include "comms/core/curve.h"
#include "comms/core/math.h"
#include "comms/core/spline.h"
#include "paint/tools/basic_tool.h"
#include "paint/strokes/navy_acceptor.h"
#include "paint/strokes/pattern_image.h"
#include "paint/pens/pen_shape.h"

class BinStream;

namespace voxel {
class VoxTreeBranch;
}

namespace paint {

// ---- the shared settings of the curve family

extern int CurveWhatToDo;  // "WhatToDo": 0 "CURVE_PAINT", 1 "CURVE_ERASE", 2 "CURVE_FREEZE", ...
extern bool CurveIgnoreBackFaces;
extern bool CurveClosed;      // "ClosedCurve"
extern bool CurveUseSpacing;  // "UseSpacing"
extern float CurveSpacing;    // 0.25 .. 10, shown as 100 / value
extern float CurveSpacingJitter, CurvePosJitter, CurveRotJitter, CurveRadiusJitter, CurveDepthJitter;
extern int CurveProfile;  // "CURVE_PROFILE" in "CURVE_SHAPES_ENUM"
extern float CurveProfileLength;
extern float CurveDepthModulator, CurveRadiusModulator, CurveOpacityModulator;
// The mirror sign of the curve being applied: -1 while a copy mirrored in an
// odd number of axes is applied, else 1.
extern float CurveFlip;

// Fills "CURVE_SHAPES_ENUM" and "CURVE_WHAT_TO_DO" when they are empty.
void EnsureCurveEnumerations();

// The navigation acceptor the curve tools' panels drive: it turns, moves and
// scales the curve of the active curve tool.
class CurveNavy : public NavyAcceptor {
public:
    void Rotate(float x, float y, float angle) override;
    void Move(float dx, float dy) override;
    void Scale(float x, float y, float factor, float w) override;
    void Reset() override {}
};
CurveNavy& CurveNavigator();

// The curve data record tags: "CUR2" is written, all three are read.
constexpr uint32_t kCurveTagV0 = uint32_t('C') << 24 | uint32_t('U') << 16 | uint32_t('R') << 8 | 'V';
constexpr uint32_t kCurveTagV1 = uint32_t('C') << 24 | uint32_t('U') << 16 | uint32_t('R') << 8 | '1';
constexpr uint32_t kCurveTagV2 = uint32_t('C') << 24 | uint32_t('U') << 16 | uint32_t('R') << 8 | '2';

// The profile along the curve: direction x, y, z, radius, depth.
using CurveProfileValue = comms::cVec<float, 5>;

// A point's coordinates relative to the curve (LocateOnCurve), in band
// widths: along the curve (curve length in radii), across it, forward along
// the tangent and up along the curve's direction; the curve parameter and
// direction at the nearest point, the band's width and depth there.
struct CurveCoordinates {
    float along = 0, across = 0, forward = 0, up = 0;
    float t = 0;
    comms::cVec3 normal{0, 0, 0};
    float width = 1, depth = 1;
};

// One dab of the curve's dab row: where and how the pen lands (the curve
// parameter, the jittered position, the curve's direction, tangent and side
// there, the pen radius, depth and turn); paints is false for a dab of zero
// radius, which is skipped.
struct CurveDab {
    float t = 0;
    int counter = 0;
    comms::cVec3 position{0, 0, 0}, direction{0, 0, 0}, tangent{0, 0, 0}, side{0, 0, 0};
    // depth: the pen depth the dab paints with, the pen's sign times the
    // profile's (jittered) depth.
    float radius = 0, depth = 0, rotation = 0;
    // The stroke travel this dab adds, in pen lengths: the distance from the
    // previous painting dab over the radius, over the strip pen's length
    // ratio while a strip pen is current (0 for a dab that paints nothing).
    float travel = 0;
    bool paints = true;
};
// A vertex of the picture band: position, colour, two texture coordinates.
struct PictureBandVertex {
    float x, y, z;
    uint32_t colour;
    float u, v, u2, v2;
};
static_assert(sizeof(PictureBandVertex) == 32);
// The picture band holds at most this many vertices (two per sample).
constexpr int kMaxPictureBandVertices = 40000;
// The band's samples (30 per segment) and vertices for a curve of that many
// points.
void PictureBandCounts(int points, int* samples, int* vertices);

// A curve never lays more dabs than this.
constexpr int kMaxCurveDabs = 100000;

// The plane point the curve's plane operations pull to (model units), set
// per sample by the sweep and per dab by the dab row.
extern comms::cVec3 CurvePlanePoint;
// "CURVE_SETPLANE": pulls the sample to the plane through CurvePlanePoint
// with the stroke plane normal; "CURVE_ABSOLUTE": the same, then paints with
// the pen from there. Both answer the pen's depth weight, 0 outside the unit
// circle of the pen-local pair.
float CurveSetPlaneCallback(float scale, void* record, float b, float c);
float CurveAbsoluteCallback(float scale, void* record, float b, float c);

class CurveTool : public BasicTool {
    QUIL_REFLECTED(CurveTool)
public:
    CurveTool();

    bool active = false;
    int grabbedPoint = -1;  // -1 none
    // The curve's points: position, direction, radius, a second value and a
    // flag byte each, and the spline through them.
    DynArray<comms::cVec3> Positions;
    DynArray<comms::cVec3> Directions;
    DynArray<float> Radii;
    DynArray<float> Depths;
    DynArray<uint8_t> SharpFlags;
    comms::CurveSpline Spline;
    // Direction, radius and depth along the curve, keyed at each point's
    // curve parameter.
    comms::cSplineTCB<CurveProfileValue> Profile;
    // The curve lies on the surface (its points were picked there).
    bool OnSurface = true;
    // The curve's length measured in mean radii of its points.
    float Length = 0;
    // Set by the band application: the band's width factor and the side
    // the band's across direction points to.
    float WidthScale = 1;
    float SideSign = 1;

    int PointCount() const { return Positions.Count(); }
    // Empties the five point lists (their storage, the spline and the
    // profile are kept).
    void Clear();
    // Rebuilds the spline and the profile from the points: the curve
    // parameter runs 0..1 in proportion to the length in radii; nothing is
    // rebuilt with fewer than 2 points.
    void Rebuild();
    // The mean of the points, zero without points.
    comms::cVec3 Centroid() const;
    // The curve data record: "CUR2" is written; "CURV", "CUR1" and "CUR2"
    // are read. A record of another tag, or one whose count the stream cannot
    // hold, is refused (false) and the curve stays as it was.
    void WriteCurves(BinStream& stream);
    bool ReadCurves(BinStream& stream);
    // The curve's radius at the fraction e (0..1) of its points, between
    // the point radii.
    float CurveRadiusAt(float e) const;

    // 1 while "UseSpacing" is on (the spacing and jitter rows show), else 2.
    int GetMemberMask() override { return CurveUseSpacing ? 1 : 2; }
    float GetOrderKey() override { return 7.0f; }
    ToolIcon GetIcon() override;
    // Rebuilds the options panel when the member mask changes.
    void ProcessInput() override;
    // One curve data record per store file; loading answers false.
    void SaveStoreFile(const char* path) override;
    bool LoadStoreFile(const char* path) override;
    bool IsActive() override { return active; }
    void OnActivate() override {
        active = true;
        grabbedPoint = -1;
    }
    void OnDeactivate() override { active = false; }
    bool OnKeyDown(int key) override { return CurveKey(key); }
    // A press adds, picks, inserts or toggles a point; a release lets go.
    bool OnLeftButtonDown() override;
    bool OnLeftButtonUp() override;
    bool OnRightButtonDown() override;
    bool OnRightButtonUp() override;
    // Per frame: drags the picked point and draws the curve once per
    // symmetry pass.
    void DrawOverlay() override;
    const char* GetHintKey() override { return "CURVE_TOOL_HINT"; }
    const char* GetWorkHintKey() override {
        return PointCount() ? "CURVE_TOOL_HINT_WORKHINT" : "CURVE_TOOL_HINT_ADD_POINT";
    }
    const char* GetNameKey() override { return "CURVE_TOOL"; }
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    bool AllowsInvert() override { return true; }
    bool ShowsPatternInCursor() override { return true; }
    bool ShowsPenPreview() override { return true; }
    bool UsesColourDependence() override { return true; }
    bool AllowsAreaStrokes() override { return false; }
    bool AllowsSourcePolyStroke() override { return false; }
    bool AllowsPreviewStrokes() override { return false; }
    bool AllowsLineStrokes() override { return false; }
    void GetStoreKind(_str* kind, _str* extension) override;
    // False while the pen's pick lies within 1.2 point radii of a curve
    // point.
    bool AllowsPenGestures() override { return !PenNearCurvePoint(); }
    int GetStrokeFlags() override { return 0; }

    // ---- the curve family's own operations
    // The side the curve's stamp runs across to: 1.
    virtual float CurveAcrossSign() { return 1.0f; }
    // Draws the curve preview (mirroredPass: a symmetric copy).
    virtual void DrawCurve(bool mirroredPass);
    // The stamp coordinates (stamp[0], stamp[1]) and weight of a micro-vertex
    // and of a texel at u along and v across the curve: weight 1, the stamp
    // left as it is.
    virtual float PictureCoverage(float stamp[2], float u, float v);
    virtual float PictureTexelCoverage(float stamp[2], float u, float v);

    // ---- the curve's editing (the curve tool's behaviour)
    // Enter applies the curve once per symmetry pass, Esc leaves the toggle
    // mode or empties the curve, Backspace removes the last point and Delete
    // the picked or hovered one.
    bool CurveKey(int key);
    bool PenNearCurvePoint();
    // The frame's pick lies within 1.2 radii of a point.
    bool IsPickNearPoint();
    // A press at p: picks the point within its radius, toggles the nearest
    // sharp flag in the toggle mode, inserts on the curve or appends (only
    // with r > 0). A press from the other space starts a new curve.
    void AddOrPickPoint(const comms::cVec3& direction, const comms::cVec3& p, float r, float depth, bool textureView);
    void RemoveLastPoint();
    void InsertPoint(int at, const comms::cVec3& p, const comms::cVec3& d, float r, float depth);
    void RemovePoint(int i);
    // Reshaping about the centroid; each snaps the points back onto the
    // surface and none rebuilds.
    void MoveBy(const comms::cVec3& v);
    void ScaleBy(float f);
    void RotateByDrag(const comms::cVec3& p, const comms::cVec3& v);
    void FlattenToLine();
    void RoundToCircle(float radius);
    // Moves the points onto the surface along their directions; the largest
    // move in radii (0 in the texture view).
    float SnapToSurface();
    comms::cVec3 SurfaceDirectionAt(const comms::cVec3& position, int face, float radius, const comms::cVec3& direction);
    // Up to 5 rounds of halving the segments and snapping, until no point
    // moves by 0.2 radii.
    void SubdivideOnSurface();
    void InsertMidpoints();

    // ---- curve coordinates
    bool HasSegments() const { return PointCount() > 1; }
    CurveProfileValue ProfileValueAt(float t);
    // The segment and its fraction at curve parameter t.
    comms::CurvePos LocateParam(float t) const;
    // The same for a run of rising parameters, the search going on from
    // *cursor (start it at 0).
    comms::CurvePos LocateParamRising(float t, int* cursor) const;
    // The fraction of t within the segment (the last one, at its end, past
    // the segments).
    comms::CurvePos SegmentFraction(int segment, float t) const;
    comms::cVec3 CurvePointAt(float t) const;
    comms::cVec3 CurveTangentAt(float t) const;
    // The band's width and depth factors of "CURVE_PROFILE" at t (at least
    // 0.01 each) and 1.
    void ProfileAt(float t, float out[3]) const;
    // The curve point nearest to p, strictly inside the curve and within the
    // local radius (half of it on the surface).
    bool NearestOnCurve(const comms::cVec3& p, float* t, comms::cVec3* direction, float* accept);
    // p's curve coordinates; p becomes its offset from the curve times
    // SideSign.
    CurveCoordinates LocateOnCurve(comms::cVec3& p);

    // ---- applying and drawing
    void SymmetryCounts(int* x, int* y, int* z) const;
    // Enter: the curve applied once per symmetry pass and restored after.
    void ApplySymmetric();
    // Applies the curve as WhatToDo says: a row of dabs with "UseSpacing",
    // else a band over the micro-vertices near the curve.
    virtual void ApplyCurve();
    // The dab row: N + 1 dabs for a curve of N radii times "Spacing", with the
    // same jitter on every call.
    std::vector<CurveDab> PlanDabs();
    void StampAlongCurve();
    void SweepFaces(const std::vector<int>& faces, bool texture, float (*op)(float, void*, float, float));
    // Of the candidate faces, those whose sphere (texture circle in the
    // texture view) comes within 1.3 times its radius plus the band's width
    // of the curve; and the band swept over them.
    // The band over a face stored as texels of its render target's grid.
    void SweepFaceTexels(int face, bool texture, float (*op)(float, void*, float, float));
    std::vector<int> FacesNearCurve(const std::vector<int>& candidates);
    void ApplyCurveToFaces(const std::vector<int>& candidates, float (*op)(float, void*, float, float));
    // The band of a curve in texels of the current render target over its
    // faces, each face moved to the texture's repeat nearest the curve.
    void SweepTextureCurve(float (*op)(float, void*, float, float));
    // The band on the cell-mesh vertices of a volume layer's volume placed
    // by M: each vertex near the curve goes to op, by default the grid
    // operation of "WhatToDo" (the plane modes paint). A volume with no cell near the
    // curve is left alone; otherwise it goes to surface mode first. True
    // when a cell was painted (its backup copy made, marked changed).
    bool ApplyToVolumeSurface(voxel::VoxTreeBranch* layer, const comms::cMat4& M,
                              float (*op)(float, void*, float, float) = nullptr);
    // The volumes shown in the paint room ("ShowBetaTools" and
    // "ShowVoxelsInPaintRoom"), then the current volume layer, each once;
    // one volume undo step when any changed.
    void ApplyToVolumeSurfaces(float (*op)(float, void*, float, float) = nullptr);
    void DrawCurve2D();
    void DrawPictureOverCurve2D(float falloff, int texture, float width, float height);
    // Fills the picture band of a picture w x h (texture W0 x H0) along the
    // curve; screen maps it into the texture view. The number of samples.
    int BuildPictureBand(float w, float h, float W0, float H0, uint32_t tint, bool flip, bool screen,
                         float acrossSign, std::vector<PictureBandVertex>& vertices, std::vector<uint16_t>& indices);
    void DrawControlCircles2D(uint32_t colour);
    int UpdateHoveredPoint();
    void DrawInsertMarker();
    int BandSamples(int perSegment) const;
    void DrawPictureOverCurve(float falloff, int texture, float width, float height, bool flip, bool highlight);
    void SetCircle();
    void SetLine();
    void Subdiv();
    void Equdist();
    void ToggleHardness();
    void StoreCurve();
    void RestoreCurve();
};

// ---- the picture tool

// The picture tool's settings, shared by every picture tool.
extern int PictDepthTexture, PictColorTexture, PictSpecularTexture;  // -1 none
extern int PictRepeats;                                            // "NumRepeats", 1 .. 10
extern float PictFalloff;                                          // 0 .. 1
extern float PictExtrusion;                                        // "PExtrusion", -1 .. 1
// The picture laid along the curve: the shown texture's width times the
// repeat count, and its height; 0 until the curve is first drawn.
extern float PictPictureWidth, PictPictureHeight;

constexpr uint32_t kPictFileTag = uint32_t('P') << 24 | uint32_t('I') << 16 | uint32_t('C') << 8 | '2';

class PictTool : public CurveTool {
    QUIL_REFLECTED(PictTool)
public:
    PictTool();

    PatternImage ColorPicture, DepthPicture, SpecularPicture;
    bool firstUse = true;

    float GetOrderKey() override { return 7.6f; }
    const char* GetHintKey() override { return "PICT_TOOL_HINT"; }
    const char* GetNameKey() override { return "PICT_TOOL"; }
    ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    void GetStoreKind(_str* kind, _str* extension) override;
    // Enter without modifiers lays the pictures along the curve; other keys
    // edit the curve.
    bool OnKeyDown(int key) override;
    // The first frame loads the default pictures.
    void ProcessInput() override;
    // "PIC2": the curve's points, the settings and the three texture names.
    void SaveStoreFile(const char* path) override;
    bool LoadStoreFile(const char* path) override;
    void DrawCurve(bool mirroredPass) override;
    float PictureCoverage(float stamp[2], float u, float v) override;
    float PictureTexelCoverage(float stamp[2], float u, float v) override { return PictureCoverage(stamp, u, v); }

    // Lays the pictures along the curve with a PictPen (the Enter apply).
    void ApplyPictures(int key);
    void StorePict();
    void RestorePict();
};

// The pen shape of the picture tool: colour, depth and specular from the
// tool's three pictures.
class PictPen : public BasicPenShape {
public:
    PictPen(PatternImage& colour, PatternImage& depth, PatternImage& specular, float extrusion, float falloff)
        : colour_(colour), depth_(depth), specular_(specular), extrusion_(extrusion), falloff_(falloff) {}
    // At pen-local (x, y) in -0.5 .. 0.5: the colour picture (0..1) with its
    // alpha faded across the stroke by (1 - 4y^2)^(8 falloff^2); factors
    // {depth, specular, 0, 0}: depth 0 and specular 1 without their
    // pictures.
    void ColorAndSpecular(float x, float y, float* colour, float* factors, float lod) override;

private:
    PatternImage& colour_;
    PatternImage& depth_;
    PatternImage& specular_;
    float extrusion_;
    float falloff_;
};

// ---- the text tool

// Windows font choices held in an int: shown and edited in panels, never
// written to XML or copied between records.
class _WinFont : public BaseClass {
    QUIL_VALUE_TYPE(_WinFont)
    void ResetMembers(void*) override {}
    void SaveToXml(XmlNode*, void*, void*) override {}
    bool LoadFromXml(XmlNode*, void*, ErrorCollector*, void*) override { return true; }
    bool CopyMembers(void*, void*, BaseClass*, void*, void*, LinkHandleList*) override { return true; }
    bool IsCompatibleType(const char* typeName, int size) override;
};

extern int TextFont;        // "TextFont"
extern _str TextToType;     // "TypeTextThere", empty at start
extern bool TextFlip;       // "FlipText"
// The text picture shared with the voxel tool's text mode: its texture (-1
// none), the text's extent in pixels (1 x 1 before the first build), the
// thickness of the text mesh in picture pixels (8) and the request to write
// the mesh file "Temp/text.obj" on the next rebuild (cleared by every
// rebuild).
extern int TextTexture;
extern int TextWidth, TextHeight;
extern float TextDepth;
extern bool TextMeshRequested;

// The "TEX3" store file of the text tool.
constexpr uint32_t kTextFileTag = uint32_t('T') << 24 | uint32_t('E') << 16 | uint32_t('X') << 8 | '3';

class TextTool : public CurveTool {
    QUIL_REFLECTED(TextTool)
public:
    TextTool();

    // The rendered text, coverage in every channel and in alpha, upright in
    // its top-left TextWidth x TextHeight pixels; the part of the picture
    // the text takes.
    PatternImage picture;
    float fx = 1, fy = 1;
    // The text and depth of the last rebuild.
    std::string lastText;
    float lastDepth = 0;

    float GetOrderKey() override { return 7.5f; }
    const char* GetHintKey() override { return "TEXT_TOOL_HINT"; }
    const char* GetWorkHintKey() override {
        return PointCount() ? "TEXT_TOOL_HINT_WORKHINT" : "TEXT_TOOL_HINT_ADD_POINT";
    }
    const char* GetNameKey() override { return "TEXT_TOOL"; }
    ToolIcon GetIcon() override;
    void GetStoreKind(_str* kind, _str* extension) override;
    // -1 with "FlipText".
    float CurveAcrossSign() override { return TextFlip ? -1.0f : 1.0f; }
    // Enter without modifiers paints the text along the curve (the key is
    // taken even when there is nothing to paint); other keys edit the curve.
    bool OnKeyDown(int key) override;
    // Rebuilds the text picture when the font, the text or the depth changed.
    void ProcessInput() override;
    // "TEX3": the curve's points, "ClosedCurve", "TextFont" and the text. A
    // file of another tag, or one too short for the counts it names, is
    // refused (false) before anything changes.
    void SaveStoreFile(const char* path) override;
    bool LoadStoreFile(const char* path) override;
    // The text picture laid over the curve.
    void DrawCurve(bool mirroredPass) override;
    // The text's coverage at u along and v across the curve (0 on and
    // outside the band's borders); the pen is sampled at its centre.
    float PictureCoverage(float stamp[2], float u, float v) override;
    float PictureTexelCoverage(float stamp[2], float u, float v) override { return PictureCoverage(stamp, u, v); }

    // Draws the text into the picture and its texture, and writes the text
    // mesh when it is asked for.
    void RebuildTextPicture();
    // Enter: the text painted along the curve, its height filling the
    // stroke's width.
    void PaintText(int key);
    // The curve's length in local stroke radii, sampled 30 times a point.
    float LengthInRadii();

    void StoreText();
    void RestoreText();
};

// The five point lists, n entries each (missing entries written as zeros),
// then the closed flag: the body that the curve record and the store files
// of the picture and text tools share.
void WriteDensePointLists(BinStream& s, const CurveTool& t, int n);
// Reads what WriteDensePointLists writes into a cleared curve; false (the
// curve left empty) when the stream ends before the lists do. The caller has
// checked that n points fit.
bool ReadDensePointLists(BinStream& s, CurveTool& t, int n);

CurveTool& GetCurveTool();
PictTool& GetPictTool();
TextTool& GetTextTool();

}  // namespace paint
