#pragma once
// Scalar displacement maps of a paint layer in the current texture set.

#include "comms/core/math.h"

namespace scene {

class PaintScene;

// The map encodings of VDispParams::VMapType.
enum DisplacementEncoding { kGreyBased = 0, kZeroBased = 1, kZeroBasedNormalised = 2, kZeroBasedAbsolute = 3 };

// A map sample back to a displacement by the float encodings, with p the
// coefficient over the unit factor.
float DecodeDisplacementSample(int encoding, float sample, float p);

// ".TIF" or ".EXR" in the upper-cased extension.
bool IsHighPrecisionImageName(const char* path);
// 16 for exactly ".TIF", else 32.
int DisplacementBitsForName(const char* path);

// The current layer's depth (the surface's distance from the base layer
// without a current layer) as a map: a ".TIF" path gives 16-bit samples,
// ".TIFF" and ".EXR" floats, anything else an 8-bit grey picture. Texels no
// face covers are border-filled. Answers the coefficient that takes the
// map's values back to depths: the unit factor times the largest depth (for
// 8-bit maps times the layer's depth transparency as well). No file is
// written when the buffers cannot be had.
float ExportLayerDisplacementMap(PaintScene& scene, const char* path, bool restrict, int encoding);

// A scalar displacement map back into the current layer: each patch point
// of the quads (restrict: of the current material or texture set) moves
// along its base normal by the decoded sample at its texel centre, with
// p = coefficient / unit factor. Float maps decode by the encoding; 16-bit
// and 8-bit maps (8-bit: the green channel) as the writer stored them: the
// zero-based encodings as sample x p, the others around mid grey. Layer
// blocks are made only where a value is not zero. A file that cannot be read
// changes nothing (false); the layer is recomposited in every case.
bool ImportDisplacementMap(PaintScene& scene, const char* path, float coefficient, bool restrict, int encoding);

// One normal per normal index of the scene (normalsOut, zeroed by the
// caller) for the mesh with these vertex positions: each corner adds the
// unit normal of the triangle from its vertex, moved to the mean of its edge
// neighbours, to its two neighbours around the face.
void ComputeRelaxedNormals(const PaintScene& scene, const comms::cVec3* positions, int count,
                           comms::cVec3* normalsOut);
// The model export's smooth base: a bicubic patch over every quad of the
// mesh with these vertex positions (in the scene's vertex numbering). Keeps
// every patch point's distance from it along the point's base normal for
// the next ExportDisplacementMap; the points themselves are not changed.
void InterpolateBaseSurface(PaintScene& scene, const comms::cVec3* basePositions, int count);
// The distances InterpolateBaseSurface left, as a grey-based map (faces it
// did not take, triangles among them, count as 0); restrict: the faces of
// the current material or texture set. Answers 1.0 for ".TIF"/".EXR" files
// (16-bit or floats, the coefficient shown in a box unless QuietExport) and
// the unit factor times the largest distance for 8-bit pictures. The
// distances are spent afterwards.
float ExportDisplacementMap(PaintScene& scene, const char* path, bool restrict);
// A texture-sized float buffer (export size, texture rows, texel centres)
// as the depth of a layer: through the texel store where the current texture
// set has one; else each quad's points (restrict as above) move along their
// base normals by the sample at their texel centre, blocks made only where
// a value is not zero, and the layer is recomposited. Without a store and
// without a layer (or for the base layer) nothing changes.
void ApplyDepthBuffer(PaintScene& scene, int layerId, bool restrict, const float* buffer);

// The vector displacement of the layers (layerIndex -1: all of them) over
// the reference surface, in world space (z negated), tangent space or as
// absolute positions (VDispParams::SpaceType), as a three-channel map:
// ".TIF" 16-bit, ".TIFF"/".EXR" floats, picture formats 8-bit. Answers the
// unit factor times twice the longest vector.
float ExportVectorDisplacementMap(PaintScene& scene, const char* path, int layerIndex, int spaceType, int encoding);
// A three-channel vector displacement map back into the current layer's
// vectors of the quads (restrict as above), in world space, tangent space or
// as absolute positions, with p = coefficient / unit factor. Fewer than
// three channels (or a file that cannot be read): the "3CNL_REQ" message and
// no change. Layer blocks are made only where a vector is not zero.
bool ImportVectorDisplacementMap(PaintScene& scene, const char* path, float coefficient, bool restrict, int spaceType,
                                 int encoding);
// Normals and tangent frames as they are on the reference surface (the
// base layer's points); the vertex positions are put back afterwards.
void RebuildReferenceFrames(PaintScene& scene);
// Every corner's tangent and bitangent become the first two rows of the
// inverse transpose of (tangent, bitangent, normal).
void DualizeCornerFrames(PaintScene& scene);

// Set while the model export writes its maps: no coefficient boxes.
extern bool QuietExport;

}  // namespace scene
