#pragma once
// The top-level framed window: a titled, scrollable container that the user
// moves, resizes, minimises to a tab pinned to an anchor of its area, maximises
// and closes. It owns the keyboard focus of its subtree and moves it with Tab,
// the arrow keys and the game pad. A form without a parent lives in the list
// of open forms, whose last entry is the active form; a child form's parent's
// child list plays that role. A closed form answers IsDead, so the widget
// table deletes it at its next frame.

#include "comms/core/list.h"
#include "comms/widgets/controls.h"

namespace comms {

// Form parts beyond the window's own (HitTestPart, pressed and hover part).
enum FormPart {
    kPartSizeGrip = 14, kPartClose = 15, kPartTitle = 17, kPartMinimise = 18, kPartMaximise = 19,
};

// Form states.
enum FormState { kFormMinimised = 0, kFormMaximised = 1, kFormNormal = 2 };

class cForm : public cWnd {
public:
    cForm(cWnd* parent, const char* caption, const cBounds2& rect, cTheme* theme);
    ~cForm() override;

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    bool OnChar(int code, bool isKey) override;
    void OnRender() override;
    bool IsDead() override { return closed; }
    bool GetCursor(int& cursor) override;
    int GetKind() override { return kKindForm; }
    void Activate() override;
    bool IsActive() override;
    int GetWindowState() override { return state; }
    float GetActiveFade() override { return active.value; }
    float GetOpacity() override;
    // Keyboard focus: w is the focused child, the form is active and w is
    // visible and enabled.
    bool HasKeyboardFocus(cWnd* w) override;
    // The same without the enabled test.
    bool IsFocusChild(cWnd* w) override;
    void SetFocusChild(cWnd* w) override { focusedChild = w; }
    void OnChildDestroyed(cWnd* w) override;
    void UpdateLayout() override;
    // direction > 0 forward, else backward.
    void MoveFocus(int direction) override;
    int HitTestPart() override;

    void Close();
    void ToggleMaximise();
    void ToggleMinimise();
    void ScrollFocusedIntoView();

    // The rectangle the form lives in: its parent's child area, or the main
    // viewport for a top-level form.
    cBounds2 Area() const;
    bool IsMoving() const { return pressedPart == kPartTitle; }

    bool closed = false;
    cWnd* focusedChild = nullptr;
    int state = kFormNormal;
    int savedState = kFormNormal;
    cStr caption;
    cVec2 cornerOffset[2] = {{0, 0}, {0, 0}};
    int cornerAnchor[2] = {-1, -1};
    cBounds2 cornerZone[2] = {EmptyRect(), EmptyRect()};
    cVec2 minimisedOffset{0, 0};
    int minimisedAnchor = -1;
    cBounds2 minimisedZone = EmptyRect();
    cBounds2 gripRect = EmptyRect();
    cBounds2 closeRect = EmptyRect();
    cBounds2 titleRect = EmptyRect();
    cBounds2 minimiseRect = EmptyRect();
    cBounds2 maximiseRect = EmptyRect();
    // Grip, close, minimise, maximise.
    Ease partFade[4];
};

// The open top-level forms; the last one is active.
cList<cForm*>& OpenForms();

}  // namespace comms
