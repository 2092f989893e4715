#include "scene/mesh/mesh_tools.h"

#include <cmath>
#include <memory>
#include <vector>

#include "ClassEngine/unihash.h"
#include "comms/core/log.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/picture_sampling.h"
#include "voxel/extensions/csg_mesh.h"

namespace scene {

using comms::cVec3;
using comms::PolyMesh;
using comms::RawPolyRecord;

namespace {

// Whether every corner of the polygon at header h names a position.
bool CornersInRange(const PolyMesh& mesh, int h) {
    for (int k = h + 1; k <= h + mesh.polygons[h].a; ++k)
        if (mesh.polygons[k].a < 0 || mesh.polygons[k].a >= mesh.positions.count) return false;
    return true;
}

// fn(h) for every whole polygon whose corners name positions; the skipped
// ones are logged once.
template <class Fn>
void ForEachValidPolygon(const PolyMesh& mesh, const char* operation, Fn fn) {
    int skipped = 0;
    comms::ForEachRawPolygon(mesh.polygons, [&](int h, int) {
        if (CornersInRange(mesh, h))
            fn(h);
        else
            ++skipped;
    });
    if (skipped)
        comms::LogMessage("%s: %d polygon(s) of mesh \"%s\" name positions outside its list; skipped", operation,
                          skipped, mesh.name.c_str());
}

UniKey3 WeldCell(const cVec3& p, float s, int i, int j, int k) {
    using unihash_detail::RoundHalfDown;
    return UniKey3(uint32_t(RoundHalfDown(p.x * s) + i), uint32_t(RoundHalfDown(p.y * s) + j),
                   uint32_t(RoundHalfDown(p.z * s) + k));
}

}  // namespace

void WeldCloseVertices(PolyMesh& mesh, float scale, const BitArray* skip) {
    const int P = mesh.positions.count;
    UniHash<UniKey3, int> cells(uint32_t(P + 1 > 0 ? P + 1 : 32));
    ForEachValidPolygon(mesh, "WeldCloseVertices", [&](int h) {
        for (int c = h + 1; c <= h + mesh.polygons[h].a; ++c) {
            int& vertex = mesh.polygons[c].a;
            if (skip && skip->Test(vertex)) continue;
            const cVec3 p = mesh.positions[vertex];
            const int* found = nullptr;
            for (int k = -1; k <= 1 && !found; ++k)
                for (int j = -1; j <= 1 && !found; ++j)
                    for (int i = -1; i <= 1 && !found; ++i) found = cells.Get(WeldCell(p, scale, i, j, k));
            if (found)
                vertex = *found;
            else
                cells.Add(WeldCell(p, scale, 0, 0, 0), vertex);
        }
    });
}

void BakeTextureColors(PolyMesh& mesh) {
    if (mesh.vertexColours.count) return;
    auto colourFile = [](const comms::cMeshMaterial& m) -> const comms::cStr& { return m.TextureSlots[0].Path; };
    bool any = false;
    for (const comms::cMeshMaterial& m : mesh.materials) any = any || !colourFile(m).IsEmpty();
    if (!any) return;
    std::vector<std::unique_ptr<paint::PatternImage>> images(size_t(mesh.materials.count));
    for (int i = 0; i < mesh.materials.count; ++i) {
        const comms::cStr& file = colourFile(mesh.materials[i]);
        if (file.IsEmpty()) continue;
        images[size_t(i)] = std::make_unique<paint::PatternImage>();
        images[size_t(i)]->LoadFromFile(file.c_str(), false);
    }
    mesh.vertexColours.SetCount(mesh.positions.count, 0xFF808080u);
    const float grey[4] = {128, 128, 128, 255};
    ForEachValidPolygon(mesh, "BakeTextureColors", [&](int h) {
        const int n = mesh.polygons[h].a;
        const int material = comms::MaterialOfWord(mesh.polygons[h].b);
        if (n <= 0 || material >= mesh.materials.count || !images[size_t(material)]) return;
        const paint::PatternImage& image = *images[size_t(material)];
        for (int c = h + 1; c <= h + n; ++c) {
            const RawPolyRecord& corner = mesh.polygons[c];
            if (corner.b < 0 || corner.b >= mesh.uvs.count) continue;
            float sample[4];
            paint::SampleTextureBilinear(image, mesh.uvs[corner.b].x, 1.0f - mesh.uvs[corner.b].y, false, false,
                                         grey, sample);
            mesh.vertexColours[corner.a] = paint::PackColor(sample);
        }
    });
}

namespace {

void ToCsg(const PolyMesh& mesh, float s, voxel::CsgMesh& out) {
    // Vertex indices carry over: the operand's vertices are the mesh's
    // positions in order.
    for (const cVec3& p : mesh.positions) out.AddVertex(p.x * s, p.y * s, p.z * s, -1, 0, 0, 0);
    comms::cList<RawPolyRecord> triangles;
    mesh.TriangulateTo(triangles);
    for (int h = 0; h + 3 < triangles.count; h += 4)
        out.AddTriangle(triangles[h + 1].a, triangles[h + 2].a, triangles[h + 3].a, 0);
}

void AppendCsg(const voxel::CsgMesh& csg, float s, PolyMesh& target) {
    const int base = target.positions.count;
    for (int i = 0; i < csg.vertices.NValues; ++i) target.positions.Add(csg.vertices[i].position * s);
    for (int t = 0; t < csg.triangles.NValues; ++t) {
        const voxel::CsgTriangle& tri = csg.triangles[t];
        if (tri.tag == -1) continue;
        target.AddHeader(3, 0, 0);
        for (int corner : tri.corners) target.AddCorner(base + corner);
    }
}

}  // namespace

bool BuildBoolean(PolyMesh& target, const PolyMesh& a, const PolyMesh& b, int mode) {
    cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const PolyMesh* m : {&a, &b})
        for (const cVec3& p : m->positions) {
            lo = cVec3::Min(lo, p);
            hi = cVec3::Max(hi, p);
        }
    // No positions, or all at one point: nothing to combine.
    const float d = (hi - lo).Length();
    if (hi.x < lo.x || !(d > 0.0f) || !std::isfinite(d)) return true;
    const float s = 2000.0f / d;
    // Operands whose boxes are apart: the engine would keep A alone for
    // every mode, so the three answers are given here.
    cVec3 loA(1e30f, 1e30f, 1e30f), hiA(-1e30f, -1e30f, -1e30f), loB = loA, hiB = hiA;
    for (const cVec3& p : a.positions) loA = cVec3::Min(loA, p), hiA = cVec3::Max(hiA, p);
    for (const cVec3& p : b.positions) loB = cVec3::Min(loB, p), hiB = cVec3::Max(hiB, p);
    const bool apart = hiA.x < loB.x || hiB.x < loA.x || hiA.y < loB.y || hiB.y < loA.y || hiA.z < loB.z ||
                       hiB.z < loA.z;
    if (apart) {
        if (mode == 0 || mode == 1) {
            voxel::CsgMesh ca;
            ToCsg(a, s, ca);
            AppendCsg(ca, 1.0f / s, target);
        }
        if (mode == 0) {
            voxel::CsgMesh cb;
            ToCsg(b, s, cb);
            AppendCsg(cb, 1.0f / s, target);
        }
        return true;
    }
    voxel::CsgMesh ca, cb, result;
    ToCsg(a, s, ca);
    ToCsg(b, s, cb);
    if (mode == 0) ca.Invert();
    if (mode == 0 || mode == 1) cb.Invert();
    voxel::CsgMesh::Boolean(result, ca, cb, true, false);
    if (result.failed) {
        comms::LogMessage("BuildBoolean: the mesh boolean failed (mode %d)", mode);
        return false;
    }
    if (mode == 0) result.Invert();
    AppendCsg(result, 1.0f / s, target);
    return true;
}

}  // namespace scene
