#pragma once
// The questions of the micro-vertex and Ptex model imports: how the model's
// texture coordinates are treated, the texture size of each UV set, how far
// to subdivide and how to smooth. Each record is shown as a modal class
// dialog; its answers change the model being imported and steer the rest of
// the import. Main thread only.

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace scene {
class PaintScene;
}

namespace io {

// One UV set of the model: its name and texture size (512 << index).
class ImpUVSet : public BaseClass {
    QUIL_REFLECTED(ImpUVSet)
    _str UVSetName;
    int TEXTURE_SIZE_X = 2;
    int TEXTURE_SIZE_Y = 2;
};

class AskAboutUV_class : public BaseClass {
    QUIL_REFLECTED(AskAboutUV_class)
    int GetMemberMask() override;

    float MESH_RESOLUTION = 4.0f;
    int CARCASS_RES = 0;
    bool ImportTilesAsUVSets = false;
    bool SMOOTH_OBJECT = true;
    int UV_MAPPING_TYPE = 0;
    bool InvertNormals = false;
    bool WeldVertices = false;
    int UvSmoothType = 0;
    bool PRESERVE_POSITIONS = false;
    bool IgnoreSmoothingGroups = false;
    bool AUTO_SMOOTH_GROUPS = false;
    ClassArray<ImpUVSet> UVSets;
    int TEXTURE_SIZE_X = 2;
    int TEXTURE_SIZE_Y = 2;
    // Not members: the model is the application's paint model; it carries
    // the mark that subdivided vertices snap onto the sculpted surface.
    bool GlobalModel = false;
    bool SnapMark = false;
};

// The question while the retopology mesh is merged into the model: one
// texture size for every set, no tile, orientation or smoothing-group items.
class AskAboutUVPatch_class : public AskAboutUV_class {
    QUIL_REFLECTED(AskAboutUVPatch_class)
    int GetMemberMask() override;
};

class AskAboutUV_Ptex : public BaseClass {
    QUIL_REFLECTED(AskAboutUV_Ptex)
    int GetMemberMask() override;

    float MESH_RESOLUTION = 4.0f;
    int CARCASS_RES = 0;
    bool SMOOTH_OBJECT = true;
    bool PRESERVE_POSITIONS = false;
    bool IgnoreSmoothingGroups = false;
    bool InvertNormals = false;
    bool AUTO_SMOOTH_GROUPS = false;
    bool WeldVertices = false;
    bool GlobalModel = false;
    bool SnapMark = false;
};

// The smoothing angles the questions edit (degrees, 30 at start).
extern float AutoSmoothLimitAngle;
extern float PtexAutoSmoothLimitAngle;
// Set while the retopology mesh is merged into the paint model.
extern bool MergingRetopoMesh;
// The budget of texture memory the question's sizes keep below (bytes).
constexpr int64_t kTextureMemoryBudget = 268435456;
constexpr int64_t kTextureMemoryCap = 377487360;

// Refills "POLS_ENUM" with n, 4n, 16n ... (the first always, the others
// below 1,000,000) and answers the index of the last count below 60,000 (0
// when none); -1 for n = 0, which shows "The_model_is_empty".
int FillPolygonCountList(int polygons);
// The largest size index k <= start with sets x (512 << k)^2 x 8 below the
// budget (0 at the least).
int TextureSizeWithinBudget(int start, int sets, int64_t budget);
// The smallest index e (at most 4, "8192") with 512 << e >= pixels.
int TextureSizeIndexOf(int pixels);

// The questions: -1 when the model is empty or the answer is not "Ok";
// otherwise (UV_MAPPING_TYPE + 1) + 8 x SMOOTH_OBJECT (the Ptex question
// 8 x SMOOTH_OBJECT). uvMapping comes in as the proposed mapping and goes
// out as MESH_RESOLUTION; polygonCount comes in as the model's count and
// goes out as the chosen one.
int AskMicroVertexImportOptions(float* uvMapping, bool* autoSmooth, float* smoothAngle, bool* preservePositions,
                                int* polygonCount, int* uvSmoothType, scene::PaintScene& scene);
int AskPtexImportOptions(float* uvMapping, bool* autoSmooth, float* smoothAngle, bool* preservePositions,
                         int* polygonCount, int* uvSmoothType, scene::PaintScene& scene);

}  // namespace io
