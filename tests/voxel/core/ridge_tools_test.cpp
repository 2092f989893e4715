// The voxel tools of the sculpt modes run through the engine's own dab
// operations on a ridge lying on a slab: what each does to the ridge's
// cross-section, measured on the samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <functional>
#include <ostream>
#include <vector>

#include "paint/pens/general_pen.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"

namespace voxel {
namespace {

using comms::cVec3;

// The slab's top lies at z = 16; the ridge runs along x at y = 0, a
// cylinder of radius 5 whose axis lies on the slab's top. The groove is the
// same cylinder cut out of the slab.
constexpr float kTop = 16, kRidge = 5;

float Density(float d) { return std::clamp(d / 4 + 0.5f, 0.0f, 1.0f); }

uint16_t RidgeField(int32_t, int32_t y, int32_t z) {
    const float dz = float(z) - kTop, dy = float(y);
    const float d = std::max(kTop - float(z), kRidge - std::sqrt(dy * dy + dz * dz));
    return uint16_t(Density(d) * 65535);
}
uint16_t GrooveField(int32_t, int32_t y, int32_t z) {
    const float dz = float(z) - kTop, dy = float(y);
    const float d = std::min(kTop - float(z), std::sqrt(dy * dy + dz * dz) - kRidge);
    return uint16_t(Density(d) * 65535);
}

// The cross-section at x = 32, from the samples.
struct Section {
    float surface = 0;  // the surface's height above the slab's top at y = 0 (negative in the groove)
    float width = 0;    // the ridge's width 2 above the slab's top
    float centre = 0;   // the y of the ridge's matter 2 or more above the slab's top
    float area = 0;     // that matter's cross-section, lattice units squared
};
std::ostream& operator<<(std::ostream& o, const Section& s) {
    return o << "surface " << s.surface << " width " << s.width << " centre " << s.centre << " area " << s.area;
}

class RidgeTools : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        v = NewVolume();
        paint::ResetStrokeState();
        savedFlags = paint::SymmetryFlags;
        paint::SymmetryFlags = 0;
    }
    void TearDown() override {
        paint::DabList.Clear();
        paint::SymmetryFlags = savedFlags;
        paint::ResetStrokeState();
        VoxelScene::TearDown();
    }
    void Build(const testing::LatticeField& field) {
        v->ClearAllCells();
        testing::FillCells(*v, 0, 7, -3, 2, 0, 3, field);
        v->CommitBackups(false);
    }
    // The field with its cell meshes made and shown, as a volume in surface
    // mode holds it.
    void BuildSurface(const testing::LatticeField& field) {
        Build(field);
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v->PolygoniseCell(x, y, z); });
        v->CommitBackups(false);
        v->octreeRebuild = 1;
        v->RefreshSurface(false);
    }
    float At(int x, int y, int z) {
        SampleCache cache;
        return float(v->GetLatticeSample(x, y, z, cache, false)) / 65535.0f;
    }
    // Where the density crosses one half between lattice points a and b.
    static float Crossing(float a, float da, float b, float db) { return a + (b - a) * (0.5f - da) / (db - da); }
    // The cross-section at x (the drag crosses the ridge at x = 32).
    Section Measure(int x = 32) {
        Section s;
        for (int z = 4; z < 31; ++z) {
            const float d0 = At(x, 0, z), d1 = At(x, 0, z + 1);
            if (d0 >= 0.5f && d1 < 0.5f) s.surface = Crossing(float(z), d0, float(z + 1), d1) - kTop;
        }
        float lo = 0, hi = 0;
        const int z2 = int(kTop) + 2;
        for (int y = -20; y < 20; ++y) {
            const float d0 = At(x, y, z2), d1 = At(x, y + 1, z2);
            if (d0 < 0.5f && d1 >= 0.5f) lo = Crossing(float(y), d0, float(y + 1), d1);
            if (d0 >= 0.5f && d1 < 0.5f) hi = Crossing(float(y), d0, float(y + 1), d1);
        }
        s.width = hi - lo;
        double m = 0, my = 0;
        for (int y = -20; y <= 20; ++y)
            for (int z = z2; z < 31; ++z) m += At(x, y, z), my += At(x, y, z) * y;
        s.centre = m > 0 ? float(my / m) : 0;
        s.area = float(m);
        return s;
    }
    // A drag across the ridge at x = 32 along +y from y0 to y1, the pointer
    // on the surface, step lattice units a frame; each frame hands the
    // tool the stroke's dabs along its path a third of the radius apart (as
    // the stroke sampler does), the last at the hit.
    void DragAcross(int op, bool groove, float y0, float y1, float step, float radius, bool surfaceMode = false) {
        // The point of the surface above (y, z) at x = 32.
        const auto onSurface = [&](float y) {
            const float h = std::sqrt(std::max(0.0f, kRidge * kRidge - y * y));
            return cVec3(32, y, groove ? kTop - h : kTop + h);
        };
        cVec3 prev = onSurface(y0);
        for (float y = y0; y <= y1 + 1e-3f; y += step) {
            const cVec3 hit = onSurface(y);
            std::vector<StrokeDab> dabs;
            const int pieces = std::max(1, int(std::ceil((hit - prev).Length() / (radius / 3))));
            for (int i = 0; i <= pieces; ++i) {
                StrokeDab d;
                d.position = onSurface(prev.y + (hit.y - prev.y) * (float(i) / float(pieces)));
                d.normal.Set(0, 0, 1), d.radius = radius, d.strength = 1;
                dabs.push_back(d);
            }
            DabFrame f;
            f.operation = f.mode = op;
            f.strength = 0.5f;  // the default depth
            f.strokePressure = f.pressure1 = f.pressure2 = 1;
            f.dabs = dabs.data();
            f.dabCount = int(dabs.size());
            f.hitPoint = hit;
            f.boxStart = onSurface(y0);  // where the stroke took hold
            f.hitNormal.Set(0, 0, 1);
            f.prevPoint = f.prevHitPoint = prev;
            f.prevNormal.Set(0, 0, 1);
            f.radius = f.prevRadius = f.penRadius = radius;
            f.pointerMoved = true;
            // Ctrl up: the mode's own way round (Carve cuts unless Ctrl is held).
            f.inverted = InvertActionOfMode(op);
            f.strokeContinued = y > y0;
            f.surfaceMode = surfaceMode;
            if (surfaceMode || penDabList) {
                // The surface brushes (and the pen-driven voxel brushes) read the frame's dabs from the stroke's
                // list, each pressing along the pen's direction out of the matter.
                paint::DabList.Clear();
                for (const StrokeDab& s : dabs) {
                    paint::BrushDab d;
                    const float h = std::sqrt(std::max(0.0f, kRidge * kRidge - s.position.y * s.position.y));
                    d.Normal = cVec3(0, s.position.y, h > 0 ? h : 1).Normalized();
                    if (groove) d.Normal.Set(0, 0, 1);
                    d.Tangent.Set(0, 1, 0);
                    d.Tangent = (d.Tangent - d.Normal * d.Normal.Dot(d.Tangent)).Normalized();
                    d.TipX = cVec3::Cross(d.Tangent, d.Normal);
                    d.TipY = d.Tangent;
                    d.Side = d.TipX;
                    d.Tip = &pen;
                    d.Place(s.position, radius);
                    paint::DabList.AddDab(d);
                }
            }
            RunDabOperation(f, *v, EngineDabOperations());
            // The frame step re-polygonises what the frame changed.
            if (refreshEachFrame) v->RefreshSurface(false);
            prev = hit;
        }
    }

    // The highest point the cell meshes show within 1.5 of the section's
    // middle, and the mean height of their vertices 2 to 4 off the middle.
    std::pair<float, float> MeshCrest() {
        float top = -1e9f;
        double flank = 0;
        int n = 0;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
                const auto& p = c->mesh->vertices[i].position;
                if (std::fabs(p[0] - 32) > 2 || p[2] < kTop + 0.5f) continue;
                if (std::fabs(p[1]) < 1.5f) top = std::max(top, float(p[2]));
                if (std::fabs(p[1]) > 2 && std::fabs(p[1]) < 4) flank += p[2], ++n;
            }
        });
        return {top - kTop, n ? float(flank / n) - kTop : 0.0f};
    }

    VolumeObject* v = nullptr;
    int savedFlags = 0;
    bool refreshEachFrame = false;
    // The frame's dabs also go to the stroke's list, as the stroke engine
    // leaves them for the brushes that push along the pen.
    bool penDabList = false;
    paint::SimplePen pen;
};

