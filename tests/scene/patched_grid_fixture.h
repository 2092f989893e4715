#pragma once
// The quad grid of quad_grid_fixture with a w x h patch on every face: each
// micro-vertex at its texel centre of the face, lifted by height(x, y), its
// normal and base normal +z; every corner has a normal of its own (index =
// its vertex) and the corner tangent frame (x, y). Vertex marks are clear.

#include <new>

#include "app/services/threader.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/model/layer_info.h"
#include "tests/scene/quad_grid_fixture.h"

namespace scene_testing {

template <class Height>
void BuildPatchedGrid(scene::PaintScene& s, int n, int w, int h, Height&& height) {
    BuildQuadGrid(s, n);
    s.Normals.Free();
    for (int v = 0; v < s.Vertices.Count(); ++v) s.Normals.Add(comms::cVec3(0, 0, 1));
    for (scene::FaceCorner& c : s.Corners) {
        c.NormalIndex = c.VertexIndex;
        c.Tangent = comms::cVec3(1, 0, 0);
        c.Bitangent = comms::cVec3(0, 1, 0);
    }
    for (scene::SceneVertex& v : s.Vertices) v.Mark = 0;
    for (int f = 0; f < n * n; ++f) {
        scene::FacePatch& p = s.Faces[f];
        p.Width = int16_t(w);
        p.Height = int16_t(h);
        p.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(sizeof(scene::PatchMicroVertex) * w * h));
        const float q = float(f % n), r = float(f / n);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                scene::PatchMicroVertex& m = p.MicroVertices[j * w + i];
                m = scene::PatchMicroVertex{};
                const float x = q + (float(i) + 0.5f) / float(w), y = r + (float(j) + 0.5f) / float(h);
                m.Position = comms::cVec3(x, y, height(x, y));
                m.Normal = m.BaseNormal = comms::cVec3(0, 0, 1);
                m.Weight = 1;
            }
    }
}

inline void BuildPatchedGrid(scene::PaintScene& s, int n, int w, int h) {
    BuildPatchedGrid(s, n, w, h, [](float, float) { return 0.0f; });
}

// The patched grid shown at scale 1 with one paint layer, id 0.
inline void BuildPatchedGridWithLayer(scene::PaintScene& s, int n, int w, int h) {
    BuildPatchedGrid(s, n, w, h);
    s.DisplayScale = 1;
    auto* layer = new scene::OneLayerInfo();
    layer->LayerID = 0;
    s.Layers.Add(layer);
    s.RebuildLayerIndex();
}
// Runs a per-face job over every face of s on `workers` workers (face k on
// worker k mod workers), with s as the scene being processed.
struct FaceJobRunner : app::Threader {
    void (*job)(int) = nullptr;
    int faces = 0;
    void Run(int worker, int count) override {
        for (int f = worker; f < faces; f += count) job(f);
    }
    static void RunAll(scene::PaintScene& s, void (*job)(int), int workers) {
        FaceJobRunner runner;
        runner.job = job;
        runner.faces = s.Faces.Count();
        const int savedWorkers = app::WorkerCount;
        scene::PaintScene* savedScene = scene::CurrentPaintScene;
        app::WorkerCount = workers;
        scene::CurrentPaintScene = &s;
        runner.RunParallel();
        scene::CurrentPaintScene = savedScene;
        app::WorkerCount = savedWorkers;
    }
};

}  // namespace scene_testing
