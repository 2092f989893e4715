/*
 * Keeps names and numbers apart: the name index maps an item name to a position, and the value
 * list holds the number at that position, so both must grow and be cleared together. The registry
 * finds an enum the same way, by name to a position in its list.
 */
#include "comms/class/enum.h"

namespace comms {

void cEnum::Add(const char* name, int value) {
    int position = Items.Find(name);
    if (position >= 0 && position < Values.count) {
        Values[position] = value;
        return;
    }
    if (!name) return;
    // Values.count is read before the append below, so it is the position the new value is about
    // to take.
    Items.Add(name, Values.count);
    Values.Add(value);
}

void cEnum::Clear() {
    Items.Clear();
    Values.Reset();
}

int cEnum::FindValue(const char* name) const {
    int position = Items.Find(name);
    return position >= 0 && position < Values.count ? Values[position] : -1;
}

cStr cEnum::GetNameAt(int position) const {
    for (const cEnumNameTable::Entry& e : Items.items)
        if (e.value == position) return e.name;
    return cStr();
}

cStr cEnum::GetNameByValue(int value) const {
    for (int i = 0; i < Values.count; ++i)
        if (Values[i] == value) return GetNameAt(i);
    return cStr();
}

cEnumRegistry& GetEnumRegistry() {
    static cEnumRegistry* registry = new cEnumRegistry;  // lives until exit
    return *registry;
}

// Appends without looking for an enum of the same name; FindOrCreateEnum does that lookup first.
cEnum* CreateEnum(const char* name) {
    cEnumRegistry& r = GetEnumRegistry();
    cEnum* e = new cEnum;
    e->EnumName = name;
    r.Index.Add(name, r.Enums.count);
    r.Enums.Add(e);
    return e;
}

cEnum* FindOrCreateEnum(const char* name) {
    cEnumRegistry& r = GetEnumRegistry();
    int i = r.Index.Find(name);
    if (i >= 0) return r.Enums[i];
    return CreateEnum(name);
}

}  // namespace comms
