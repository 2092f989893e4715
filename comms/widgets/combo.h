#pragma once
// Combo box: edits an int owned by someone else, the index of one entry of a
// fixed list of texts. A click (or Enter, Space, "(A)" while focused) opens a
// drop-down list in widget layer 4; choosing an entry stores its index and
// reports it (code 3) when it changed. Left/Right step without opening.

#include "comms/core/list.h"
#include "comms/core/str.h"
#include "comms/widgets/controls.h"

namespace comms {

class cComboBoxDropDown;

class cComboBox : public cWnd {
public:
    cComboBox(cWnd* parent, int* boundIndex, const char* caption, const cList<cStr>& items, float x, float y,
              int align, bool visible, bool enabled);
    ~cComboBox() override;

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnChar(int code, bool isKey) override;
    void OnRender() override;
    bool HitTest(bool covered) override;
    int GetKind() override { return kKindComboBox; }
    cBounds2 GetControlRect() override { return wholeRect; }
    float GetControlWidth() override { return wholeRect.IsEmpty() ? 0 : wholeRect.Width(); }
    void UpdateLayout() override;
    void Measure() override;
    bool IsTabStop() override { return tabStop; }
    void SetTabStop(bool on) override { tabStop = on; }

    void SetItems(const cList<cStr>& list);
    // One step left or right (by key); reports a change.
    void Step(int key);
    // Called by the list: -1 cancels.
    void SelectItem(int index);
    // The open list, or null.
    cComboBoxDropDown* GetList() const;

    bool tabStop = true;
    cStr caption;
    cList<cStr> items;
    int listId = -1;
    cComboBoxDropDown* list = nullptr;  // the list with this box as owner
    int* boundIndex = nullptr;
    cBounds2 boxRect = EmptyRect(), labelRect = EmptyRect(), wholeRect = EmptyRect();
    Ease hoverFade;
    Ease growth;
    Ease focusFade;
    cBounds2 rowRect = EmptyRect();
    cBounds2 listAnchorRect = EmptyRect(), boxClipRect = EmptyRect();
    cBounds2 labelScreenRect = EmptyRect(), labelClipRect = EmptyRect();
    cMat4 growthTransform = cMat4::Identity;
    bool open = false;
    bool suppressOpen = false;
    bool openOnPress = false;
    int openKey = -1;
    bool stepping = false;
    int stepKey = -1;
    float itemWidth = 0;

private:
    bool Refused();
    void Open(int key);
    bool OverBox() const;
    bool OverLabel() const;
};

class cComboBoxDropDown : public cWnd {
public:
    // A list opened by a combo box.
    explicit cComboBoxDropDown(cComboBox* owner);
    // A list of its own at the pointer, telling `callback` the choice.
    cComboBoxDropDown(const cList<cStr>& items, void (*callback)(int index), cTheme* theme);
    ~cComboBoxDropDown() override;

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    bool OnChar(int code, bool isKey) override;
    void OnRender() override;
    bool IsDead() override { return !visible && show.value == 0; }
    bool HitTest(bool covered) override;
    int GetKind() override { return kKindWnd; }
    bool IsActive() override { return true; }
    void UpdateLayout() override;
    int HitTestPart() override;
    float GetLineStep() override;
    float GetWheelStep() override;

    void PlaceList();
    void EnsureVisible();
    void Choose(int index);
    void Hide();
    bool Scrolls() const { return rows < items.count; }

    static constexpr int kPartEntry = 37;

    void (*callback)(int index) = nullptr;
    cComboBox* owner = nullptr;
    cList<cStr> items;
    int hot = 0;
    int first = 0, last = -1;
    bool hoverHighlight = true;
    cList<cBounds2> itemRects;
    Ease highlightFade;
    bool releasedOnce = false;
    int pressKey = -1;
    int rows = 0;
    float rowWidth = 0;

private:
    void Init();
    void StartPress(int key);
    bool PointerOnEntry() const;
    bool OwnerHoldsPress() const;
    bool PointerInOwnerRoot() const;
    float RowHeight() const;
};

}  // namespace comms
