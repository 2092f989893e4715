#pragma once
// Whole-volume operations of the voxel tool: polygon meshes merged into
// volumes (plain, per sub-object, as a skin), the triangle set they are
// voxelised from, and the helpers the layer commands share with them.

#include <cstdint>
#include <string>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"

namespace comms {
class PolyMesh;
class cImage;
}
namespace ui {
class TextMenu;
}

namespace voxel {

class CurveSet;

class VolumeObject;
class VoxTreeBranch;

// The triangles collected for one voxelisation: nine floats each, wound so
// that the normal of the corner order points into the solid (the order the
// voxeliser expects of model faces with its facing flipped).
struct TriangleSoup {
    DynArray<float> points;
    int Count() const { return points.Count() / 9; }
    void Add(const comms::cVec3& a, const comms::cVec3& b, const comms::cVec3& c) {
        const float t[9] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
        points.AddMany(t, 9);
    }
    // The polygons of one sub-object (-1 all) as fans (c0, ck, ck-1), the
    // corners taken through m when given. Polygons of fewer than three
    // corners, and those naming a vertex outside the mesh, are skipped.
    void AddPolygons(const comms::PolyMesh& mesh, int subObject, const comms::cMat4* m = nullptr);
};

// Voxelises the triangle set into the volume's cells by operation (0 add,
// 1 subtract, 2 keep the intersection); every touched cell keeps its undo
// copy (unless backup is off). Operation 3 adds twice the fill, capped at
// the full value. An empty set changes nothing. notFirstCopy marks the
// symmetry copies after the first.
void VoxelizeTriangleSoup(VolumeObject* volume, const TriangleSoup& soup, int operation, bool notFirstCopy,
                          bool backup = true);
// Every triangle of the volume's cell meshes, its corners through m when
// given (volume space otherwise), in the set's winding.
void AddCellTriangles(TriangleSoup& soup, VolumeObject& volume, const comms::cMat4* m);

// Hands every child of `from` to `to`, one level below it.
void HandChildren(VoxTreeBranch* from, VoxTreeBranch* to);

// A sub-object is negative when its name holds "_negative", ASCII letter
// case ignored.
bool IsNegativeName(const char* name);

// The size figure of a merge, 2 x the projected areas on the three axis
// planes, and the warning's count of millions, (s + 500,000) / 1,000,000.
double MergeSizeFigure(const comms::PolyMesh& mesh, const comms::cMat4& m);
// The skin that goes into a volume without voxelising: the polygons of one
// sub-object (-1 all) fanned into triangles, the positions moved by `m`, and
// each vertex copied `inward` against its normal; the copies' triangles face
// the other way and every edge of one triangle only gets a wall, so `out` is
// a closed shell `inward` thick with its outer side on the mesh. The groups
// and materials of `mesh` come along.
void BuildUnvoxelisedSkin(const comms::PolyMesh& mesh, const comms::cMat4& m, int subObject, float inward,
                          comms::PolyMesh& out);
int64_t MergeSizeMillions(double s);
// A language text used as a format of one integer: its first "%d" takes
// the value, "%%" stands for "%", any other "%" is kept as it is (a
// translated text cannot reach past the one argument).
std::string FormatOneNumber(const char* format, int64_t value);
// Above this size figure the merge asks first.
constexpr double kBigMergeSize = 5000000.0;

// The point and the direction (rotation and scale part only) through a
// row-vector matrix.
comms::cVec3 PointThroughMatrix(const comms::cMat4& m, const comms::cVec3& p);
comms::cVec3 VectorThroughMatrix(const comms::cMat4& m, const comms::cVec3& v);
// The length of the image of (0, 1, 0) under the rotation and scale part.
float MatrixScale(const comms::cMat4& m);
// The rotation and scale part mirrors (negative determinant).
bool MatrixMirrors(const comms::cMat4& m);

// The placement NormalizeSpace gives a volume placed by m.
comms::cMat4 NormalizedPlacement(const comms::cMat4& m, bool global, bool surface);

// ---- cell rebuild and symmetry (voxel/data/cell_rebuild.cpp)

// "CleanupMemory": the current surface-mode volume's cells rebuilt with
// backup and repair; without a volume, or for a cached one, "ProxyWarning".
// True when the rebuild ran.
bool CleanupMemoryCommand();

// The voxel tool's symmetry as a plane: the unit normal of the last enabled
// axis (X, Y, Z order), the mirror signs and the centre (volume space).
struct SymmetryPlane {
    bool enabled = false;
    comms::cVec3 normal{0, 0, 0};
    float signs[3] = {1, 1, 1};
    comms::cVec3 centre{0, 0, 0};
};
SymmetryPlane CurrentSymmetryPlane();
// The side kept by a symmetry: (point - centre) . normal > 0.
bool KeptSymmetrySide(const SymmetryPlane& plane, const comms::cVec3& pointInVolume);

// ---- resampling (voxel/data/resample.cpp)

// The count the resample dialog starts from: in surface mode 2 x the
// triangles' projected areas + 1, else the cell meshes' triangles.
int32_t ResampleInitialPolycount(VolumeObject& volume);
// The triangle count proposed for a volume whose polygon measure is
// current: 1.3 x current plus the same again up to 4,000,000, at least
// 20,000.
int32_t ProposedPolycount(int32_t current);
// The steps of a resampling by factor (doublings while the factor exceeds
// 1.5, 1.75 for quality 1, 1.25 for quality 3; none for quality 0 or a
// surface-mode volume); not valid for a factor that is not above 0.
struct ResamplePlan;
ResamplePlan PlanResample(float factor, int quality, bool surface);
// The cell rebuild inside an open edit: the cells it creates are backed up
// and no undo step is written or edit ended.
void RebuildCellsWithinEdit(VolumeObject& volume);

// ---- small commands (voxel/render/shader_menu.cpp)

// The items of a shader tile's pop-up for the shader at the index;
// "DeleteShader" only while ShaderList holds more than one shader.
void FillShaderMenu(ui::TextMenu* menu, int index);
// The layer that has just left surface mode (the layer panel shows the
// polygon-count button for it), and that button's command.
extern VoxTreeBranch* LayerLeftSurfaceMode;
void RequestVoxelPolycountCommand();

// ---- spline profile export (voxel/data/spline_profile.cpp)

// The export transform of a period P and the surface's world centroid:
// the centroid to (0, 0.5, 0), P along Y, one period one unit. False for a
// period of length 0.
bool SplineProfileTransform(const comms::cVec3& period, const comms::cVec3& centroidWorld, comms::cMat4& out);
std::string SplineProfileFileName(uint32_t ticks);
// The export of the current volume's layer, after the background job.
bool ExportCurrentSplineProfile();
// The meshes of the set's curves as one mesh, object and material
// "Spline": positions in curve order, each curve's polygons shifted onto
// its positions (texture coordinates and normals likewise). Preview meshes
// are rebuilt in full quality first. The number of curves taken.
int BuildCurveExportMesh(CurveSet& set, comms::PolyMesh& out);
// A profile model normalised to unit height: every position (x, y, z)
// becomes (x / H, (y - minY) / H, z / H) for H = maxY - minY. False, and
// nothing changed, when H is not positive.
bool NormaliseProfileHeight(comms::PolyMesh& mesh);

// ---- the image loft (voxel/data/image_loft.cpp)

// The value of an image at integer (x, z) = (column, row): its grey level
// (the mean of the first three channels of 8-bit texels) over 255 less 0.5;
// 0 outside the image or for texels of another size.
struct ImageValueField {
    const comms::cImage* image = nullptr;
    float At(int x, int z) const;
};
// The first image's weight at depth fraction t for the blend shape c
// (clamped to 0.01..0.99): t to the power (1 - c) / c.
float LoftBlendWeight(float t, float c);
// The 16-bit sample at height Y of a slab of the depth: 0 more than one
// voxel beyond either end.
uint16_t LoftSample(float first, float second, float Y, int depth, float bevel, float c);
// The closed mesh between two images (appended to out, normalised to
// -0.5..0.5); a zero-size pair makes nothing.
void LoftMeshBetweenImages(const comms::cImage& first, const comms::cImage& second, comms::PolyMesh& out, int depth,
                           float bevel, float c);

// ---- model import (voxel/data/model_import.cpp)

// The layer name of an imported mesh: its name without folder and
// extension, "Model" when that is empty.
std::string ImportedLayerName(const char* meshName);
// The two import scales of a layer's ExData ("%f %f": the voxel size and
// the placement scale, "." or "," as decimal separator); false unless both
// are numbers and the placement scale is above 0.
bool ReadImportScales(const char* exData, double& voxelSize, double& placementScale);

}  // namespace voxel
