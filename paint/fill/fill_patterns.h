#pragma once
// Fill patterns: the procedural fields (optionally with a colour) by which
// the fill tool and the magic wand modulate depth, colour, specular and
// freeze. BasicDistortion is the base; sixteen built-in classes and the user
// pattern CustomPattern (made from a colour and a bump picture) derive from
// it. The parameters of the built-in patterns are class-wide: one value per
// class for the whole program (the three wood classes share theirs), reset to
// the default by every constructor and member reset of the class.
//
// The pattern list and its persistence are in paint/fill/fill_pattern_library.h.

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/math.h"

namespace scene {
class PaintScene;
}

namespace paint {

class PatternImage;
struct PatternCoords;
struct PaintTarget;
struct TexelTarget;

class BasicDistortion : public BaseClass {
public:
    static constexpr const char* kClassName = "BasicDistortion";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new BasicDistortion(); }
    ClassRecord* GetClassRecord() override {
        static ClassRecord* record = ClassRegistry::GetOrCreateRecord(kClassName);
        return record;
    }

    // Reloads the pattern's pictures when their file names changed.
    virtual void RefreshPictures() {}
    // Prepares the mapping of the points to come; true when the pattern wants
    // each point's texture position.
    virtual bool PrepareMapping() { return false; }
    // The scalar at a point of pattern space.
    virtual float Value(comms::cVec3 position) const;
    // The RGBA multiplier at a point: position and normal in pattern space,
    // texturePosition the point's pixel position in its render target's
    // texture ((0, 0) unless PrepareMapping answered true). The base gives
    // white with the value as the fourth component.
    virtual comms::cVec4 Color(const comms::cVec3& position, const comms::cVec3& normal,
                               const float texturePosition[2]) const;
    virtual bool HasColor() const { return false; }
    // Whether the value depends on the point (the fill tool then offers the
    // pattern's scale and anisotropy).
    virtual bool DependsOnPosition() const { return false; }
    // Reads the pattern's pictures again.
    virtual void ReloadPictures() {}
};

// Declares a built-in pattern class: class name, factory, member table.
#define QUIL_PATTERN(ClassName) QUIL_REFLECTED(ClassName)

// ---- patterns of the value alone

class SimpleNoise : public BasicDistortion {
    QUIL_PATTERN(SimpleNoise)
public:
    float Value(comms::cVec3 position) const override;
};

class GaussianNoise : public BasicDistortion {
    QUIL_PATTERN(GaussianNoise)
public:
    float Value(comms::cVec3 position) const override;
};

// ---- the fractal family (every member depends on position)

class FractalNoise : public BasicDistortion {
    QUIL_PATTERN(FractalNoise)
public:
    float Value(comms::cVec3 position) const override;
    bool DependsOnPosition() const override { return true; }
};

class FractalNoise2 : public FractalNoise {
    QUIL_PATTERN(FractalNoise2)
public:
    float Value(comms::cVec3 position) const override;
};

class FractalNoise3 : public FractalNoise {
    QUIL_PATTERN(FractalNoise3)
public:
    float Value(comms::cVec3 position) const override;
};

class FractalNoise4 : public FractalNoise {
    QUIL_PATTERN(FractalNoise4)
public:
    FractalNoise4() { ResetMembers(this); }
    void ResetMembers(void*) override { EdgeThickness = 0.3f; }
    float Value(comms::cVec3 position) const override;
    // Width of the bands along the middle level of the noise.
    static float EdgeThickness;
};

class SinualShape : public FractalNoise {
    QUIL_PATTERN(SinualShape)
public:
    float Value(comms::cVec3 position) const override;
};

class StepsShape : public FractalNoise {
    QUIL_PATTERN(StepsShape)
public:
    StepsShape() { ResetMembers(this); }
    void ResetMembers(void*) override { RelativeWidth = 0.5f; }
    float Value(comms::cVec3 position) const override;
    // Width of a step relative to the period.
    static float RelativeWidth;
};

class SawShape : public FractalNoise {
    QUIL_PATTERN(SawShape)
public:
    SawShape() { ResetMembers(this); }
    void ResetMembers(void*) override { MaximumsPos = 0.75f; }
    float Value(comms::cVec3 position) const override;
    // Position of the tooth's peak within a period.
    static float MaximumsPos;
};

class HexShape : public FractalNoise {
    QUIL_PATTERN(HexShape)
public:
    float Value(comms::cVec3 position) const override;
};

class RandSpheresShape : public FractalNoise {
    QUIL_PATTERN(RandSpheresShape)
public:
    RandSpheresShape() { ResetMembers(this); }
    void ResetMembers(void*) override { SpheresRandomShift = 0.5f; }
    float Value(comms::cVec3 position) const override;
    // Random displacement of the spheres from their regular places.
    static float SpheresRandomShift;
};

