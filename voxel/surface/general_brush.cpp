// GeneralBrush and SnakeClay (see general_brush.h), with the general
// brush's vertex pass over the working mesh.
#include "voxel/surface/general_brush.h"

#include <algorithm>
#include <cmath>

#include "ClassEngine/slider_range.h"
#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/dab_queries.h"
#include "paint/pens/general_pen.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/volume.h"
#include "voxel/extensions/noise.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/edit_primitives.h"
#include "voxel/surface/flips.h"
#include "voxel/surface/smoothing.h"
#include "voxel/surface/vertex_brush.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

// One set of settings serves the whole program: they are static, so RunGeneralBrushDab and
// ApplyGeneralBrush read them without an object. The constructor repeats these start values, so a
// changed default has to be changed in both places.
ClayCoreParams GeneralBrush::core;
float GeneralBrush::Smoothing2 = 0.5f;
bool GeneralBrush::ImproveRlt = true;
bool GeneralBrush::useFalloff = true;
float GeneralBrush::clay = 1, GeneralBrush::flattening = 0, GeneralBrush::creasing = 0, GeneralBrush::inflating = 0,
      GeneralBrush::grow = 0, GeneralBrush::extruding = 0, GeneralBrush::build = 0, GeneralBrush::grabbing = 0,
      GeneralBrush::thumbing = 0;
float GeneralBrush::normalRotation = 0, GeneralBrush::wrinkling = 0, GeneralBrush::tangentRotation = 0,
      GeneralBrush::pathRotation = 0, GeneralBrush::wave = 0, GeneralBrush::frecuency = 0.5f;
bool GeneralBrush::pullfaces = false;
bool GeneralBrush::initialPos = false;
ClayNoiseParams GeneralBrush::noise;
ClayBlendParams GeneralBrush::blend;

// The same pair stands in the SnakeClay constructor; keep the two equal.
ClayCoreParams SnakeClay::core{1.0f, 0.25f};
float SnakeClay::SnakeShrpness = 0.5f;

