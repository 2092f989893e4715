#include "ui/kit/modal_dialog.h"

#include "ui/kit/text_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/services/dialog_utils.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "comms/core/log.h"
#include "comms/core/mainloop.h"
#include "comms/core/winmain.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/widget_hooks.h"
#include "platform/win32/window.h"
#include "app/services/font_pages.h"
#include "script/script_engine.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/menus.h"
#include "ui/menus/interface.h"
#include "ui/options/option_values.h"
#include "ui/options/text_draw.h"
#include "ui/kit/widget_tree.h"
#include "ui/kit/localized_text.h"

namespace ui {

DialogButtonSet DialogButtonsOkCancel;
DialogButtonSet DialogButtonsSaveExitCancel;
DialogButtonSet DialogButtonsSaveContinueCancel;
DialogButtonSet DialogButtonsOkApplyCancel;
DialogButtonSet DialogButtonsOkApplyUndoCancel;
DialogButtonSet DialogButtonsOptions;
DialogButtonSet DialogButtonsOkDontShowAgain;
DialogButtonSet DialogButtonsOk;
DialogButtonSet DialogButtonsYesNo;
DialogButtonSet DialogButtonsCancelHideNext;
DialogButtonSet DialogButtonsCancelShowNext;
DialogButtonSet DialogButtonsNextCancel;

namespace {

constexpr float kMargin = 4;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;

// The engine builds its paths with backslashes; a box shows a path as this
// system writes it, with "/".
std::string AsShown(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

std::string Localize(const char* key) {
    if (!key) return std::string();
    if (key[0] == '#') return AsShown(key + 1);
    const char* t = GetLocalizedText(key);
    return AsShown(t ? t : key);
}

float TextWidth(const std::string& t) { return float(app::MeasureTextWidth(t.c_str())); }

void DefaultLoop(bool (*check)()) { comms::cWinMain_RunModalLoop(check); }
void DefaultPassQuitOn() {
    if (!comms::GetMainWindow()) win32::PostQuitMessage(0);
}

void Fill(DialogButtonSet& set, std::initializer_list<const char*> keys) {
    set.clear();
    for (const char* k : keys) set.push_back(Localize(k));
}

int Identity(const std::string& text, const std::string& caption, const DialogButtonSet& buttons) {
    uint32_t id = 0;
    for (size_t i = 0; i < text.size(); ++i) id += uint32_t(int(static_cast<signed char>(text[i])) * int(i + 1));
    for (size_t i = 0; i < caption.size(); ++i)
        id += uint32_t(int(static_cast<signed char>(caption[i])) * int(i + 1));
    id += uint32_t(uintptr_t(&buttons));
    return int(id);
}

struct Built {
    std::string text, caption;
    const DialogButtonSet* buttons;
    int kind;
    BaseClass* record;
    BaseWidget* extra;
    float contentHeight, width;
};
Built g_built{};

BaseWidget* BuildAndShow() {
    DialogState& d = Dialog();
    BaseWidget* frame = BuildDialogFrame(g_built.text, g_built.caption, *g_built.buttons, g_built.kind,
                                         g_built.record, g_built.extra, 0, nullptr, g_built.contentHeight,
                                         g_built.width);
    frame->Flags |= kFlagModal;
    AddTopLevelWidget(frame);
    frame->ScreenX = frame->X + frame->MarginLeft;
    frame->ScreenY = frame->Y + frame->MarginTop;
    frame->ArrangeChildren();
    d.CurrentDialogFrame = frame;
    return frame;
}

bool CycleCheck() {
    DialogState& d = Dialog();
    if (win32::SessionEnding()) return true;  // nobody is left to answer
    if (d.DialogCycleCallback) d.DialogCycleCallback(0);
    if (d.DialogRecord) {
        const int hash = app::GetClassLayoutHash(d.DialogRecord, d.DialogRecord);
        if (hash != d.DialogRecordHash) {
            d.DialogRecordHash = hash;
            return true;
        }
    }
    if (d.PendingDialogResult != -1) {
        d.DialogResult = d.PendingDialogResult;
        d.PendingDialogResult = -1;
    }
    script::RunScriptCommandStep();
    return d.DialogResult != 0;
}

bool CloseCountdown() {
    DialogState& d = Dialog();
    if (d.CloseFramesLeft <= 0) return true;
    --d.CloseFramesLeft;
    return false;
}

void ClearHeldButtons() {
    app::SetHeldLeftButton(false);
    app::SetHeldRightButton(false);
}

// A dialog button pressed (or its key): the result, the dialog closes.
bool PressDialogButton(int value, BaseWidget* frame, void (*buttonCallback)(int), int /*key*/) {
    Dialog().DialogResult = value;
    frame->State &= uint8_t(~kStateVisible);
    frame->MarkDead();
    if (buttonCallback) buttonCallback(value);
    return true;
}

}  // namespace

DialogState& Dialog() {
    static DialogState state;
    return state;
}

void EndRenderedFrame() {
    if (comms::cRender::GetRenderer() && comms::cRender::IsInFrame()) comms::cRender::EndFrame();
}

void BeginRenderedFrame() {
    if (comms::cRender::GetRenderer()) comms::cRender::BeginFrame();
}

void RunOutsideRenderedFrame(const std::function<void()>& work) {
    const bool inFrame = comms::cRender::IsInFrame();
    EndRenderedFrame();
    work();
    if (inFrame)
        BeginRenderedFrame();
    else
        EndRenderedFrame();
}

void ClearInterfaceForDialog(bool drawFrame) {
    CloseOpenMenus();
    Input().Hint.clear();
    if (drawFrame) RunOutsideRenderedFrame([] { comms::cWinMain_RenderIfVisible(); });
}

DialogPlatform& GetDialogPlatform() {
    static DialogPlatform p{DefaultLoop, DefaultPassQuitOn};
    return p;
}

void InitDialogButtonSets() {
    Fill(DialogButtonsOkCancel, {"Ok", "Cancel"});
    Fill(DialogButtonsSaveExitCancel, {"Save", "Exit", "Cancel"});
    Fill(DialogButtonsSaveContinueCancel, {"Save", "Continue", "Cancel"});
    Fill(DialogButtonsOkApplyCancel, {"Ok", "Apply", "Cancel"});
    Fill(DialogButtonsOkApplyUndoCancel, {"Ok", "Apply", "Undo", "Cancel"});
    Fill(DialogButtonsOptions, {"Ok", "Apply", "Save", "SaveTheme", "Load", "Cancel"});
    Fill(DialogButtonsOkDontShowAgain, {"Ok", "DontShowAgain"});
    Fill(DialogButtonsOk, {"Ok"});
    Fill(DialogButtonsYesNo, {"Yes", "No"});
    Fill(DialogButtonsCancelHideNext, {"Cancel", "Hide", "Next"});
    Fill(DialogButtonsCancelShowNext, {"Cancel", "Show", "Next"});
    Fill(DialogButtonsNextCancel, {"Next", "Cancel"});
}

namespace {

// The sizes a dialog frame is laid out by: the icon's width I, a button's
// width B, the text's width T, the frame's width D, the text's height H0,
// the body's content height Hb and the frame's height Y as it grows.
struct DialogLayout {
    float I, B, T, D, H0, Hb, Y;
};

// The widths from the buttons, caption, extra widget and asked width, and
// the text's height wrapped to its width.
DialogLayout MeasureDialog(const std::string& text, const std::string& caption, const DialogButtonSet& buttons,
                           int icon, BaseClass* record, BaseWidget* extraWidget, float width) {
    const float m = kMargin;
    DialogLayout l{};
    l.I = icon == 1 ? 32.0f : icon == 2 ? 40.0f : icon == 3 ? 64.0f : 0.0f;

    float widest = 0;
    for (const std::string& b : buttons) widest = std::max(widest, TextWidth(b));
    l.B = std::max(widest + 8, 64.0f);
    const float R = (l.B + 8) * float(buttons.size());
    const float C = TextWidth(caption) + 32;

    l.T = std::max({width, R, C}) - 2 * m;
    if (extraWidget) l.T = (!text.empty() || record) ? std::max(l.T, extraWidget->Width) : extraWidget->Width;
    l.D = l.T + l.I + 4 * m;

    // A box without a text has no text height: the text measure answers one
    // line for an empty text, which put the record's rows that far below a
    // body sized without it, over the button row.
    l.H0 = text.empty() ? 0.0f : WrappedTextHeight(text.c_str(), l.T, 12);
    if (l.H0 != 0) l.H0 += 16;
    l.Hb = text.empty() ? 0.0f : std::max(l.H0, 64 - 2 * m);
    return l;
}

// The record's members as a panel below the text; the body grows by it.
BaseWidget* BuildRecordPanel(BaseClass* record, DialogLayout& l) {
    const float m = kMargin;
    auto* container = new BaseWidget;
    container->X = m;
    container->Width = l.D - 6 * m - l.I;
    float used = 0;
    used = BuildClassPanel(container, container->Width, record);
    l.Hb += 2 * m + used;
    container->Y = l.H0 + 2 * m;
    return container;
}

// The caption bar above the frame, in the interface's caption colours; it
// is the handle the dialog is dragged by.
BaseWidget* AddCaptionBar(FrameWidget* frame, const std::string& caption, float D) {
    auto* bar = new FrameWidget;
    BaseWidget* captionBar = frame->AddChild(bar);
    captionBar->Name = "DialogCaption";
    captionBar->AuxText = caption;
    bar->Text = caption;
    bar->FrameTexture = -17;
    bar->FontSize = 12;
    bar->Align = 1;
    bar->Colour = opt::HeadersColor1;
    bar->TextColour = opt::HeadersFontColor1;
    bar->OwnColour = bar->OwnColour2 = true;
    captionBar->X = 0;
    // The interface unit: the width kept for a scroller.
    const float unit = float(comms::GetScrollerWidth());
    captionBar->Y = -(unit + 2);
    captionBar->Width = D;
    captionBar->Height = unit + 2;
    bar->MakeMovable(frame, false);
    return captionBar;
}

// The body with the text and the extra widget below it; sets the frame's
// height so far.
FrameWidget* BuildDialogBody(const std::string& text, BaseWidget* extraWidget, DialogLayout& l) {
    const float m = kMargin;
    auto* body = new FrameWidget;
    body->Name = "DialogBody";
    body->X = l.I + m;
    body->Y = m;
    body->Width = l.D - 2 * m - l.I;
    body->Height = l.Hb + 2 * m;
    if (!text.empty()) {
        auto* label = new TextWidget;
        BaseWidget* t = body->AddChild(label);
        t->Name = "DialogText";
        t->AuxText = text;
        label->Text = text;
        label->TextColour = 0xFFDDDDDDu;
        label->FontSize = 12;
        label->WrapWidth = int(l.T);
        t->X = m;
        t->Y = m;
        t->Width = l.T;
        t->Height = l.H0;
        t->Colour = 0xFFDDDDDDu;
    }
    l.Y = l.Hb;
    if (extraWidget) {
        extraWidget->Y = l.Hb + 2 * m;
        extraWidget->X = std::trunc((body->Width - extraWidget->Width) / 2);
        body->AddChild(extraWidget);
        body->Height += extraWidget->Height;
        l.Y += extraWidget->Height;
    }
    l.Y += 4 * m;
    return body;
}

// A text too tall, or a body taller than the view leaves room for, is cut
// and scrolls in a body made wider for the scroller; so does a body of a
// given content height.
void FitBodyToView(FrameWidget* body, BaseWidget* captionBar, bool hasRecord, float contentHeight,
                   const DialogRectF& view, DialogLayout& l) {
    bool scroller = false, widened = false;
    if (l.H0 > 450 && !hasRecord) {
        const float cut = l.H0 - 450;
        widened = scroller = true;
        body->Width += 20;
        if (captionBar) captionBar->Width += 20;
        l.D += 20;
        body->Height -= cut;
        l.Hb -= cut;
        l.Y -= cut;
    } else if (l.Y > view.h - 200) {
        const float cut = l.Y - (view.h - 200);
        widened = scroller = true;
        body->Width += 20;
        if (captionBar) captionBar->Width += 20;
        l.D += 20;
        body->Height -= cut;
        l.Hb -= cut;
        l.Y = view.h - 200;
    } else if (contentHeight != 0) {
        scroller = true;
    }
    if (widened) body->MarginRight = body->MarginTop = body->MarginBottom = 3;
    if (scroller) AddScroller(body);
}

void AddDialogIcon(FrameWidget* frame, int icon, const DialogLayout& l) {
    BaseWidget* pic = frame->AddChild(new BaseWidget);
    pic->Name = "DialogIcon";
    pic->HotKey = 0;
    pic->X = std::trunc((l.I - 32) / 2);
    pic->Y = std::trunc((l.Hb - 32) / 2);
    pic->Width = pic->Height = 32;
    pic->Colour = 0xFFFFFFFFu;
    pic->MinWidth = icon == 1 ? 53 : icon == 2 ? 54 : 0;  // icon cell
}

// The buttons spread along the bottom, the first taking Enter and the last
// Escape unless the dialog has no shortcuts; the frame grows by their row.
void AddDialogButtons(FrameWidget* frame, const DialogButtonSet& buttons, int kind, int buttonBase,
                      void (*buttonCallback)(int), DialogLayout& l) {
    const bool shortcuts = !(kind & kDialogNoShortcuts);
    const bool escapeUsed = EscapeJustUsed();
    const int n = int(buttons.size());
    for (int i = 0; i < n; ++i) {
        auto* fb = new FrameWidget;
        auto* b = frame->AddChild(fb);
        b->Name = "$DialogButton#" + std::to_string(i + 1);
        b->AuxText = buttons[size_t(i)];
        fb->Text = buttons[size_t(i)];
        fb->FrameTexture = -10;
        fb->FontSize = 12;
        fb->TextColour = 0xFFDDDDDDu;
        fb->HoverColour = 0xFF909090u;
        fb->Align = 1;
        b->Colour = 0xFFDDDDDDu;
        b->SetHoverColours(0xFF909090u, 0xFFDDDDDDu);
        float w = std::max(TextWidth(buttons[size_t(i)]) + 20, 64.0f);
        if (l.B - w < 64) w = l.B;
        b->Width = w;
        b->X = float(((2 * i + 1) * int(l.D)) / n / 2 - int(w) / 2);
        b->Y = l.Y;
        b->Height = 20;
        const int value = i + buttonBase + 1;
        auto press = [&](int event, int keyFilter) {
            WBaseCallback* r = NewCallback(b, &PressDialogButton, value, frame, buttonCallback, keyFilter);
            r->StopIfHandled = 1;
            r->KeyFilter = keyFilter;
            b->SetCallback(event, r);
        };
        press(kEventLeftDown, 0);
        if (shortcuts && i == 0) press(kEventKeyDown, kKeyEnter);
        if (shortcuts && i == n - 1 && !escapeUsed) press(kEventKeyDown, kKeyEscape);
    }
    if (n > 0) l.Y += float(comms::GetScrollerWidth()) + 8;
}

// The work viewport the frame set-up keeps (the area the docks leave the
// 3D view); before a frame has set one, the engine's viewport.
DialogRectF WorkView() {
    float w[4];
    if (WorkArea(w)) return {w[0], w[1], w[2], w[3]};
    const comms::cBounds2 v = comms::widget_hooks::GetViewportRect();
    return {v.x0, v.y0, v.x1 - v.x0, v.y1 - v.y0};
}

// The main window's client size; without a window, the view's far edges.
void WindowSize(const DialogRectF& view, float& width, float& height) {
    win32::Rect r{};
    if (comms::GetMainWindow() && win32::GetClientRect(comms::GetMainWindow(), &r) && r.right > r.left &&
        r.bottom > r.top) {
        width = float(r.right - r.left);
        height = float(r.bottom - r.top);
        return;
    }
    width = view.x + view.w;
    height = view.y + view.h;
}

// The frame centred in the view and kept inside the window; the same
// dialog shown again keeps the centre it was last shown at.
void PlaceDialogFrame(FrameWidget* frame, DialogState& d, int identity, const DialogRectF& view, float D,
                      float Y) {
    float x = std::trunc((view.w - D) / 2 + view.x);
    float y = std::trunc((view.h - Y) / 2) + view.y;
    x = std::max(x, 10.0f);
    y = std::max(y, 10.0f);
    float winW = 0, winH = 0;
    WindowSize(view, winW, winH);
    if (x + D - 10 > winW) x = winW - D - 10;
    if (y + Y - 10 > winH) y = winH - Y - 10;
    const DialogRectF& last = d.LastDialogRect;
    if (last.w != 0) {
        x -= std::trunc(x - last.x - (last.w - D) / 2);
        y -= std::trunc(y - last.y - (last.h - Y) / 2);
    }
    frame->X = x;
    frame->Y = y;
    frame->Width = D;
    frame->Height = Y;

    d.LastDialogIdentity = identity;
    d.LastDialogRect = {x, y, D, Y};
    frame->ScreenX = x;
    frame->ScreenY = y;
}

}  // namespace

BaseWidget* BuildDialogFrame(const std::string& text, const std::string& caption, const DialogButtonSet& buttons,
                             int kind, BaseClass* record, BaseWidget* extraWidget, int buttonBase,
                             void (*buttonCallback)(int), float contentHeight, float width) {
    DialogState& d = Dialog();
    const int identity = Identity(text, caption, buttons);
    if (identity != d.LastDialogIdentity) d.LastDialogRect = DialogRectF{};

    auto* frame = new FrameWidget;
    frame->Name = "DialogFrame";
    frame->FrameTexture = -11;
    frame->Surface = -3;

    const int icon = kind & 0xFF;
    DialogLayout l = MeasureDialog(text, caption, buttons, icon, record, extraWidget, width);
    BaseWidget* container = record ? BuildRecordPanel(record, l) : nullptr;
    if (contentHeight != 0) l.Hb = contentHeight;
    BaseWidget* captionBar = caption.empty() ? nullptr : AddCaptionBar(frame, caption, l.D);
    FrameWidget* body = BuildDialogBody(text, extraWidget, l);

    const DialogRectF view = WorkView();
    FitBodyToView(body, captionBar, record != nullptr, contentHeight, view, l);
    if (icon != 0) AddDialogIcon(frame, icon, l);
    AddDialogButtons(frame, buttons, kind, buttonBase, buttonCallback, l);

    if (container) body->AddChild(container);
    frame->AddChild(body);
    PlaceDialogFrame(frame, d, identity, view, l.D, l.Y);
    frame->ArrangeChildren();
    return frame;
}

int ShowModalDialog(const char* textKey, const char* captionKey, const DialogButtonSet& buttons, int kind,
                    BaseClass* record, BaseWidget* extraWidget, void (*cycleCallback)(int), void*,
                    float contentHeight, float width) {
    DialogState& d = Dialog();
    DialogPlatform& p = GetDialogPlatform();
    // When the session ends (the desktop is gone, or the system ends the
    // program) nobody can answer: the dialog is not shown, as if closed.
    if (win32::SessionEnding()) return 0;
    // A dialog opened from inside another one's loop takes the dialog state
    // over; all of it is put back when this one returns, so the outer dialog
    // goes on with its own callback, record, hash and frame.
    const DialogState outer = d;
    const Built savedBuilt = g_built;

    d.OpenDialogText = textKey ? textKey : "";
    d.OpenDialogCaption = captionKey ? captionKey : "";
    d.DialogOpen = true;
    ClearHeldButtons();
    d.DialogResult = 0;
    d.DialogCycleCallback = cycleCallback;
    app::ResetDialogPlacement();

    ClearInterfaceForDialog(false);
    g_built = {Localize(textKey), Localize(captionKey), &buttons, kind, record, extraWidget, contentHeight, width};
    BaseWidget* frame = BuildAndShow();
    RefreshHover();
    EndRenderedFrame();
    // The box is drawn before the program waits for the answer.
    app::RequestNextFrame();

    d.DialogRecord = record;
    if (record) d.DialogRecordHash = app::GetClassLayoutHash(record, record);

    // The log names each box that waits for its answer, and the answer: a
    // report of what the user was asked, and what a road driving the
    // program from outside waits for before it answers.
    const std::string logName = textKey && *textKey ? textKey : captionKey ? captionKey : "";
    comms::LogMessage("The box \"%s\" waits for its answer.", logName.c_str());
    bool endedByQuit = false;
    for (;;) {
        p.runModalLoop(CycleCheck);
        if (d.DialogResult == 0) {
            if (QuitRequested() || win32::SessionEnding()) {
                endedByQuit = true;
                break;
            }
            // The record's members changed: the dialog is built again in
            // the same place. The caller's widget moves to the new frame.
            d.LastDialogRect = {frame->X, frame->Y, frame->Width, frame->Height};
            if (extraWidget) extraWidget->RemoveFromParent();
            frame->MarkDead();
            frame = BuildAndShow();
            // A value forced from outside ends the rebuilt dialog too.
            if (d.ForcedDialogResult != -1) d.DialogResult = d.ForcedDialogResult;
            if (d.DialogResult != 0) break;
            continue;
        }
        // A value forced from outside replaces the result of the press that
        // closed the dialog.
        if (d.ForcedDialogResult != -1) d.DialogResult = d.ForcedDialogResult;
        break;
    }

    const int result = d.DialogResult;
    comms::LogMessage("The box \"%s\" was answered (%d).", logName.c_str(), result);
    d.LastDialogResult = result;
    d.DialogResult = 0;
    // The caller's widget stays the caller's.
    if (extraWidget) extraWidget->RemoveFromParent();
    frame->MarkDead();
    d.CloseFramesLeft = 2;
    p.runModalLoop(CloseCountdown);
    // The hint under the pointer is no longer the closed dialog's.
    RefreshHover();
    BeginRenderedFrame();
    // The caller goes on with what the answer asked for (an import, a save):
    // its result is drawn before the program may rest.
    app::RequestNextFrame();

    d.OpenDialogText = outer.OpenDialogText;
    d.OpenDialogCaption = outer.OpenDialogCaption;
    d.DialogOpen = outer.DialogOpen;
    d.DialogResult = outer.DialogResult;
    d.DialogRecord = outer.DialogRecord;
    d.DialogRecordHash = outer.DialogRecordHash;
    d.DialogCycleCallback = outer.DialogCycleCallback;
    d.CurrentDialogFrame = outer.CurrentDialogFrame;
    d.LastDialogRect = outer.LastDialogRect;
    d.LastDialogIdentity = outer.LastDialogIdentity;
    g_built = savedBuilt;
    if (endedByQuit && p.passQuitOn) p.passQuitOn();
    return result;
}

namespace {
// The Next / Cancel dialog closes itself once its result was cancelled (-2).
bool CloseOnCancelledResult(BaseWidget* frame) {
    if (Dialog().DialogResult == -2) {
        Dialog().DialogResult = 0;
        frame->MarkDead();
    }
    return false;
}
void (*g_plainCycle)() = nullptr;
void RunPlainCycle(int) {
    if (g_plainCycle) g_plainCycle();
}
}  // namespace

int ShowModalDialogKeys(const char* textKey, const char* captionKey, const char* const* buttonKeys,
                        int buttonCount, int kind, BaseClass* record, BaseWidget* extraWidget, void (*callback)(),
                        int width) {
    static DialogButtonSet set;
    set.clear();
    for (int i = 0; buttonKeys && i < buttonCount; ++i) set.push_back(Localize(buttonKeys[i] ? buttonKeys[i] : ""));
    void (*savedCycle)() = g_plainCycle;
    g_plainCycle = callback;
    const int r = ShowModalDialog(textKey, captionKey, set, kind, record, extraWidget,
                                  callback ? RunPlainCycle : nullptr, nullptr, 0, width > 0 ? float(width) : 525.0f);
    g_plainCycle = savedCycle;
    return r;
}

int* ShowModelessDialog(const char* textKey, const char* captionKey, BaseClass* record, BaseWidget* extraWidget,
                        void (*buttonCallback)(int), float contentHeight) {
    DialogState& d = Dialog();
    ClearHeldButtons();
    app::ResetDialogPlacement();
    BaseWidget* frame = BuildDialogFrame(Localize(textKey), Localize(captionKey), DialogButtonsNextCancel, 0,
                                         record, extraWidget, 0, buttonCallback, contentHeight, 525);
    frame->Y = 85;
    AddTopLevelWidget(frame);
    frame->SetCallback(kEventPaint, NewCallback(frame, &CloseOnCancelledResult, frame));
    frame->ScreenX = frame->X + frame->MarginLeft;
    frame->ScreenY = frame->Y + frame->MarginTop;
    frame->ArrangeChildren();
    d.DialogResult = 0;
    return &d.DialogResult;
}

}  // namespace ui
