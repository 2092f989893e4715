#pragma once
// Index lists in which every index occurs once (selections and the
// temporary lists of the selection operations), kept with a bit array
// beside them in place of a search per insertion.

#include "ClassEngine/bitarray.h"
#include "ClassEngine/dynarray.h"

namespace retopo {

struct MarkedIndexList {
    // Appends index unless its bit is set; true when appended. An empty bit
    // array over a filled list is first filled from the list; a bit array
    // that holds words is taken as up to date. A negative index has no bit
    // and is appended every time.
    static bool AddMarked(DynArray<int>& list, int index, BitArray& bits);
};

}  // namespace retopo