namespace {

// The loop in RunGeneralBrushPasses includes this value, so steps 0 to 6 give at most seven
// splits.
constexpr int kLastRefinementStep = 6;

// Reads a pen setting by name; v starts at 0, so a lookup that does not write it yields 0.
float Penvalue(const char* name) {
    float v = 0;
    paint::GetPenParam(name, &v);
    return v;
}

// p turned by degrees about the axis (unit) through centre.
cVec3 RotateAbout(const cVec3& p, const cVec3& centre, const cVec3& axis, float degrees) {
    // pi / 180, degrees to radians.
    const float a = degrees * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    const cVec3 v = p - centre;
    // Rodrigues' rotation: 90 degrees about z gives c = 0 and s = 1 and takes v = (1, 0, 0) to (0,
    // 1, 0). The formula holds for a unit axis only; with a zero axis it would scale v by c
    // instead of turning it, so the caller tests turns first.
    const cVec3 r = v * c + cVec3::Cross(axis, v) * s + axis * (axis.Dot(v) * (1 - c));
    return centre + r;
}

// A length of zero, infinity or NaN gives the zero vector, never NaN, so callers can test the
// result's LengthSq() > 0 to learn whether there was a direction.
cVec3 Unit(const cVec3& v) {
    const float l = v.Length();
    return l > 0 && std::isfinite(l) ? v * (1.0f / l) : cVec3(0, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// GeneralBrush

GeneralBrush::GeneralBrush() {
    // Since the settings are static, constructing another GeneralBrush resets them for every user
    // of the brush.
    core = ClayCoreParams{};
    Smoothing2 = 0.5f;
    ImproveRlt = true;
    useFalloff = true;
    clay = 1;
    flattening = creasing = inflating = grow = extruding = build = grabbing = thumbing = 0;
    normalRotation = wrinkling = tangentRotation = pathRotation = wave = 0;
    frecuency = 0.5f;
    pullfaces = false;
    initialPos = false;
    noise = ClayNoiseParams{};
    blend = ClayBlendParams{};
}

// The factor 15 is also written out in RunGeneralBrushDab's call of ClayTargetEdge; the two should
// stay the same.
ClayDabSteps GeneralBrush::DabSteps() const {
    ClayDabSteps s;
    s.detailFactor = 15, s.flipAfterBuild = ImproveRlt;
    return s;
}

// Clamps the static settings in place, then runs the dab, which takes no arguments and reads those
// settings itself. The matrix handed to the callback is not used.
void GeneralBrush::ApplyDab() {
    core.Detail = ClampInto(core.Detail, 0.0f, 10.0f);
    core.Smoothing = ClampInto(core.Smoothing, 0.0f, 1.0f);
    // Values from presets or the tool state: held to their sliders, so that
    // nothing out of range or not a number reaches a cell mesh.
    Smoothing2 = ClampInto(Smoothing2, 0.0f, 1.0f);
    // Signed weights: a negative value selects the opposite action, through the sign flags and the
    // negated strength in ApplyGeneralBrush.
    for (float* w : {&clay, &creasing, &inflating, &grow, &extruding, &normalRotation, &wrinkling, &tangentRotation,
                     &pathRotation, &wave})
        *w = ClampInto(*w, -1.0f, 1.0f);
    // These have no opposite action and stop at 0.
    for (float* w : {&flattening, &build, &grabbing, &thumbing, &frecuency}) *w = ClampInto(*w, 0.0f, 1.0f);
    noise.noisefac = ClampInto(noise.noisefac, 0.0f, 10.0f);
    noise.noisesize = ClampInto(noise.noisesize, 0.0f, 10.0f);
    noise.deph = noise.deph < 0 ? 0 : noise.deph > 8 ? 8 : noise.deph;
    ApplyDabToCurrentVolume([](const comms::cMat4&) { RunGeneralBrushDab(); });
}

// Decides only which passes run and in which order; the sink does the work. A step is followed by
// a relaxation only if its split reported true, and one more relaxation closes the run. If Split
// returns true twice and then false, Relax is called 2 + 1 = 3 times; if the first Split returns
// false, once.
void RunGeneralBrushPasses(float detail, float smoothing, float smoothing2, bool improveRlt, float edge,
                           ClayPassSink& sink) {
    if (improveRlt) sink.Flip(true);
    // The slider is inverted: smoothing 0.25 passes 0.75, and full smoothing passes 0.
    if (smoothing > 0) sink.Smooth(1.0f - smoothing, true, false);
    if (detail > 0)
        for (int step = 0; step <= kLastRefinementStep; ++step) {
            if (!sink.Split(step, edge)) break;
            if (smoothing2 > 0) sink.Relax();
        }
    if (smoothing2 > 0) sink.Relax();
}

// One dab from start to end: gather the cells around the pen, build a working mesh over them,
// refine it, move its vertices, optionally repair self-intersections, and write the result back to
// the cells. Does nothing without a current volume.
void RunGeneralBrushDab() {
    VolumeObject* volume = CurrentVolume;
    if (!volume) return;
    const ClayCoreParams& c = GeneralBrush::core;
    const bool realtime = GeneralBrush::blend.ActionList == kActionRealtime;
    const float edge = ClayTargetEdge(Penvalue("GeneralPen::PenRadius"), volume->scale, 15, c.Detail);
    CellTriSet set;
    SurfaceEditMesh mesh;
    set.GatherCells(*volume, ClayGatherMargin());
    mesh.BuildFromRegion(set, realtime);
    ClayMeshPasses passes(mesh);
    RunGeneralBrushPasses(c.Detail, c.Smoothing, GeneralBrush::Smoothing2, GeneralBrush::ImproveRlt, edge, passes);
    const ClayNoiseParams& n = GeneralBrush::noise;
    // Runs after the refinement, so that vertices added by the splits are moved as well.
    mesh.ApplyGeneralBrush(n.noisefac, n.noisesize, n.hard ? 1 : 0, n.deph, n.BasisCode());
    if (realtime) {
        // The tree's boxes are computed from the corner positions at this moment, so it has to be
        // built after the brush has moved the vertices; a tree built earlier would miss the new
        // crossings.
        mesh.BuildFaceTree();
        mesh.RepairSelfIntersections(GeneralBrush::blend.CollisionAction == kCollisionMerge, false);
    }
    // The triangle pass receives only the set, not the working mesh, so the edits must be in the
    // cells before it starts.
    mesh.WriteBack(set);
    RunParallelTrianglePass(set);
    volume->changedMark = 1;
    mesh.Destroy();
    set.Free();
}

// With Improve on, tidies all edited cells of the volume in one go, not just those near the pen:
// long edges are flipped, two flip passes follow, and a relaxation ends the work. No brush action
// is applied here.
void GeneralBrush::FinishStroke(VolumeObject* volume) {
    if (!Improve || !volume) return;
    const float scale = CurrentVolume ? CurrentVolume->scale : volume->scale;
    float edge = ClayTargetEdge(Penvalue("GeneralPen::PenRadius"), scale, 30, core.Detail);
    // Caps the target edge at 0.95: 1.4 becomes 0.95 and 0.6 stays. Written as a negated test so
    // that NaN is replaced too.
    if (!(edge <= 0.95f)) edge = 0.95f;
    CellTriSet set;
    set.volume = volume;
    ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
        // A cell counts as edited when it has an edit block or its mesh holds reference vertices;
        // the others stay out of the set.
        const bool edited = cell->editBlock || (cell->mesh && cell->mesh->referenceVertices.Count() > 0);
        if (!edited) return;
        set.AddCell(volume, x, y, z, cell);
        volume->MarkCellChanged(x, y, z, true, false);
        volume->MarkCellChanged(x, y, z, true, false);
    });
    SurfaceEditMesh mesh;
    mesh.BuildFromChanged(set, edge);
    // With factor 1 an edge must exceed 1.3 times its triangle's mean edge. Sides 3, 3, 5 give a
    // limit of about 4.77, so the 5 is tried; sides 3, 4, 5 give 5.2 and nothing is tried.
    FlipLongEdges(mesh, 1.0f);
    mesh.FlipPass(true);
    mesh.FlipPass(true);
    Relax(mesh);
    mesh.WriteBack(set);
    RunParallelTrianglePass(set);
    if (CurrentVolume) CurrentVolume->changedMark = 1;
    mesh.Destroy();
    set.Free();
}

// The general brush's vertex pass: each movable vertex goes to the blend of
// the actions' targets, the weight left over keeping it in place.
void SurfaceEditMesh::ApplyGeneralBrush(float noisefac, float noisesize, uint8_t hard, int deph, int noisebasis) {
    const float depth = Penvalue("GeneralPen::DeepDegree");
    // Zero depth moves nothing, but the refinement passes have already run by then, so the dab can
    // still change the triangles.
    if (depth == 0) return;
    const float strength = VertexBrushStrength(depth, Penvalue("GeneralPen::PenRadius"), volume ? volume->scale : 1.0f,
                                               InvertActionOfMode(VoxelToolMode()), app::IsCtrlPressed());
    using G = GeneralBrush;
    // The targets are blended as P * w0 + weight * target, so w0 must give back what the weights
    // take. With grabbing 0.3 and nothing else, w0 is 0.7 and the vertex covers 0.3 of the way to
    // TG. A new action needs its weight subtracted here as well as its target added to T below.
    const float w0 = 1 - std::fabs(G::grabbing) - G::normalRotation - std::fabs(G::tangentRotation) -
                     std::fabs(G::pathRotation) - std::fabs(G::clay) - std::fabs(G::wrinkling) - std::fabs(G::grow) -
                     std::fabs(G::creasing) - std::fabs(G::inflating) - std::fabs(G::thumbing) -
                     std::fabs(G::flattening) - G::wave - G::build - G::extruding;
    paint::ClayBlendFactors f;
    f.clay = G::clay, f.grow = G::grow, f.crease = G::creasing, f.thumb = G::thumbing, f.inflate = G::inflating;
    f.wrinkle = G::wrinkling, f.flat = G::flattening, f.nrot = G::normalRotation, f.wave = G::wave;
    f.build = G::build, f.extrude = G::extruding;
    // The sign of these weights is handed over separately, as flags; zero counts as positive.
    f.clayPositive = G::clay >= 0, f.growPositive = G::grow >= 0, f.creasePositive = G::creasing >= 0;
    f.inflatePositive = G::inflating >= 0, f.wrinklePositive = G::wrinkling >= 0;
    // Grab, turn and path are absent from f because their targets depend on the dabs' travel and
    // are worked out in the loop below.
    const float grab = std::fabs(G::grabbing), turn = std::fabs(G::tangentRotation), path = std::fabs(G::pathRotation);

    // The turn of the stroke at its newest point.
    const cVec3 s0 = paint::Stroke.History1, s1 = paint::Stroke.PrevPoint, s2 = paint::Stroke.CurPoint;
    // Two equal stroke points give a zero direction, which makes turns false below.
    const cVec3 d1 = Unit(s1 - s0), d2 = Unit(s2 - s1);
    const cVec3 cross = cVec3::Cross(d1, d2);
    const cVec3 axis = Unit(cross);
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos returns
    // NaN; this and the max below keep it in range.
    const float c = std::min(1.0f, d1.Dot(d2));
    // Degrees, as RotateAbout expects. A straight or exactly reversed stroke has a zero cross
    // product, hence no axis, and counts as no turn.
    const float theta = cross.LengthSq() > 0 ? std::acos(std::max(-1.0f, c)) * 57.29578f : 0.0f;
    const float half = 0.5f * theta;
    const bool turns = d1.LengthSq() > 0 && d2.LengthSq() > 0 && half != 0;

    const paint::DabArray& dabs = paint::DabList.Dabs;
    const bool haveDabs = !dabs.Empty();
    const paint::BrushDab* first = haveDabs ? &dabs[0] : nullptr;
    // The travel from the first dab's centre to the last one's. With a single dab it is zero, so
    // grabbing then shifts nothing.
    const cVec3 E = haveDabs ? dabs[dabs.Count() - 1].Center - first->Center : cVec3(0, 0, 0);

    // Must come before the loop, which indexes the table by vertex id and holds references into
    // it.
    if (volume) SurfaceVertexTable::Cover(volume->vertexIdPool.lastIssued + 1);
    UniHash<UniKey2, FaceRef>::Iterator it;
    edgeFaces.Begin(it);
    while (const UniHash<UniKey2, FaceRef>::Node* node = edgeFaces.NextNode(it)) {
        // The table is keyed by directed edges, so a vertex turns up many times: one inside a
        // closed fan of six triangles is met twelve times.
        for (const uint32_t raw : {node->key.k1, node->key.k2}) {
            const VertexId id = StoredVertexId(raw);
            SurfaceVertex& r = SurfaceVertexTable::At(id);
            if (r.Boundary() || r.Has(kStateListed)) continue;
            // Set before the remaining checks, so each vertex is handled at most once, whether it
            // moves or is refused. Without it a vertex would be moved again from its already moved
            // position for every further edge.
            r.AddFlags(kStateListed);
            const VertexCellRef* ref = vertexCells.Get(id);
            if (!ref || !ref->mesh || ref->localIndex >= ref->mesh->vertices.Count()) continue;
            CellMesh& cell = *ref->mesh;
            CellVertex& v = cell.vertices[ref->localIndex];
            // Base vertices are matched by index, which makes sense only while both arrays have
            // the same length. Otherwise the vertex itself serves as its own base.
            const bool hasBase = cell.baseVertices.Count() == cell.vertices.Count();
            const CellVertex& base = hasBase ? cell.baseVertices[ref->localIndex] : v;
            const cVec3 P = r.position;
            const cVec3 B(base.position[0], base.position[1], base.position[2]);
            const cVec3 NB(base.normal[0], base.normal[1], base.normal[2]);
            cVec3 PT = P;
            const float nn = NB.Dot(NB);
            // Drops P onto the plane through the base position across the base normal. Dividing by
            // nn allows normals that are not unit length: B = 0, NB = (0, 0, 2) and P = (1, 0, 3)
            // give 6 / 4 = 1.5 and PT = (1, 0, 0). Without a usable normal PT stays at P.
            if (nn > 0 && std::isfinite(nn)) PT = P - NB * ((P - B).Dot(NB) / nn);

            const cVec3 mix =
                paint::ClayGeneralBlend(P, PT, NB, strength, G::useFalloff, G::initialPos, f, G::frecuency, G::pullfaces);
            // Starting at P makes an action neutral wherever it does not apply: its weight, taken
            // out of w0, comes back through the target, and the vertex gets no motion from it.
            cVec3 TG = P, TT = P, TP = P;
            // Reach is measured from the first dab, where the drag began, so the vertices picked
            // up there are the ones carried along.
            if ((grab > 0 || turn > 0 || path > 0) && first && (P - first->Center).LengthSq() <= first->RadiusSq) {
                const cVec3 V = P - first->Center;
                const float radius = first->Radius;
                const float K = V.Length() / radius;
                if (grab > 0 && K < 0.999f) {
                    // The inner 15 percent of the radius follows the drag fully; L then rises from
                    // 0 to 1 at the rim.
                    const float L = std::max(0.0f, (K - 0.15f) / (1.0f - 0.15f));
                    const float L3 = L * L * L;
                    // Falls smoothly from 1 at L = 0 to 0 at L = 1, and squaring narrows it
                    // further. For K = 0.575, L is 0.5, Hr is 0.6875 and H about 0.47, so the
                    // vertex takes 0.47 of the travel.
                    const float Hr = 3 * L3 * L - 4 * L3 + 1;
                    const float H = Hr * Hr;
                    TG = P + E * H;
                    // The rotation fades with H squared, faster than the shift. For a stroke
                    // turning by 90 degrees half is 45, and the vertex with H = 0.47 turns by
                    // about 10 degrees.
                    if (turns) TG = RotateAbout(TG, s2, axis, half * H * H);
                }
                const float g = K;
                // F is 1 up to half the radius and drops to 0 at the rim; K = 0.75 gives q = 0.5
                // and F = 0.5625.
                const float q = std::max(0.0f, 2 * g - 1);
                const float F = (1 - q * q) * (1 - q * q);
                if (turn > 0) {
                    const float s = G::tangentRotation < 0 ? -strength : strength;
                    // Perpendicular to both the vertex's offset and the travel. F scales both
                    // operands and so does not alter the direction; where the two are parallel, or
                    // F is 0, Unit returns zero.
                    const cVec3 n = Unit(cVec3::Cross(V * F, E * F));
                    TT = P + (E + n) * (F * s);
                }
                if (path > 0) {
                    const float s = G::pathRotation < 0 ? -strength : strength;
                    // The operands are swapped compared with the tangent rotation, so n points the
                    // opposite way.
                    const cVec3 n = Unit(cVec3::Cross(E * F, V * F));
                    TP = g < 0.5f ? P + E : P + n * (F * s);
                }
            }
            const cVec3 T = P * w0 + mix + TG * grab + TT * turn + TP * path;
            if (!((T - P).LengthSq() > 1e-7f)) continue;  // also refuses a NaN target
            float k = 1;
            // Noise scales the length of the move, not its direction: k = 0 leaves the vertex at
            // P, 1 takes it to T and 2 carries it twice as far. It is sampled at the position
            // before the move.
            if (noisefac > 0) k = noisefac * NoiseTurbulence(noisesize, P.x, P.y, P.z, deph, hard != 0, noisebasis);
            if (!std::isfinite(k)) continue;
            const cVec3 Q = P * (1 - k) + T * k;
            // Freeze spans the full 16 bits: 0 lets the vertex move freely, 65535 holds it at P,
            // and values between shorten the move in proportion.
            const float w = float(v.freeze) / 65535.0f;
            const cVec3 out = Q * (1 - w) + P * w;
            if (!std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z)) continue;
            SetVertexPosition(*this, id, out.x, out.y, out.z);
            // Clears the normal that belonged to the old position. When the vertex served as its
            // own base, NB was copied from it earlier, so the blend is not affected.
            v.normal[0] = v.normal[1] = v.normal[2] = 0;
        }
    }
}

