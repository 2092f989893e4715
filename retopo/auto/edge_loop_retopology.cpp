// The run of the edge-loop friendly automatic retopology on the current
// volume: the temporary coarsened volume and its surface, the stages of the
// cross-field engine, and the hand-off of the quad mesh to the retopology
// mesh as a new group with its three undo steps.

#include "retopo/auto/edge_loop_retopology.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/progress_box.h"
#include "retopo/auto/cross_field_engine.h"
#include "retopo/auto/freeze_baker.h"
#include "retopo/auto/mesh_cleanup.h"
#include "retopo/auto/quad_mesher.h"
#include "retopo/auto/retopo_input_mesh.h"
#include "retopo/auto/surface_decimation.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"
#include "voxel/brush/stage_timer.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/volume.h"
#include "voxel/settings/extension.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"

namespace retopo {

namespace {

constexpr int kStageSlot = 4;
constexpr float kCurvatureRadius = 3.0f;
constexpr const char* kTemporaryVolumeName = "TempVolumetricSpace2123";

int CellMeshTriangles(voxel::VolumeObject& volume) {
    long long indices = 0;
    voxel::ForEachVolumeCell(volume, [&](voxel::VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh) indices += cell->mesh->indices.Count();
    });
    return int(std::min<long long>(indices / 3, 0x7FFFFFFF));
}

std::vector<std::string> RetopoGroupNames() {
    std::vector<std::string> names;
    if (UV_map_Tool* tool = GetRetopoTool())
        for (int i = 0; i < tool->Mesh.Groups.Count(); ++i)
            if (const RetopoGroup* g = tool->Mesh.Groups[i]) names.emplace_back(g->Name.string.TextOr(""));
    return names;
}

// The surface of the temporary volume: the content of the current volume
// at voxels s times larger, smoothed and made symmetric, extracted in the
// temporary volume's own space. The temporary volume is gone afterwards
// and the current one current again.
void ExtractCoarsenedSurface(voxel::VolumeObject& current, const comms::cMat4& T, float s, int smoothing,
                             RetopoInputMesh& out) {
    const bool savedCuda = voxel::UseCUDA;
    voxel::UseCUDA = false;
    const int32_t id = voxel::AddVolume(T, kTemporaryVolumeName);
    voxel::VolumeObject* temp = voxel::VolumeList[voxel::VolumeList.Count() - 1];
    temp->SetTransform(T);
    if (s == 1.0f) {
        current.CopyCellsTo(temp, false);
    } else {
        voxel::InstanceList list;
        voxel::VolumeInstance entry;
        entry.volume = &current;
        entry.transform = current.volumeToWorld;
        entry.inverse = current.worldToVolume;
        list.Add(entry);
        temp->MergeList(list, true, true);
    }
    if (smoothing > 0) temp->SmoothWholeVolume(smoothing);
    if (paint::SymmetryFlags & 7) {
        paint::SymmetryCentre = comms::cVec3(0, 0, 0);
        temp->MakeSymmetric();
    }
    comms::cMat4 identity;
    identity.SetIdentity();
    temp->SetTransform(identity);
    paint::ShowProgressText("CreatingInitialMesh", 0, 0);
    voxel::StartStageTimer(kStageSlot);
    temp->RefreshSurface(true);
    voxel::ExtractedMesh surface;
    temp->ExtractSurfaceMesh(surface);
    voxel::RemoveVolumeById(id);
    voxel::MakeVolumeCurrent(&current);
    voxel::UseCUDA = savedCuda;
    // The corner entries carry side flags above the vertex index.
    out.mesh.positions = surface.positions;
    for (int i = 0; i + 2 < surface.indices.count; i += 3)
        for (int k = 0; k < 3; ++k) out.mesh.indices.Add(surface.indices[i + k] & voxel::kCornerIndexMask);
}

// Hands the quad mesh to the retopology mesh as a group named after the
// volume; false (nothing imported) when no name is free, the file could not
// be written or the import took nothing.
bool ImportQuadMesh(comms::PolyMesh& quads, const voxel::VolumeObject& volume) {
    // An unnamed volume gives the empty name first, then "1", "2", ...
    const std::optional<std::string> free =
        NextRetopoGroupName(volume.name.c_str() ? volume.name.c_str() : "", RetopoGroupNames());
    if (!free) return false;
    const std::string& name = *free;
    if (quads.objects.count) quads.objects[quads.objects.count - 1].Name = name.c_str();
    if (quads.materials.count) quads.materials[quads.materials.count - 1].Name = name.c_str();
    const std::string path = QuadHandOffFile();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // A file left by an earlier run is never read in place of this one.
    std::filesystem::remove(path, error);
    if (!comms::cMeshIO::SaveMesh(&quads, path.c_str())) return false;
    UV_map_Tool* tool = GetRetopoTool();
    if (!tool) return false;
    // The result goes straight into the mesh as a new group: it is already
    // where the volume is, so no placement is offered for it.
    const int facesBefore = tool->Mesh.Faces.Count();
    const bool read = tool->Mesh.ImportMeshFile(path.c_str(), nullptr, false);
    tool->RebuildFaceIndex();
    tool->Mesh.SelFaces.NValues = 0;
    return read && tool->Mesh.Faces.Count() > facesBefore;
}

}  // namespace

