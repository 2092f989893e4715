#include "voxel/cells/surface_smooth.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ClassEngine/slider_range.h"
#include "ClassEngine/unihash.h"
#include "paint/tools/progress_box.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/core/mesh_convert.h"
#include "voxel/core/volume.h"

namespace voxel {

SmoothParams::SmoothParams()
    : SmoothingDegree(1.0f), Tangent(false), Relaxation(false), KeepSharpEdges(true), KeepOpenEdges(false) {}

SmoothParams& SurfaceSmoothSettings() {
    static SmoothParams params;
    return params;
}

int SmoothPassCount(float degree, float* step) {
    if (step) *step = 0;
    if (!std::isfinite(degree)) return 0;
    const int32_t r = unihash_detail::RoundHalfDown(degree);
    // A degree between -1.5 and -0.5 would give no pass and a step of
    // degree / 0; one pass at least.
    const int n = r == INT32_MIN || r < 0 ? 1 : r + 1;
    if (step) *step = degree / float(n);
    return n;
}

namespace {

constexpr size_t kParallelGrain = 4096;

}  // namespace

void SmoothWorkspace::Build(VolumeObject* v, bool keepSharp, bool keepOpen, bool invertFreeze) {
    *this = SmoothWorkspace();
    volume = v;
    if (!v) return;
    int total = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (c->mesh) total += c->mesh->vertices.Count();
    });
    if (total == 0) return;
    ExtractedMesh mesh;
    mesh.weldTable = std::make_unique<UniHash<UniKey2, int32_t>>(uint32_t(std::max(total, 3517)));
    DynArray<int32_t> mapped;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (!c->mesh) return;
        VoxelCell* cell = v->GetCell(x, y, z, false, true);
        if (cell && cell->mesh) AppendCellMesh(v, x, y, z, &cell->mesh, mesh, comms::cMat4::Identity, &mapped);
    });
    const int n = mesh.positions.count;
    positions.assign(mesh.positions.items, mesh.positions.items + n);
    triangles.resize(size_t(mesh.indices.count / 3 * 3));
    for (size_t i = 0; i < triangles.size(); ++i) triangles[i] = mesh.indices.items[i] & kCornerIndexMask;
    map.assign(mapped.Values, mapped.Values + mapped.Count());
    freeze.assign(size_t(n), 0);
    flags.assign(size_t(n), 0);
    normals.assign(size_t(n), comms::cVec3(0, 0, 0));

    size_t at = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        const CellMesh& m = *c->mesh;
        for (int i = 0; i < m.vertices.Count() && at < map.size(); ++i) {
            const int32_t w = map[at++];
            const CellVertex& cv = m.vertices[i];
            const uint16_t f = cv.freeze;
            freeze[size_t(w)] = f;
            const int free = invertFreeze ? 65535 - f : f;
            if (free < 65534) flags[size_t(w)] |= kMovable;
            if ((keepSharp && cv.edgeCode == kSharpEdgeMarker) || f == 1) flags[size_t(w)] |= kFixed;
        }
    });
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        if ((flags[size_t(triangles[t])] | flags[size_t(triangles[t + 1])] | flags[size_t(triangles[t + 2])]) &
            kMovable)
            affected.push_back(int32_t(t));

    // Open edges: those of one triangle only, found by sorting the edges
    // (smaller vertex first). They count only where the vertices carry
    // volume-wide ids, so that copies of one vertex are one welded vertex.
    if (keepOpen && v->vertexIdPool.lastIssued != 0) {
        std::vector<uint64_t> edges;
        edges.reserve(triangles.size());
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            for (int k = 0; k < 3; ++k) {
                uint32_t a = uint32_t(triangles[t + size_t(k)]), b = uint32_t(triangles[t + size_t((k + 1) % 3)]);
                if (a > b) std::swap(a, b);
                edges.push_back(uint64_t(a) << 32 | b);
            }
        std::sort(edges.begin(), edges.end());
        for (size_t i = 0; i < edges.size();) {
            size_t j = i + 1;
            while (j < edges.size() && edges[j] == edges[i]) ++j;
            if (j - i == 1) {
                flags[size_t(edges[i] >> 32)] |= kFixed;
                flags[size_t(edges[i] & 0xFFFFFFFFu)] |= kFixed;
            }
            i = j;
        }
    }
}

void SmoothWorkspace::UpdateNormals() {
    const size_t n = positions.size();
    for (size_t v = 0; v < n; ++v)
        if (flags[v] & kMovable) normals[v] = comms::cVec3(0, 0, 0);
    for (const int32_t t : affected) {
        const int32_t a = triangles[size_t(t)], b = triangles[size_t(t) + 1], c = triangles[size_t(t) + 2];
        const comms::cVec3 f =
            comms::cVec3::Cross(positions[size_t(b)] - positions[size_t(a)], positions[size_t(c)] - positions[size_t(a)]);
        normals[size_t(a)] += f;
        normals[size_t(b)] += f;
        normals[size_t(c)] += f;
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(0, n, kParallelGrain), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t v = r.begin(); v < r.end(); ++v) {
            if (!(flags[v] & kMovable)) continue;
            const float len = normals[v].Length();
            if (len > 0) normals[v] = normals[v] * (1.0f / len);
        }
    });
}