// ---------------------------------------------------------------------------
// SnakeClay

SnakeClay::SnakeClay() { core = ClayCoreParams{1.0f, 0.25f}; }

// Replays the dab list as a chain of two-dab strokes: for each neighbouring pair the global dab
// list and stroke points are replaced, so code that reads those globals sees just that segment.
// Four dabs give three calls; fewer than two give none and return 0. The globals are put back at
// the end.
int ForEachSnakeSegment(const std::function<void(const paint::BrushDab&, const paint::BrushDab&)>& step) {
    paint::DabArray& dabs = paint::DabList.Dabs;
    if (dabs.Count() < 2) return 0;
    paint::DabArray all;
    // The loop clears the global list, so the dabs are read from this copy.
    all.CopyFrom(dabs);
    const cVec3 previous = paint::Stroke.PrevPoint, current = paint::Stroke.CurPoint;
    int segments = 0;
    // Every pair of consecutive dabs is a segment, also two at one point:
    // its step still refines and tidies the surface under the pen, and its
    // drag moves nothing.
    for (int i = 0; i + 1 < all.Count(); ++i) {
        dabs.Clear();
        dabs.Add(all[i]);
        dabs.Add(all[i + 1]);
        paint::Stroke.PrevPoint = all[i].Center;
        paint::Stroke.CurPoint = all[i + 1].Center;
        // The step receives references into the global list itself, so it must not change that
        // list while it still uses them.
        step(dabs[0], dabs[1]);
        ++segments;
    }
    dabs.CopyFrom(all);
    paint::Stroke.PrevPoint = previous;
    paint::Stroke.CurPoint = current;
    return segments;
}

