// The start of the cloth run: the merge object put into place and the
// distance constraints that the cloth keeps.
#include <cstdint>
#include <vector>

#include "ClassEngine/unihash.h"
#include "comms/io/polymesh.h"
#include "voxel/brush/cloth.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

void BuildClothConstraints(ClothRecord& cloth, comms::PolyMesh& mesh) {
    cloth.constraints.SetCount(0);
    cloth.mesh = &mesh;
    const int points = mesh.positions.count;
    UniHash<UniKey2, float> pairs(uint32_t(points > 16 ? points * 3 : 64));
    auto add = [&](int32_t x, int32_t y) {
        // A face that names one point twice would tie the point to itself
        // with a constraint of no length and no direction: none is made.
        if (x == y) return;
        const int32_t a = x < y ? x : y, b = x < y ? y : x;
        const UniKey2 key{uint32_t(a), uint32_t(b)};
        if (pairs.Get(key)) return;
        const float length = (mesh.positions[b] - mesh.positions[a]).Length();
        pairs.Add(key, length);
        cloth.constraints.Add(ClothConstraint{length, a, b});
    };
    const comms::cList<comms::RawPolyRecord>& stream = mesh.polygons;
    int faces = 0;
    std::vector<int32_t> corners;
    for (int at = 0; at < stream.count;) {
        const int n = stream[at].Count();
        // A face record running past the end of a damaged list ends the walk.
        if (n < 0 || at + n >= stream.count + (n == 0 ? 1 : 0)) break;
        ++faces;
        corners.clear();
        bool inside = true;
        for (int k = 1; k <= n; ++k) {
            const int32_t v = stream[at + k].a;
            inside = inside && v >= 0 && v < points;
            corners.push_back(v);
        }
        at += n + 1;
        // A face naming a point outside the point list (a damaged or hostile
        // model) adds no constraint: its lengths would be read past the
        // points. It still counts as a face.
        if (n <= 2 || !inside) continue;
        int32_t e = corners[size_t(n - 1)], d = corners[size_t(n - 2)];
        for (int i = 0; i < n; ++i) {
            const int32_t f = corners[size_t(i)];
            add(e, f);
            if (n > 3) add(d, f);
            d = e;
            e = f;
        }
    }
    if (cloth.startPositions.count != points) {
        cloth.startPositions.SetCount(0);
        for (int i = 0; i < points; ++i) cloth.startPositions.Add(mesh.positions[i]);
    }
    cloth.faceCount = faces;
    cloth.fixed.SetCount(0);
    for (int i = 0; i < points; ++i) cloth.fixed.Add(0);
}

void StartCloth(comms::PolyMesh* mesh, const comms::cMat4& mergeMatrix) {
    if (!mesh) return;
    for (int i = 0; i < mesh->positions.count; ++i) TransformPoint(mergeMatrix, mesh->positions[i]);
    BuildClothConstraints(ClothState, *mesh);
    ClothState.paused = 0;
}

void VoxelSculptTool::StartCloth() {
    comms::cMat4 m = CHandler.CP.placement[3];
    m.m[12] += CHandler.CP.Pos.x;
    m.m[13] += CHandler.CP.Pos.y;
    m.m[14] += CHandler.CP.Pos.z;
    voxel::StartCloth(MergeObject.mesh, m);
}

}  // namespace voxel
