// The pen operation selector of the tools panel.
#include "ui/panels/pen_operation.h"

#include <string>

#include "app/input/input_queries.h"
#include "paint/tools/spline_panel.h"
#include "paint/tools/basic_tool.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/pens/selection_shapes.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "ui/panels/panel_builders.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/pen_modes.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/commands/widget_state.h"
#include "voxel/core/surface_dab.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

namespace {

// The picture holds a colour per corner beside Colour itself, so both are written; one alone would
// leave the old tint behind.
void Tint(DrawTexRect* picture, uint32_t colour) {
    picture->Colour = colour;
    for (uint32_t& c : picture->CornerColours) c = colour;
}

bool ChoosePenOperation(int i) {
    SelectPenMode(i);
    return true;
}

bool LoadShape() {
    paint::LoadSplineFile();
    return true;
}

// GetRoomName may give null, so that is tested before the string compare. The builder asks this
// once, so a popup already built keeps or lacks the box until the next build.
bool SmoothBackFacesShown() {
    paint::BasicTool* tool = paint::AnyToolActive() ? paint::GetActiveTool() : nullptr;
    const char* room = tool ? tool->GetRoomName() : nullptr;
    return room && std::string(room) == "Voxels" && voxel::InSurfaceMode(voxel::CurrentVolume);
}

// An empty caption skips the text lookup and leaves a bare box, as the far plane switch needs;
// caption must not be null. The box keeps the address in target, so the bool has to outlive it.
TextWidget* CheckBox(BaseWidget* parent, const char* caption, const char* hint, const char* name, bool* target,
                     float x, float y, float w, float h) {
    auto* box = PlaceWidget(parent, new TextWidget, x, y, w, h);
    box->Text = caption[0] ? GetLocalizedText(caption) : "";
    box->SetHint(hint);
    box->Name = name;
    box->CheckTarget = target;
    box->FontSize = 12;
    box->Align = 0;
    return box;
}

SimpleSlider* Slider(BaseWidget* parent, const char* name, const char* hint, float* target, float x, float y,
                     float w) {
    auto* slider = PlaceWidget(parent, new SimpleSlider(opt::InterfaceColor1, target, 0, 100), x, y, w, 24);
    slider->Label = GetLocalizedText(name);
    slider->Name = std::string("$") + name;
    slider->SetHint(hint);
    slider->LabelSize = 12;
    slider->Compact = false;
    return slider;
}

}  // namespace

// A reference to the static is handed out so that the builder can assign it and register its
// address with WatchWidgetPointer.
FrameWidget*& PenOperationPopup() {
    static FrameWidget* popup = nullptr;
    return popup;
}

// Runs as a paint callback of the icon, which is therefore the current widget. OpenAfterHoverDelay
// is reached only in frames with the pointer over the icon.
bool OpenPenOperationPopup() {
    BaseWidget* icon = GetCurrentWidget();
    FrameWidget* popup = PenOperationPopup();
    if (!icon || !popup || !icon->IsHovered()) return false;
    return icon->OpenAfterHoverDelay(popup);
}

// Only the visible bit is cleared, so the popup and its children stay alive for the next hover.
// The choices act on button down and this runs on button up, so an operation is set before the
// popup hides.
bool ClosePenOperationPopupOnClick() {
    FrameWidget* popup = PenOperationPopup();
    if (popup && !app::IsCtrlPressed() && !app::IsShiftPressed()) popup->State &= uint8_t(~kStateVisible);
    return false;
}

