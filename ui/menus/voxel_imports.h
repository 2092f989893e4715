#pragma once
// The voxel room's imports of the File menu, the dropped files and the
// scripts: a model (or the relief of a set of pictures) goes into the voxel
// tool's merge mode; the simple forms place, scale and apply it at once. The
// commands themselves are declared in ui/menus/file_menu.h; here are the pieces
// they share. Main thread only.

#include "ClassEngine/baseclass.h"
#include "ClassEngine/members.h"
#include "comms/core/geometry.h"
#include "comms/core/math.h"

namespace comms {
class PolyMesh;
}
namespace voxel {
class VolumeObject;
}

namespace ui {

// The scene scale at which the simple imports fit a model by its own bounds
// instead of placing it by the scene's scale and shift (1 unless the scene
// units change it).
extern float ReferenceSceneScale;
// Read by the model importers: 1000 after a simple import of a model whose
// box diagonal is below 0.5, else 1.
extern float TinyModelImportScale;

// The settings of the relief made from pictures ("ImageAsMesh_HINT").
class ImAsMeshParam : public BaseClass {
    QUIL_REFLECTED(ImAsMeshParam)
    _str TopTexture, TopBumpTexture, BottomTexture, BottomBumpTexture, StrencilTexture, BottomStrencilTexture;
    float TopBottomWeight = 0.5f;
    float TaperAngle = 0.0f;
    float BasicThickness = 8.0f;
    float BumpThickness = 8.0f;
};
ImAsMeshParam& ImageAsMeshSettings();

// The current volume can take an import: it exists, its cell meshes hold no
// triangle and its transform is the identity within 1e-6.
bool IsReusableVolume(const voxel::VolumeObject* volume);
// A point p goes to s (p - c).
comms::cMat4 ScenePlacementMatrix(float s, const comms::cVec3& c);
// k (p + offset), the offset centring the box on each axis that lies wholly
// on one side of zero; *tiny tells a box diagonal below 0.5.
comms::cMat4 FitByBoundsMatrix(const comms::cBounds& box, float k, bool* tiny);
// The fit factors of the simple solid, simple surface and repair imports:
// areas are the face areas projected on the YZ, XZ and XY planes, area the
// whole surface. The repair counts at least 100,000 vertices.
float SolidFitFactor(int vertices, const float areas[3]);
float SurfaceFitFactor(int vertices, float area);
float RepairFitFactor(int vertices, bool shell, float area, const float areas[3]);
// The bounds of the mesh's positions (empty bounds for none).
comms::cBounds MeshBounds(const comms::PolyMesh& mesh);

// The repair import of the scripts: the model into the current volume (a new
// one when it cannot be reused), switched to surface mode, cleaned up,
// placed and applied; volume keeps it a voxel volume at the end (with the
// polygon-count step), shell treats it as a thin shell; keepPolycount (the
// start menu's first check value) is taken and, as no size clean-up of a
// volume exists, not read.
bool ImportMeshForRepair(bool volume, bool cleanUp, bool shell, bool keepPolycount);

}  // namespace ui
