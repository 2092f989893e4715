#pragma once
// The pen shape: the stamp of a pen over pen-local coordinates x, y in -1..1
// (the dab's unit disc; x along the pen's first in-plane axis, y along the
// second), giving a depth, a colour with coverage and per-texel factors
// (depth, specular, erase). A shape also carries the pen's stroke settings
// (rotation, variations, jitter, flips, spacing) that the brush code reads for
// every dab.
//
// BasicPenShape is the base of the family and a usable shape by itself: depth
// 1 everywhere, white. Its descendants (radial profiles, pattern and strip
// pens) keep its class name, member table and factory, so their settings are
// saved and loaded as a plain "BasicPenShape" record.
//
// Evaluation (Depth, Color, ColorAndSpecular and the clipped forms) runs from
// parallel passes: it only reads the shape and the shared settings, allocates
// nothing and takes no lock. Everything else runs on the main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "ClassEngine/members.h"
#include "comms/core/math.h"

namespace comms {
class cImage;
}

namespace paint {

// Settings shared by all pens, saved with every pen's members and stored
// once. The options' "GeneralPen::PenRotation" is PenRotation.
extern float PenRotation;        // radians; the pen's in-plane rotation
extern bool SharpShapeForAll;    // dense dab spacing for every pen
extern bool FadeOnEdge;          // wide fade on surfaces seen edge-on; cleared by every pen reset

// A navigation binding's action is under way (ui/options/navigation.h):
// the key that lets the brush cursor show is held.
bool IsNavigationKeyPressed();

class BasicPenShape : public BaseClass {
    QUIL_REFLECTED(BasicPenShape)
    BasicPenShape();
    BasicPenShape(const BasicPenShape&) = delete;
    BasicPenShape& operator=(const BasicPenShape&) = delete;

    // Writes the reset values into obj (a BasicPenShape) and clears the shared
    // FadeOnEdge; PenRotation and SharpShapeForAll keep their values.
    void ResetMembers(void* obj) override;

    // --- the shape's own operations, in table order ---
    // Depth at (x, y); lod is a fractional picture level (0 = full
    // resolution) that only picture-based shapes use.
    virtual float Depth(float x, float y, float lod);
    // RGBA 0..1 at (x, y); returns out.
    virtual float* Color(float* out, float x, float y);
    // Colour RGBA and the factors (depth, specular, erase, fourth) at (x, y).
    virtual void ColorAndSpecular(float x, float y, float* colour, float* factors, float lod);
    // Depth inside the square -1..1 on both axes, 0 outside it.
    virtual float ClippedDepth(float x, float y);
    // Colour inside that square, (1, 1, 1, 0) outside it; returns out.
    virtual float* ClippedColor(float* out, float x, float y);
    // Preview textures (-1 while none is made).
    virtual int GetDepthPreview();
    virtual int GetColorPreview();
    // Width over height of the shape's picture.
    virtual float GetAspect();
    // Removes the files of the item (before the library deletes a pen).
    virtual void DeleteItemFiles();
    // Distance from (x, y) to the nearest edge of the shape's picture.
    virtual float EdgeDistance(float x, float y);
    // Loads and frees the picture data (main thread, before evaluation).
    virtual void LoadItemData();
    virtual void FreeItemData();
    // Picture size in texels, (0, 0) without a picture.
    virtual void GetPictureSize(float* width, float* height);

    // Preview handles, owned by the shape; not reflected.
    int32_t DepthPreviewTexture = -1;
    int32_t ColorPreviewTexture = -1;
    // Reflected settings (reset values in ResetMembers).
    float ZeroPressureRadius = 0.15f;  // radius at zero pressure, fraction of the full radius
    float RotationAmplitude = 0.0f;    // degrees
    float DepthModulator = 1.0f;
    float RadiusVariation = 0.0f;      // percent
    float DepthVariation = 0.0f;       // percent
    float OpacityVariation = 0.0f;     // percent
    float HueJitter = 0.0f;            // degrees
    float BrightJitter = 0.0f;         // percent
    float SaturationJitter = 0.0f;     // percent
    float Jitter = 0.0f;               // pen radii
    bool JitterDependsOnPressure = false;
    bool OpacityVariationDependsOnPressure = false;
    bool DepthVariationDependsOnPressure = false;
    bool RadiusVariationDependsOnPressure = false;
    bool RotationAmplitudeDependsOnPressure = false;
    bool RandomFlipX = false;
    bool RandomFlipY = false;
    bool DrawBySpots = false;
    bool RotateAlongMotion = false;
    bool SkipEraser = false;
    bool SharpShape = false;
    bool KeepColorAlongStroke = false;
    bool UseSpacing = false;
    float Spacing = 1.0f;

