#pragma once
// Overlays over the 3D view: screen-space lines, circles, polylines and
// arrows, thick lines between projected points, circles round a 3D axis,
// arrow heads facing the camera and lit spheres as markers. Everything goes
// into the render facade's immediate batches; the operations marked so flush
// them, so that the overlay shows even when the caller draws nothing else.
// World points reach the screen through the stroke engine's projection
// (paint/strokes/stroke_geometry.h); in the 2D texture view they are view pixels
// already. Without a renderer nothing is drawn.
// Colours are packed 32-bit values, byte 0 the first channel.

#include <cstdint>

#include "comms/core/list.h"
#include "comms/core/math.h"

namespace app {

// The eight offsets of a thick line, 0.75 pixel round the line at 45 degrees.
extern const comms::cVec2 kThickLineOffsets[8];

// Segments of a screen circle: the radius truncated, at least 8, at most this.
constexpr int kMaxCircleSegments = 4096;
int CircleSegments(float radius);

// Flushes twice, lets the batches bind their own shader again and forgets the
// glyph page (CurrentGlyphPage of the font pages); after code that drew with shaders and textures of its own.
void RestoreDefaultRenderState();
void DrawLine2DNow(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
void DrawCircle2D(float cx, float cy, float radius, uint32_t colour);
void DrawPolyline2D(const comms::cList<comms::cVec2>& points, uint32_t colour);
// Tail (x1, y1) to tip (x2, y2); the head is 4*size long and 2*size to each side.
void DrawArrow2D(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2, float size);
void DrawLine3D(const comms::cVec3& a, const comms::cVec3& b, uint32_t colour1, uint32_t colour2);
void DrawThickLine3D(const comms::cVec3& a, const comms::cVec3& b, uint32_t colour1, uint32_t colour2);
void DrawPolyline3D(const comms::cList<comms::cVec3>& points, uint32_t colour);
// 32 segments; a zero normal draws the circle facing the camera.
void DrawCircle3D(const comms::cVec3& centre, const comms::cVec3& normal, float radius, uint32_t colour);
// Only the head: a flat triangle at the tip, size pixels long (never past the
// tail) and size/2 pixels wide, facing the camera.
void DrawArrowHead3D(const comms::cVec3& tail, const comms::cVec3& tip, float size, uint32_t colour);
// A lit sphere with the "sphere" shader, of 8x8 or (fine) 20x20 segments, lit
// from the scene light (voxel::LightDirection, camera space); the two meshes
// are made on first use for each renderer.
void DrawDebugSphere(float x, float y, float z, float radius, uint32_t colour, bool fine);
// A sphere of about `pixels` radius on screen, whatever the camera distance.
void DrawDebugMarker(float x, float y, float z, float pixels, uint32_t colour);

}  // namespace app
