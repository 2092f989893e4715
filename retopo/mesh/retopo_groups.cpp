#include "retopo/mesh/retopo_groups.h"

#include "ClassEngine/containers.h"

namespace retopo {

QUIL_MEMBERS(RetopoGroup)
QUIL_DELIMITER("2");
QUIL_MEMBER(_bool, Visible);
{
    // One command object per class, kept with the member table; it runs on
    // the group it is invoked for.
    auto* command = new _method<RetopoGroup>(this, &RetopoGroup::ActivateGroup);
    RegisterMember(this, command, this, "ActivateGroup", nullptr, GetClassName(), 0, -1);
}
QUIL_STR_MEMBER(Name);
QUIL_MEMBERS_END

QUIL_MEMBERS(RetopoUVSet)
QUIL_STR_MEMBER(Name);
QUIL_MEMBERS_END

}  // namespace retopo