float TemporaryVolumeScale(int triangles, int target) {
    if (target <= 0 || float(target) * 1.1f > float(triangles)) return 1.0f;
    return std::sqrt(float(triangles) / float(target));
}

std::optional<std::string> NextRetopoGroupName(const std::string& base, const std::vector<std::string>& taken) {
    for (int k = 0; k < 10000; ++k) {
        std::string candidate = base;
        if (k > 0) candidate += std::to_string(k);
        bool used = false;
        for (const std::string& t : taken) used = used || t == candidate;
        if (!used) return candidate;
    }
    return std::nullopt;
}

std::vector<std::vector<comms::cVec3>> RetopoGuideStrokes() {
    std::vector<std::vector<comms::cVec3>> strokes;
    UV_map_Tool* tool = GetRetopoTool();
    if (!tool) return strokes;
    for (int i = 0; i < tool->Strokes.StrokeList.Count(); ++i) {
        const scene::OneDrawnStroke* stroke = tool->Strokes.StrokeList[i];
        if (!stroke) continue;
        std::vector<comms::cVec3> points;
        for (const scene::DrawnStrokePoint& p : stroke->Points) points.push_back(p.Position);
        strokes.push_back(std::move(points));
    }
    return strokes;
}

namespace {

// The triangles a wanted quad is given in the working copy of a finer
// surface: fewer make the parametrisation's grid lines cross triangles of
// their own size; the stages' time grows with every one more.
constexpr int kTrianglesPerQuad = 8;
// A surface within this share above that is taken as it is.
constexpr float kDecimationSlack = 1.25f;

// One smoothing of the surface's vertices as the engine's initial mesh
// gets it: each to the mean of its triangles' centroids.
void SmoothLikeTheInitialMesh(comms::cList<comms::cVec3>& positions, const comms::cList<int32_t>& indices) {
    std::vector<comms::cVec3> sums(size_t(positions.count), comms::cVec3(0, 0, 0));
    std::vector<int> counts(size_t(positions.count), 0);
    for (int t = 0; t + 2 < indices.count; t += 3) {
        const comms::cVec3 c =
            TriangleCentroid(positions[indices[t]], positions[indices[t + 1]], positions[indices[t + 2]]);
        for (int k = 0; k < 3; ++k) {
            sums[size_t(indices[t + k])] += c;
            ++counts[size_t(indices[t + k])];
        }
    }
    for (int v = 0; v < positions.count; ++v)
        if (counts[size_t(v)] > 0) positions[v] = sums[size_t(v)] / float(counts[size_t(v)]);
}

}  // namespace

