/*
 * Finds the mesh nodes of an FBX scene and, in a finished mesh, gives groups material copies of
 * their own. The walk only reads the kit's scene, while the split rewrites material words in the
 * polygon stream and appends to the mesh's materials.
 */
#include "io/foreign/fbx_nodes.h"

#include <cstdint>

#include "comms/io/polymesh.h"

namespace paint {

void FbxMatrixToFloats(const fbxkit::AMatrix& m, float out[16]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = float(m.Get(i, j));
}

void CollectFbxMeshNodes(const fbxkit::Node* node, std::vector<MeshNodeEntry>& entries) {
    if (!node) return;
    const int n = node->GetChildCount();
    for (int i = 0; i < n; ++i) {
        const fbxkit::Node* c = node->GetChild(i);
        if (!c) continue;
        if (const fbxkit::MeshAttribute* mesh = c->GetMesh()) {
            MeshNodeEntry e;
            e.Transform.SetIdentity();
            e.Transform = c->EvaluateGlobalTransform(fbxkit::kInfiniteTime);
            e.Mesh = mesh;
            e.Node = c;
            entries.push_back(e);
        }
        // Runs for nodes without a mesh too, so meshes below a plain parent node are still found.
        CollectFbxMeshNodes(c, entries);
    }
}

void SplitMaterialsByGroup(comms::PolyMesh& mesh) {
    const int M = mesh.materials.count;
    // Groups name UV sets as well as objects: the larger count bounds them.
    const int G = mesh.objects.count > mesh.textureNames.count ? mesh.objects.count : mesh.textureNames.count;
    if (G <= 0 || M <= 0) return;
    std::vector<int> first(static_cast<size_t>(M), -1);
    // One row per material and one column per group: with G = 4, material 1 in group 2 has slot 1
    // * 4 + 2 = 6. M stays the count before the pass, so added copies need no row.
    std::vector<int> copy(static_cast<size_t>(M) * size_t(G), -1);
    const int total = mesh.polygons.count;
    for (int h = 0; h < total;) {
        comms::RawPolyRecord& header = mesh.polygons[h];
        const int n = header.a;
        if (n < 0 || n > total - h - 1) break;  // a stream that runs short ends the pass
        const uint32_t word = uint32_t(header.b);
        const int c = int(word & 0xFFFFu);
        const int g = int(int16_t(uint16_t(word >> 16)));
        // Polygons without a material (or of no group) are left alone.
        if (c < M && g >= 0 && g < G) {
            if (first[size_t(c)] == -1) {
                first[size_t(c)] = g;
            } else if (first[size_t(c)] != g) {
                int& slot = copy[size_t(c) * size_t(G) + size_t(g)];
                // A slot must fit the word's low 16 bits; once the list is full, the polygon keeps
                // the shared material.
                if (slot == -1 && mesh.materials.count < 0xFFFF) {
                    comms::cMeshMaterial made;
                    made.Name = mesh.materials[c].Name;
                    made.Name.AppendInt(g);
                    slot = mesh.materials.Add(made);
                }
                // Only the low half changes: 0x00020001 with slot 5 becomes 0x00020005, still
                // group 2.
                if (slot != -1) header.b = int32_t((word & 0xFFFF0000u) | (uint32_t(slot) & 0xFFFFu));
            }
        }
        // Steps over the header and its n records to the next header.
        h += n + 1;
    }
}

}  // namespace paint