// One segment of the snake stroke. It gathers cells and builds its mesh anew each time, so a
// segment starts from the surface the previous one wrote back.
void RunSnakeSegment(const paint::BrushDab& from, const paint::BrushDab& to) {
    VolumeObject* volume = CurrentVolume;
    if (!volume) return;
    const float radius = Penvalue("GeneralPen::PenRadius");
    const float edge = ClayTargetEdge(radius, volume->scale, 25, SnakeClay::core.Detail);
    CellTriSet set;
    SurfaceEditMesh mesh;
    set.GatherCells(*volume, ClayGatherMargin());
    mesh.BuildFromRegion(set, false);
    const float d2 = (to.Center - from.Center).LengthSq();
    // Skipped for a segment with next to no travel: at radius 1 it must be longer than about 0.09.
    // The factor runs from 0.99 at Smoothing 0 down to 0.79 at 1.
    if (d2 > 0.008f * radius) Smooth(mesh, 0.99f - 0.2f * SnakeClay::core.Smoothing, true, false);
    // The long-edge flips run before the split: flipping right after it
    // left a vertex whose cell copies disagree (a torn surface).
    FlipLongEdges(mesh, 1.0f);
    mesh.SplitStep(0, edge, 2, true);
    mesh.FlipPass(true);
    // The sharpness reaches the vertex brush through this shared rule, so it has to be set before
    // ApplyVertexBrush.
    VertexBrushRule.snakeSharpness = SnakeClay::SnakeShrpness;
    VertexBrushAction action;
    action.SetKind(2);
    mesh.ApplyVertexBrush(action);
    mesh.WriteBack(set);
    RunParallelTrianglePass(set);
    // Slightly stricter than the smoothing test above, so a very short segment may be smoothed
    // without its bounds being refreshed.
    if (d2 > 0.01f * radius) {
        for (int i = 0; i < set.Count(); ++i) {
            const CellSetEntry& e = set.cells[i];
            if (!e.cell || !e.cell->mesh) continue;
            // Bounds come first, from the vertices just written back, because the octree node is
            // set from them on the next line. The octree is updated once, after all nodes are in.
            e.cell->UpdateMeshBounds(e.cell->mesh->vertices);
            volume->octree.SetNode(0, e.x, e.y, e.z, e.cell->mesh->bounds);
        }
        volume->octree.Update(*volume);
    }
    volume->changedMark = 1;
    mesh.Destroy();
    set.Free();
}