// Each tool dragged once across the ridge (or the groove), slowly (one
// lattice unit a frame) and quickly (12 a frame, so that no frame's hit lies
// within the radius of the ridge's middle): what it did to the section,
// against the section the fields were built with (height 5, width
// 2 sqrt(21) = 9.17, centred on y = 0).
TEST_F(RidgeTools, EachToolDoesWhatItsNameSaysAcrossARidge) {
    struct Case {
        const char* what;
        int op;
        bool groove;
        std::function<bool(const Section& before, const Section& after)> did;
    };
    const std::vector<Case> cases = {
        {"Smooth lowers the ridge", 1, false,
         [](const Section& b, const Section& a) { return a.surface < b.surface - 0.15f; }},
        {"Fill raises the groove's floor", 2, true,
         [](const Section& b, const Section& a) { return a.surface > b.surface + 0.05f; }},
        {"Pinch narrows the ridge's section", 12, false,
         [](const Section& b, const Section& a) { return a.area < 0.97f * b.area && a.surface < b.surface - 0.08f; }},
        // Follow also keeps the ridge's matter: a long step must not tear it.
        {"Follow drags the ridge along the drag", 13, false,
         [](const Section& b, const Section& a) {
             return a.centre > b.centre + 0.5f && std::fabs(a.area - b.area) < 0.05f * b.area;
         }},
    };
    for (const Case& c : cases)
        for (const float step : {1.0f, 12.0f}) {
            Build(c.groove ? GrooveField : RidgeField);
            const Section before = Measure();
            ASSERT_NEAR(before.surface, c.groove ? -kRidge : kRidge, 0.3f);
            if (!c.groove) ASSERT_NEAR(before.width, 2 * std::sqrt(21.0f), 0.3f);
            ASSERT_NEAR(before.centre, 0, 0.05f);
            DragAcross(c.op, c.groove, -18, 18, step, 5);
            const Section after = Measure();
            EXPECT_TRUE(c.did(before, after)) << c.what << ", " << step << " a frame: " << before << " -> " << after;
        }
}

