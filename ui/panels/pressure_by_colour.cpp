// The pressure-by-colour options of the paint room's upper option row: the
// dependence of the pen pressure on what lies under the pen, the one slider
// the chosen dependence needs, and how faces are picked.
#include <string>

#include "ClassEngine/baseclass.h"
#include "paint/tools/colour_dependence.h"
#include "ui/commands/commands.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/menus.h"
#include "ui/kit/slider.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_bar.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/pen_bar_controls.h"
#include "ui/options/option_values.h"

namespace ui {


namespace {

struct DependenceSlider {
    const char* key;
    const char* hintKey;
    float* value;
    float minimum, maximum;
};

// The slider of a dependence mode (1..15).
DependenceSlider SliderOfMode(int mode) {
    if (mode >= 1 && mode <= 8) return {"AVERAGE_COLOR", "AVERAGE_COLOR_HINT", &paint::AverageColor, 0, 255};
    if (mode == 9 || mode == 10) return {"COLOR_DISTANCE", "COLOR_DISTANCE_HINT", &paint::ColorDistance, 0, 255};
    if (mode == 11) return {"AVERAGE_COLOR", "AVERAGE_COLOR_HINT", &paint::AverageColor, 0, 255};
    if (mode == 12 || mode == 13) return {"HEIGHT_SCALE", "HEIGHT_SCALE_HINT", &paint::HeightScale, -10, 10};
    return {"CAVITY_SCALE", "CAVITY_SCALE_HINT", &paint::CavityScale, 0, 5};
}

// The options' widgets carry this tag: a new row takes the place of the old.
constexpr const char* kTag = "#PRESSURE_BY_COLOUR";

template <class W>
W* Tagged(W* w) {
    if (w) w->AuxText = kTag;
    return w;
}

Enumerator* ListOf(const char* name, const char* const* keys, int count) {
    Enumerator* list = EnumeratorRegistry::GetOrCreate(name);
    if (list->OwnCount() == 0)
        for (int i = 0; i < count; ++i) {
            const int at = list->AddName(keys[i]);
            list->SetHint(at, (std::string(keys[i]) + "_HINT").c_str());
        }
    return list;
}

void Bind(ComboBox* combo, Enumerator* list, int* value) {
    if (!combo) return;
    combo->SetEnumerator(list);
    combo->Bound = value;
    const int at = list->IndexOfValue(*value);
    combo->Selected = at < 0 ? 0 : at;
}

}  // namespace

void AddPressureByColourMenu() {
    BaseWidget* row = MenuBarWidget();
    if (!row) return;
    for (BaseWidget* c : row->Children)
        if (!c->Dead && c->AuxText == kTag) c->MarkDead();
    const size_t first = row->Children.size();
    AddBarGap(32);
    AddBarSeparator();
    ComboBox* mode = AddUpperRowCombo("PRESSURE_DEPENDS_ON_COLOR_HINT", 220);
    if (!mode) return;
    Bind(mode, ListOf("PRESSURE_DEPENDENCE", paint::kDependenceModeKeys, 16), &paint::DependenceMode);
    // The conditions panel points at the box: its span, every frame and now.
    mode->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &PressureColorSpanDraw));
    SetCurrentWidget(mode);
    PressureColorSpanDraw();
    RestoreCurrentWidget();
    const int m = paint::DependenceMode;
    if (m >= 1 && m <= 15) {
        AddBarGap(10);
        const DependenceSlider s = SliderOfMode(m);
        SimpleSlider* slider = AddBarSlider(s.key, "", 0, nullptr, 0, 1);
        if (slider) {
            slider->SetHint(s.hintKey);
            slider->FloatTarget = s.value;
            slider->Minimum = s.minimum;
            slider->Maximum = s.maximum;
        }
        if (m >= 14 && !AnyUVSetMarked()) {
            if (SimpleSlider* radius = AddBarSlider("CAVITY_RADIUS", "", 0, &paint::CavityRadius, 0, 20))
                radius->Scale = 1;
        }
    }
    static const char* const kPicking[2] = {"VolumePick", "ConnectivePicking"};
    Bind(AddUpperRowCombo("FACES_PICKING_METHOD_HINT", 120), ListOf("FACES_PICKING_METHOD", kPicking, 2),
         &opt::PickVertMode2);
    for (size_t i = first; i < row->Children.size(); ++i) Tagged(row->Children[i]);
}

}  // namespace ui