// Sets the stroke smoothing from the pen's size on screen, then runs the segments. Without a
// camera, or when the projection gives no usable scale, it returns and no dab is made.
void SnakeClay::ApplyDab() {
    core.Detail = ClampInto(core.Detail, 0.0f, 10.0f);
    core.Smoothing = ClampInto(core.Smoothing, 0.0f, 1.0f);
    comms::cViewer* camera = comms::RenderSystem::GetCamera();
    if (!camera) return;
    // The pixels one world unit covers at the pen's depth.
    cVec3 p = paint::Stroke.CurPoint, q = paint::Stroke.CurPoint + camera->up;
    paint::WorldToScreenClipped(p);
    paint::WorldToScreenClipped(q);
    const float g = (p - q).Length();
    if (!(g > 0) || !std::isfinite(g)) return;
    // Half the pen radius in pixels, at most 20: radius 0.5 at 30 pixels per unit gives 7.5,
    // radius 2 at 40 gives 40 and is cut to 20.
    const float smoothing = std::min(20.0f, Penvalue("GeneralPen::PenRadius") * g / 2);
    // Passes the current on/off state back in, so only the amount changes.
    paint::SetSmoothStroke(paint::SmoothStrokeOn(), smoothing);
    ApplyDabToCurrentVolume([](const comms::cMat4&) { ForEachSnakeSegment(RunSnakeSegment); });
}

}  // namespace voxel