// The brushes that lay matter on or cut it away, dragged across the ridge
// with the program's default pen (radius 5, depth 0.5) the way the frame
// hands them their dabs, slowly and quickly: what each did to the section
// where the drag crossed the ridge, and that a section 20 units along the
// ridge, out of every brush's reach, stayed as built.
TEST_F(RidgeTools, EachBrushLaysOrCutsMatterWhereItsNameSays) {
    AddBranch(&VoxLayerTree, v);
    VolumeObject* const keptCurrent = CurrentVolume;
    paint::BasicPenShape* const keptPen = paint::CurrentPen;
    float keptRadius = 0;
    paint::GetPenParam("GeneralPen::PenRadius", &keptRadius);
    paint::SetPenParam("GeneralPen::PenRadius", 5.0f);
    CurrentVolume = v;
    paint::CurrentPen = &pen;
    penDabList = true;
    struct Case {
        const char* what;
        int op;
        std::function<bool(const Section& before, const Section& after)> did;
    };
    // The built ridge: height 5, section area 26.6 above 2 over the slab.
    const std::vector<Case> cases = {
        // One pass at the default depth raises the crest by more than a
        // lattice unit and widens the ridge.
        {"Grow raises the ridge", 0,
         [](const Section& b, const Section& a) { return a.surface > b.surface + 1 && a.area > 1.5f * b.area; }},
        // Ctrl up, Carve cuts: the crest comes down below half its height
        // and most of the section goes.
        {"Carve cuts the ridge down", 4,
         [](const Section& b, const Section& a) { return a.surface < 0.6f * b.surface && a.area < 0.4f * b.area; }},
        {"Airbrush sprays matter onto the ridge", 5,
         [](const Section& b, const Section& a) { return a.surface > b.surface + 2 && a.area > 2 * b.area; }},
        {"Build builds the ridge up", 6,
         [](const Section& b, const Section& a) { return a.surface > b.surface + 2 && a.area > 2 * b.area; }},
        // The branch's tube lies along the path: matter above the crest.
        {"Branch lays its tube along the drag", 9,
         [](const Section& b, const Section& a) { return a.surface > b.surface + 1.5f && a.area > 2 * b.area; }},
        // Clusters of cells grown under the path: the section gains matter
        // above the crest.
        {"Plane grows cells under the drag", 11,
         [](const Section& b, const Section& a) { return a.surface > b.surface + 1.5f && a.area > 2 * b.area; }},
    };
    for (const Case& c : cases)
        for (const float step : {1.0f, 12.0f}) {
            Build(RidgeField);
            const Section before = Measure(), farBefore = Measure(12);
            ASSERT_NEAR(before.surface, kRidge, 0.3f);
            DragAcross(c.op, false, -18, 18, step, 5);
            const Section after = Measure(), farAfter = Measure(12);
            EXPECT_TRUE(c.did(before, after)) << c.what << ", " << step << " a frame: " << before << " -> " << after;
            EXPECT_NEAR(farAfter.surface, farBefore.surface, 1e-4f) << c.what << ", " << step << " a frame";
            EXPECT_NEAR(farAfter.area, farBefore.area, 1e-3f) << c.what << ", " << step << " a frame";
        }
    penDabList = false;
    paint::CurrentPen = keptPen;
    paint::SetPenParam("GeneralPen::PenRadius", keptRadius);
    CurrentVolume = keptCurrent;
}

