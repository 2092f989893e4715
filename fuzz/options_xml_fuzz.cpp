// Feeds arbitrary bytes to the object loader as the option files use it: the
// text is parsed by the class engine's XML reader and loaded into the
// program's options object (every section, its lists and saved points), then
// repaired as at start-up and written back; and loaded as the hidden-items
// list. Nothing may crash, and what was loaded writes to text that loads
// again. After the repair every count an options file can set lies in its
// range.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_main.h"
#include "ui/options/app_options.h"
#include "ui/options/hidden_items.h"
#include "ui/options/option_values.h"

namespace {

// The options as the first start-up leaves them, put back before each input.
_str& Defaults() {
    static _str* saved = [] {
        static std::string folder = "/tmp/quil_fuzz_options_" + std::to_string(::getpid());
        app::SetUserDataFolderForTesting(folder.c_str());
        ui::Options().RegisterMembers();
        ui::Options().InitOptions();  // fills the enumerators the members name
        auto* s = new _str;
        ui::Options().SaveXmlToString(s);
        return s;
    }();
    return *saved;
}

void Expect(bool ok) {
    if (!ok) std::abort();
}

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hooks::Get() = hooks::Table{};  // no boxes, no log
    CorruptedBoxArmed = 1;
    _str& defaults = Defaults();
    ui::AppOptions& options = ui::Options();
    options.LoadXmlFromString(&defaults);
    ui::opt::RecentFiles().ResetMembers(&ui::opt::RecentFiles());
    ui::opt::ImgPath().ResetMembers(&ui::opt::ImgPath());

    const std::string text(reinterpret_cast<const char*>(data), size);  // terminated copy
    XmlNode tree;
    if (tree.Parse(text.c_str()) <= 0) return 0;
    ErrorCollector errors;
    errors.show = size & 1;  // both the silent load and the reported one
    options.LoadFromXml(&tree, &options, &errors, nullptr);
    ui::RepairOptionRanges();
    {
        using namespace ui::opt;
        Expect(In(NumAutosaves, 1, app::kMaxAutosaves) && In(UsingProcessors, 1, 32) && In(PivotType, 0, 100));
        Expect(In(BorderEdgesWidth, 5, 200) && In(TexSizeX, 0, 4) && In(TexSizeY, 0, 4) && In(Grid2DSub, 0, 8));
        Expect(In(GridStepsCount, 1, 1000) && In(GridSubSections, 0, 64) && In(PickVertMode2, 0, 1));
        Expect(AutosaveTime > 0.0f && NearPlane >= 0.0001f && NearPlane <= 1000.0f);
        Expect(GeneralPen.PenRadius >= 0.001f && GeneralPen.PenRadius <= 200.0f);
    }
    _str written;
    options.SaveXmlToString(&written);
    options.LoadXmlFromString(&written);
    _str again;
    options.SaveXmlToString(&again);
    Expect(std::strcmp(written.c_str(), again.c_str()) == 0);  // a save loads back to itself

    ClassArray<_str>& hidden = ui::HiddenItems();
    hidden.ResetMembers(&hidden);
    hidden.LoadFromXml(&tree, &hidden, &errors, nullptr);
    for (int i = 0; i < hidden.Count(); ++i) (void)ui::IsItemHidden(hidden[i] ? hidden[i]->c_str() : nullptr);
    hidden.ResetMembers(&hidden);
    return 0;
}
