/*
 * Holds the slots for the panels and preview textures that show the scene, and runs the hover
 * pop-ups and the pattern option bar. The slots are function-local statics handed out by
 * reference, so a builder fills them and ResetScenePanels empties the same storage. The pop-up
 * callbacks work on a pair of widgets: the pop-up is passed in, while the opener is whatever
 * widget is current, so they have to run from the opener's own events. The callbacks return false
 * on every path, whether or not they did anything.
 */
#include "ui/commands/scene_panels.h"

#include <array>

#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "comms/render/render.h"
#include "paint/pens/material_overlay.h"
#include "paint/strokes/pattern_transform.h"
#include "ui/kit/input_routing.h"
#include "ui/commands/item_previews.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/shared_commands.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/widget_tree.h"

namespace ui {

namespace {

constexpr int kKeyH = 72, kKeyShift = 0x10, kKeyControl = 0x11;

// A widget variable that reads null once its widget dies.
BaseWidget*& Watched(BaseWidget*& slot, bool& watched) {
    // Registers the slot on first use and not again once that succeeded; a false result leaves the
    // flag clear, so the next access retries. The address stays valid because each caller passes a
    // static.
    if (!watched) watched = WatchWidgetPointer(&slot);
    return slot;
}

void Hide(BaseWidget* w) {
    if (w) w->State &= uint8_t(~kStateVisible);
}

}  // namespace

bool PatternPreviewVisible = false;

BaseWidget*& TextureEditorPanel() {
    static BaseWidget* panel = nullptr;
    static bool watched = false;
    return Watched(panel, watched);
}

BaseWidget*& TextureEditorPreview() {
    static BaseWidget* preview = nullptr;
    static bool watched = false;
    return Watched(preview, watched);
}

BaseWidget*& CachedScenePanel(int slot) {
    static std::array<BaseWidget*, kCachedScenePanels> panels{};
    static std::array<bool, kCachedScenePanels> watched{};
    static BaseWidget* none = nullptr;
    // Null is assigned on every bad index, so a pointer written through an earlier returned
    // reference does not come back.
    if (slot < 0 || slot >= kCachedScenePanels) return none = nullptr;
    return Watched(panels[size_t(slot)], watched[size_t(slot)]);
}

std::vector<int>& ScenePreviewTextures(int list) {
    static std::array<std::vector<int>, kScenePreviewLists> lists;
    static std::vector<int> none;
    if (list < 0 || list >= kScenePreviewLists) return none = {};
    return lists[size_t(list)];
}

void ResetScenePanels() {
    Hide(TextureEditorPreview());
    for (float& r : TextureEditor().Rect) r = 0.0f;
    DestroyDeadWidgets();
    for (int l = 0; l < kScenePreviewLists; ++l) {
        std::vector<int>& textures = ScenePreviewTextures(l);
        // Without a renderer the ids are dropped with no delete call; negative ids are skipped
        // either way.
        for (int t : textures)
            if (t >= 0 && comms::cRender::GetRenderer()) comms::cRender::DeleteTexture(t);
        textures.clear();
    }
    for (int i = 0; i < kCachedScenePanels; ++i) {
        // Taken by reference so that the null below lands in the slot itself, where the builder
        // looks. The panels marked here go with the last sweep of this function.
        BaseWidget*& panel = CachedScenePanel(i);
        if (panel) panel->MarkDead();
        panel = nullptr;
    }
    StartHeaderAutoHide = true;
    PatternPreviewVisible = false;
    DestroyDeadWidgets();
}

bool HoverPopUp(BaseWidget* popup, float x, float y) {
    BaseWidget* opener = GetCurrentWidget();
    if (!popup || !opener) return false;
    const bool anywhere = x == kHoverAnywhere;
    if (!anywhere && LeftButtonDown()) return false;
    if (!opener->IsHovered()) return false;
    // The wait must exceed the delay: at exactly kHoverOpenDelayMs the pop-up stays as it is.
    if (g_widgetTicks() - opener->LeaveTime <= kHoverOpenDelayMs) return false;
    popup->BringForward();
    popup->State |= kStateVisible;
    // The sentinel asks for no place of its own: a pop-up far off the view
    // would be lost.
    if (!anywhere && (x != 0.0f || y != 0.0f) && !(popup->Flags & kFlagExpanded)) {
        popup->X = x;
        popup->Y = y;
    }
    return false;
}

bool ClosePopUpUnlessModified() {
    if (app::IsKeyPressed(kKeyControl) || app::IsKeyPressed(kKeyShift)) return false;
    if (BaseWidget* w = GetCurrentWidget()) w->ClosePopupUnlessExpanded();
    return false;
}

bool PopUpKeepAlive(BaseWidget* popup) {
    BaseWidget* opener = GetCurrentWidget();
    if (popup && opener) popup->AutoCloseOnLeave(opener);
    return false;
}

bool PatternBarToggle(int value) {
    // Steps 0, 1, 2, then 0 again; a state outside 0 to 2 also lands on 0.
    auto stepPreview = [] { TilingPreviewState = TilingPreviewState >= 0 && TilingPreviewState < 2 ? TilingPreviewState + 1 : 0; };
    switch (value) {
        case 2:
            MaterialExtraOptionsOpen = !MaterialExtraOptionsOpen;
            if (MaterialExtraOptionsOpen) paint::NavyTarget = 0;
            break;
        case 7: paint::TileControl = !paint::TileControl; break;
        case 0: stepPreview(); break;
        case 1: {
            int key = 0;
            bool ctrl = false, alt = false, shift = false;
            if (CurrentKeyState(&key, &ctrl, &alt, &shift) && (key & 0xFF) == kKeyH && ctrl) stepPreview();
            break;
        }
        default: break;
    }
    return false;
}

}  // namespace ui