// Surface-mode Smooth at the default amount relaxes the cell meshes under
// each dab once: the ridge's crest comes down and its bend eases, on a slow
// drag and on a quick one.
TEST_F(RidgeTools, SurfaceSmoothLowersTheCrest) {
    AddBranch(&VoxLayerTree, v);
    VolumeObject* const keptCurrent = CurrentVolume;
    CurrentVolume = v;
    float keptRadius = 0;
    paint::GetPenParam("GeneralPen::PenRadius", &keptRadius);
    paint::SetPenParam("GeneralPen::PenRadius", 5.0f);
    for (const float step : {1.0f, 12.0f}) {
        BuildSurface(RidgeField);
        const auto before = MeshCrest();
        DragAcross(1, false, -18, 18, step, 5, true);
        const auto after = MeshCrest();
        // Crest down and the bend between crest and flank smaller: the
        // built ridge stands 5 at its crest and 3.67 over the flank band.
        EXPECT_LT(after.first, before.first - 0.3f) << step << " a frame";
        EXPECT_LT(after.first - after.second, before.first - before.second - 0.1f) << step << " a frame";
    }
    paint::SetPenParam("GeneralPen::PenRadius", keptRadius);
    CurrentVolume = keptCurrent;
}

// Surface-mode Build up lays a faint coat (a twentieth of the depth per dab
// of the stroke's list) over the skin under the pen: the crest and the flanks
// rise, on a slow drag and on a quick one.
TEST_F(RidgeTools, SurfaceBuildUpRaisesTheRidge) {
    AddBranch(&VoxLayerTree, v);
    VolumeObject* const keptCurrent = CurrentVolume;
    paint::BasicPenShape* const keptPen = paint::CurrentPen;
    CurrentVolume = v;
    paint::CurrentPen = &pen;
    for (const float step : {1.0f, 12.0f}) {
        BuildSurface(RidgeField);
        const auto before = MeshCrest();
        DragAcross(47, false, -18, 18, step, 5, true);
        const auto after = MeshCrest();
        EXPECT_GT(after.first, before.first + 0.2f) << step << " a frame";
        EXPECT_GT(after.second, before.second + 0.2f) << step << " a frame";
        // A coat, not a new ridge: under a radius at the default depth.
        EXPECT_LT(after.first, before.first + 2.5f) << step << " a frame";
    }
    paint::CurrentPen = keptPen;
    CurrentVolume = keptCurrent;
}

