#pragma once
// The visible members of one object, by mask, kept for the length of one
// pass over its members (a reset, a read from XML). Such a pass asks for
// the member count and each member's handler and address in turn, and each
// of those asks the mask and counted the table from its start: for a class
// with a mask and many members (the render settings) that made the pass
// quadratic. Within the scope the mask is still asked at every query, as
// a class's mask may change while its members are reset; only the table
// indices the mask lets through are found once for each mask value.

class BaseClass;

class MemberPassScope {
public:
    explicit MemberPassScope(BaseClass* object);
    ~MemberPassScope();
    MemberPassScope(const MemberPassScope&) = delete;
    MemberPassScope& operator=(const MemberPassScope&) = delete;

private:
    void* saved_;
    void* own_;
};
