/*
 * Turns a key press over a command widget into a hot-key change, and shows short messages in the
 * main panel's message frame. Assigning takes two steps: the press finds the command under the
 * pointer, keeps its name in a static string and opens a modal frame, and the next key, caught by
 * that frame's callback, is assigned to the kept name. Removing needs no prompt and saves the
 * options at once. The search for a command and the test of whether a widget can take a key share
 * one list of root widgets.
 */
#include "ui/commands/hot_key_prompt.h"

#include <string>

#include "app/services/font_pages.h"
#include "ui/options/app_options.h"
#include "ui/options/hot_keys.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/main_interface.h"
#include "ui/options/option_values.h"
#include "ui/options/text_draw.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/widget_tree.h"

namespace ui {

namespace {

constexpr int kKeyEnd = 35;
constexpr int kKeyBackspace = 8;

// Holds the command name as a copy between opening the prompt and the key that answers it, so the
// callback needs no pointer to the target widget.
std::string& Pending() {
    static std::string name;
    return name;
}

bool AssignFromPrompt(BaseWidget* prompt) { return AssignPressedHotKey(prompt, Pending().c_str()); }

// The trees the prompt looks for a command in.
BaseWidget* const* PromptRoots(size_t* count) {
    // Static so that the returned pointer outlives the call. The entries are fetched anew each
    // time and can be null.
    static BaseWidget* roots[3];
    roots[0] = MainPanelRoot(), roots[1] = DockRoot(), roots[2] = HintRoot();
    *count = 3;
    return roots;
}

BaseWidget* CommandUnderPointer() {
    size_t n = 0;
    BaseWidget* const* roots = PromptRoots(&n);
    for (size_t i = 0; i < n; ++i)
        if (BaseWidget* w = FindHoveredCommandWidget(roots[i])) return w;
    return nullptr;
}

}  // namespace

bool CanTakeHotKey(const BaseWidget* widget) {
    // A lone "$" is refused too, since nothing would be left as the command's name.
    if (!widget || widget->Name.size() < 2 || widget->Name[0] != '$') return false;
    size_t n = 0;
    BaseWidget* const* roots = PromptRoots(&n);
    for (const BaseWidget* w = widget; w; w = w->GetParentWidget())
        for (size_t i = 0; i < n; ++i)
            if (roots[i] && w == roots[i]) return true;
    return false;
}

bool StartHotKeyPrompt(bool remove) {
    const int key = Input().CurrentKey;
    if (key != kKeyEnd && key != kKeyBackspace) return false;
    BaseWidget* target = CommandUnderPointer();
    BaseWidget* top = MainPanelRoot();
    if (!target || !top) return false;
    // Drops the leading character: "$Undo" is registered as "Undo".
    const std::string command = target->Name.substr(1);
    if (key == kKeyBackspace || remove) {
        RemoveHotKeysByName(command.c_str());
        target->HotKey = 0;
        target->Flags &= uint8_t(~(kFlagHotKeyShift | kFlagHotKeyAlt));
        target->Flags2 &= uint8_t(~kFlag2HotKeyCtrl);
        Options().SaveAllOptions(true, true, true);
        return true;
    }
    auto* prompt = new FrameWidget;
    prompt->Name = "HotKeyPrompt";
    prompt->FrameTexture = -37;
    prompt->Text = GetLocalizedText("ENTER_HOTKEY");
    prompt->FontSize = 12;
    prompt->Align = 1;
    // The prompt becomes a child of top, so screen positions turn into offsets from it: a target
    // at 300 with top at 20 gives 280.
    prompt->X = target->ScreenX - top->ScreenX;
    prompt->Y = target->ScreenY - top->ScreenY;
    prompt->Width = float(app::MeasureTextWidth(prompt->Text.c_str())) + 20;
    prompt->Height = WrappedTextHeight(prompt->Text.c_str(), 10000, 12) + 12;
    prompt->Flags |= kFlagModal;
    prompt->SetCallback(kEventKeyDown, NewCallback(static_cast<BaseWidget*>(prompt), &AssignFromPrompt,
                                                   static_cast<BaseWidget*>(prompt)));
    Pending() = command;
    top->AddChild(prompt);
    return true;
}

void ShowTimedHint(const char* text, int milliseconds) {
    BaseWidget* top = MainPanelRoot();
    BaseWidget* found = top ? top->FindChild("MessageBox", false) : nullptr;
    if (!found || found->GetWidgetTypeId() != kTypeFrameWidget || !text) return;
    auto* box = static_cast<FrameWidget*>(found);
    // The stored time is the current tick plus the duration less 2000: at tick 10000, a duration
    // of 5000 stores 13000, and 2000 stores 10000 itself.
    MessageTime() = g_widgetTicks() + uint32_t(milliseconds) - 2000;
    box->Text = text;
    box->OwnColour = box->OwnColour2 = true;
    box->Colour = opt::InterfaceColor1;
    box->TextColour = opt::FontColor1;
    box->Align = 1;
    const float w = float(app::MeasureTextWidth(text));
    box->Width = w + 60;
    box->Height = WrappedTextHeight(text, 10000, 12) + 10;
    const WidgetRect& view = GetViewRect();
    // The 30 is half of the 60 added to the width, which keeps the box centred: a 200 wide text in
    // a view at 100, 800 wide, gives 370 to 630 around the centre 500.
    box->X = view.x + (view.width - w) / 2 - 30 - top->X;
    box->Y = view.y + 16;
    box->State |= kStateVisible;
}

}  // namespace ui
