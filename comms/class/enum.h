#pragma once
// comms::cEnum: a named list of {name, value} items, the vocabulary of _cIndex
// members. Enums live in one registry by name for the whole run.

#include <cstdint>

#include "comms/class/class.h"

namespace comms {

class cEnum {
public:
    cNameIndex Items;       // item name -> position
    cList<int32_t> Values;  // value of the item at each position
    cStr EnumName;

    // A known name takes the new value in place; a new one is appended.
    void Add(const char* name, int value);
    void Clear();
    int GetCount() const { return Values.count; }
    // -1 when no item has the name.
    int FindValue(const char* name) const;
    // The first item with the value; empty when none.
    cStr GetNameByValue(int value) const;
    cStr GetNameAt(int position) const;
    int GetFirstValue() const { return Values.count > 0 ? Values[0] : 0; }
};

struct cEnumRegistry {
    cList<cEnum*> Enums;  // creation order, owned
    cNameIndex Index;     // enum name -> position in Enums
};

cEnumRegistry& GetEnumRegistry();
cEnum* FindOrCreateEnum(const char* name);
cEnum* CreateEnum(const char* name);

}  // namespace comms