void BuildEngineMesh(CrossFieldQuadrangulator& engine, RetopoInputMesh& surface, float workingScale,
                     bool onGivenSurface, int approxPolycount) {
    // Every length the stages use is in working units: the surface goes
    // in scaled, and ExtractQuadMesh takes the result back out.
    if (!(workingScale > 0) || !std::isfinite(workingScale)) workingScale = 1.0f;
    engine.workingScale = workingScale;
    // Guide strokes given in the surface's units land in working units
    // (the pipeline puts its volume's inverse transform here instead).
    engine.worldToVolume = comms::cMat4::UniformScaling(workingScale);
    // Triangles with a repeated or missing corner have no place in a
    // half-edge mesh: they would pair with their neighbours' edges.
    comms::cList<int32_t>& indices = surface.mesh.indices;
    const int vertices = surface.mesh.positions.count;
    // Vertices at one position are one: a model's seam column and pole rows
    // (as modelling tools write a UV sphere) repeat theirs, which would
    // leave the surface open along the seam and fan its poles into slivers.
    // The repeats stay as loose vertices; only the corners move.
    std::vector<int32_t> same(static_cast<size_t>(vertices));
    {
        // The vertices sorted by their coordinates' bits (+0 folds a
        // negative zero onto zero), then by index: each run of one position
        // maps to its first vertex.
        struct Key {
            std::array<uint32_t, 3> bits;
            int32_t v;
            bool operator<(const Key& o) const { return bits != o.bits ? bits < o.bits : v < o.v; }
        };
        std::vector<Key> keys(static_cast<size_t>(vertices));
        for (int v = 0; v < vertices; ++v) {
            const comms::cVec3& p = surface.mesh.positions[v];
            const float folded[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
            Key& k = keys[size_t(v)];
            std::memcpy(k.bits.data(), folded, sizeof folded);
            k.v = v;
        }
        std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size(); ++i)
            same[size_t(keys[i].v)] = i > 0 && keys[i].bits == keys[i - 1].bits ? same[size_t(keys[i - 1].v)] : keys[i].v;
    }
    int kept = 0;
    for (int t = 0; t + 2 < indices.count; t += 3) {
        int a = indices[t], b = indices[t + 1], c = indices[t + 2];
        for (int* k : {&a, &b, &c})
            if (*k >= 0 && *k < vertices) *k = same[size_t(*k)];
        const bool inRange = a >= 0 && b >= 0 && c >= 0 && a < vertices && b < vertices && c < vertices;
        if (!inRange || a == b || b == c || a == c) continue;
        indices[kept++] = a, indices[kept++] = b, indices[kept++] = c;
    }
    indices.count = kept;
    // A surface far finer than the wanted quads need is worked on in a
    // coarser copy, whose vertices are some of its own; the quads are then
    // put back onto the surface itself and fitted to it (as the stages would
    // have placed them: onto its own positions, or onto them smoothed once
    // as the initial mesh smooths). Its vertices, many to a quad, are what
    // the fit measures by.
    engine.finePositions.Reset();
    engine.fineIndices.Reset();
    engine.fineReach = 0;
    RetopoInputMesh coarse;
    RetopoInputMesh* work = &surface;
    const int triangles = kept / 3;
    if (approxPolycount > 0 && float(triangles) > kDecimationSlack * float(kTrianglesPerQuad) * float(approxPolycount)) {
        std::vector<uint8_t> keep;
        if (engine.symmetryAxis >= 0 && engine.symmetryAxis <= 2) {
            // The mirror plane's vertices stay, so that the plane keeps its
            // edges.
            keep.assign(size_t(vertices), 0);
            for (int v = 0; v < vertices; ++v)
                keep[size_t(v)] = std::fabs(surface.mesh.positions[v][engine.symmetryAxis] * workingScale) < 0.0001f;
        }
        DecimateSurface(surface.mesh.positions, surface.mesh.indices, kTrianglesPerQuad * approxPolycount, keep,
                        coarse.mesh.positions, coarse.mesh.indices);
        work = &coarse;
        engine.finePositions = surface.mesh.positions;
        for (comms::cVec3& p : engine.finePositions) p = p * workingScale;
        engine.fineIndices = surface.mesh.indices;
        if (!onGivenSurface) SmoothLikeTheInitialMesh(engine.finePositions, engine.fineIndices);
        double length = 0;
        const comms::cList<int32_t>& ci = coarse.mesh.indices;
        for (int t = 0; t + 2 < ci.count; t += 3)
            for (int k = 0; k < 3; ++k)
                length += (coarse.mesh.positions[ci[t + k]] - coarse.mesh.positions[ci[t + (k + 1) % 3]]).Length();
        engine.fineReach = ci.count > 0 ? float(length / ci.count) * workingScale : 0.0f;
    }
    // The engine's mesh is built from the scaled positions; the caller's
    // surface keeps its own.
    comms::cList<comms::cVec3> own;
    if (workingScale != 1.0f) {
        own = work->mesh.positions;
        for (comms::cVec3& p : work->mesh.positions) p = p * workingScale;
    }
    engine.BuildInitialMesh(work->mesh, true);
    // The smoothing pass moves every vertex to the mean of its faces'
    // centroids, which sinks a coarse model's vertices below its facets and
    // lifts the floor of every sharp crease: the quads placed on that mesh
    // strayed 1 % of the diagonal from a 32 x 16 sphere and from a creased
    // rock. The field and the parametrisation work on the smoothed mesh;
    // the quads' corners are placed on the model's own positions, which
    // RunCrossFieldStages puts back at its end.
    engine.givenPositions.clear();
    if (onGivenSurface) {
        const int nv = std::min(engine.mesh.vertices.Count(), work->mesh.positions.count);
        engine.givenPositions.assign(work->mesh.positions.begin(), work->mesh.positions.begin() + nv);
    }
    if (workingScale != 1.0f) work->mesh.positions = own;
    // The parts follow the topology of the engine's mesh, built from the
    // same triangles.
    work->LabelComponents(engine.mesh);
    engine.vertexPart.SetCount(0);
    for (int i = 0; i < work->components.Count(); ++i) engine.vertexPart.Add(work->components[i]);
}

