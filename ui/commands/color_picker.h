#pragma once
// The colour picker: the record a picker panel edits, its colour slots and
// the sources bound to them, and the picker surface's drawing and pointer
// input in five shapes (hue ring with a triangle, hue and saturation field
// with a value bar, disc with a value bar, square in a hue ring, picture).
// The panel that holds the surface is built by BuildColorPickerPanel
// (ui/panels/panels.h). Main thread only.
//
// Colour triples here are blue, green, red (the byte order of a packed
// 0xAARRGGBB colour in memory), so hue 0 of the rings is red.

#include <cstdint>

#include "comms/core/image.h"

namespace ui {

class BaseWidget;

struct ColorPickerState {
    // The sources of one colour slot; writing the slot writes each of them.
    struct Slot {
        // Three floats 0..1 (blue, green, red), as the pen colours hold them;
        // a fourth float beside them, such as the pen's alpha, is kept.
        float* blueFirst = nullptr;
        // A second triple of the same kind (the dock binds the pen's colours
        // here).
        float* secondBlueFirst = nullptr;
        uint32_t* packed = nullptr;  // 0xAARRGGBB, alpha kept
    };

    // 0 ring and triangle, 1 field and bar, 2 disc and bar, 3 square in a
    // ring, 4 picture.
    int pickerType = 1;
    int secondMode = 1;
    // 0 none, 1 or 2: the part of the surface a drag changes.
    int dragZone = 1;
    // 0 shows the hue, saturation and value sliders, 1 the red, green
    // and blue ones.
    int pickColorMode = 0;
    bool rebuildRequest = false;
    // x, y, width and height of the picture in shape 4 (zero until drawn).
    float pictureArea[4] = {0, 0, 0, 0};
    int pictureTexture = -1;
    // The picture of shape 4: four bytes a pixel (blue, green, red, alpha),
    // rows from the bottom up.
    comms::cImage picture;
    // The picker panel's first children up to this count survive a rebuild.
    int keepChildren = 0;
    bool ownFrame = false;
    // What the sliders show: the HSV of slot 0 (hue in degrees) and slot 0
    // itself, refreshed by every draw of the surface.
    float hue = 0, saturation = 0, value = 0;
    float blue = 0, green = 0, red = 0;
    Slot slots[4];

    // The dock picker's start state: slot 0 on the pen's colour, slot 1 on
    // its second colour.
    ColorPickerState();
    // Zeroes the picture area, drops the picture and every source, binds the
    // pen's two colours to slots 0 and 1; shape, second mode and drag zone 1,
    // slider mode 0, nothing kept.
    void Reset();
    // Slot's colour (blue, green, red) from its first source in the order
    // first triple, second triple, packed; black without a source or
    // outside 0..3.
    void GetColor(int slot, float bgr[3]) const;
    void SetColor(int slot, const float bgr[3]);
};

// The dock picker's state.
ColorPickerState& ColorPicker();

// 1 above 1, 0.00001 below 1e-10, else the value: what the picker sets never
// becomes 0, which keeps the hue of a grey.
float ClampUnit(float v);

// The rectangle the picker draws in (x, y, width, height in screen pixels):
// the widget itself in shape 1, else the largest square inside it, centred
// along the longer side.
void GetColorPickerRect(const BaseWidget& widget, const ColorPickerState& state, float out[4]);
// The pointer relative to that rectangle, 256 units across each side.
void ToPickerUnits(const BaseWidget& widget, const ColorPickerState& state, float pointerX, float pointerY,
                   float* u, float* v);

// Which part a press at (u, v) drags: 1 or 2 (shape 4: always 1).
int PickerZoneAt(int shape, float u, float v);
// One drag step of shape and zone at (u, v) on the colour hsv (hue degrees,
// saturation, value), changed in place.
void PickerDragHsv(int shape, int zone, float u, float v, float hsv[3]);

// Widget callbacks (the current widget is the sender).
// The surface: draws the shape and its markers (paint).
bool DrawColorPicker(ColorPickerState* state);
// A press chooses the drag zone and runs one step: into slot 0 for the left
// button (0), slot 1 for the right one (1).
bool ColorPickerButtonDown(ColorPickerState* state, int button);
// A pointer move while a button is held: one step into slot 0, or slot 1
// with the right button.
bool ColorPickerDrag(ColorPickerState* state);
// The picture view's zoom by the navigation step's two wheel deltas.
void ColorPickerWheel(float d1, float d2);
// The picker surface that showed its picture in the last frame and the
// picture's area on screen (x, y, width, height); false when none does.
bool PickerPictureView(BaseWidget** widget, float area[4]);

// The swatch shows slot 0 (paint).
bool PickerSwatchDraw(ColorPickerState* state);
// The mode button's caption: "HSV" for the hue sliders, "RGB" for the
// others (paint); a press flips the mode.
bool PickerModeLabel(ColorPickerState* state);
bool PickerToggleHSL(ColorPickerState* state);
// Slider change: kind 0 takes hue, saturation and value, kind 1 red,
// green and blue into slot 0.
bool PickerSliderChanged(ColorPickerState* state, int kind);
// The shape tabs: highlighted while hovered or current (paint); a press
// picks the shape.
bool PickerShapeButtonDraw(ColorPickerState* state, int shape);
bool PickerShapeButtonPick(ColorPickerState* state, int shape);
// Shows the widget only while the state's slider mode (column 0 or 1) or
// the picture shape (column 6) is current (paint of the panel).
bool ShowForPickerMode(ColorPickerState* state, BaseWidget* widget, int column);

// The picture history (the option list "ImgPath", newest first).
// Adds a picture through the file dialog (item -1) or brings history entry
// `item` to the front (an index past the list asks to clear it), then loads
// the first entry into the state. True.
bool PickPictureCommand(ColorPickerState* state, int item);
// Makes the clipboard's picture the state's picture, saved as a PNG file of
// the user data folder at the front of the history. True.
bool PasteClipboardPicture(ColorPickerState* state);
// Removes history entry `index` and asks for a rebuild.
bool PickerRemoveImage(int index, ColorPickerState* state);
// Loads history entry 0 into the state's picture and texture.
void LoadFirstPickerPicture(ColorPickerState* state);

}  // namespace ui
