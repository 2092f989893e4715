#pragma once
// Small operations around the modal dialogs and the panels built from
// reflected records: the yes/no question, the last pressed button, the
// layout signature that tells an open dialog to rebuild, one more frame on
// screen, the text prompt, label grey-out, binding checks, path members and
// the corner editing of the upload region.

#include <cstddef>
#include <cstdint>

class BaseClass;
class _str;

namespace app {

// "Yes"/"No" dialog (style 2, width 525), the two keys in the order the
// modal dialog takes them; true only for "Yes".
bool AskYesNo(const char* textKey, const char* captionKey);
// 1-based index of the button that closed the last modal dialog.
int GetLastButtonIndex();

// Forgets the rectangle the modal dialog keeps across its rebuilds (the
// dialog's state, ui::Dialog()), so that the next dialog is placed afresh.
// The modal dialog calls it at the start of each new dialog.
void ResetDialogPlacement();

// Signature of obj's member structure (visible members, array sizes,
// sub-object addresses); 12345 for an excluded object.
int32_t GetClassLayoutHash(BaseClass* obj, void* base);
// The exclusion and container queries that the signature follows.
bool IsExcludedFromLayout(BaseClass* obj);
bool IsContainerHandler(BaseClass* handler);

// Presents the frame in progress, runs exactly one more frame, begins a new one.
void RefreshScreen();
// Runs the nested loop for `frames` more iterations (the modal dialog uses 2
// after it closes).
void RunFramesOfCountdown(int frames);

// The text prompt: label and caption keys; on OK the buffer gets the edited
// text (at most size - 1 characters) and true is returned. Cancel or close
// keeps the buffer and returns false.
bool PromptText(const char* labelKey, const char* captionKey, char* buffer, size_t size);

// Label callback: the label's colour becomes option "FontColor1" when its
// row is inactive, else the default colour 0.
void GreyLabelIfInactive();
// A widget bound to member may show it when expected's class matches (for
// string members and containers only).
bool IsBindingTargetValid(BaseClass* member, const BaseClass* expected);
// Rewrites the path a string member holds to a full path.
void ResolvePathMember(_str* member);

// The region of the upload picker and its editing state.
struct UploadRegionState {
    float x = 0, y = 0, w = 0, h = 0;          // region, work-viewport pixels
    float vx = 0, vy = 0, vw = 0, vh = 0;      // work viewport rectangle
    int grabbed = -1;                          // corner 0..3, -1 none
    float lastX = 0, lastY = 0;                // last pointer position
};
UploadRegionState& GetUploadRegion();
// Takes the work viewport rectangle of the view into s (kept when unknown).
void RefreshUploadViewport(UploadRegionState& s);
// One frame of corner editing on a picture widget at (wx, wy, ww, wh) with
// the pointer at window position (mx, my) and the left button held or not.
void EditUploadRegionStep(UploadRegionState& s, float wx, float wy, float ww, float wh, float mx, float my, bool held);
// Per-frame callback of the region picture widget.
void EditUploadRegion();

}  // namespace app
