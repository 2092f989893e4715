#pragma once
// The curve family of paint tools: CurveTool draws strokes along an edited
// curve on the painted surface, PictTool lays up to three pictures (colour,
// depth, specular) along it with its pen shape PictPen, and TextTool lays a
// typed text along it. Their settings are shared by the three tools, so the
// panels of all three edit the same values.

#include <cstdint>

#include "ClassEngine/dstring.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"
#include "comms/core/curve.h"
#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"
#include "paint/strokes/navy_acceptor.h"
#include "paint/strokes/pattern_image.h"
#include "paint/pens/pen_shape.h"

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

// The navigation acceptor the curve tools' panels drive.
class CurveNavy : public NavyAcceptor {};
CurveNavy& CurveNavigator();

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
    // The curve lies on the surface (its points were picked there).
    bool OnSurface = true;

    int PointCount() const { return Positions.Count(); }
    // Empties the curve.
    void Clear();
    // Rebuilds the spline through the points (parameter: the length along
    // them; sharp flags give corners).
    void Rebuild();
    // The curve's radius at the fraction e (0..1) of its points, between
    // the point radii.
    float CurveRadiusAt(float e) const;

    // 1 while "UseSpacing" is on (the spacing and jitter rows show), else 2.
    int GetMemberMask() override { return CurveUseSpacing ? 1 : 2; }
    float GetOrderKey() override { return 7.0f; }
    bool IsActive() override { return active; }
    void OnActivate() override {
        active = true;
        grabbedPoint = -1;
    }
    void OnDeactivate() override { active = false; }
    bool OnKeyDown(int key) override { return CurveKey(key); }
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
    bool CurveKey(int key);
    bool PenNearCurvePoint();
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
extern _str TextToType;     // "TypeTextThere", "Some text" at start
extern bool TextFlip;       // "FlipText"

class TextTool : public CurveTool {
    QUIL_REFLECTED(TextTool)
public:
    TextTool();

    DString text;

    float GetOrderKey() override { return 7.5f; }
    const char* GetHintKey() override { return "TEXT_TOOL_HINT"; }
    const char* GetWorkHintKey() override {
        return PointCount() ? "TEXT_TOOL_HINT_WORKHINT" : "TEXT_TOOL_HINT_ADD_POINT";
    }
    const char* GetNameKey() override { return "TEXT_TOOL"; }
    void GetStoreKind(_str* kind, _str* extension) override;
    // -1 with "FlipText".
    float CurveAcrossSign() override { return TextFlip ? -1.0f : 1.0f; }

    void StoreText();
    void RestoreText();
};

CurveTool& GetCurveTool();
PictTool& GetPictTool();
TextTool& GetTextTool();

}  // namespace paint
