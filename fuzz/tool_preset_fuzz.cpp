// Feeds arbitrary bytes to the tool preset reader: the text is parsed as a
// custom preset document and, when it names a registered tool's class, read
// into a new tool of that class, which then writes its members back to text
// that loads again. Nothing may crash.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/xmlnode.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/measure_tool.h"
#include "paint/tools/tool_presets.h"
#include "paint/tools/tool_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hooks::Get() = hooks::Table{};  // no boxes, no log
    CorruptedBoxArmed = 1;
    static bool registered = [] {
        paint::RegisterTool(&paint::GetMeasureTool(), "MeasureTool");
        return true;
    }();
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);  // terminated copy
    XmlNode doc;
    if (doc.Parse(text.c_str()) <= 0) return 0;
    paint::BasicTool* tool = paint::MakeToolFromPreset(doc);
    if (!tool) return 0;
    XmlNode saved;
    tool->SaveToXml(&saved, tool, nullptr);
    paint::BasicTool* again = dynamic_cast<paint::BasicTool*>(tool->CreateInstance());
    if (again) {
        ErrorCollector errors;
        again->LoadFromXml(&saved, again, &errors, nullptr);
    }
    delete again;
    delete tool;
    return 0;
}
