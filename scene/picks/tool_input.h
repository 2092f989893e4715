#pragma once
// The input events and queries that the scene hands to the tool framework
// (paint::ActiveToolInput, paint::ActiveToolQuery).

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
    EditsVertices,    // the tool moves vertices: face snapshots keep base normals
};

}  // namespace scene