namespace {

// The field is laid on the surface as the wanted quads see it: roughness
// finer than a quad (the creases and pits of a rough stone) is smoothed
// away along each vertex's normal for the cross-field stages, so that its
// curvature does not pin a singular point of its own at every pit and
// saddle. Gives back the true positions, which the caller puts back.
std::vector<comms::cVec3> SmoothFieldGeometry(CrossFieldQuadrangulator& engine, int approxPolycount) {
    scene::HalfEdgeMesh& mesh = engine.mesh;
    const int nv = mesh.vertices.Count();
    std::vector<comms::cVec3> own(static_cast<size_t>(nv));
    for (int v = 0; v < nv; ++v) own[size_t(v)] = mesh.Vertex(v)->position;
    if (approxPolycount <= 0 || nv == 0) return own;
    // Twice as many iterations as a wanted quad has triangles.
    const int iterations = std::clamp(2 * engine.faces.count / approxPolycount, 0, 200);
    if (iterations == 0) return own;
    // Each closed vertex's neighbours and its normal (the faces' smoothed
    // normals summed); vertices on a border or without a fan stay put.
    std::vector<int32_t> start(size_t(nv) + 1, 0), ring;
    std::vector<comms::cVec3> normal(size_t(nv), comms::cVec3(0, 0, 0));
    for (int v = 0; v < nv; ++v) {
        scene::HalfEdge* first = mesh.Vertex(v)->halfEdge;
        const size_t mark = ring.size();
        bool closed = false;
        comms::cVec3 n(0, 0, 0);
        if (first && first->face->halfEdge) {
            scene::HalfEdge* h = first;
            for (int guard = 64; guard > 0; --guard) {
                ring.push_back(h->next->origin->index);
                n += engine.faces[int(h->face->index)].normal;
                h = h->next->next->opposite;
                if (!h || !h->face->halfEdge) break;
                if (h == first) {
                    closed = true;
                    break;
                }
            }
        }
        if (!closed || n.Normalize() <= 0) ring.resize(mark);
        normal[size_t(v)] = n;
        start[size_t(v) + 1] = int32_t(ring.size());
    }
    std::vector<comms::cVec3> at = own, next = own;
    for (int it = 0; it < iterations; ++it) {
        ForEachItem(nv, [&](int v) {
            const int32_t b = start[size_t(v)], e = start[size_t(v) + 1];
            if (b == e) return;
            comms::cVec3 m(0, 0, 0);
            for (int32_t i = b; i < e; ++i) m += at[size_t(ring[size_t(i)])];
            m = m * (1.0f / float(e - b));
            const comms::cVec3& n = normal[size_t(v)];
            next[size_t(v)] = at[size_t(v)] + n * (m - at[size_t(v)]).Dot(n);
        });
        at.swap(next);
    }
    for (int v = 0; v < nv; ++v) mesh.Vertex(v)->position = at[size_t(v)];
    return own;
}

}  // namespace

