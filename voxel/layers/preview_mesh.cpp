// The drawable previews of polygon models, their on-screen placement and
// their areas.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ClassEngine/bitarray.h"
#include "ClassEngine/hooks.h"
#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/widget.h"
#include "voxel/layers/model_preview.h"

namespace voxel {

// Turns polygon meshes into vertex and index buffers for drawing, resets the shared placement of
// the previewed model, and measures surface and projected areas. The builders count the fan
// triangles, return null when there are none, allocate a mesh of fixed capacity, fill its vertices
// and indices, and set the final counts before any upload. Most of them keep one slot per mesh
// vertex or uv, while the large variant gives each selected polygon slots of its own so that
// polygons can be dropped. Filling works without a renderer; upload and shader assignment need
// one.
PreviewPlacement ModelPlacement;

namespace {

// The first two limits are compared with the number of positions, whereas kDecimatedEntries counts
// records of the polygon stream, which are neither polygons nor vertices.
constexpr int kLargestSmoothPreview = 6000000;
constexpr int kLargestInvertedPreview = 1000000;
constexpr int kDecimatedEntries = 2800000;

// Objects whose name holds "_negative" (case-sensitive).
BitArray NegativeObjects(const comms::PolyMesh& mesh) {
    // Just the matching objects are written, so readers rely on Test giving false for an index
    // that was not set.
    BitArray bits;
    for (int i = 0; i < mesh.objects.count; ++i)
        if (std::strstr(mesh.objects[i].Name.c_str(), "_negative")) bits.Set(i, true);
    return bits;
}

bool HasRenderer() { return comms::cRender::GetRenderer() != nullptr; }

// The builders' shader handles, loaded on first use.
int CachedShader(const char* name, int& handle, uint32_t& generation) {
    if (!HasRenderer()) return -1;
    if (handle < 0 || generation != comms::cRender::RendererGeneration()) {
        handle = comms::RenderSystem::LoadShader(name, comms::VF_PosNormalTex, "");
        generation = comms::cRender::RendererGeneration();
    }
    return handle;
}

int PreviewShader() {
    static int handle = -1;
    static uint32_t generation = 0;
    return CachedShader("mpreview", handle, generation);
}

// A mesh of the slots and triangles, indices 32-bit above 59,999 slots.
comms::StaticMesh* NewPreview(int slots, int triangles) {
    auto* out = new comms::StaticMesh();
    // The vertex memory comes at the preview's own stride, with or without a
    // renderer to size the format.
    out->Create(0, 3 * triangles, comms::VF_PosNormalTex);
    out->stride = int(sizeof(PreviewVertex));
    out->vertexCapacity = slots;
    return out;
}

// Fan indices of every polygon through map(corner) into the mesh.
template <class Map>
void WriteFanIndices(comms::StaticMesh* out, const comms::PolyMesh& mesh, bool needUvs, Map map) {
    const bool wide = out->GetVertexCapacity() > kLargestShortIndexedPreview;
    uint32_t* i32 = wide ? out->GetIndices32() : nullptr;
    uint16_t* i16 = wide ? nullptr : out->GetIndices16();
    int at = 0;
    auto put = [&](int v) {
        if (wide)
            i32[at++] = uint32_t(v);
        else
            i16[at++] = uint16_t(v);
    };
    ForEachPolygon(mesh, needUvs, [&](const comms::RawPolyRecord&, const comms::RawPolyRecord* c, int n) {
        for (int k = 2; k < n; ++k) put(map(c[0])), put(map(c[k - 1])), put(map(c[k]));
    });
    out->SetNumIndices(at);
}

// The vertex count is set even without a renderer, so the mesh stays complete in memory. A
// negative shader leaves the mesh's shader untouched.
void Finish(comms::StaticMesh* out, int slots, int shader) {
    out->SetNumVertices(slots);
    if (!HasRenderer()) return;
    out->UploadBuffers();
    if (shader >= 0) out->SetShader(shader);
}

// A polygon of n corners fans into n - 2 triangles, so a quad adds 2 and a pentagon 3.
int CountTriangles(const comms::PolyMesh& mesh, bool needUvs) {
    int t = 0;
    ForEachPolygon(mesh, needUvs, [&](const comms::RawPolyRecord&, const comms::RawPolyRecord*, int n) { t += n - 2; });
    return t;
}

// One slot per mesh vertex with its normal (negated with invert).
comms::StaticMesh* BuildPerVertex(comms::PolyMesh& mesh, bool invert, bool negatives, bool fillWords) {
    mesh.ComputeNormals();
    const int triangles = CountTriangles(mesh, false);
    if (triangles == 0) return nullptr;
    const int slots = mesh.positions.count;
    comms::StaticMesh* out = NewPreview(slots, triangles);
    auto* v = static_cast<PreviewVertex*>(out->GetVertices());
    const float sign = invert ? -1.0f : 1.0f;
    for (int i = 0; i < slots; ++i) {
        const comms::cVec3& p = mesh.positions[i];
        // A position beyond the end of the normal list gets a unit z normal instead of a read past
        // the end.
        const comms::cVec3 n = i < mesh.normals.count ? mesh.normals[i] : comms::cVec3(0, 0, 1);
        v[i].position[0] = p.x, v[i].position[1] = p.y, v[i].position[2] = p.z;
        v[i].normal[0] = sign * n.x, v[i].normal[1] = sign * n.y, v[i].normal[2] = sign * n.z;
        if (fillWords) v[i].w6 = v[i].w7 = 0.0f;
    }
    if (negatives) {
        const BitArray negative = NegativeObjects(mesh);
        // The mark is stored per vertex, so a vertex shared by a negative and an ordinary object
        // ends up marked, whichever polygon comes first.
        ForEachPolygon(mesh, false, [&](const comms::RawPolyRecord& h, const comms::RawPolyRecord* c, int n) {
            if (negative.Test(h.c))
                for (int k = 0; k < n; ++k) v[c[k].a].w6 = 1.0f;
        });
    }
    WriteFanIndices(out, mesh, false, [](const comms::RawPolyRecord& c) { return c.a; });
    return out;
}

}  // namespace

// The step is at least 1, since it is used as a divisor: 2,799,999 entries give 1, 2,800,000 give
// 2 and 6,000,000 give 3. Negative counts are treated as 0.
int PreviewDecimation(int entries) { return std::max(entries, 0) / kDecimatedEntries + 1; }

comms::StaticMesh* BuildPreviewMesh(comms::PolyMesh& mesh) {
    if (mesh.positions.count > kLargestSmoothPreview) return BuildPreviewMeshLarge(mesh);
    comms::StaticMesh* out = BuildPerVertex(mesh, false, true, true);
    if (out) Finish(out, mesh.positions.count, PreviewShader());
    return out;
}

// Each selected polygon gets its own corners and one flat normal. Nothing is shared between
// polygons, so leaving some out cannot disturb the slots of the others.
comms::StaticMesh* BuildPreviewMeshLarge(const comms::PolyMesh& mesh) {
    // A mesh of triangles is its own triangulation.
    comms::cList<comms::RawPolyRecord> copy;
    // The stream points either into the mesh or into the local copy, so the copy has to live until
    // the second walk is done.
    const comms::RawPolyRecord* stream = mesh.polygons.items;
    int entries = mesh.polygons.count;
    if (!mesh.IsAllTriangles()) {
        mesh.TriangulateTo(copy);
        stream = copy.items;
        entries = copy.count;
    }
    const BitArray negative = NegativeObjects(mesh);
    const int k = PreviewDecimation(entries);
    // Selected polygons: every k-th, counting from 0.
    int slots = 0, triangles = 0, p = 0;
    // This walk just measures. The second one below must select the same polygons, or the buffers
    // sized here would not fit what is written.
    ForEachPolygon(mesh, stream, entries, false, [&](const comms::RawPolyRecord&, const comms::RawPolyRecord*, int n) {
        if (p++ % k == 0) slots += n, triangles += n - 2;
    });
    if (triangles == 0) return nullptr;
    comms::StaticMesh* out = NewPreview(slots, triangles);
    auto* v = static_cast<PreviewVertex*>(out->GetVertices());
    // The same width test as in WriteFanIndices, because NewPreview made slots the vertex
    // capacity.
    const bool wide = slots > kLargestShortIndexedPreview;
    uint32_t* i32 = wide ? out->GetIndices32() : nullptr;
    uint16_t* i16 = wide ? nullptr : out->GetIndices16();
    int slot = 0, index = 0;
    // The polygon counter restarts so that both walks pick the same ones; with k = 3 these are 0,
    // 3, 6 and so on.
    p = 0;
    ForEachPolygon(mesh, stream, entries, false, [&](const comms::RawPolyRecord& h, const comms::RawPolyRecord* c, int n) {
        if (p++ % k != 0) return;
        comms::cVec3 centre(0, 0, 0);
        for (int l = 0; l < n; ++l) centre += mesh.positions[c[l].a];
        centre *= 1.0f / float(n);
        // Summing the cross products around the centre uses each edge, so three corners in a line
        // or a slightly bent polygon still give a usable direction.
        comms::cVec3 normal(0, 0, 0);
        for (int l = 0; l < n; ++l)
            normal += comms::cVec3::Cross(mesh.positions[c[l].a] - centre, mesh.positions[c[(l + 1) % n].a] - centre);
        const float length = normal.Length();
        // A polygon without area keeps a zero normal, which avoids dividing by zero.
        if (length > 0) normal *= 1.0f / length;
        const float w6 = negative.Test(h.c) ? 1.0f : 0.0f;
        const int first = slot;
        for (int l = 0; l < n; ++l, ++slot) {
            const comms::cVec3& q = mesh.positions[c[l].a];
            v[slot] = PreviewVertex{{q.x, q.y, q.z}, {normal.x, normal.y, normal.z}, w6, 0.0f};
        }
        for (int l = 2; l < n; ++l) {
            // With first = 10 and four corners the triangles are 10 11 12 and 10 12 13.
            const int tri[3] = {first, first + l - 1, first + l};
            for (int t : tri) {
                if (wide)
                    i32[index++] = uint32_t(t);
                else
                    i16[index++] = uint16_t(t);
            }
        }
    });
    out->SetNumIndices(index);
    Finish(out, slots, PreviewShader());
    return out;
}

// The two spare words carry bit patterns here instead of numbers. They are copied with memcpy
// because all ones is not an ordinary float value, and the bits must arrive unchanged. No shader
// is assigned.
comms::StaticMesh* BuildInvertedNormalMesh(comms::PolyMesh& mesh) {
    comms::StaticMesh* out = BuildPerVertex(mesh, true, false, false);
    if (!out) return nullptr;
    auto* v = static_cast<PreviewVertex*>(out->GetVertices());
    const uint32_t all = 0xFFFFFFFFu, none = 0;
    for (int i = 0; i < mesh.positions.count; ++i) {
        std::memcpy(&v[i].w6, &all, 4);
        std::memcpy(&v[i].w7, &none, 4);
    }
    Finish(out, mesh.positions.count, -1);
    return out;
}

comms::StaticMesh* BuildInvertedNormalPreview(comms::PolyMesh& mesh) {
    if (mesh.positions.count > kLargestInvertedPreview) return BuildPreviewMeshLarge(mesh);
    comms::StaticMesh* out = BuildPerVertex(mesh, true, false, false);
    if (out) Finish(out, mesh.positions.count, -1);
    return out;
}

// Slots follow the uv list, so a position used with two uvs appears twice and seams stay split.
// The uv travels in the last two floats of the vertex and the normal stays zero. Positions are
// filled from the polygon corners; a uv that no corner uses stays at the origin and no index
// refers to it.
comms::StaticMesh* BuildSkyPreviewMesh(const comms::PolyMesh& mesh) {
    const int triangles = CountTriangles(mesh, true);
    if (triangles == 0) return nullptr;
    const int slots = mesh.uvs.count;
    comms::StaticMesh* out = NewPreview(slots, triangles);
    auto* v = static_cast<PreviewVertex*>(out->GetVertices());
    for (int i = 0; i < slots; ++i) v[i] = PreviewVertex{{0, 0, 0}, {0, 0, 0}, mesh.uvs[i].x, mesh.uvs[i].y};
    ForEachPolygon(mesh, true, [&](const comms::RawPolyRecord&, const comms::RawPolyRecord* c, int n) {
        for (int k = 0; k < n; ++k) {
            const comms::cVec3& p = mesh.positions[c[k].a];
            v[c[k].b].position[0] = p.x, v[c[k].b].position[1] = p.y, v[c[k].b].position[2] = p.z;
        }
    });
    WriteFanIndices(out, mesh, true, [](const comms::RawPolyRecord& c) { return c.b; });
    // A pair separate from the one in PreviewShader, so loading one shader does not displace the
    // other.
    static int handle = -1;
    static uint32_t generation = 0;
    Finish(out, slots, CachedShader("skypreview", handle, generation));
    return out;
}

void ResetTransformState() {
    PreviewPlacement& p = ModelPlacement;
    for (comms::cWidget** gizmo : {&p.moveGizmo, &p.rotateGizmo, &p.scaleGizmo})
        if (*gizmo) {
            // The pointer is cleared right after the removal, so a second reset finds nothing to
            // remove.
            comms::RemoveWidget(*gizmo, true);
            *gizmo = nullptr;
        }
    p.position = comms::cVec3(0, 0, 0);
    for (comms::cVec3& s : p.savedPositions) s = comms::cVec3(0, 0, 0);
    p.angles = p.savedAngles = comms::cVec3(0, 0, 0);
    p.scale = p.savedScale = comms::cVec3(1, 1, 1);
    p.matrix.SetIdentity();
}

// Adds half the cross product length of each fan triangle; a unit square gives 0.5 + 0.5 = 1.
float MeshSurfaceArea(const comms::PolyMesh& mesh) {
    float area = 0;
    ForEachPolygon(mesh, false, [&](const comms::RawPolyRecord&, const comms::RawPolyRecord* c, int n) {
        const comms::cVec3& p0 = mesh.positions[c[0].a];
        for (int k = 2; k < n; ++k)
            area += 0.5f * comms::cVec3::Cross(mesh.positions[c[k - 1].a] - p0, mesh.positions[c[k].a] - p0).Length();
    });
    return area;
}

// The entries are the areas seen along x, y and z. Absolute values make front and back faces both
// count, so a closed unit cube gives 2, 2, 2. A null matrix measures the mesh as it stands.
void MeshProjectedAreas(const comms::PolyMesh& mesh, float areas[3], const comms::cMat4* m) {
    areas[0] = areas[1] = areas[2] = 0;
    auto at = [&](int i) {
        const comms::cVec3& p = mesh.positions[i];
        if (!m) return p;
        // The w component is dropped without a division, so the matrix is expected to be affine.
        const comms::cVec4 q = m->TransformPoint(p);
        return comms::cVec3(q.x, q.y, q.z);
    };
    ForEachPolygon(mesh, false, [&](const comms::RawPolyRecord&, const comms::RawPolyRecord* c, int n) {
        const comms::cVec3 p0 = at(c[0].a);
        for (int k = 2; k < n; ++k) {
            const comms::cVec3 a = at(c[k - 1].a) - p0, b = at(c[k].a) - p0;
            areas[0] += float(std::fabs(a.y * b.z - a.z * b.y) / 2);
            areas[1] += float(std::fabs(a.x * b.z - a.z * b.x) / 2);
            areas[2] += float(std::fabs(a.y * b.x - a.x * b.y) / 2);
        }
    });
}

}  // namespace voxel
