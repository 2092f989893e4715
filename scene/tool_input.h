#pragma once
// The input events and queries that the scene input widget hands to the tool
// framework (through the scene hook table).

namespace scene {

enum class ToolInput {
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    MiddleDown,
    MiddleUp,
    PointerMove,
    LeftDoubleClick,
    RightDoubleClick,
    MiddleDoubleClick,
};

enum class ToolQuery {
    OwnsShiftKey,     // the tool handles Shift itself
    ShiftStartsDrag,  // Shift with the left button starts the tool's drag
};

}  // namespace scene
