/*
 * Tests, appends and marks one index per call, so that list and bits stay in step over repeated
 * calls.
 */
#include "retopo/mesh/marked_index_list.h"

namespace retopo {

bool MarkedIndexList::AddMarked(DynArray<int>& list, int index, BitArray& bits) {
    if (list.NValues > 0 && bits.IsEmpty())
        for (int v : list) bits.Set(v, true);
    if (bits.Test(index)) return false;
    list.Add(index);
    bits.Set(index, true);
    return true;
}

}  // namespace retopo
