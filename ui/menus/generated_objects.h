#pragma once
// Objects made in the paint scene without a model file: the image plane (a
// flat grid of quads, optionally coloured and raised by two pictures) and the
// SL object (a cylinder, sphere, torus or plane grid, optionally shaped by a
// position map). Both commands ask for their settings in the modal dialog;
// the builders below do the work and are what tests and benchmarks call.
// Main thread only.

#include <cstdint>

#include "ClassEngine/baseclass.h"

namespace scene {
class PaintScene;
}
namespace paint {
class PatternImage;
}

namespace ui {

// ---- image plane

class ImagePlaneParams : public BaseClass {
    QUIL_REFLECTED(ImagePlaneParams)
    int DepthTexture = -1;  // "#DepthTexture", a renderer texture, -1 none
    int ColorTexture = -1;  // "#ColorTexture"
    float DepthScale = 1.0f;
    int MeshResolution = 0;       // "MESH_RES": 0 "Auto", k > 0 textures of 128 << k
    int WireframeResolution = 0;  // "WIRE_RES": 0 "Auto" (256 quads), k > 0 64 << k quads
};
// The one record the command keeps between runs.
ImagePlaneParams& ImagePlaneSettings();

// Quads per side and texture size of the settings; the pictures' largest
// side (0 without pictures) decides the automatic texture size.
int ImagePlaneQuads(const ImagePlaneParams& params);
int ImagePlaneTextureSize(const ImagePlaneParams& params, int largestPictureSide);

// Replaces the contents of an empty scene by the plane: n x n quads over
// -50..50 at height 2, texture t x t, each quad t / n (at least 2) texels a
// side. With a colour or a depth picture the second layer takes the colour
// (and its alpha as opacity) and a height of green x depthScale / 255 along
// the plane's normal; a missing colour picture paints grey there. Either
// picture may be null or empty.
void BuildImagePlane(scene::PaintScene& scene, int n, int t, const paint::PatternImage* colour,
                     const paint::PatternImage* depth, float depthScale);
// "IMPORT_PLANE": the dialog, the save question, then the plane in place of
// the application's scene. True (a command answer).
bool ImportImagePlane();

// ---- SL object

class SLMapParams : public BaseClass {
    QUIL_REFLECTED(SLMapParams)
    int MapTexture = -1;            // "SL_MapName": the position map, -1 none
    int ColorTexture = -1;          // "SL_ColorTex"
    int Topology = 0;               // "SL_Topology" over "MESH_TOPO"
    int WireframeResolutionX = 0;   // "SL_WireResX" over "WIRE_RESSLA": 0 "Auto", k > 0 2 << k
    int WireframeResolutionY = 0;   // "SL_WireResY"
    int MeshResolutionX = 5;        // "SL_TexResX" over "MESH_RESSLA": k > 0 16 << k
};
SLMapParams& SLMapSettings();

// The grid of an SL object: columns, rows and texture size.
struct SLGrid {
    int columns = 64;
    int rows = 64;
    int textureWidth = 512;
    int textureHeight = 512;
};
// The block size of a position map made of uniform square blocks (8, 4, 2 or
// 1, the blocks shifted by half a block counting when they are larger), as
// columns and rows of the map: columns = width / size, rows = height / size,
// each at least 1. Blocks reaching past the map count as not uniform.
void DetectMapGrid(const paint::PatternImage& map, int* columns, int* rows);
// Columns, rows and texture size from the settings, the position map (may
// be null or empty) and the widest chosen picture.
SLGrid ComputeSLGrid(const SLMapParams& params, const paint::PatternImage* map, int widestPicture);
// Appends the object to the scene: topology 0 cylinder, 1 sphere, 2 torus,
// 3 plane, with the render target, texture set, material and sub-object
// "SL_RT", "SL_UVSet", "SL_Mtl", "SL_Object" + the first free number, two
// new layers and the colour picture written into the second when given.
// The number used.
int BuildSLObject(scene::PaintScene& scene, int topology, const SLGrid& grid, const paint::PatternImage* map,
                  const paint::PatternImage* colour);
// "IMPORT_SL_OBJECT": the dialog, then the object added to the application's
// scene. True (a command answer).
bool ImportSLObject();

}  // namespace ui
