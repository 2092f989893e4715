#pragma once
// Small paint models built corner by corner for the grid and topology tests.

#include <initializer_list>
#include <new>

#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"

namespace scene::test {

// A corner of vertex v with texture coordinate (u, v) and normal 0.
inline FaceCorner MakeCorner(int vertex, float u = 0.0f, float v = 0.0f) {
    FaceCorner c{};
    c.VertexIndex = uint32_t(vertex);
    c.U = c.SourceU = u;
    c.V = c.SourceV = v;
    return c;
}

// Adds a face over the given vertices (one new corner each, texture
// coordinates from uv when given) and returns its index.
inline int AddFace(PaintScene& s, std::initializer_list<int> vertices,
                   std::initializer_list<comms::cVec2> uv = {}) {
    const int face = s.Faces.Count();
    int first = -1;
    auto t = uv.begin();
    for (int v : vertices) {
        comms::cVec2 coord = t != uv.end() ? *t++ : comms::cVec2(0.0f, 0.0f);
        int corner = s.AddCorner(MakeCorner(v, coord.x, coord.y));
        if (first < 0) first = corner;
        s.AddFaceCorner(face, corner);
    }
    s.AddFaceCorner(face, first);
    return face;
}

// Adds a face over existing corners (shared corners) and returns its index.
inline int AddFaceOnCorners(PaintScene& s, std::initializer_list<int> corners) {
    const int face = s.Faces.Count();
    for (int c : corners) s.AddFaceCorner(face, c);
    s.AddFaceCorner(face, *corners.begin());
    return face;
}

// Gives face f a w x h patch whose micro-vertex (i, j) sits at (f, i, j), so
// that a lookup's answer names its own origin.
inline void GivePatch(PaintScene& s, int f, int w, int h) {
    FacePatch& face = s.Faces[f];
    face.Width = int16_t(w);
    face.Height = int16_t(h);
    auto* mv = static_cast<PatchMicroVertex*>(::operator new(sizeof(PatchMicroVertex) * size_t(w * h)));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            PatchMicroVertex& m = mv[j * w + i];
            m = PatchMicroVertex{};
            m.Position.Set(float(f), float(i), float(j));
            m.Normal.Set(0.0f, 0.0f, 1.0f);
            m.BaseNormal = m.Normal;
            m.Color = 0xFF00FF;
            m.Weight = 1.0f;
        }
    face.MicroVertices = mv;
}

inline void SetNeighbours(PaintScene& s, int f, int below, int above, int left, int right) {
    FacePatch& face = s.Faces[f];
    face.NeighbourBelow = below;
    face.NeighbourAbove = above;
    face.NeighbourLeft = left;
    face.NeighbourRight = right;
}

}  // namespace scene::test
