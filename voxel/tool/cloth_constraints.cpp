// The distance constraints of the cloth and their runs without shared
// vertices, which the cloth step relaxes on its workers.
#include <cstdint>
#include <vector>

#include "voxel/brush/cloth.h"

namespace voxel {

using comms::cVec3;

// Each correction is written straight into positions, so later constraints in the range work from
// points already moved. Ranges relaxed at the same time must therefore share no vertex, which the
// batches from ColourClothConstraints ensure.
int RelaxClothConstraints(ClothRecord& cloth, cVec3* positions, int begin, int end) {
    const int fixedCount = cloth.fixed.count;
    for (int k = begin; k < end; ++k) {
        const ClothConstraint& c = cloth.constraints[k];
        cVec3& pa = positions[c.a];
        cVec3& pb = positions[c.b];
        // An index at or past the fixed count is free. A fixed end stays put while the other still
        // moves only its half.
        const bool fixedA = c.a < fixedCount && cloth.fixed[c.a];
        const bool fixedB = c.b < fixedCount && cloth.fixed[c.b];
        const cVec3 d = pb - pa;
        const float length = d.Length();
        // With length 2 and rest length 1, m is 0.5 / 2.1, about 0.238, so each free end moves
        // about 0.476. The 0.1 keeps the division finite when the points coincide.
        const float m = (length - c.restLength) * 0.5f / (length + 0.1f);
        const cVec3 move = d * m;
        if (!fixedA) pa += move;
        if (!fixedB) pb -= move;
    }
    return end;
}

void ColourClothConstraints(ClothRecord& cloth) {
    const int n = cloth.constraints.count;
    std::vector<uint64_t> used;  // per vertex: the colours its constraints took
    std::vector<int> colour(size_t(n > 0 ? n : 0));
    int colours = 0;
    for (int k = 0; k < n; ++k) {
        const ClothConstraint& c = cloth.constraints[k];
        const size_t need = size_t(c.a > c.b ? c.a : c.b) + 1;
        if (used.size() < need) used.resize(need, 0);
        const uint64_t taken = used[size_t(c.a)] | used[size_t(c.b)];
        // The lowest colour free at both ends wins: 0-1, 1-2, 2-3 get 0, 1, 0, giving batch starts
        // 0, 2, 3.
        int r = 0;
        while (r < 64 && (taken >> r) & 1u) ++r;
        if (r < 64) {
            used[size_t(c.a)] |= uint64_t(1) << r;
            used[size_t(c.b)] |= uint64_t(1) << r;
        }
        colour[size_t(k)] = r;  // 64: a run of its own below
        if (r + 1 > colours) colours = r + 1;
    }
    std::vector<ClothConstraint> sorted;
    sorted.reserve(size_t(n));
    cloth.batchStarts.SetCount(0);
    for (int r = 0; r < colours && r < 64; ++r) {
        cloth.batchStarts.Add(int32_t(sorted.size()));
        for (int k = 0; k < n; ++k)
            if (colour[size_t(k)] == r) sorted.push_back(cloth.constraints[k]);
    }
    for (int k = 0; k < n; ++k)
        if (colour[size_t(k)] == 64) {
            cloth.batchStarts.Add(int32_t(sorted.size()));
            sorted.push_back(cloth.constraints[k]);
        }
    for (int k = 0; k < n; ++k) cloth.constraints[k] = sorted[size_t(k)];
    // The closing entry lets each batch end where the next starts; without constraints it is the
    // sole entry, 0.
    cloth.batchStarts.Add(n);
}

bool ToggleClothPause() {
    ClothState.paused = ClothState.paused ? 0 : 1;
    return ClothState.paused != 0;
}

bool HasCloth() { return ClothState.mesh != nullptr; }

}  // namespace voxel