void SmoothWorkspace::Step(bool tangent, bool relax, float x, bool invertFreeze) {
    if (tangent) UpdateNormals();
    const size_t n = positions.size();
    if (accumulator.size() < 4 * n) accumulator.resize(4 * n, 0.0f);
    float* acc = accumulator.data();
    for (const int32_t t : affected) {
        const int32_t a = triangles[size_t(t)], b = triangles[size_t(t) + 1], c = triangles[size_t(t) + 2];
        const comms::cVec3& p0 = positions[size_t(a)];
        const comms::cVec3& p1 = positions[size_t(b)];
        const comms::cVec3& p2 = positions[size_t(c)];
        comms::cVec3 centre = (p0 + p1 + p2) * 0.33333334f;
        float weight = 1.0f;
        if (relax) {
            weight = comms::ApproxSqrt(comms::cVec3::Cross(p1 - p0, p2 - p0).LengthSq());
            centre = centre * weight;
        }
        for (const int32_t k : {a, b, c}) {
            float* e = acc + 4 * size_t(k);
            e[0] += centre.x;
            e[1] += centre.y;
            e[2] += centre.z;
            e[3] += weight;
        }
    }
    tbb::parallel_for(tbb::blocked_range<size_t>(0, n, kParallelGrain), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t v = r.begin(); v < r.end(); ++v) {
            if ((flags[v] & (kMovable | kFixed)) != kMovable) continue;
            float* e = acc + 4 * v;
            if (e[3] > 0) {
                const comms::cVec3 target(e[0] / e[3], e[1] / e[3], e[2] / e[3]);
                const float f = float(freeze[v]) / 65535.0f;
                const float k = invertFreeze ? f : 1.0f - f;
                const float s = std::min(k * x, 1.0f);
                comms::cVec3 d = (target - positions[v]) * s;
                if (tangent) d = d - normals[v] * normals[v].Dot(d);
                positions[v] += d;
            }
            e[0] = e[1] = e[2] = e[3] = 0;
        }
    });
}

void SmoothWorkspace::WriteBack() {
    if (!volume || positions.empty()) return;
    size_t at = 0;
    ForEachVolumeCell(*volume, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (!c->mesh) return;
        CellMesh& m = *c->mesh;
        bool written = false;
        for (int i = 0; i < m.vertices.Count() && at < map.size(); ++i) {
            const size_t w = size_t(map[at++]);
            if (!(flags[w] & kMovable)) continue;
            CellVertex& cv = m.vertices[i];
            comms::cVec3 nrm = normals[w] * -1.0f;
            const float len = nrm.Length();
            if (len > 0) nrm = nrm * ((1.0f + float(freeze[w]) / 65535.0f) / len);
            cv.normal[0] = nrm.x, cv.normal[1] = nrm.y, cv.normal[2] = nrm.z;
            cv.position[0] = positions[w].x, cv.position[1] = positions[w].y, cv.position[2] = positions[w].z;
            written = true;
        }
        if (written) volume->MarkCellChanged(x, y, z, true, false);
    });
}

void SmoothSurfaceCommand(VolumeObject* volume) {
    if (!volume) return;
    SmoothParams& p = SurfaceSmoothSettings();
    if (ui::ShowModalDialog(" ", "SurfSmoothParams", ui::DialogButtonsOk, 0, &p) != 1) return;
    float step = 0;
    const int passes = SmoothPassCount(p.SmoothingDegree, &step);
    if (passes == 0) return;
    SmoothWorkspace work;
    work.Build(volume, p.KeepSharpEdges, p.KeepOpenEdges, p.InvertFreeze);
    if (work.VertexCount() == 0) return;
    // The cells are backed up by the build: the step keeps the surface as
    // it was.
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    for (int i = 0; i < passes; ++i) {
        work.Step(p.Tangent, p.Relaxation, step, p.InvertFreeze);
        if (passes > 5 && (i & 1)) paint::ShowProgress(i, passes - 1, nullptr);
    }
    work.UpdateNormals();
    work.WriteBack();
}

}  // namespace voxel

QUIL_MEMBERS(voxel::SmoothParams)
AddMember<CtrlFSlider>(&SmoothingDegree, "SmoothingDegree", MemberTypeName<float>(), sizeof(float),
                       new FloatSliderRange{0.0f, 10.0f, 1.0f, 1.0f, 0});
QUIL_MEMBER(_bool, InvertFreeze);
QUIL_MEMBER(_bool, Tangent);
QUIL_MEMBER(_bool, Relaxation);
QUIL_MEMBER(_bool, KeepSharpEdges);
QUIL_MEMBER(_bool, KeepOpenEdges);
QUIL_MEMBERS_END
