#pragma once
// Walking the values of one key of the mesh's tables, in insertion order.

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "retopo/mesh/clustered_mesh.h"

namespace retopo {

template <class Key, class Value, class Visit>
inline void ForEachRingEntry(const UniHash<Key, Value>& table, const Key& key, Visit visit) {
    typename UniHash<Key, Value>::Iterator it;
    table.BeginKey(key, it);
    while (const Value* v = table.NextValue(it)) visit(*v);
}

// (u, v) of a UV vertex, zero for an index outside the list.
inline comms::cVec2 UVOf(const DynArray<UVVertex>& uvs, int t) {
    return t >= 0 && t < uvs.NValues ? comms::cVec2(uvs[t].TexU, uvs[t].TexV) : comms::cVec2(0, 0);
}

// The normal sum of a closed ring (n + 1 entries): the cross products of
// consecutive corners about the centre, twice the face's vector area.
inline comms::cVec3 RingNormalSum(const ClusteredMesh& mesh, const int* ring, int entries) {
    using comms::cVec3;
    cVec3 c(0, 0, 0);
    for (int i = 1; i < entries; ++i) c += mesh.PositionOf(ring[i]);
    if (entries >= 2) c = c / float(entries - 1);
    cVec3 n(0, 0, 0);
    for (int i = 1; i < entries; ++i) n += cVec3::Cross(mesh.PositionOf(ring[i - 1]) - c, mesh.PositionOf(ring[i]) - c);
    return n;
}

}  // namespace retopo