FrameWidget* BuildPenOperationSelector(BaseWidget* panel, float s) {
    if (!panel) return nullptr;
    auto* icon = PlaceWidget(panel, new DrawTexRect(0, PenModeIcon(paint::ShapeMode, paint::StrokeMode), 0, 0),
                             panel->Width - s, 2, s, s);
    Tint(icon, opt::FontColor1);
    icon->Name = "PenOperation";
    icon->SetHint("PENPRESS_OPERATION");
    icon->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &DrawModeIcon));
    icon->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(icon), &OpenPenOperationPopup));

    // One row of choices with 4 pixels at each side: 19 choices of 32 pixels give 19 * 32 + 8 =
    // 616. The height adds two 24 pixel rows of settings, 32 + 8 + 48 = 88.
    const float width = kPenModeCount * s + 8;
    auto* popup = PlaceWidget(icon, new FrameWidget, s, 0, width, s + 8 + 48);
    popup->State &= uint8_t(~kStateVisible);
    // The popup hangs at the right edge of an icon that itself ends at the panel's right edge, so
    // it lies outside the panel and must escape its clipping.
    popup->State2 |= kState2OutsideClip;
    // Drawn over the dock panels, and taking the pointer before them.
    popup->Flags |= kFlagPopupLayer;
    popup->State |= kStateOpaque;
    popup->Colour = opt::InterfaceColor1;
    popup->Name = "PenOperationPopup";
    PenOperationPopup() = popup;
    WatchWidgetPointer(reinterpret_cast<BaseWidget**>(&PenOperationPopup()));
    // It hides once neither it nor the icon was under the pointer for the
    // leave delay.
    popup->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(popup), &BaseWidget::AutoCloseOnLeave,
                                                static_cast<BaseWidget*>(icon)));
    popup->SetCallback(kEventLeftUp, NewCallback(static_cast<BaseWidget*>(popup), &ClosePenOperationPopupOnClick));

    // The index serves as icon cell, as row of kStrokeModeEntries and as the mode given to
    // SelectPenMode, so these must keep one order.
    for (int i = 0; i < kPenModeCount; ++i) {
        auto* choice = PlaceWidget(popup, new DrawTexRect(0, PenModeIconCell(i), 0, 0), 4 + float(i) * s, 4, s, s);
        choice->Name = "$PENOP" + std::to_string(i);
        choice->SetHint(paint::kStrokeModeEntries[i].hintKey);
        choice->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &PenModeButtonDraw, i));
        choice->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(choice), &ChoosePenOperation, i));
    }
    // Half the row of choices. With 19 choices of 32 pixels h is 304: the border slider spans 4 to
    // 308, the far plane box 320 to 336 and the depth slider 338 to 612, flush with the last
    // choice.
    const float h = kPenModeCount * s / 2;
    Slider(popup, "BorderWidth", "BorderWidth_HINT", &paint::BorderWidth, 4, 4 + s, h);
    CheckBox(popup, "", "EnableFarPlane_HINT", "$FarPlane", &paint::EnableFarPlane, 4 + h + 12, 4 + s + 3, 16,
             16);
    SimpleSlider* depth = Slider(popup, "DepthLimit", "DepthLimit_HINT", &paint::DepthLimit, 4 + h + 30, 4 + s,
                                 h - 30);
    depth->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(depth), &FarPlaneDraw));
    TextWidget* ignore = CheckBox(popup, "IgnoreBackfaces", "IgnoreBackfaces_HINT", "$IgnoreBF",
                                  &paint::IgnoreBackfaces, 4, 4 + s + 24, kPenModeCount * s, 24);
    if (SmoothBackFacesShown()) {
        // Starts 8 pixels past the measured check mark and caption of the box before it, since the
        // caption's width varies with the language.
        const float x = 4 + float(ignore->GetTextWidth() + ignore->GetCheckSize()) + 8;
        CheckBox(popup, "SmoothBackFaces", "SmoothBackFaces_HINT", "$SmoothBF", &voxel::SmoothBackFaces, x,
                 4 + s + 24, kPenModeCount * s - x, 24);
    }
    auto* load = PlaceWidget(popup, new FrameWidget, width - 84, 4 + s + 24, 80, 24);
    load->Text = GetLocalizedText("LoadShape");
    load->SetHint("LoadShape_HINT");
    load->Name = "$LoadShape";
    load->FrameTexture = -1;
    load->FontSize = 12;
    load->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(load), &LoadShape));
    return popup;
}

}  // namespace ui
