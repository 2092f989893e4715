// The floating "StillImage" panel of the reference pictures: choosing,
// flipping, turning, resetting and hiding the current picture, the typed
// moves and scales, the two switches and the two opacities.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/input/input_boxes.h"
#include "paint/transform/still_image.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panel_builders.h"
#include "ui/options/draw2d.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"

#include "ui/options/option_values.h"

namespace paint {

namespace {

// Null while no panel is open. Its address is handed to WatchWidgetPointer, so it has to outlive
// the call that opens the panel.
ui::BaseWidget* Panel = nullptr;

// The order matters: everything from kMoveX on asks for a number, and the distance from kMoveX is
// the kind given to PictureNumericEntry, so kScaleY becomes 4. A plain button command belongs
// before kMoveX.
enum Command {
    kChooseImage, kFlipX, kFlipY, kRotateCW, kRotateCCW, kReset, kShowHide, kHideAll, kClose,
    kMoveX, kMoveY, kMoveZ, kScaleX, kScaleY
};

// Hidden and empty planes count as well, otherwise Show/Hide could not bring a hidden picture
// back.
StillImage& Current() { return SImg()[GetCurrentPicture(false)]; }

bool RunPanelCommand(int command) {
    if (command >= kMoveX) {
        const int kind = command - kMoveX;
        char text[app::kInputTextBoxSize];
        // The suggested text is the neutral value, no move or 100 percent, so confirming it
        // unchanged leaves the picture as it is.
        std::snprintf(text, sizeof text, "%.01f", kind < 3 ? 0.0 : 100.0);
        float view[4] = {0, 0, 0, 0};
        ui::GetViewportRect(view);
        // The box opens at the middle of the view: a view at 100, 50 of size 800 x 600 gives 500,
        // 350.
        if (app::InputTextBox(int(view[0] + view[2] / 2), int(view[1] + view[3] / 2), text))
            PictureNumericEntry(kind, text);
        // Typed entries leave here without an undo step, because PictureNumericEntry pushes one
        // itself once the text has proved to be a number.
        return true;
    }
    // Pushed ahead of the switch so that the step holds the state before the command. Closing the
    // panel and choosing a file push none.
    if (command != kClose && command != kChooseImage) PushPictureUndo();
    switch (command) {
        case kChooseImage: ChoosePictureForPlane(-1); break;
        case kFlipX: Current().AxisX = -Current().AxisX; break;
        case kFlipY: Current().AxisY = -Current().AxisY; break;
        case kRotateCW: Current().Rotate(90); break;
        case kRotateCCW: Current().Rotate(-90); break;
        case kReset: {
            // The index is taken once, before the placement changes, since the normals decide
            // which plane is current.
            const int i = GetCurrentPicture(false);
            StillImage& p = SImg()[i];
            SetStandardPlacement(i);
            p.VisibleSizeX = p.SizeX, p.VisibleSizeY = p.SizeY;
            p.Center = comms::cVec3(0, 0, 0);
            break;
        }
        // Visibility has no influence on Current(), so both calls name the same plane.
        case kShowHide: Current().Visible = !Current().Visible; break;
        case kHideAll:
            for (int i = 0; i < 3; ++i) SImg()[i].Visible = false;
            break;
        case kClose: ShowPicturePanel(false); break;
        default: break;
    }
    return true;
}

// The buttons take the interface's highlight colour from the options, so a
// theme the user chose reaches this panel too.
uint32_t ButtonColour() { return ui::opt::HighlightColor1; }

void AddButton(ui::BaseWidget* panel, const char* key, const char* hintKey, float x, float y, float width,
               int command) {
    auto* b = ui::PlaceWidget(panel, new ui::FrameWidget, x, y, width, 18);
    b->Name = key;
    b->Text = ui::GetLocalizedText(key);
    b->Colour = ButtonColour();
    b->OwnColour = true;
    if (hintKey) b->SetHint(hintKey);
    // The command is bound when the button is made, but the plane is not: RunPanelCommand looks up
    // the current one at each click. The first plane is passed as the callback's object and lives
    // until exit.
    b->SetCallback(ui::kEventLeftDown, ui::NewCallback(&SImg()[0], &RunPanelCommand, command));
}

// The box keeps the pointer to the flag, so the flag must outlive the panel; the callers pass
// static members. The key also yields the hint's key: ShowAllRefs leads to ShowAllRefs_HINT.
void AddCheck(ui::BaseWidget* panel, const char* key, float x, float y, bool* flag) {
    auto* box = ui::PlaceWidget(panel, new ui::TextWidget, x, y, 152, 18);
    box->Name = std::string("$") + key;
    box->Text = ui::GetLocalizedText(key);
    box->CheckTarget = flag;
    box->FontSize = 12;
    box->Align = 0;
    box->SetHint((std::string(key) + "_HINT").c_str());
}

// The slider works directly on the value between 0 and 1, which has to outlive it.
void AddSlider(ui::BaseWidget* panel, const char* key, float x, float y, float* value) {
    auto* s = ui::PlaceWidget(panel, new ui::SimpleSlider(ButtonColour(), value, 0.0f, 1.0f), x, y, 152, 23);
    s->Name = key;
    s->SetHint((std::string(key) + "_HINT").c_str());
}

}  // namespace

void ChoosePictureForPlane(int index) {
    // Settled before the dialog opens, so the file goes to the plane that was current when the
    // user asked for it.
    if (index < 0 || index > 2) index = GetCurrentPicture(false);
    static char folder[ui::kFolderBufferSize] = "";
    ui::OpenFileDialog dialog;
    SetTextureFileFilter(dialog);
    dialog.SetDefaultExtension("png");
    ui::GetRememberedFolder(ui::kPickImageFolderKey, folder);
    if (!ui::RunFileDialog(dialog, folder, true)) return;
    // Reached only after a confirmed dialog; cancelling leaves the remembered folder alone.
    ui::SetRememberedFolder(ui::kPickImageFolderKey, folder);
    LoadPictureIntoPlane(index, dialog.GetFileName());
}

void ShowPicturePanel(bool show) {
    float view[4] = {0, 0, 0, 0};
    ui::GetViewportRect(view);
    // Early in the start-up there is no view to open the panel over.
    if (view[2] <= 0 || view[3] <= 0) return;
    ReferencePicturesShown = show;
    // An open panel is dropped in either case, so showing it twice rebuilds it instead of stacking
    // a second one.
    if (Panel) {
        Panel->MarkDead();
        Panel = nullptr;
    }
    if (!show) return;
    // Half of the spare width goes to the left: a view at x 100 and 1000 wide puts the panel at
    // 413.
    ui::BaseWidget* panel = ui::CreatePanelWindow("StillImage", "StillImage", view[0] + (view[2] - 374) / 2,
                                                  view[1] + 38, 374, 99, false, 0, 0, 0, 0, true);
    if (!panel) return;
    // The panel stays open until it is closed: no closing when the pointer
    // leaves it.
    panel->RemoveCallbacks(ui::kEventPaint);
    Panel = panel;
    ui::WatchWidgetPointer(&Panel);
    // A grid of three columns 100 wide and rows 18 apart. The typed entries get their own column
    // at 311, beyond the separator.
    static const struct {
        const char* key;
        const char* hint;
        float x, y;
        int command;
    } kButtons[] = {
        {"ChooseImage", "ChooseImage_HINT", 3, 1, kChooseImage}, {"FlipX", "FlipX_HINT", 103, 1, kFlipX},
        {"FlipY", "FlipX_HINT", 203, 1, kFlipY},                 {"RotateCW", "RotateCW_HINT", 3, 19, kRotateCW},
        {"RotateCCW", "RotateCCW_HINT", 103, 19, kRotateCCW},    {"Reset", "RefReset_HINT", 203, 19, kReset},
        {"ShowHide", "ShowHide_HINT", 3, 37, kShowHide},         {"HideAll", "HideAll_HINT", 103, 37, kHideAll},
        {"Close", "Close_HINT", 203, 37, kClose},
    };
    for (const auto& b : kButtons) AddButton(panel, b.key, b.hint, b.x, b.y, 100, b.command);
    static const struct {
        const char* key;
        float y;
        int command;
    } kEntries[] = {{"MoveX", 1, kMoveX}, {"MoveY", 19, kMoveY}, {"MoveZ", 37, kMoveZ},
                    {"ScaleX", 58, kScaleX}, {"ScaleY", 76, kScaleY}};
    // These have no hint, and AddButton skips a null one.
    for (const auto& e : kEntries) AddButton(panel, e.key, nullptr, 311, e.y, 60, e.command);
    // Switches and sliders write the shared settings directly, without a command and thus without
    // an undo step.
    AddCheck(panel, "ShowAllRefs", 3, 55, &StillImage::ShowAllPlanes);
    AddCheck(panel, "TransformAll", 155, 55, &StillImage::TransformAll);
    AddSlider(panel, "StillImgOpacity", 3, 73, &StillImage::PreviewOpacity);
    AddSlider(panel, "StillImgOpacityIns", 155, 73, &StillImage::PreviewOpacityIns);
    auto* separator = ui::PlaceWidget(panel, new ui::FrameWidget, 306, 1, 2, 93);
    separator->Name = "StillImageSeparator";
}

}  // namespace paint
