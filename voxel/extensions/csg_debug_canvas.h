#pragma once
// A debugging aid of the mesh boolean: pictures of the plane triangulation
// of a cut triangle, before and after, drawn on a small software canvas and
// saved as PNG files while BooleanDebugPictures is set (never in normal
// use).

#include <cstdint>

#include "comms/core/image.h"

namespace voxel {

class FaceTriangulator;

extern bool BooleanDebugPictures;

class DebugCanvas {
public:
    comms::cImage image;
    int32_t width = 0, height = 0;

    void Create(int w, int h);
    void Fill();
    // colour packed byte 0 first; alpha 0..1 scales the colour's own alpha.
    void BlendPixel(int x, int y, uint32_t colour, float alpha);
    void PutPixel(int x, int y, uint32_t colour) { BlendPixel(x, y, colour, 1.0f); }
    void Disc(float x, float y, float r, uint32_t colour);
    void Line(float x0, float y0, float x1, float y1, uint32_t colour, float width);
    void Number(int x, int y, int value, uint32_t colour);
    void FillTriangle(const float p0[2], const float p1[2], const float p2[2], uint32_t colour);
};

DebugCanvas& BooleanDebugCanvas();
void BeginDebugPicture();
void SaveDebugPicture(const char* path);
// The two pictures of one cut triangle.
void DrawTriangulatorEdges(const FaceTriangulator& t);
void DrawTriangulatorResult(const FaceTriangulator& t);

}  // namespace voxel