class FractalPores : public FractalNoise {
    QUIL_PATTERN(FractalPores)
public:
    FractalPores() { ResetMembers(this); }
    void ResetMembers(void*) override { PoresSize = 0.5f; }
    float Value(comms::cVec3 position) const override;
    static float PoresSize;
};

class FractalPimples : public FractalNoise {
    QUIL_PATTERN(FractalPimples)
public:
    FractalPimples() { ResetMembers(this); }
    void ResetMembers(void*) override { PimplesSize = 0.5f; }
    float Value(comms::cVec3 position) const override;
    static float PimplesSize;
};

// The wood patterns; FractalWood2 and FractalWood3 share FractalWood1's two
// values (and its members).
class FractalWood1 : public FractalNoise {
    QUIL_PATTERN(FractalWood1)
public:
    FractalWood1() { FractalWood1::ResetMembers(this); }
    void ResetMembers(void*) override {
        DistortionDegree = 0.25f;
        DistortionScale = 0.5f;
    }
    float Value(comms::cVec3 position) const override;
    // Strength and scale of the distortion of the rings.
    static float DistortionDegree;
    static float DistortionScale;
};

class FractalWood2 : public FractalWood1 {
    QUIL_PATTERN(FractalWood2)
public:
    float Value(comms::cVec3 position) const override;
};

class FractalWood3 : public FractalWood1 {
    QUIL_PATTERN(FractalWood3)
public:
    float Value(comms::cVec3 position) const override;
};

// ---- the user pattern

// Values of "MTL_MAPTYPE".
constexpr int kCubeMapping = 0;
constexpr int kUVMapping = 1;

class CustomPattern : public BasicDistortion {
    QUIL_PATTERN(CustomPattern)
public:
    CustomPattern() = default;

    _str Name;
    int MappingType = kCubeMapping;
    _str colourFileName;  // the pictures last loaded
    _str bumpFileName;
    int ColorTexture = -1;  // renderer textures, -1 none
    int BumpTexture = -1;
    float EdgeContrast = 0.75f;
    float RotationAngle = 0.0f;  // degrees
    float U_shift = 0.0f;
    float V_shift = 0.0f;
    Delimiter separator;

    // Everything but the three texts back to the defaults.
    void ResetMembers(void* obj) override;
    // 2 with cube mapping (the edge contrast shows), 1 with UV mapping (the
    // rotation and shifts show).
    int GetMemberMask() override { return MappingType == kCubeMapping ? 2 : 1; }
    // Saves the pattern library and refills the pattern list's names.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;

    void RefreshPictures() override;
    bool PrepareMapping() override;
    comms::cVec4 Color(const comms::cVec3& position, const comms::cVec3& normal,
                       const float texturePosition[2]) const override;
    bool HasColor() const override { return true; }
    bool DependsOnPosition() const override { return true; }
    void ReloadPictures() override;

    // The "DeletePattern" command: asks, then removes the fill tool's current
    // pattern from the list.
    void DeletePattern();

    // The colour (0..255) and bump samples at picture coordinates, with the
    // fixed samples for a missing texture.
    void SamplePictures(const float uv[2], float colour[4], float bump[4]) const;
    void SamplePictures(const PatternCoords& at, float colour[4], float bump[4]) const;
};

// The picture coordinates of a cube-mapped custom pattern at a point with its
// normal: the projection of the largest normal component, blended with that
// of the second largest by the weight when the edge is steeper than the
// contrast allows.
PatternCoords CubeMappingCoords(const comms::cVec3& position, const comms::cVec3& normal, float edgeContrast);
// The picture coordinates of a UV-mapped custom pattern at a texture position.
void UVMappingCoords(const float texturePosition[2], float rotation[4], float uShift, float vShift, float scale,
                     float out[2]);

// The pictures of the custom pattern loaded last; every custom pattern
// shares them.
PatternImage& PatternColorPicture();
PatternImage& PatternBumpPicture();
// The turn of UV-mapped texture positions {m00, m01, m10, m11}, written by
// CustomPattern::PrepareMapping.
extern float PatternRotation[4];

// The pixel position in its render target of a patch point of a point-mode
// face: the face's first four corners' UVs interpolated bilinearly at the
// point's cell centre (a face with fewer corners repeats its last one).
// (0, 0) for a face that does not exist.
void FacePointTexturePosition(const PaintTarget& point, float out[2]);
void FacePointTexturePosition(const scene::PaintScene& scene, int face, int column, int row, float out[2]);
// The texel coordinates of a texel point, as floats.
void TexelPointTexturePosition(const TexelTarget& point, float out[2]);

}  // namespace paint
