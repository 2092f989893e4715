#pragma once
// The modal dialog of the whole program, drawn with the kit's own widgets in
// the viewport: a message, an optional record edited in place, an optional
// widget of the caller, a row of buttons; a nested message loop runs until a
// button is pressed. The result is the pressed button's 1-based position in
// its set. Main thread only; one dialog state.

#include <functional>
#include <string>
#include <vector>

class BaseClass;

namespace ui {

class BaseWidget;

using DialogButtonSet = std::vector<std::string>;

extern DialogButtonSet DialogButtonsOkCancel;
extern DialogButtonSet DialogButtonsSaveExitCancel;
extern DialogButtonSet DialogButtonsSaveContinueCancel;
extern DialogButtonSet DialogButtonsOkApplyCancel;
extern DialogButtonSet DialogButtonsOkApplyUndoCancel;
extern DialogButtonSet DialogButtonsOptions;
extern DialogButtonSet DialogButtonsOkDontShowAgain;
extern DialogButtonSet DialogButtonsOk;
extern DialogButtonSet DialogButtonsYesNo;
extern DialogButtonSet DialogButtonsCancelHideNext;
extern DialogButtonSet DialogButtonsCancelShowNext;
extern DialogButtonSet DialogButtonsNextCancel;

// Refills the twelve sets with the localised captions (after the top menu
// is built, so after a change of language too).
void InitDialogButtonSets();

constexpr int kDialogNoShortcuts = 0x100;

struct DialogRectF {
    float x = 0, y = 0, w = 0, h = 0;
};

struct DialogState {
    std::string OpenDialogText, OpenDialogCaption;
    bool DialogOpen = false;
    int DialogResult = 0;
    int ForcedDialogResult = -1;
    int PendingDialogResult = -1;
    int LastDialogResult = 0;
    BaseClass* DialogRecord = nullptr;
    int DialogRecordHash = 0;
    void (*DialogCycleCallback)(int) = nullptr;
    BaseWidget* CurrentDialogFrame = nullptr;
    int LastDialogIdentity = 0;
    DialogRectF LastDialogRect;  // w = 0: none
    int CloseFramesLeft = 0;
};
DialogState& Dialog();

// Builds the dialog's widget tree from localised texts; buttonBase is added
// to every button value.
BaseWidget* BuildDialogFrame(const std::string& text, const std::string& caption, const DialogButtonSet& buttons,
                             int kind, BaseClass* record, BaseWidget* extraWidget, int buttonBase,
                             void (*buttonCallback)(int), float contentHeight, float width);

int ShowModalDialog(const char* textKey, const char* captionKey, const DialogButtonSet& buttons, int kind,
                    BaseClass* record = nullptr, BaseWidget* extraWidget = nullptr,
                    void (*cycleCallback)(int) = nullptr, void* reserved = nullptr, float contentHeight = 0,
                    float width = 525);

// The extra widget stays the caller's: it is taken out of the dialog when the
// dialog closes or is built again.

// The same dialog for callers that name the buttons by language key (a key
// beginning with "#" is shown as it is) and run a per-frame callback without
// argument. The text key comes first, then the caption key. A width of 0 or
// below takes 525.
int ShowModalDialogKeys(const char* textKey, const char* captionKey, const char* const* buttonKeys,
                        int buttonCount, int kind, BaseClass* record, BaseWidget* extraWidget, void (*callback)(),
                        int width);

// Builds a Next / Cancel dialog and returns at once; buttonCallback gets the
// pressed button. Storing -2 into the result closes it.
int* ShowModelessDialog(const char* textKey, const char* captionKey, BaseClass* record, BaseWidget* extraWidget,
                        void (*buttonCallback)(int), float contentHeight);

// Presents the frame in progress (when one is), and begins a new one (when
// there is a renderer): around a dialog's own loop.
void EndRenderedFrame();
void BeginRenderedFrame();
// Runs work that draws and presents frames of its own (a progress box)
// outside the frame in progress: that frame is presented first and a new one
// begun afterwards; with none in progress, none is left open.
void RunOutsideRenderedFrame(const std::function<void()>& work);

// A dialog is about to open over the interface: the open drop-down menus
// close and the hint of the widget under the pointer goes. A dialog of
// another window (a file dialog), which holds the program until it is
// answered, asks for one frame to be drawn first, so that the window behind
// it shows the interface as it now stands.
void ClearInterfaceForDialog(bool drawFrame);

// Where a person answers: the nested message loop that the dialog turns until
// check answers true (a test answers in it), and what follows a dialog that a
// quit ended.
struct DialogPlatform {
    void (*runModalLoop)(bool (*check)());
    // Called after a dialog that a quit ended has closed, so that the loops
    // outside it end too. Default: posts the quit again when the main
    // window is gone (its own quit message was taken by the dialog's loop).
    void (*passQuitOn)();
};
DialogPlatform& GetDialogPlatform();

}  // namespace ui
