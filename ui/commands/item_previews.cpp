// Library item pictures, switch captions and the overlay veil.
#include "ui/commands/item_previews.h"

#include <algorithm>
#include <cstring>

#include "comms/render/batches.h"
#include "comms/render/renderer_cached.h"
#include "paint/pens/brush_dabs.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/pen_styles.h"
#include "paint/pens/pen_shape.h"
#include "ui/options/draw2d.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_state.h"

namespace ui {

int TilingPreviewState = 0;
bool VeilOn = false;
// Black at about half opacity; the high byte is the alpha.
uint32_t VeilColour = 0x80000000u;

namespace {

int HudSmoothShader() {
    static comms::cRender::RendererCached<int> shader;
    return shader.Get([] { return comms::RenderSystem::GetScreenShader("hud_smooth"); });
}

// The picture widget of a library item.
DrawTexRect* CurrentPicture() { return dynamic_cast<DrawTexRect*>(GetCurrentWidget()); }

// Prefers the colour preview and falls back to the depth preview when the colour one is negative.
// A null shape gives -1, which the strip and pen callbacks store as the picture's texture.
int ShapePreview(paint::BasicPenShape* shape) {
    if (!shape) return -1;
    const int colour = shape->GetColorPreview();
    return colour >= 0 ? colour : shape->GetDepthPreview();
}

// Sets the caption to the localized text of key unless it shows it already.
void SetCaption(const char* key) {
    auto* w = dynamic_cast<TextWidget*>(GetCurrentWidget());
    if (!w) return;
    const char* text = GetLocalizedText(key);
    // Runs every frame, so the text is assigned only when it differs. A null text leaves the
    // caption as it is.
    if (text && w->Text != text) w->Text = text;
}

}  // namespace

bool MaskItemDraw(int index) {
    if (index < 0 || index >= paint::MaskCount()) return false;
    const int shader = HudSmoothShader();
    if (DrawTexRect* picture = CurrentPicture()) {
        const int texture = paint::MaskTexture(index);
        // A mask without a texture leaves the widget's former picture and shader in place, unlike
        // strips and pens, which store -1.
        if (texture >= 0) {
            picture->Shader = shader;
            picture->Textures[0] = texture;
        }
    }
    if (index == paint::CurrentMaskIndex) DrawSelectionFrame(GetCurrentWidget());
    return false;
}

bool StripItemDraw(int index) {
    if (DrawTexRect* picture = CurrentPicture()) picture->Textures[0] = ShapePreview(paint::StripAt(index));
    if (index == paint::CurrentStripIndex) DrawSelectionFrame(GetCurrentWidget());
    return false;
}

bool PenItemDraw(int index) {
    if (index < 0) return false;
    if (DrawTexRect* picture = CurrentPicture()) picture->Textures[0] = ShapePreview(paint::PenShapeAt(index));
    bool framed = index == paint::CurrentPenIndex;
    // The random set is fetched only when the item is not the current pen, which is framed in
    // either case.
    if (!framed) {
        const std::vector<int> set = paint::RandomPenSet();
        framed = std::find(set.begin(), set.end(), index) != set.end();
    }
    if (framed) DrawSelectionFrame(GetCurrentWidget());
    return false;
}

void DrawSelectionFrame(const BaseWidget* widget) {
    if (!widget) return;
    // A shader override left by earlier drawing would otherwise apply to the frame as well.
    comms::RenderSystem::ResetShaderOverride();
    const float outline[4] = {widget->ScreenX, widget->ScreenY, widget->Width, widget->Height};
    DrawRectFrame(outline, 0, 0xFFFFFFFFu);
    // Inset by one unit on each side so that the fill stays inside the outline: a widget 64 wide
    // gets a fill 62 wide.
    const float inner[4] = {widget->ScreenX + 1, widget->ScreenY + 1, widget->Width - 2, widget->Height - 2};
    FillRect(inner, 0, 0x80FFFFFFu);
    comms::RenderSystem::FlushAll();
}

bool LockButtonText() {
    // The caption names what a click will do, not the present state: 1 means locked and shows
    // "Unlock".
    SetCaption(LockScaleState == 1 ? "Unlock" : "Lock");
    return false;
}

bool TilingPreviewText() {
    static const char* const kKeys[3] = {"Shown", "Hidden", "Auto"};
    // The range check guards the array access; any other state keeps the last caption.
    if (TilingPreviewState >= 0 && TilingPreviewState < 3) SetCaption(kKeys[TilingPreviewState]);
    if (BaseWidget* w = GetCurrentWidget()) {
        if (paint::PatternMappingType() == 0)
            w->State |= kStateEnabled;
        else
            w->State &= uint8_t(~kStateEnabled);
    }
    return false;
}

bool VeilChildrenVisibility() {
    BaseWidget* w = GetCurrentWidget();
    if (!w) return false;
    // Only direct children are switched. Deeper widgets keep their own visible flag.
    for (BaseWidget* c : w->Children) {
        if (VeilOn)
            c->State &= uint8_t(~kStateVisible);
        else
            c->State |= kStateVisible;
    }
    return false;
}

// For a widget at (200, 50) sized 300 by 400 on a screen 600 high, left is {0, 0, 200, 600}, above
// is {200, 0, 300, 50} and below is {200, 450, 300, 150}. The three do not overlap, so no spot is
// dimmed twice.
void VeilRects(const float r[4], float screenHeight, float out[3][4]) {
    const float left[4] = {0, 0, r[0], screenHeight};
    const float above[4] = {r[0], 0, r[2], r[1]};
    // A widget reaching past the bottom edge would give a negative height: 600 - 500 - 200 is
    // -100, which becomes 0.
    const float below[4] = {r[0], r[1] + r[3], r[2], std::max(0.0f, screenHeight - r[1] - r[3])};
    std::memcpy(out[0], left, sizeof left);
    std::memcpy(out[1], above, sizeof above);
    std::memcpy(out[2], below, sizeof below);
}

bool VeilDraw() {
    const BaseWidget* w = GetCurrentWidget();
    if (!w) return false;
    const float rect[4] = {w->ScreenX, w->ScreenY, w->Width, w->Height};
    float parts[3][4];
    VeilRects(rect, ScreenRect()[3], parts);
    // Submits what is batched so far, so that it lies under the veil; the flush after the loop
    // does the same for the veil before later drawing.
    comms::RenderSystem::FlushAll();
    for (const auto& part : parts) FillRect(part, 0, VeilColour);
    comms::RenderSystem::FlushAll();
    return false;
}

}  // namespace ui
