#pragma once
// The reflected members of an object in registration order, as one line:
// the names separated by blanks, an instance member marked with '*'.

#include <string>

#include "ClassEngine/baseclass.h"

namespace voxel::testing {

inline std::string MemberNames(BaseClass& object) {
    object.RegisterMembers();
    std::string out;
    for (int i = 0; i < object.GetMemberCount(); ++i) {
        MemberEntry* e = object.GetMemberEntry(i);
        if (!e) continue;
        if (!out.empty()) out += ' ';
        out += e->name;
        if (!e->isStatic) out += '*';
    }
    return out;
}

}  // namespace voxel::testing
