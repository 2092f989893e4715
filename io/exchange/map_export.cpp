// The texture writers and the geometry services of the paint model as the
// menu commands, the model import and the picking call them.
#include "io/exchange/map_files.h"
#include "io/exchange/model_import.h"
#include "scene/mesh/displacement_maps.h"
#include "scene/model/geometry_passes.h"
#include "scene/model/paint_scene.h"
#include "ui/file_commands/vdisp_params.h"

namespace io {

namespace {

// A chosen texture set keeps the faces of its own; -2 (every set) does not.
bool RestrictToSet(const scene::PaintScene& scene) { return scene.ActiveTextureSet >= 0; }

}  // namespace

bool ExportColorTexture(scene::PaintScene& scene, const char* path, bool) {
    return scene.ExportColorMap(path, RestrictToSet(scene));
}
bool ExportNormalMap(scene::PaintScene& scene, const char* path, bool tangentSpace, bool) {
    return scene.ExportNormalMap(path, tangentSpace, RestrictToSet(scene));
}
bool ExportEmissivePower(scene::PaintScene& scene, const char* path) {
    return scene.ExportEmissivePowerMap(path, RestrictToSet(scene));
}
bool ExportEmissive(scene::PaintScene& scene, const char* path) {
    return scene.ExportEmissiveMap(path, RestrictToSet(scene));
}
bool ExportColorSpecular(scene::PaintScene& scene, const char* path) {
    return scene.ExportSpecularColorMap(path, RestrictToSet(scene));
}
// The specular map command's export: the colour and specular export with a
// specular name only, under its progress box.
bool ExportSpecular(scene::PaintScene& scene, const char* path) {
    if (!path || !*path) return false;
    scene.ExportColorAndSpecular(nullptr, path, RestrictToSet(scene));
    return true;
}
// The menu command's map: a point carried into a neighbouring face keeps
// that face's frame.
bool ExportTangentNormalMap(scene::PaintScene& scene, const char* path) {
    const bool kept = scene::NormalMapFramesFromOwner;
    scene::NormalMapFramesFromOwner = true;
    const bool written = scene.ExportNormalMap(path, true, RestrictToSet(scene));
    scene::NormalMapFramesFromOwner = kept;
    return written;
}

float ExportLayerDisplacement(scene::PaintScene& scene, const char* path, ui::VDispParams& settings) {
    return scene::ExportLayerDisplacementMap(scene, path, RestrictToSet(scene), settings.VMapType);
}

float ExportVectorDisplacement(scene::PaintScene& scene, const char* path, ui::VDispParams& settings) {
    return scene::ExportVectorDisplacementMap(scene, path, -1, settings.SpaceType, settings.VMapType);
}

bool ImportVectorDisplacement(scene::PaintScene& scene, const char* path, float scale, ui::VDispParams& settings) {
    return scene::ImportVectorDisplacementMap(scene, path, scale, RestrictToSet(scene), settings.SpaceType,
                                              settings.VMapType);
}

// Every layer at once: the surface's distance from the base layer.
float ExportLayersDisplacement(scene::PaintScene& scene, const char* path, ui::VDispParams& settings) {
    const int current = scene.CurrentLayerId;
    scene.CurrentLayerId = 0;
    const float coefficient = scene::ExportLayerDisplacementMap(scene, path, RestrictToSet(scene), settings.VMapType);
    scene.CurrentLayerId = current;
    return coefficient;
}

bool ImportDisplacement(scene::PaintScene& scene, const char* path, float scale, ui::VDispParams& settings) {
    scene::ImportDisplacementMap(scene, path, scale, RestrictToSet(scene), settings.VMapType);
    return true;
}

bool ImportDisplacementMap(scene::PaintScene& scene, const char* path, float scale, bool restrict, bool absolute) {
    return scene::ImportDisplacementMap(scene, path, scale, restrict, absolute ? scene::kZeroBased : scene::kGreyBased);
}

bool RebuildFromFaceMap(scene::PaintScene& scene, int, int rawTangents) {
    scene.RebuildFromFaceMap(scene.FaceCorners, rawTangents != 0);
    return true;
}

bool DisplacedPointAt(scene::PaintScene& scene, int face, float s, float t, comms::cVec3& out) {
    if (face < 0 || face >= scene.Faces.NValues) return false;
    const scene::FacePatch& f = scene.Faces[face];
    if (!f.MicroVertices || f.Width <= 0 || f.Height <= 0) return false;
    scene.SamplePatchPosition(&out, face, s, t, nullptr);
    return true;
}

}  // namespace io
