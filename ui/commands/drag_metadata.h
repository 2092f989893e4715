#pragma once
// The record a draggable member row of a class panel carries while it is
// dragged: the reflected record the row belongs to and the member's name.

#include "ClassEngine/members.h"

namespace ui {

class DragMetadata : public BaseClass {
public:
    static constexpr const char* kClassName = "DragMetadata";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new DragMetadata(); }

    BaseClass* owner = nullptr;
    _str memberName;
};

// The object the widget being dragged carries; null without a drag.
BaseClass* DragSourceObject();

}  // namespace ui
