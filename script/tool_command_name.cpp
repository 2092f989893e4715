/*
 * Builds the text naming the active tool, followed by "::" and the mode name when the mode has
 * one.
 */
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "script/script_engine.h"

namespace script {

std::string GetActiveToolCommandName() {
    paint::BasicTool* tool = paint::GetActiveTool();
    std::string name = tool->name.c_str();
    const char* mode = tool->GetCurrentModeName();
    if (mode && *mode) name += std::string("::") + mode;
    return name;
}

}  // namespace script
