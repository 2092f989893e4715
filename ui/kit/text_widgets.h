#pragma once
// Text labels (also check boxes, radio buttons, icon labels), framed buttons
// and texture-rectangle pictures of the viewport widget kit.

#include <cstdint>
#include <string>

#include "ui/kit/widget_tree.h"

namespace ui {

class TextWidget : public BaseWidget {
    QUIL_WIDGET_CLASS(TextWidget)

public:
    TextWidget();
    // From the text pool, zero-filled.
    static void* operator new(size_t size) { return WidgetPool::Allocate(size, int(sizeof(TextWidget))); }
    void Reset() override;
    std::string GetWidgetClassName() const override { return "TextWidget:" + Text; }
    uint32_t GetWidgetTypeId() const override { return kTypeTextWidget; }

    // The picture drawn beside the text; an icon colour of 0 becomes white.
    void SetIcon(int texture, int width, int height);
    int GetTextHeight() const;
    int GetTextWidth() const;
    int GetCheckSize() const;
    // The text as the paint step shows it (cut with an ellipsis when the
    // widget is a single line and the text does not fit).
    std::string ShownText() const;

    std::string Text;
    std::string OptionText;
    bool OwnCheckState = true;
    float TextBoxHeight = 0;
    int Align = 1;
    int VAlign = 1;
    int FontSize = 12;
    int WrapWidth = 10000;
    float TextInset = 0;
    float IconInset = 0;
    int RadioGroup = 0;
    uint32_t TextColour = 0;
    uint32_t ShadowColour = 0;
    bool Pressed = false;
    bool OwnColour = false, OwnColour2 = false;
    bool IconCentred = false;
    bool* CheckTarget = nullptr;
    int* RadioTarget = nullptr;
    int RadioValue = 0;
    int IconWidth = 0, IconHeight = 0;
    int16_t IconOffsetX = 0, IconOffsetY = 0;
    int IconTexture = -1;
    uint32_t IconColour = 0;
    float BoxX = 0, BoxY = 0, BoxWidth = 0, BoxHeight = 0;
    int BoxElement = 0;
    uint32_t BoxColour = 0;

    bool PaintText();
    bool ClickCheck();
    bool NotePress();
};

class FrameWidget : public TextWidget {
    QUIL_WIDGET_CLASS(FrameWidget)

public:
    FrameWidget();
    // From the frame pool, zero-filled.
    static void* operator new(size_t size) { return WidgetPool::Allocate(size, int(sizeof(FrameWidget))); }
    void Reset() override;
    std::string GetWidgetClassName() const override { return "FrameWidget:" + Text; }
    uint32_t GetWidgetTypeId() const override { return kTypeFrameWidget; }

    int FrameTexture = -1;
    bool PlainButton = false;
    bool Selected = false;
    bool AutoColours = false;
    float UvX = 0, UvY = 0, UvW = 1, UvH = 1;
    int Surface = -1;
    float ScaleX = 1, ScaleY = 1;
    uint32_t HoverColour = 0;

    // Resizable by the left, right and bottom edges within the limits
    // (ui/kit/frames.cpp).
    void MakeResizable(int minWidth, int maxWidth, int minHeight, int maxHeight);
    // A handle that drags owner; clickThrough drops the frame's own press
    // callbacks first.
    void MakeMovable(BaseWidget* owner, bool clickThrough);

    bool PaintFrame();
    bool TakePress();
    bool ConsumeEvent() { return true; }
    bool RightButtonTaken();
};

class DrawTexRect : public BaseWidget {
    QUIL_WIDGET_CLASS(DrawTexRect)

public:
    DrawTexRect();
    DrawTexRect(int texture, int cell, int columns, int rows);
    // Cells of the picture file; at most 32 pixels big for the interface
    // icon sheet.
    DrawTexRect(const char* fileName, int cell, int columns, int rows);
    void Reset() override;
    std::string GetWidgetClassName() const override { return "DrawTexRect"; }
    uint32_t GetWidgetTypeId() const override { return kTypeDrawTexRect; }

    // Points the widget at one cell of an icon sheet; the texture rectangle,
    // or null when the texture is missing. Texture 0 takes the base icon
    // sheet and its grid (drawn at most 32 pixels big), -1 the default sheet.
    float* SetIcon(int texture, int cell, int columns, int rows);
    void SetIconByCellSize(int texture, int cell, int cellWidth, int cellHeight);

    float Uv[4] = {0, 0, 1, 1};
    int Textures[4] = {-1, -1, -1, -1};
    int Shader = -1;
    uint32_t CornerColours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    bool Flag = false;
    bool Square = false;
    int SizeCap = 0;

    bool Paint();

private:
    float* PointAt(int texture, int cell, int columns, int rows);
};

// Per-channel product a x b / 256 of two ARGB colours.
uint32_t ModulateColour(uint32_t a, uint32_t b);

// The hint root shows the localized text of key (empty key: no hint).
void SetHintRootText(const char* key);

}  // namespace ui