// The total matter of a volume, lattice units cubed, from its samples.
double Matter(VolumeObject& v) {
    double m = 0;
    ForEachVolumeCell(v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        const int n = c->samplesPerEdge;
        // The samples on a cell's upper faces belong to its neighbours.
        for (int k = 0; k + 1 < n; ++k)
            for (int j = 0; j + 1 < n; ++j)
                for (int i = 0; i + 1 < n; ++i) m += c->SampleAt(i + n * (j + n * k)) / 65535.0;
    });
    return m;
}

// Hide takes the matter under the pen out of the shown volume into its hidden
// companion: the ridge's section drops where the drag crossed it, the
// re-polygonised surface there lies on the slab, nothing is lost (shown and
// hidden together hold what the volume held) and the companion is not among
// the instances drawn.
TEST_F(RidgeTools, HideMovesTheRidgeIntoHidingAndKeepsIt) {
    AddBranch(&VoxLayerTree, v);
    for (const float step : {1.0f, 12.0f}) {
        Build(RidgeField);
        if (v->hiddenCompanion) v->hiddenCompanion->ClearAllCells();
        const Section before = Measure();
        const double all = Matter(*v);
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v->PolygoniseCell(x, y, z); });
        v->CommitBackups(false);
        DragAcross(18, false, -18, 18, step, 5);
        const Section after = Measure();
        EXPECT_LT(after.area, 0.8f * before.area) << step << " a frame: " << before << " -> " << after;
        ASSERT_NE(v->hiddenCompanion, nullptr);
        const double shown = Matter(*v), hidden = Matter(*v->hiddenCompanion);
        EXPECT_GT(hidden, 0.02 * all) << step;
        EXPECT_NEAR(shown + hidden, all, 1e-3 * all) << step;
        // What the polygonised surface shows above the middle of the section.
        float top = -1e9f;
        v->RefreshSurface(false);
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
                const auto& p = c->mesh->vertices[i].position;
                if (std::fabs(p[0] - 32) < 2 && std::fabs(p[1]) < 1.5f) top = std::max(top, float(p[2]));
            }
        });
        // The ridge stood 5 above the slab; hidden, the slab's top is what shows.
        EXPECT_LT(top, kTop + 0.5f) << step << " a frame";
        InstanceList drawn;
        VoxLayerTree.CollectInstances(drawn, true, false);
        for (int i = 0; i < drawn.Count(); ++i) EXPECT_NE(drawn[i].volume, v->hiddenCompanion) << step;
    }
}

