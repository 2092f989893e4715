#pragma once
// The latitude-longitude sphere generator: every vertex and triangle of a
// UV sphere handed to two callbacks, so that the caller fills any vertex
// layout; the same arguments first give the counts.

namespace paint {

using SphereVertexFn = void (*)(void* user, float x, float y, float z, float u, float v);
using SphereTriangleFn = void (*)(void* user, int i0, int i1, int i2);

// rings R, segments S: mode 1 answers the vertex count (S + 1) x (R + 1),
// mode 2 the triangle count 2 x S x R, both without calling anything; any
// other mode generates (vertices in order, the vertex index being the call's
// ordinal) and answers 1. Latitude runs from lat0 to lat1, longitude over
// lon1 - lon0 from 0; the texture coordinates are the xy projection scaled
// into 0..1, turned by uOffset and shifted by vOffset.
int UvSphere(int rings, int segments, float radius, float lon0, float lon1, float lat1, float lat0,
             SphereVertexFn vertex, SphereTriangleFn triangle, void* user, int mode, float uOffset,
             float vOffset);
// The whole sphere: longitude 0..2 pi, from the pole at -radius on z (first
// ring) to the pole at +radius (last ring).
int UvSphereFull(int rings, int segments, float radius, SphereVertexFn vertex, SphereTriangleFn triangle,
                 void* user, int mode, float uOffset, float vOffset);

}  // namespace paint
