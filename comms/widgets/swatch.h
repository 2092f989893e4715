#pragma once
// Passive swatches: an image swatch shows a bound texture handle in a box that
// keeps the image's aspect, a colour swatch shows a bound colour; both with an
// optional caption to their left. They take no keys; whoever owns the value
// changes it and the next frame shows the change. Unlike buttons and labels,
// a swatch is placed from the anchor point of its parent's client rectangle
// named by its own align code.

#include "comms/core/math.h"
#include "comms/core/str.h"
#include "comms/widgets/controls.h"

namespace comms {

class cImageSwatch : public cWnd {
public:
    cImageSwatch(cWnd* parent, int* texture, const char* caption, float x, float y, int align, bool visible,
                 bool enabled);
    ~cImageSwatch() override;

    bool OnKeyDown(int) override { return false; }
    void OnRender() override;
    int GetKind() override { return kKindImageSwatch; }
    cBounds2 GetControlRect() override { return fullRect; }
    void UpdateLayout() override;
    void Measure() override;

    cStr caption;
    int* texture = nullptr;
    cBounds2 fullRect = EmptyRect();
    cBounds2 layoutRect = EmptyRect();
    cBounds2 captionRect = EmptyRect();
    cBounds2 captionPlacedRect = EmptyRect();
};

class cColorSwatch : public cWnd {
public:
    cColorSwatch(cWnd* parent, cColor* color, const char* caption, float x, float y, int align, bool visible,
                 bool enabled);
    ~cColorSwatch() override;

    bool OnKeyDown(int) override { return false; }
    void OnRender() override;
    int GetKind() override { return kKindColorSwatch; }
    cBounds2 GetControlRect() override { return fullRect; }
    void UpdateLayout() override;
    void Measure() override;

    cStr caption;
    cColor* color = nullptr;
    cBounds2 fullRect = EmptyRect();
    cBounds2 layoutRect = EmptyRect();
    cBounds2 captionRect = EmptyRect();
    cBounds2 captionPlacedRect = EmptyRect();
};

}  // namespace comms
