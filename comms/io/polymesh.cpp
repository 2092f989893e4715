/*
 * Frees, deep-copies and joins whole meshes. Morph targets are held by raw pointer, so they are
 * deleted and cloned one by one, while the other lists are copied by assignment. Joining adds
 * lists end to end, then shifts the indices of the added polygons.
 */
#include "comms/io/polymesh.h"

namespace comms {

PolyMesh::~PolyMesh() {
    for (MorphTarget* target : morphTargets) delete target;
    morphTargets.Free();
}

void PolyMesh::Copy(const PolyMesh& other) {
    // Without this test a self-copy would delete the very targets it is about to read.
    if (&other == this) return;
    for (MorphTarget* target : morphTargets) delete target;
    morphTargets.Reset();
    for (const MorphTarget* target : other.morphTargets)
        if (target) morphTargets.Add(new MorphTarget(*target));
    name = other.name;
    positions = other.positions;
    uvs = other.uvs;
    normals = other.normals;
    textureNames = other.textureNames;
    bytes = other.bytes;
    polygons = other.polygons;
    materials = other.materials;
    objects = other.objects;
    channelValues = other.channelValues;
    channels = other.channels;
    faceGrids = other.faceGrids;
    vertexColours = other.vertexColours;
    extraList = other.extraList;
}

void PolyMesh::Append(const PolyMesh& other) {
    if (&other == this) return;
    // Taken before the lists grow: the old sizes are the offsets for the added indices, and first
    // is where the added polygons start.
    const int P = positions.count, N = normals.count, T = uvs.count, O = objects.count, M = materials.count,
              U = textureNames.count, first = polygons.count;
    positions.AddArray(other.positions.items, other.positions.count);
    normals.AddArray(other.normals.items, other.normals.count);
    uvs.AddArray(other.uvs.items, other.uvs.count);
    objects.AddArray(other.objects.items, other.objects.count);
    materials.AddArray(other.materials.items, other.materials.count);
    textureNames.AddArray(other.textureNames.items, other.textureNames.count);
    polygons.AddArray(other.polygons.items, other.polygons.count);
    vertexColours.AddArray(other.vertexColours.items, other.vertexColours.count);
    for (int h = first; h < polygons.count;) {
        RawPolyRecord& header = polygons[h];
        const int n = header.a;
        const int material = MaterialOfWord(header.b) + M;
        const int texture = TextureOfWord(header.b);
        // With M = 2 and U = 3, the word 0x00010004 (texture 1, material 4) becomes 0x00040006.
        header.b = MakeMaterialWord(material, texture == 0xFFFF ? 0xFFFF : texture + U);
        header.c += O;
        if (n < 0 || h + 1 + int64_t(n) > polygons.count) break;  // a broken stream ends here
        for (int k = h + 1; k <= h + n; ++k) {
            RawPolyRecord& corner = polygons[k];
            corner.a += P;
            // An absent index must stay -1: with T = 10 it would become 9, the last uv this mesh
            // had before.
            if (corner.b != -1) corner.b += T;
            if (corner.c != -1) corner.c += N;
        }
        h += n + 1;
    }
}

}  // namespace comms