// ---------------------------------------------------------------------------
// Members

namespace {

FloatSliderRange* Range(float lo, float hi, float third) { return new FloatSliderRange{lo, hi, third, 1.0f, 0}; }

}  // namespace

// Registers a static field under its own spelling, so renaming the field also renames the
// registered member. SetPendingStatic has to precede each AddMember. The macro expands to two
// statements, so it must not be the unbraced body of an if.
#define GB_SLIDER(field, lo, hi, third) \
    SetPendingStatic();                 \
    AddMember<CtrlFSlider>(&(field), #field, MemberTypeName<float>(), sizeof(float), Range(lo, hi, third))
#define GB_STATIC_BOOL(field) \
    SetPendingStatic();       \
    AddMember<_bool>(&(field), #field, MemberTypeName<bool>(), sizeof(bool))
// For fields that belong to the object, hence no static mark.
#define GB_OBJECT_BOOL(field) AddMember<_bool>(&(field), #field, MemberTypeName<bool>(), sizeof(bool))

QUIL_MEMBERS(voxel::GeneralBrush)
{
    // Pending flags are cleared on entry and again at the end, so that no mark carries over from
    // or into another registration.
    PendingFlags().Clear();
    QUIL_DELIMITER("D");
    RegisterCoreBlock(core);
    GB_SLIDER(Smoothing2, 0.0f, 1.0f, 0.5f);
    QUIL_DELIMITER("D");
    GB_OBJECT_BOOL(Trajectory);
    GB_OBJECT_BOOL(Improve);
    GB_STATIC_BOOL(ImproveRlt);
    GB_OBJECT_BOOL(airbrush);
    GB_STATIC_BOOL(useFalloff);
    QUIL_DELIMITER("D");
    QUIL_DELIMITER("Tool Blend Factors");
    QUIL_DELIMITER("D");
    GB_SLIDER(clay, -1.0f, 1.0f, 1.0f);
    GB_SLIDER(flattening, 0.0f, 1.0f, 0.0f);
    GB_STATIC_BOOL(pullfaces);
    GB_SLIDER(creasing, -1.0f, 1.0f, 0.0f);
    GB_SLIDER(inflating, -1.0f, 1.0f, 0.0f);
    GB_SLIDER(grow, -1.0f, 1.0f, 0.0f);
    GB_SLIDER(extruding, -1.0f, 1.0f, 0.0f);
    GB_SLIDER(build, 0.0f, 1.0f, 2.0f);
    GB_SLIDER(grabbing, 0.0f, 1.0f, 0.0f);
    GB_SLIDER(thumbing, 0.0f, 1.0f, 0.0f);
    GB_SLIDER(normalRotation, -1.0f, 1.0f, 0.0f);
    GB_SLIDER(wrinkling, -1.0f, 1.0f, 0.0f);
    GB_SLIDER(tangentRotation, -1.0f, 1.0f, 0.0f);
    GB_SLIDER(pathRotation, -1.0f, 1.0f, 0.0f);
    GB_SLIDER(wave, -1.0f, 1.0f, 2.0f);
    GB_SLIDER(frecuency, 0.0f, 1.0f, 2.0f);
    QUIL_DELIMITER("D");
    QUIL_DELIMITER("Tool Action Modifiers");
    QUIL_DELIMITER("D");
    GB_OBJECT_BOOL(snapMidPoints);
    GB_OBJECT_BOOL(drawOnPlane);
    GB_STATIC_BOOL(initialPos);
    GB_OBJECT_BOOL(pickEmptySpace);
    GB_OBJECT_BOOL(radiusVariation);
    GB_OBJECT_BOOL(drag);
    GB_OBJECT_BOOL(actThroughVolumes);
    GB_OBJECT_BOOL(penControls);
    QUIL_DELIMITER("D");
    RegisterNoiseBlock(noise);
    QUIL_DELIMITER("D");
    QUIL_DELIMITER("Self Intersections");
    QUIL_DELIMITER("D");
    // Both choices are registered as indices into these name lists, while the dab compares them
    // with kCollisionMerge and kActionRealtime. The order of the names therefore has to agree with
    // those constants.
    Enumerator* collision = voxel::SharedEnumerator("LCEnumerator", {"MERGE", "REPEL"});
    SetPendingStatic();
    RegisterMember(this, GetTypeHandler<_index>(), &blend.CollisionAction, "CollisionAction", collision,
                   GetClassName(), 0, -1);
    Enumerator* actions = voxel::SharedEnumerator("ActionEnumerator", {"NONE", "REALTIME"});
    SetPendingStatic();
    RegisterMember(this, GetTypeHandler<_index>(), &blend.ActionList, "ActionList", actions, GetClassName(), 0, -1);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::SnakeClay)
{
    PendingFlags().Clear();
    SetPendingStatic();
    // The slider ends at 2, while ApplyDab accepts a Detail of up to 10 from elsewhere.
    AddMember<CtrlFSlider>(&core.Detail, "Detail", MemberTypeName<float>(), sizeof(float), Range(0.0f, 2.0f, 0.8f));
    SetPendingStatic();
    AddMember<CtrlFSlider>(&core.Smoothing, "Smoothing", MemberTypeName<float>(), sizeof(float),
                           Range(0.0f, 1.0f, 1.0f));
    GB_SLIDER(SnakeShrpness, 0.0f, 1.0f, 0.5f);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
