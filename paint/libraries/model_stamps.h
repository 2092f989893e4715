#pragma once
// The model stamp libraries of the voxel tools (objects, splines, retopology
// models): one item per model file of the loaded folder, each with a
// preview picture. A library without a stored preview renders one on the
// processor: the model from a fixed oblique view with flat grey shading,
// 512 x 512 reduced to 128 x 128 and stored beside the model. Sub-objects
// named with "_negative" are parts a stamp cuts away; the preview shows
// them as a tinted cavity sunk into a curved ground.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/math.h"
#include "paint/libraries/item_folders.h"
#include "scene/mesh/raster_op.h"

namespace comms {
class PolyMesh;
}

namespace paint {

class ModelItem : public BaseClass {
    QUIL_REFLECTED(ModelItem)
    ModelItem() = default;
    int PreviewTexture = -1;
    _str FileName;
};

class ModelsFolder : public ItemsFolder {
public:
    ModelsFolder();
    ~ModelsFolder() override;

    _str BasePath;
    _str PickedItem;  // a model handed to the voxel tool, which empties it
    ClassArray<ModelItem> Items;

    const char* GetBasePath() override;
    const char* GetExtension(int i) override;
    void ClearItems() override;
    void AddItem(const char* file) override;
    const char* GetItemFile(int i) override;
    void DeleteItem(int i) override;
    int ItemCount() override;
};

ModelsFolder& ObjectStampLibrary();
ModelsFolder& SplineStampLibrary();
ModelsFolder& RetopoStampLibrary();

// The raster operation that draws a model preview.
class MPRender : public scene::RasterOp {
public:
    int Width = 0, Height = 0;
    uint32_t* Pixels = nullptr;  // 0xAARRGGBB, row-major
    float* Depth = nullptr;      // FLT_MAX where nothing was drawn
    uint32_t FaceColor = 0;
    comms::cVec3 Corner0, Corner1, Corner2;
    uint8_t NegativePass = 0;
    uint8_t KeepBright = 0;
    float DarkenScale = 0;
    float Curvature = 0;
    uint8_t GroundPass = 0;
    comms::cVec3 ViewDir, LightDir;
    comms::cVec3 AxisX, AxisY, AxisZ;
    float CentreX = 0, CentreY = 0;
    float Size = 1;
    float NearDepth = 0;

    // Screen x, y and depth of a model point.
    comms::cVec3 Project(const comms::cVec3& p) const;
    void OnPixel(int x, int y, float z, float b1, float b2) override;
};

// The marker colour of negative faces the ground covers.
constexpr uint32_t kNegativeMarker = 0xBAADF00Du;

// Draws the preview of a loaded mesh into a 512 x 512 picture (0xAARRGGBB,
// row 0 at the top); false when the model has no extent.
bool RenderModelPicture(const comms::PolyMesh& mesh, std::vector<uint32_t>& pixels);
// Renders the model's preview, stores it at previewPath (128 x 128) and
// returns its texture; the texture of "Textures/black.dds" when the model
// cannot be read or has no extent.
int RenderModelPreview(const char* modelFile, const char* previewPath);

}  // namespace paint
