#pragma once
// Handle tables of the renderer: records in a list, indices of deleted records
// on a free list. A new record takes the most recently freed index first.

#include "comms/core/list.h"

namespace comms {

template <class R>
int TakeHandle(cList<R>& table, cList<int>& freeList, const R& record) {
    if (freeList.count > 0) {
        int h = freeList[--freeList.count];
        table[h] = record;
        return h;
    }
    return table.Add(record);
}

inline bool IsFreeHandle(const cList<int>& freeList, int h) {
    for (int f : freeList)
        if (f == h) return true;
    return false;
}

}  // namespace comms
