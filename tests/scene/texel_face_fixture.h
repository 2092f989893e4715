#pragma once
// A face of a scene painted per texel: a new render target with a
// gridSide x gridSide texel store, and face `face` serving its first
// side x side texels, texel (x, y) at (x, y, 0) x spacing facing +z, their
// tiles made.

#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"

namespace scene_testing {

inline scene::MicroVertexGrid* AddTexelStoreFace(scene::PaintScene& s, int face, int side, int gridSide,
                                                 float spacing) {
    auto* rt = new scene::MRenderTarget();
    rt->rtSizeX = rt->rtSizeY = gridSide;
    rt->Grid = new scene::MicroVertexGrid();
    if (!rt->Grid->Init(gridSide, gridSide)) {
        delete rt;
        return nullptr;
    }
    rt->Grid->Scene = &s;
    const int target = s.RenderTargets.Add(rt);
    scene::FacePatch& f = s.Faces[face];
    f.RenderTarget = int16_t(target);
    f.TexelList = scene::FaceTexelList::Alloc(side * side);
    for (int i = 0; i < side * side; ++i) {
        scene::FaceTexel& t = f.TexelList->Texels()[i];
        t.X = int16_t(i % side);
        t.Y = int16_t(i / side);
        t.Position[0] = float(t.X) * spacing, t.Position[1] = float(t.Y) * spacing, t.Position[2] = 0;
        t.Normal[0] = t.Normal[1] = 0, t.Normal[2] = 1;
    }
    rt->Grid->TouchFaceTiles(face);
    return rt->Grid;
}

}  // namespace scene_testing
