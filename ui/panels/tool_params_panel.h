#pragma once
// The tool parameters panel (BuildToolParamsPanel, ui/panels/panels.h): the
// count of a tool's changes that throw its panel content away. Main thread
// only.

namespace paint {
class BasicTool;
}

namespace ui {

// Part of the panel's layout key with the tool's address and mode: a tool
// that wants its parameters panel made again raises it. 0 for every tool at
// start.
int& ToolParamsLayoutCount(paint::BasicTool* tool);

// The screen x just right of where a new floating tool parameters panel of
// the current room opens (its default left edge plus its default width).
float ToolParamsDefaultRight();

}  // namespace ui
