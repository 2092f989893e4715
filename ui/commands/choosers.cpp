#include "ui/commands/choosers.h"

#include <cstring>

#include "app/services/font_pages.h"
#include "app/services/language.h"
#include "script/script_engine.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/menus/main_interface.h"
#include "ui/menus/menu_commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/widget_tree.h"

namespace ui {

namespace {

constexpr float kRowHeight = 20;
constexpr int kChooserFrameKind = -22;

int RunChooser(const char* list, bool atPointer) {
    std::vector<std::string> keys = SplitChooserList(list);
    if (keys.size() <= 1) return 0;
    BaseWidget* top = MainPanelRoot();
    if (!top) return -1;  // nowhere to show it: as if cancelled
    float widest = 0;
    for (const std::string& k : keys) {
        const float w = float(app::MeasureTextWidth(GetLocalizedText(k.c_str())));
        if (w > widest) widest = w;
    }
    const float width = widest + 36;
    if (width <= 0) return 0;
    const float height = float(keys.size() + 1) * kRowHeight + 6;

    ChooserChoice() = -2;
    auto* popup = new FrameWidget;
    popup->Name = "PopupChoice";
    popup->FrameTexture = kChooserFrameKind;
    popup->State |= kStateVisible | kStateClips | kStateHovered;
    popup->Flags |= kFlagModal | kFlagPopupLayer;
    if (atPointer) {
        popup->X = float(Input().MouseX - int(width) / 2);
        popup->Y = float(Input().MouseY - int(height) / 2);
    } else {
        const WidgetRect& view = GetViewRect();
        popup->X = float(int(view.width - width) / 2);
        popup->Y = float(int(view.height - height) / 2);
    }
    popup->X -= top->X;
    popup->Width = width;
    popup->Height = height;

    keys.push_back("Cancel");
    for (size_t k = 0; k < keys.size(); ++k) {
        auto* row = new FrameWidget;
        row->Name = keys[k];
        row->X = 3;
        row->Y = float(k) * kRowHeight + 3;
        row->Width = width - 6;
        row->Height = 18;
        row->Text = GetLocalizedText(keys[k].c_str());
        row->State |= kStateVisible;
        const int value = k + 1 == keys.size() ? -1 : int(k);
        row->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(row), &ChooserRowDraw));
        row->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(row), &ChooserPick, value));
        popup->AddChild(row);
    }
    top->AddChild(popup);
    GetDialogPlatform().runModalLoop(&ChooserDone);
    // The interface may have been rebuilt meanwhile: only a pop-up still in
    // its container is touched; the sweep deletes it.
    if (BaseWidget* now = MainPanelRoot())
        for (BaseWidget* c : now->Children)
            if (c == popup) popup->MarkDead();
    const int choice = ChooserChoice();
    return choice == -2 ? -1 : choice;
}

bool& LanguageChoicePending() {
    static bool pending = true;
    return pending;
}

// The row clicked in the first start's language box; -1 while none is.
int& ChosenLanguageRow() {
    static int row = -1;
    return row;
}

bool ChooseLanguageRow(int index) {
    ChosenLanguageRow() = index;
    PopupRowClose();
    SelectLanguageCommand(index);
    return false;
}

// The language the box is shown in: English when it is listed, else the first.
int ShownLanguage() {
    for (int i = 0; i < app::GetLanguageCount(); ++i)
        if (std::strcmp(app::GetLanguageName(i), "ENGLISH.XML") == 0) return i;
    return 0;
}

}  // namespace
bool& StartMenuAfterLanguage() {
    static bool held = false;
    return held;
}

bool LanguageQuestionAhead() { return LanguageChoicePending() && TextFileMissing() && app::GetLanguageCount() > 0; }

std::vector<std::string> SplitChooserList(const char* list) {
    std::vector<std::string> out;
    std::string word;
    for (const char* p = list ? list : ""; ; ++p) {
        if (*p == 0 || std::strchr(" ,;\t", *p)) {
            if (!word.empty()) out.push_back(word);
            word.clear();
            if (*p == 0) break;
        } else {
            word += *p;
        }
    }
    return out;
}

int ShowPopupChoiceAtMouse(const char* list) { return RunChooser(list, true); }
int ShowPopupChoiceCentered(const char* list) { return RunChooser(list, false); }

void ChooseLanguageAtStart() {
    if (!LanguageChoicePending() || !TextFileMissing()) return;
    // One dialog at a time: the offer waits until the open one is answered
    // (an import question or an error of the start, say).
    if (Dialog().DialogOpen) return;
    LanguageChoicePending() = false;
    TextFileMissing() = false;
    const int count = app::GetLanguageCount();
    if (count <= 0) {
        if (StartMenuAfterLanguage()) script::ShowStartMenu();
        StartMenuAfterLanguage() = false;
        return;
    }
    auto* box = new FrameWidget;
    box->Name = "LanguageChoice";
    box->Width = 200;
    box->Height = float(count) * kRowHeight + 8;
    box->State |= kStateVisible;
    for (int i = 0; i < count; ++i) {
        auto* row = new FrameWidget;
        row->Name = app::GetLanguageName(i);
        row->X = 0;
        row->Y = float(i) * kRowHeight;
        row->Width = 200;
        row->Height = kRowHeight;
        row->Text = GetLocalizedText(app::GetLanguageName(i));
        row->OwnColour = true;
        row->Colour = opt::InterfaceColor1;
        row->State |= kStateVisible;
        row->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(row), &ChooseLanguageRow, i));
        box->AddChild(row);
    }
    ChosenLanguageRow() = -1;
    // The dialog gives the box back detached.
    ShowModalDialog("", "", DialogButtonsOk, 0, nullptr, box);
    delete box;
    // Ok without a row keeps the language shown: it is written to "text.xml"
    // all the same, so the next start does not ask again.
    if (ChosenLanguageRow() < 0) SelectLanguageCommand(ShownLanguage());
    if (StartMenuAfterLanguage()) {
        StartMenuAfterLanguage() = false;
        script::ShowStartMenu();
    }
}

}  // namespace ui
