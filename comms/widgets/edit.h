#pragma once
// One-line text field editing an int, a float or a string owned by someone
// else, with an optional caption to its left. It shows the live value while
// not edited; editing (a click or keyboard focus) keeps a caret, a selection,
// an undo stack and the clipboard, and writes the text back only when it is
// committed (Enter, Tab/Up/Down, a click elsewhere, the wheel). Esc discards.
// Committed changes are reported to the parent chain (codes 6, 7, 8).

#include "comms/core/list.h"
#include "comms/core/str.h"
#include "comms/widgets/controls.h"

namespace comms {

class cEdit : public cWnd {
public:
    cEdit(cWnd* parent, cStr* bound, const char* caption, float x, float y, int align, bool visible, bool enabled);
    cEdit(cWnd* parent, float* bound, const char* caption, float x, float y, int align, bool visible, bool enabled);
    cEdit(cWnd* parent, int* bound, const char* caption, float x, float y, int align, bool visible, bool enabled);
    ~cEdit() override;

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    bool OnChar(int code, bool isKey) override;
    void OnRender() override;
    bool HitTest(bool covered) override;
    bool GetCursor(int& cursor) override;
    int GetKind() override { return kKindEdit; }
    cBounds2 GetControlRect() override { return wholeRect; }
    float GetControlWidth() override { return wholeRect.IsEmpty() ? 0 : wholeRect.Width(); }
    void UpdateLayout() override;
    void Measure() override;
    void Focus() override;
    bool IsTabStop() override { return true; }

    bool IsEditing() const;
    bool IsNumeric() const { return boundInt || boundFloat; }
    void SetIntLimits(int* lo, int* hi) { intMin = lo, intMax = hi; }
    void SetFloatLimits(float* lo, float* hi) { floatMin = lo, floatMax = hi; }

    // The bound value as text ("%d", "%.3f" or a copy); empty when unbound.
    cStr ValueToText() const;
    // The text becomes the value; true when the value changed.
    bool Commit();
    // Clamps a numeric value into its limits (no report).
    void SyncFromValue();
    void PushPartners();
    void PushUndo();
    void Undo();
    int CaretFromX(float x);
    void ScrollToCaret();
    // Forgets the bound value and the limits; an unbound edit shows, clamps and
    // commits nothing.
    void Unbind();

    struct UndoRecord {
        cStr text;
        int caret = 0, selStart = 0, selLen = 0;
    };

    cStr caption;
    cStr text;
    int* boundInt = nullptr;
    float* boundFloat = nullptr;
    cStr* boundString = nullptr;
    int* intMin = nullptr;
    int* intMax = nullptr;
    float* floatMin = nullptr;
    float* floatMax = nullptr;
    Ease hoverFade;
    Ease growth;
    cBounds2 rowRect = EmptyRect();
    cMat4 growthTransform = cMat4::Identity;
    cBounds2 boxRect = EmptyRect();
    cBounds2 labelRect = EmptyRect();
    cBounds2 labelScreenRect = EmptyRect(), labelClipRect = EmptyRect();
    float blinkTime = 0;
    cBounds2 wholeRect = EmptyRect();
    int caret = 0;
    int selStart = 0, selLen = 0;
    float scroll = 0;
    bool dragSelecting = false;
    bool readOnlyLatched = false;
    bool readOnly = false;
    cList<UndoRecord> undo;
    cEdit* upperPartner = nullptr;
    cEdit* lowerPartner = nullptr;

private:
    void Init(cWnd* parent, const char* caption, float x, float y, int align, bool visible, bool enabled);
    void EndEditing(bool commit);
    void ClearSelection() { selStart = 0, selLen = 0; }
    void SelectRange(int a, int b);
    int Anchor() const;
    void DeleteSelection();
    void MoveCaret(int to, bool extend);
    void Paste();
    void Report(int change, const void* oldValue, const void* newValue);
    bool OverBox() const;
    bool OverLabel() const;
};

// Strict decimal parse for an int edit: what ParseInt accepts, but digits
// beyond the int range are refused instead of wrapping.
bool ParseEditInt(const char* text, int* out);

}  // namespace comms
