/*
 * Turns a PolyMesh into one string of bytes and rebuilds it from them. The writer and the reader
 * are two hand-kept sequences of the same fields, so a field added, dropped or moved on one side
 * must change at the same place on the other. Writing appends through an Out and reports no
 * failure. Reading goes through an In whose calls return false at the first value that does not
 * fit; that false climbs through the nested readers to ReadPolyMeshRecord, which then empties the
 * mesh.
 */
#include "comms/io/polymesh_record.h"

#include "comms/io/record_bytes.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace comms {

namespace {

using record_bytes::In;
using record_bytes::Out;

// Stored low byte first, so a dump of the record starts with the bytes 31 52 4D 51.
constexpr uint32_t kMagic = 0x514D5231u;  // "QMR1"

void WriteMaterial(Out& o, const cMeshMaterial& m) {
    o.Text(m.Name);
    o.Raw(m.Color, 16);
    o.Raw(m.Ambient, 16);
    o.Raw(m.Diffuse, 16);
    o.Raw(m.Specular, 16);
    o.Raw(m.Glossiness, 16);
    for (float f : {m.Luminosity, m.Reflection, m.Spare1, m.Transparency, m.Translucency, m.Shininess, m.Spare2,
                    m.SmoothingAngle})
        o.F32(f);
    o.U32(m.Smoothing ? 1u : 0u);
    o.U32(uint32_t(m.ExtraBlocks.count));
    // A block takes at least 8 bytes, its tag and the length word of its bytes, which is the 8
    // that ReadMaterial passes to Count.
    for (const cMeshDataBlock& b : m.ExtraBlocks) {
        o.U32(b.tag);
        o.Plain(b.bytes);
    }
    // No slot count is written. The reader fills the slots a fresh cMeshMaterial already has, so
    // both sides must be built with the same number of them.
    for (const cMeshTextureSlot& t : m.TextureSlots) {
        o.Text(t.Path);
        o.U32(uint32_t(t.Kind));
        o.U32(t.Flags);
        o.U32(t.Spare);
        o.Raw(t.Offset, 8);
        o.Raw(t.Scale, 8);
    }
}

bool ReadMaterial(In& in, cMeshMaterial& m) {
    uint32_t smoothing = 0, blocks = 0;
    // The order here must match the float list in WriteMaterial, since nothing in the record names
    // the values.
    float* floats[8] = {&m.Luminosity, &m.Reflection,   &m.Spare1, &m.Transparency,
                        &m.Translucency, &m.Shininess, &m.Spare2, &m.SmoothingAngle};
    if (!in.Text(m.Name) || !in.Raw(m.Color, 16) || !in.Raw(m.Ambient, 16) || !in.Raw(m.Diffuse, 16) ||
        !in.Raw(m.Specular, 16) || !in.Raw(m.Glossiness, 16))
        return false;
    for (float* f : floats)
        if (!in.F32(*f)) return false;
    // With 20 bytes left a count of 3 blocks is refused, as 3 x 8 = 24.
    if (!in.U32(smoothing) || !in.Count(blocks, 8)) return false;
    m.Smoothing = smoothing != 0;
    for (uint32_t i = 0; i < blocks; ++i) {
        cMeshDataBlock b;
        if (!in.U32(b.tag) || !in.Plain(b.bytes)) return false;
        m.ExtraBlocks.Add(b);
    }
    for (cMeshTextureSlot& t : m.TextureSlots) {
        uint32_t kind = 0;
        if (!in.Text(t.Path) || !in.U32(kind) || !in.U32(t.Flags) || !in.U32(t.Spare) || !in.Raw(t.Offset, 8) ||
            !in.Raw(t.Scale, 8))
            return false;
        // The signed kind travels as an unsigned word: -1 goes out as 0xFFFFFFFF and comes back as
        // -1.
        t.Kind = int32_t(kind);
    }
    return true;
}

void ClearAll(PolyMesh& mesh) {
    // The list holds plain pointers that the mesh owns, so the targets are deleted while the list
    // can still name them.
    for (MorphTarget* t : mesh.morphTargets) delete t;
    mesh.morphTargets.Reset();
    mesh.name = "";
    mesh.positions.Reset();
    mesh.uvs.Reset();
    mesh.normals.Reset();
    mesh.textureNames.Reset();
    mesh.bytes.Reset();
    mesh.polygons.Reset();
    mesh.materials.Reset();
    mesh.objects.Reset();
    mesh.channelValues.Reset();
    mesh.channels.Reset();
    mesh.faceGrids.Reset();
    mesh.vertexColours.Reset();
    mesh.extraList.Reset();
}

bool ReadAll(In& in, PolyMesh& mesh) {
    uint32_t magic = 0, n = 0;
    if (!in.U32(magic) || magic != kMagic || !in.Text(mesh.name)) return false;
    if (!in.Plain(mesh.positions) || !in.Plain(mesh.uvs) || !in.Plain(mesh.normals)) return false;
    if (!in.Count(n, 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        cStr t;
        if (!in.Text(t)) return false;
        mesh.textureNames.Add(t);
    }
    if (!in.Plain(mesh.bytes) || !in.Plain(mesh.polygons)) return false;
    // Four bytes is far less than a material takes, so this only bounds the loop; a count that is
    // still too large fails inside ReadMaterial when the bytes run out.
    if (!in.Count(n, 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        cMeshMaterial m;
        if (!ReadMaterial(in, m)) return false;
        mesh.materials.Add(m);
    }
    if (!in.Count(n, 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        MeshObjectInfo o;
        uint32_t pivot = 0;
        if (!in.Text(o.Name) || !in.Raw(o.Transform.m, 64) || !in.Raw(&o.Pivot, sizeof(cVec3)) || !in.U32(pivot))
            return false;
        o.HasPivot = pivot != 0;
        mesh.objects.Add(o);
    }
    if (!in.Plain(mesh.channelValues)) return false;
    if (!in.Count(n, 8)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        MeshChannel c;
        if (!in.Text(c.name) || !in.U32(c.type)) return false;
        mesh.channels.Add(c);
    }
    if (!in.Count(n, 12)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        FaceGrid g;
        if (!in.I32(g.width) || !in.I32(g.height) || !in.Plain(g.values)) return false;
        mesh.faceGrids.Add(g);
    }
    if (!in.Plain(mesh.vertexColours) || !in.Plain(mesh.extraList)) return false;
    if (!in.Count(n, 8)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        auto* t = new MorphTarget();
        // The target joins the mesh before its fields are read, so a failed read leaves it where
        // ClearAll will delete it.
        mesh.morphTargets.Add(t);
        if (!in.Text(t->name) || !in.Plain(t->offsets)) return false;
    }
    return in.Left() == 0;
}

}  // namespace

void WritePolyMeshRecord(const PolyMesh& mesh, std::string& out) {
    out.clear();
    Out o(out);
    o.U32(kMagic);
    o.Text(mesh.name);
    o.Plain(mesh.positions);
    o.Plain(mesh.uvs);
    o.Plain(mesh.normals);
    o.U32(uint32_t(mesh.textureNames.count));
    for (const cStr& t : mesh.textureNames) o.Text(t);
    o.Plain(mesh.bytes);
    o.Plain(mesh.polygons);
    o.U32(uint32_t(mesh.materials.count));
    for (const cMeshMaterial& m : mesh.materials) WriteMaterial(o, m);
    o.U32(uint32_t(mesh.objects.count));
    for (const MeshObjectInfo& obj : mesh.objects) {
        o.Text(obj.Name);
        o.Raw(obj.Transform.m, 64);
        o.Raw(&obj.Pivot, sizeof(cVec3));
        o.U32(obj.HasPivot ? 1u : 0u);
    }
    o.Plain(mesh.channelValues);
    o.U32(uint32_t(mesh.channels.count));
    for (const MeshChannel& c : mesh.channels) {
        o.Text(c.name);
        o.U32(c.type);
    }
    o.U32(uint32_t(mesh.faceGrids.count));
    for (const FaceGrid& g : mesh.faceGrids) {
        o.U32(uint32_t(g.width));
        o.U32(uint32_t(g.height));
        o.Plain(g.values);
    }
    o.Plain(mesh.vertexColours);
    o.Plain(mesh.extraList);
    int targets = 0;
    // Null entries are left out of the record, so the count must leave them out too: three entries
    // with one null write 2.
    for (const MorphTarget* t : mesh.morphTargets) targets += t ? 1 : 0;
    o.U32(uint32_t(targets));
    for (const MorphTarget* t : mesh.morphTargets) {
        if (!t) continue;
        o.Text(t->name);
        o.Plain(t->offsets);
    }
}

bool ReadPolyMeshRecord(const void* data, size_t size, PolyMesh& mesh) {
    // ReadAll appends to most lists, so old contents have to go first; a refused record therefore
    // costs the caller the previous mesh as well.
    ClearAll(mesh);
    In in(data, size);
    if (ReadAll(in, mesh)) return true;
    ClearAll(mesh);
    return false;
}

}  // namespace comms