void RunCrossFieldStages(CrossFieldQuadrangulator& engine, const std::vector<std::vector<comms::cVec3>>& strokes,
                         int mirrorFlags, int approxPolycount, bool logStages) {
    constexpr int slot = kStageSlot + 1;
    auto stage = [&](const char* name) {
        if (logStages) voxel::StopStageTimer(name, slot);
        voxel::StartStageTimer(slot);
    };
    voxel::StartStageTimer(slot);
    engine.StartVertexOrdering();
    paint::ShowProgressText("CreatingCrossField", 0, 0);
    // The curvature is averaged over about as many triangles of a coarse
    // working copy as of the surface itself: over the copy's three mean
    // edges (its triangles lie farther apart, and fewer of them at the
    // surface's radius gave a speckled field, a hundred singular points on
    // a sphere).
    engine.SmoothCurvature(engine.fineIndices.count > 0 ? std::max(kCurvatureRadius, 3 * engine.fineReach) : kCurvatureRadius);
    stage("Curvature smoothing");
    const std::vector<comms::cVec3> own = SmoothFieldGeometry(engine, approxPolycount);
    engine.InitCrossField(strokes, mirrorFlags);
    engine.PropagateCrossField();
    engine.wantedPolycount = approxPolycount;
    engine.SmoothCrossField();
    engine.SpreadHighIndexSingularities(approxPolycount);
    for (int v = 0; v < engine.mesh.vertices.Count(); ++v) engine.mesh.Vertex(v)->position = own[size_t(v)];
    stage("Cross field");
    paint::ShowProgressText("CreatingCutGraph", 0, 0);
    engine.BuildCutGraph();
    engine.CombCrossField();
    engine.BuildCorners();
    stage("Cut graph");
    engine.SolveParametrisation(approxPolycount);
    for (size_t v = 0; v < engine.givenPositions.size(); ++v)
        engine.mesh.Vertex(int(v))->position = engine.givenPositions[v];
    std::vector<comms::cVec3>().swap(engine.givenPositions);
    stage("Parametrisation");
}

void RunAutoRetopology(float intermediateKFaces, int approxPolycount, float densityModulator, int additionalSmoothing) {
    voxel::VolumeObject* current = voxel::CurrentVolume;
    if (!current) return;
    paint::ShowProgressText("ExtractingObject", 0, 0);
    const int target = int(intermediateKFaces * 1000);
    const float s = TemporaryVolumeScale(CellMeshTriangles(*current), target);
    const comms::cMat4 T = current->volumeToWorld * comms::cMat4::ScalingXYZ(s, s, s);
    const int mirrorFlags = paint::SymmetryFlags & 7;

    RetopoInputMesh surface;
    ExtractCoarsenedSurface(*current, T, s, additionalSmoothing, surface);
    auto engine = std::make_unique<CrossFieldQuadrangulator>();
    engine->symmetryAxis = SymmetryAxisFromFlags(mirrorFlags);
    // The temporary volume's voxels are the working units already.
    BuildEngineMesh(*engine, surface, 1.0f, false, approxPolycount);
    if (surface.mesh.positions.count == 0) return;
    BakeDenseAreaDensity(*engine, *current, T, densityModulator);
    engine->worldToVolume = T;
    comms::cMat4::Invert(T, engine->worldToVolume);
    voxel::FreeVoxelTempBuffers();

    RunCrossFieldStages(*engine, RetopoGuideStrokes(), mirrorFlags, approxPolycount, false);
    paint::ShowProgressText("CreatingMesh", 0, 0);
    std::unique_ptr<comms::PolyMesh> quads(engine->ExtractQuadMesh(T, true));
    voxel::StopStageTimer("Quadrangulation", kStageSlot);

    // Imported positions are taken as they are: no shift, unit scale.
    scene::PaintScene& scene = scene::AppScene;
    const comms::cVec3 shift = scene.ModelShift;
    const float scale = scene.DisplayScale;
    scene.ModelShift = comms::cVec3(0, 0, 0);
    scene.DisplayScale = 1.0f;
    float reference = 32.0f;
    current->VolumeLengthToWorld(reference);
    scene::SceneReferenceLength = reference;
    PushRetopoUndo(0);
    const bool imported = ImportQuadMesh(*quads, *current);
    quads.reset();
    const float savedSnap = ui::opt::SymmSnapValue;
    ui::opt::SymmSnapValue = 0.5f;
    if (imported)
        if (UV_map_Tool* tool = GetRetopoTool()) {
            PushRetopoUndo(0);
            ApplySymmetry(tool->Mesh, true);
            tool->RebuildFaceIndex();
            tool->Mesh.SplitHexagonPairs();
            SelectCurrentGroupFaces();
        }
    ui::opt::SymmSnapValue = savedSnap;
    scene.ModelShift = shift;
    scene.DisplayScale = scale;
}

}  // namespace retopo
