#pragma once
// Collapsible panel: a group box with a caption header that expands or
// collapses a column of child widgets laid out one below the other. A panel
// with fewer than two ancestors has no header and is always open. Every toggle
// is reported to the parent (code 9).

#include "comms/core/str.h"
#include "comms/widgets/controls.h"

namespace comms {

class cPanel : public cWnd {
public:
    cPanel(cWnd* parent, const char* caption, bool visible, bool enabled);
    ~cPanel() override;

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    void OnRender() override;
    bool HitTest(bool covered) override;
    int GetKind() override { return kKindPanel; }
    cBounds2 GetControlRect() override { return panelRect; }
    void UpdateLayout() override;
    void Measure() override;
    bool IsTabStop() override;
    bool IsOpen() override { return expanded; }

    void SetLocked(bool on);
    void Toggle();
    // Places the visible children one below the other (when expanded);
    // Measure runs it first, so nested panels are measured in one pass.
    void LayoutChildren();
    bool PointerOverHeader() const;

    cStr caption;
    bool expanded = false;
    bool headerless = false;
    bool locked = false;
    cBounds2 panelRect = EmptyRect();
    cBounds2 headerBox = EmptyRect(), headerBoxScreen = EmptyRect(), headerHit = EmptyRect();
    cBounds2 textRect = EmptyRect();
    cBounds2 headerStrip = EmptyRect(), headerStripScreen = EmptyRect(), stripHit = EmptyRect();
    Ease hoverFade;
    Ease growth;
    cMat4 growthTransform = cMat4::Identity;
    cWnd* root = nullptr;
    int depth = 0;
    int captureKey = -1;
};

}  // namespace comms
