// The stroke engine's smallest dab from the faces gathered under the dab, and
// the end-of-stroke upkeep of the vertices a stroke displaced.
#include <cmath>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/cell_bounds.h"
#include "scene/model/cell_grid.h"
#include "scene/model/face_loop.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/draw/patch_texel.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "scene/model/scene_utilities.h"

namespace scene {

using comms::cVec3;

namespace {

// Area of the face's corner polygon (fan from the first corner), model units.
float FaceArea(const PaintScene& s, int face) {
    FanArea area;
    ForEachFaceCorner(s, face, [&](int, int c) {
        if (c < 0 || c >= s.Corners.NValues || s.Corners[c].VertexIndex >= uint32_t(s.Vertices.NValues)) return true;
        area.Add(paint::StrokeVertexPosition(s, int(s.Corners[c].VertexIndex)));
        return true;
    });
    return area.Area();
}

// The face's number of texels: its patch, else its texel list.
float FaceTexels(const FacePatch& f) {
    if (f.MicroVertices && f.Width > 0 && f.Height > 0) return float(f.Width) * float(f.Height);
    if (f.TexelList) return float(f.TexelList->Count);
    return 0.0f;
}

}  // namespace

void MinRadiusFromTexelSize(PaintScene& s) {
    if (s.PenHit.TextureHit) {
        paint::Stroke.MinRadius = 1.0f;
        return;
    }
    // The faces' areas on the workers, summed in list order.
    const DynArray<int>& faces = paint::DabFaceSet.Faces;
    static std::vector<float> areas, counts;
    areas.resize(size_t(faces.NValues));
    counts.resize(size_t(faces.NValues));
    const DynArray<float>& known = paint::DabFaceSet.FaceAreas;
    const bool withKnown = known.NValues == faces.NValues;
    auto measure = [&](int i) {
        const int face = faces[i];
        const float t = face >= 0 && face < s.Faces.NValues ? FaceTexels(s.Faces[face]) : 0.0f;
        counts[size_t(i)] = t;
        areas[size_t(i)] = !(t > 0) ? 0.0f : withKnown && known[i] >= 0 ? known[i] : FaceArea(s, face);
    };
    int unknown = 0;
    if (withKnown)
        for (int i = 0; i < faces.NValues; ++i) unknown += !(known[i] >= 0);
    if (withKnown && unknown <= 64) {
        // The gather worked the areas out a moment ago: what is left is too
        // little to be worth the workers.
        for (int i = 0; i < faces.NValues; ++i) measure(i);
    } else {
        tbb::parallel_for(tbb::blocked_range<int>(0, faces.NValues, 1024), [&](const tbb::blocked_range<int>& r) {
            for (int i = r.begin(); i < r.end(); ++i) measure(i);
        });
    }
    double area = 0, texels = 0;
    for (int i = 0; i < faces.NValues; ++i) {
        if (counts[size_t(i)] <= 0) continue;
        area += areas[size_t(i)];
        texels += counts[size_t(i)];
    }
    if (!(texels > 0) || !(area > 0)) return;
    const double r = std::sqrt(double(s.DisplayScale) * s.DisplayScale * area / texels);
    if (std::isfinite(r) && r > 0) paint::Stroke.MinRadius = float(r);
}

void ClearDisplacedVertices(PaintScene& s) {
    UniHash<int, paint::DisplacedVertex>& moved = paint::DabFaceSet.DisplacedVertices;
    if (s.CellSize > 0) {
        UniHash<int, paint::DisplacedVertex>::Iterator it;
        moved.Begin(it);
        while (const auto* node = moved.NextNode(it)) {
            const int v = node->key;
            if (v < 0 || v >= s.Vertices.NValues) continue;
            const cVec3 p = s.Vertices[v].Position * s.DisplayScale;
            const UniKey3 cell(uint32_t(CellCoordinate(p.x, s.CellSize)), uint32_t(CellCoordinate(p.y, s.CellSize)),
                               uint32_t(CellCoordinate(p.z, s.CellSize)));
            UniHash<UniKey3, CellBoundsRecord>::Iterator rit;
            s.CellBounds.BeginKey(cell, rit);
            while (CellBoundsRecord* r = s.CellBounds.NextValue(rit)) r->Valid = 0;
            CellBoundsStale = true;
        }
    }
    moved.Clear();
}

}  // namespace scene