    // The preview pictures (paint/pens/pen_previews.cpp): the shape's relief lit
    // as grey, its colour (pattern pens with highlights), and the unit normal
    // of its clipped depth at (x, y). The shape's data is loaded for the
    // render and freed again unless it is the current pen or strip.
    static void RenderDepthPreview(BasicPenShape& shape, comms::cImage& picture);
    static void RenderColorPreview(BasicPenShape& shape, comms::cImage& picture);
    static comms::cVec3 SurfaceNormal(BasicPenShape& shape, float x, float y);

protected:
    // Registers the pen settings on this object's member table, each with
    // the member mask (-1 for every mask).
    void RegisterPenMembers(int mask);
    // Renders a 64 x 64 preview with the focal shift at 0.
    int RenderPreviewTexture(bool colour);
};

// Colour previews of pattern pens rendered in this frame (at most 3); the
// frame step sets it to 0.
extern int PreviewBudget;
// The file loads as a texture with a width.
bool TextureFileUsable(const char* name);
// The file loads and no pixel's alpha is above 8.
bool IsTransparentImageFile(const char* name);
// The thumbnail of a pattern pen's colour preview: the user data folder's
// "Temp\Thumbs\pr2_" + the file with "\", "/" and "." made "_" + ".dds".
std::string PatternThumbnailPath(const char* clipFile);

// A pen whose depth depends only on the distance r of the pen-local point
// from the centre: r (after the focal shift) goes through Profile. The
// family keeps the base's class name and member table. RadialPenShape itself
// answers 1 everywhere, also beyond the unit disc.
class RadialPenShape : public BasicPenShape {
public:
    float Depth(float x, float y, float lod) override;
    virtual float Profile(float r);
};

// The six built-in profiles; every one is 0 from r = 1 on.
class SimplePen : public RadialPenShape {  // smooth bell b^2 (2 - b)^2, b = 1 - r
public:
    float Profile(float r) override;
};
class ConePen : public RadialPenShape {  // 1 - r
public:
    float Profile(float r) override;
};
class SharpPen : public RadialPenShape {  // (1 - r)^2
public:
    float Profile(float r) override;
};
class SpherePen : public RadialPenShape {  // sqrt(1 - r^2)
public:
    float Profile(float r) override;
};
class VolcanoPen : public RadialPenShape {  // ring 16 r^2 (1 - r)^2
public:
    float Profile(float r) override;
};
class PlanePen : public RadialPenShape {  // flat to r = 0.75, bell rim to r = 1
public:
    float Profile(float r) override;
};

// The selected pen and strip (owned by their libraries); null until a
// library makes one current.
extern BasicPenShape* CurrentPen;
extern BasicPenShape* CurrentStrip;

// The current pen's jitter amount and whether it follows the pen pressure;
// false when no pen is current.
bool PenJitter(float* amount, bool* followsPressure);
// The pen radius and the current pen's picture size ((0, 0) for pens without
// a picture), for the texel density of the pen pattern; false when no pen is
// current. The outputs are zero when it answers false.
bool PenPattern(float* radius, float* sizeS, float* sizeT);
// Saves the pen library settings (paint/libraries/pen_library.h).
void SavePenSettings();
// The pen's four live channel switches (0 depth, 1 colour, 2 opacity, 3
// specular), which the paint operations read as ui::opt::EnableChannels;
// true.
bool GetPenChannels(bool out[4]);
void SetPenChannels(const bool channels[4]);

// The pen and strip libraries (paint/libraries/pen_library.h), as the presets and the
// library commands read and change them. The current items are CurrentPen
// and CurrentStrip, their indices CurrentPenIndex and CurrentStripIndex
// (brush_dabs.h).
int PenShapeCount();
// Entry index of the pen list; null outside it.
BasicPenShape* PenShapeAt(int index);
int StripCount();
// Entry index of the strip list (entry 0 is the no-strip entry); null
// outside it.
BasicPenShape* StripAt(int index);
// The pattern name of a picture pen or the curve name of a curve pen; empty
// for other pens and outside the list.
std::string PenFileName(int index);
// The pattern name of a strip; empty for the no-strip entry.
std::string StripFileName(int index);
// The random-pen set: pen indices a stroke picks its pens from.
std::vector<int> RandomPenSet();
void SetRandomPenSet(const std::vector<int>& indices);
// Loads what a pen shape (or strip) needs when it becomes current, and
// releases it afterwards; null does nothing.
void ActivatePenShape(BasicPenShape* shape);
void DeactivatePenShape(BasicPenShape* shape);
void DeactivateAllPenShapes();
// The pens mixed into the stroke are dropped and the standard pen comes back:
// the current pen lets its data go, the random-pen set is emptied and the
// first pen of the list becomes current with its data loaded. The frame step
// asks for it while the active tool keeps no pen of its own
// (BasicTool::KeepsSpecialPen) or the source-polygon stroke runs.
void ResetPenShapes();
// Makes pen index current and activates it; without addToRandomSet the
// current pen is deactivated first, with it the index joins the random-pen
// set. Nothing for an index outside the pen list.
void SelectPenShape(int index, bool addToRandomSet);
// Destroys entry index of the pen (strip) list and takes it out of the list.
void ErasePenShape(int index);
void EraseStrip(int index);
// The preview of a picture file made through a temporary picture pen (strip
// pen with strip), which is deleted again; -1 when it made no picture.
int PictureFilePreview(const char* file, bool strip);
// The library's own selection of a pen: marks it and makes its preview.
void MarkPenInLibrary(int index);
// Curve pens: whether a pen is one, its editing mark, and the rebuild of its
// picture after an edit.
bool IsCurvePen(BasicPenShape* shape);
void SetCurvePenEditing(BasicPenShape* shape, bool editing);
void RebuildCurvePen(BasicPenShape* shape);
// Picture pens: the texture of the pen's picture (-1 none), which a release
// sets.
int PatternPenTexture(BasicPenShape* shape);
void SetPatternPenTexture(BasicPenShape* shape, int texture);

// The focal-shift warp of the radial and pattern pens, from the pen option
// "GeneralPen::FocalShift" read at every call: r becomes r^(1 + shift);
// (x, y) keeps its direction and gets that radius. Unchanged while the shift
// is 0 (and (x, y) at the centre). The option is read from parallel passes
// (GetPenParam takes no lock and allocates nothing). A shift beyond -1..1 is taken as
// the nearer end, NaN as 0; a negative radius is left as it is.
float FocalShift();
void ApplyFocalShift(float& r);
void ApplyFocalShiftXY(float& x, float& y);


}  // namespace paint