// Whether p lies inside a closed set of triangles: the parity of the
// crossings of a ray from p along +z (Moller-Trumbore against each).
cVec3 Cross(const cVec3& a, const cVec3& b) {
    return cVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
bool InsideTriangles(const std::vector<cVec3>& tri, const cVec3& p) {
    int crossings = 0;
    const cVec3 dir(0, 0, 1);
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        const cVec3 e1 = tri[t + 1] - tri[t], e2 = tri[t + 2] - tri[t];
        const cVec3 h = Cross(dir, e2);
        const float det = e1.Dot(h);
        if (std::fabs(det) < 1e-9f) continue;
        const cVec3 s = p - tri[t];
        const float u = s.Dot(h) / det;
        if (u < 0 || u > 1) continue;
        const cVec3 q = Cross(s, e1);
        const float w = dir.Dot(q) / det;
        if (w < 0 || u + w > 1) continue;
        if (e2.Dot(q) / det > 0) ++crossings;
    }
    return crossings % 2 == 1;
}

// Move takes hold of the ridge's top and drags it sideways, once a little
// and once by several radii. The cell meshes follow the pen while the stroke
// lasts; at release they go back into the samples, and the matter must land
// where the surface showed it: inside the dragged surface (found by casting
// rays through its triangles) the samples are inside, outside it they are
// empty, and the slab under the place where the stroke took hold stays whole.
TEST_F(RidgeTools, MoveLeavesTheMatterWhereTheDraggedSurfaceShowsIt) {
    paint::SimplePen pen;  // the bell: the dab's middle moves the whole way
    paint::BasicPenShape* const savedPen = paint::CurrentPen;
    paint::CurrentPen = &pen;
    refreshEachFrame = true;
    for (const float reach : {4.0f, 14.0f, 19.0f, 40.0f, 60.0f}) {
        // A slab long enough for the longest drag.
        v->ClearAllCells();
        testing::FillCells(*v, 0, 7, -3, 10, 0, 3, RidgeField);
        v->CommitBackups(false);
        // The surface the stroke takes hold of: every cell polygonised and
        // its bounds in the octree, as the frame step leaves them.
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v->MarkCellChanged(x, y, z, false, false); });
        v->RefreshSurface(false);
        v->CommitBackups(false);
        DragAcross(17, false, 0, reach, 1, 5);
        std::vector<cVec3> tri;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            const CellMesh& m = *c->mesh;
            for (int i = 0; i < m.indices.Count() - m.indices.Count() % 3; ++i) {
                const auto& q = m.vertices[m.indices[i]].position;
                tri.emplace_back(q[0], q[1], q[2]);
            }
        });
        ASSERT_GT(tri.size(), 300u);
        WriteBackSurfaceEdit(v);
        // The lattice points of the section at x = 32 well inside or well
        // outside the dragged surface (the rays a little off the lattice,
        // clear of the meshes' edges).
        const float ox = 32.0137f, oy = 0.0071f;
        int counted = 0, wrong = 0, slabHoles = 0;
        for (int y = -20; y <= 75; ++y)
            for (int z = 6; z <= 29; ++z) {
                const bool in = InsideTriangles(tri, cVec3(ox, y + oy, float(z)));
                bool clear = true;
                for (const cVec3& d : {cVec3(0, 0.8f, 0), cVec3(0, -0.8f, 0), cVec3(0, 0, 0.8f), cVec3(0, 0, -0.8f)})
                    clear &= InsideTriangles(tri, cVec3(ox, y + oy, float(z)) + d) == in;
                const bool sampled = At(32, y, z) >= 0.5f;
                if (z < int(kTop)) slabHoles += !sampled;
                if (!clear) continue;
                ++counted;
                wrong += in != sampled;
            }
        EXPECT_GT(counted, 400) << reach;
        // Left unwritten, the dragged tongue leaves 2 to 6 such points.
        EXPECT_LE(wrong, 1) << reach << " a drag: of " << counted << " points clear of the surface, " << wrong
                                        << " are not as the dragged surface shows them";
        EXPECT_EQ(slabHoles, 0) << reach << " a drag: the slab was cut under the stroke";
    }
    paint::CurrentPen = savedPen;
}

}  // namespace
}  // namespace voxel
