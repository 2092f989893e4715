// The colour picker's state record, its drawing and pointer input, and the
// small callbacks of the picker panel.
#include "ui/commands/color_picker.h"

#include <algorithm>
#include <cmath>

#include "app/input/input_queries.h"
#include "comms/core/math.h"
#include "comms/render/batches.h"
#include "paint/strokes/packed_colour.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/navy_acceptors.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"

namespace ui {

namespace {

namespace RS = comms::RenderSystem;

constexpr float kPi = 3.14159265358979f;
constexpr float kDegree = kPi / 180.0f;
// 32 segments make 11.25 degrees each. 45 degrees is then border 4, so the corners of the square
// ring fall on segment borders and its sides stay straight.
constexpr int kRingSegments = 32;

// Triangle corners of shape 0's drag (white, full hue, black) in 1/256 units.
constexpr float kWhite[2] = {81, 46}, kHue[2] = {221, 126}, kBlack[2] = {79, 204};

// Takes blue first and puts red in the third byte under an opaque alpha. Channels are clamped
// before rounding, so none can spill into its neighbour: {0, 0.5, 1} gives 0xFFFF8000.
uint32_t Argb(const float bgr[3]) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return 0xFF000000u | byte(bgr[2]) << 16 | byte(bgr[1]) << 8 | byte(bgr[0]);
}

// The colour of hue h (degrees), saturation s and value v.
uint32_t HsvArgb(float h, float s, float v) {
    float c[3] = {h, s, v};
    // The conversion works in place and leaves blue in c[0], the order Argb reads.
    paint::HsvToRgb(c);
    return Argb(c);
}

void ToHsv(const float bgr[3], float hsv[3]) {
    hsv[0] = bgr[0], hsv[1] = bgr[1], hsv[2] = bgr[2];
    paint::RgbToHsv(hsv);
}

// atan2 gives -180 to 180 degrees; the negative half is moved up by a full turn. As v grows
// downward, angles run clockwise on screen: straight up (0, -1) gives -90, so 270.
float AngleOf(float dx, float dy) {
    float a = std::atan2(dy, dx) / kDegree;
    if (a < 0) a += 360;
    return a;
}

// An angle folded into (-pi/4, pi/4] for the square ring.
float Folded(float a) {
    while (a > kPi / 4) a -= kPi / 2;
    // 60 degrees comes out as -30, and 90 as 0. The loop only steps down, so an angle below -pi/4
    // would come back unchanged.
    return a;
}

// Draws through the screen batch in the picker rectangle, the geometry given
// in 1/256 units of it. The shapes are drawn from their geometry and vertex
// colours alone: no shape pictures are shipped to texture them with.
struct Plot {
    float x, y, w, h;
    comms::cVec3 At(float u, float v) const { return {x + u * w / 256, y + v * h / 256, 0}; }
    void Triangle(float u0, float v0, float u1, float v1, float u2, float v2, uint32_t c0, uint32_t c1,
                  uint32_t c2) const {
        DrawTriangle2D(At(u0, v0), At(u1, v1), At(u2, v2), c0, c1, c2);
    }
    // A quad of corners a, b, c, d in order around it.
    void Quad(const float a[2], const float b[2], const float c[2], const float d[2], uint32_t ca, uint32_t cb,
              uint32_t cc, uint32_t cd) const {
        // Both triangles share the diagonal from a to c, so the corners must follow each other
        // around the outline; in another order the halves would overlap or leave a gap.
        Triangle(a[0], a[1], b[0], b[1], c[0], c[1], ca, cb, cc);
        Triangle(a[0], a[1], c[0], c[1], d[0], d[1], ca, cc, cd);
    }
    // A horizontal bar from (u0, v0) to (u1, v1), left and right colours.
    void Bar(float u0, float v0, float u1, float v1, uint32_t left, uint32_t right) const {
        const float a[2] = {u0, v0}, b[2] = {u1, v0}, c[2] = {u1, v1}, d[2] = {u0, v1};
        Quad(a, b, c, d, left, right, right, left);
    }
    // Takes picker units, while MarkerAt takes window pixels, for positions already worked out on
    // screen.
    void Marker(float u, float v) const { MarkerAt(x + u * w / 256, y + v * h / 256); }
    static void MarkerAt(float px, float py) {
        // The white square goes first and the smaller black one over it, so the marker shows on
        // dark and light colours alike.
        DrawPointSquare(px, py, 4, 0xFFFFFFFFu);
        DrawPointSquare(px, py, 2, 0xFF000000u);
    }
};

// The ring uses the current saturation and value, so it fades and darkens with the picked colour.
// Each segment is a quad between two borders; pts is indexed by border, then inner or outer edge,
// then u or v.
void DrawRing(const Plot& p, float S, float V, bool square) {
    for (int k = 0; k < kRingSegments; ++k) {
        float pts[2][2][2];
        uint32_t colours[2];
        for (int e = 0; e < 2; ++e) {
            const int b = k + e;
            const float a = 2 * kPi * float(b) / kRingSegments;
            // The last border takes hue 0 instead of 360, so the ring closes on exactly the colour
            // it began with.
            colours[e] = HsvArgb(b == kRingSegments ? 0.0f : 360.0f * float(b) / kRingSegments, S, V);
            // Dividing by the cosine of the folded angle pushes the circle out to a square. At 45
            // degrees the stretch is about 1.414, so the outer radius 128 becomes 181 and the
            // point lands on the corner (256, 256).
            const float stretch = square ? 1.0f / std::cos(Folded(a)) : 1.0f;
            const float inner = (square ? 88.0f : 96.0f) * stretch, outer = 128.0f * stretch;
            pts[e][0][0] = 128 + std::cos(a) * inner, pts[e][0][1] = 128 + std::sin(a) * inner;
            pts[e][1][0] = 128 + std::cos(a) * outer, pts[e][1][1] = 128 + std::sin(a) * outer;
        }
        p.Quad(pts[0][0], pts[0][1], pts[1][1], pts[1][0], colours[0], colours[0], colours[1], colours[1]);
    }
}

void DrawTriangleShape(const Plot& p, float H, float S, float V) {
    DrawRing(p, S, V, false);
    p.Triangle(80, 45, 223, 127, 77, 207, 0xFFFFFFFFu, HsvArgb(H, 1, 1), 0xFF000000u);
    // Everything batched so far has to be drawn before the markers, which must lie on top of it.
    RS::FlushAll();
    const float a = H * kDegree;
    // The hue marker sits at radius 108 across and 114 down, both within the ring's band from 96
    // to 128.
    Plot::MarkerAt(p.x + p.w / 2 + std::cos(a) * p.w * 108 / 256, p.y + p.h / 2 + std::sin(a) * p.h * 114 / 256);
    float m[2];
    // The inverse of the triangle drag in PickerDragHsv: black weighs 1 - V, white V * (1 - S) and
    // the hue corner V * S. With S 0.5 and V 1 the marker is halfway between white and hue, at
    // (151, 86).
    for (int i = 0; i < 2; ++i) m[i] = kBlack[i] * (1 - V) + V * (kWhite[i] * (1 - S) + kHue[i] * S);
    p.Marker(m[0], m[1]);
}

// Hue runs across and saturation falls from 1 at the top to 0 at the bottom, all at the current
// value; the bar below runs value from 0 to 1 at the current hue and saturation.
void DrawBarShape(const Plot& p, float H, float S, float V) {
    constexpr int kColumns = 64;
    const float rows[3] = {0, 111.5f, 223}, sats[3] = {1, 0.5f, 0};
    for (int j = 0; j < kColumns; ++j)
        for (int r = 0; r < 2; ++r) {
            const float u0 = 256.0f * float(j) / kColumns, u1 = 256.0f * float(j + 1) / kColumns;
            const float h0 = 360.0f * float(j) / kColumns, h1 = j + 1 == kColumns ? 0.0f : 360.0f * float(j + 1) / kColumns;
            const float a[2] = {u0, rows[r]}, b[2] = {u1, rows[r]}, c[2] = {u1, rows[r + 1]}, d[2] = {u0, rows[r + 1]};
            p.Quad(a, b, c, d, HsvArgb(h0, sats[r], V), HsvArgb(h1, sats[r], V), HsvArgb(h1, sats[r + 1], V),
                   HsvArgb(h0, sats[r + 1], V));
        }
    p.Bar(0, 228, 256, 250, HsvArgb(H, S, 0), HsvArgb(H, S, 1));
    RS::FlushAll();
    // Undoes the drag formulas to within a unit: hue 180 stands at u 128, saturation 1 at v 4 and
    // saturation 0 at v 222.
    p.Marker(H * 256 / 360, (1 - S) * 218 + 4);
    p.Marker(V * 256, 239);
}

// A fan around (128, 119): saturation is 0 in the centre and 1 on the rim, and hue follows the
// angle. The centre lies above the middle to leave room for the value bar from v 236.
void DrawDiscShape(const Plot& p, float H, float S, float V) {
    const uint32_t centre = HsvArgb(H, 0, V);
    for (int k = 0; k < kRingSegments; ++k) {
        const float a0 = 2 * kPi * float(k) / kRingSegments, a1 = 2 * kPi * float(k + 1) / kRingSegments;
        const float h1 = k + 1 == kRingSegments ? 0.0f : 360.0f * float(k + 1) / kRingSegments;
        p.Triangle(128, 119, 128 + std::cos(a0) * 116, 119 + std::sin(a0) * 116, 128 + std::cos(a1) * 116,
                   119 + std::sin(a1) * 116, centre, HsvArgb(360.0f * float(k) / kRingSegments, 1, V),
                   HsvArgb(h1, 1, V));
    }
    p.Bar(2, 236, 254, 254, HsvArgb(H, S, 0), HsvArgb(H, S, 1));
    RS::FlushAll();
    const float a = H * kDegree;
    // Multiplied out, this is 128 + 115 * S * cos(a) and 119 + 115 * S * sin(a), the same centre
    // and radius the drag divides by.
    p.Marker((S * std::cos(a) + 1) * 115 + 13, (S * std::sin(a) + 1) * 115 + 4);
    p.Marker(252 * V + 2, 245);
}

// Saturation grows to the right and value falls downward inside the square hue ring. The colour
// depends on the product of both, which a triangle's straight blend only approximates, so the
// field is split into 4 by 4 cells to keep the difference small.
void DrawSquareShape(const Plot& p, float H, float S, float V) {
    DrawRing(p, S, V, true);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // Borders lie at 45, 87, 129, 171 and 213, the same span of 168 units the drag and the
            // marker use.
            auto u = [](int k) { return 45.0f + 168.0f * float(k) / 4; };
            const float a[2] = {u(i), u(j)}, b[2] = {u(i + 1), u(j)}, c[2] = {u(i + 1), u(j + 1)}, d[2] = {u(i), u(j + 1)};
            auto colour = [&](int ci, int rj) { return HsvArgb(H, float(ci) / 4, 1 - float(rj) / 4); };
            p.Quad(a, b, c, d, colour(i, j), colour(i + 1, j), colour(i + 1, j + 1), colour(i, j + 1));
        }
    RS::FlushAll();
    p.Marker(S * 168 + 45, (1 - V) * 168 + 45);
    const float a = H * kDegree, f = std::cos(Folded(a));
    // Dividing by f moves the marker along the square ring, between its half sides 88 and 128. At
    // hue 45 it stands at (237, 237).
    p.Marker(109 * std::cos(a) / f + 128, 109 * std::sin(a) / f + 128);
}

// The surface whose picture shape was drawn last, and where.
BaseWidget* g_pictureSurface = nullptr;
float g_pictureArea[4] = {0, 0, 0, 0};

// Fits the picture into the widget above a 20 pixel footer, then applies the shared zoom and pan.
// The early returns leave pictureArea at the zeros DrawColorPicker has just written, and no
// surface registered for this widget.
void DrawPictureShape(ColorPickerState& s, const BaseWidget& w) {
    const comms::cImage& pic = s.picture;
    if (pic.width <= 0 || pic.height <= 0 || s.pictureTexture < 0) return;
    const float x = w.ScreenX, y = w.ScreenY, width = w.Width, height = w.Height - 20;
    if (width <= 0 || height <= 0) return;
    PictureViewState& view = PictureView();
    const float pw = float(pic.width), ph = float(pic.height);
    const float scale = std::min(width / pw, height / ph) * view.zoom;
    // Pan counts in half picture pixels: panX 10 moves the picture left by 5 of its pixels, times
    // the scale. PickFromPicture undoes the same mapping, so the two must change together.
    const float rect[4] = {width / 2 + x + 1 - (pw + view.panX) * scale / 2, height / 2 + y - (ph + view.panY) * scale / 2,
                           pw * scale, ph * scale};
    s.pictureArea[0] = x, s.pictureArea[1] = y, s.pictureArea[2] = width, s.pictureArea[3] = height;
    if (g_pictureSurface != &w) {
        g_pictureSurface = const_cast<BaseWidget*>(&w);
        WatchWidgetPointer(&g_pictureSurface);
    }
    for (int i = 0; i < 4; ++i) g_pictureArea[i] = s.pictureArea[i];
    view.pictureWidth = pw, view.pictureHeight = ph;
    view.viewWidth = width, view.viewHeight = height;
    // The picture is cut to the picture area (and the clip in force) by its
    // corners and texture coordinates: a zoomed picture never spills over
    // the footer or out of the panel, without a scissor of its own.
    const WidgetRect& clip = GetClipRect();
    const float left = std::max({rect[0], x, clip.x}), top = std::max({rect[1], y, clip.y});
    const float right = std::min({rect[0] + rect[2], x + width, clip.x + clip.width});
    const float bottom = std::min({rect[1] + rect[3], y + height, clip.y + clip.height});
    // Nothing visible is left to draw; the size tests also guard the divisions below.
    if (right <= left || bottom <= top || rect[2] <= 0 || rect[3] <= 0) return;
    const float cut[4] = {left, top, right - left, bottom - top};
    // The visible part as fractions of the whole picture. If it starts at -100 and is 400 wide,
    // and the area runs from 0 to 200, u starts at 0.25 and spans 0.5.
    const float uv[4] = {(left - rect[0]) / rect[2], (top - rect[1]) / rect[3], (right - left) / rect[2],
                         (bottom - top) / rect[3]};
    const int textures[3] = {s.pictureTexture, -1, -1};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    DrawShaderQuad(HudSmoothShader(), textures, cut, uv, white);
}

// The colour a drag step writes: slot 1 while the right button is held.
int TargetSlot() { return app::IsKeyPressed(2) ? 1 : 0; }

// Reads the texel under the pointer into the slot. A pointer outside the picture, or a picture
// without texture or data, leaves the colour as it was.
void PickFromPicture(ColorPickerState& s, const BaseWidget& w, int slot) {
    const comms::cImage& pic = s.picture;
    if (s.pictureTexture < 0 || pic.width < 1 || pic.height < 1 || !pic.data) return;
    const float width = w.Width, height = w.Height - 20;
    if (width <= 0 || height <= 0) return;
    const PictureViewState& view = PictureView();
    const float fit = std::min(width / float(pic.width), height / float(pic.height));
    const float mx = float(Input().MouseX) - w.ScreenX, my = float(Input().MouseY) - w.ScreenY;
    // From pointer to picture pixel: for a picture 400 wide in an area 200 wide, fit is 0.5, so
    // without zoom or pan mx 150 gives 200 + 50 / 0.5 = 300.
    const int px = int(float(pic.width) / 2 + (mx - width / 2) / fit / view.zoom + view.panX / 2);
    const int py = int(float(pic.height) / 2 + (my - height / 2) / fit / view.zoom + view.panY / 2);
    if (px < 0 || py < 0 || px >= pic.width || py >= pic.height) return;
    // Rows are stored bottom up with four bytes per texel: in a picture 200 high, py 0 reads row
    // 199. The product is formed in size_t so that a large picture does not overflow an int.
    const uint8_t* texel = pic.data + (size_t(pic.height - py - 1) * size_t(pic.width) + size_t(px)) * 4;
    const float bgr[3] = {float(texel[0]) / 255, float(texel[1]) / 255, float(texel[2]) / 255};
    s.SetColor(slot, bgr);
}

// pressedSlot: the slot of the button that was pressed just now (-1 for a
// move, which reads the held buttons).
void DragStep(ColorPickerState& s, const BaseWidget& w, int pressedSlot) {
    if (s.dragZone == 0) return;
    // With neither button held the drag is over, and zone 0 makes later moves return at once. A
    // press skips this test, since the key state may lag behind it.
    if (pressedSlot < 0 && !app::IsKeyPressed(1) && !app::IsKeyPressed(2)) {
        s.dragZone = 0;
        return;
    }
    const int slot = pressedSlot >= 0 ? pressedSlot : TargetSlot();
    if (s.pickerType == 4) {
        PickFromPicture(s, w, slot);
        return;
    }
    float u = 0, v = 0;
    ToPickerUnits(w, s, float(Input().MouseX), float(Input().MouseY), &u, &v);
    float bgr[3], hsv[3];
    // The starting colour is slot 0's even when slot 1 is written, so whatever the zone does not
    // set is taken from slot 0.
    s.GetColor(0, bgr);
    ToHsv(bgr, hsv);
    PickerDragHsv(s.pickerType, s.dragZone, u, v, hsv);
    // From here on hsv holds blue, green and red, which is what SetColor expects.
    paint::HsvToRgb(hsv);
    s.SetColor(slot, hsv);
}

}  // namespace

ColorPickerState::ColorPickerState() { Reset(); }

void ColorPickerState::Reset() {
    std::fill(std::begin(pictureArea), std::end(pictureArea), 0.0f);
    picture.Free();
    pictureTexture = -1;
    for (Slot& slot : slots) slot = Slot{};
    // Slots 0 and 1 point straight at the pen's two colours, so SetColor on them changes the pen
    // itself; slots 2 and 3 start unbound.
    slots[0].secondBlueFirst = opt::GeneralPen.Color;
    slots[1].secondBlueFirst = opt::GeneralPen.Color2;
    pickerType = secondMode = dragZone = 1;
    pickColorMode = 0;
    keepChildren = 0;
}

// The first bound target wins, in the order blueFirst, secondBlueFirst, packed. An unbound slot or
// one outside 0 to 3 reads as black.
void ColorPickerState::GetColor(int slot, float bgr[3]) const {
    bgr[0] = bgr[1] = bgr[2] = 0;
    if (slot < 0 || slot > 3) return;
    const Slot& s = slots[slot];
    if (s.blueFirst) {
        std::copy(s.blueFirst, s.blueFirst + 3, bgr);
    } else if (s.secondBlueFirst) {
        std::copy(s.secondBlueFirst, s.secondBlueFirst + 3, bgr);
    } else if (s.packed) {
        // Blue is the lowest byte: 0x00FF8000 reads as blue 0, green about 0.502 and red 1.
        for (int i = 0; i < 3; ++i) bgr[i] = float((*s.packed >> (8 * i)) & 0xFFu) / 255.0f;
    }
}

// Unlike GetColor, this writes every target bound to the slot, which keeps them in step.
void ColorPickerState::SetColor(int slot, const float bgr[3]) {
    if (slot < 0 || slot > 3) return;
    Slot& s = slots[slot];
    if (s.blueFirst) std::copy(bgr, bgr + 3, s.blueFirst);
    if (s.secondBlueFirst) std::copy(bgr, bgr + 3, s.secondBlueFirst);
    // The top byte of the target survives: pure blue written over 0x80123456 gives 0x800000FF.
    if (s.packed) *s.packed = (*s.packed & 0xFF000000u) | (Argb(bgr) & 0x00FFFFFFu);
}

// The lower end is a tiny positive number instead of 0. Colours are kept as RGB and turned back
// into HSV at each drag step, and at exactly 0 value or saturation the hue would be lost; float
// slots can still carry it this way.
float ClampUnit(float v) {
    if (v > 1) return 1;
    if (v < 1e-10f) return 0.00001f;
    return v;
}

// The bar shape fills the whole widget; the others take a centred square, with the offset cut to
// whole pixels. A widget of 300 by 200 gives a side of 200, moved right by 50.
void GetColorPickerRect(const BaseWidget& w, const ColorPickerState& s, float out[4]) {
    out[0] = w.ScreenX, out[1] = w.ScreenY, out[2] = w.Width, out[3] = w.Height;
    if (s.pickerType == 1) return;
    const float side = std::min(w.Width, w.Height);
    if (w.Width > side) out[0] += float(int((w.Width - side) / 2));
    if (w.Height > side) out[1] += float(int((w.Height - side) / 2));
    out[2] = out[3] = side;
}

void ToPickerUnits(const BaseWidget& w, const ColorPickerState& s, float px, float py, float* u, float* v) {
    float r[4];
    GetColorPickerRect(w, s, r);
    *u = r[2] > 0 ? (px - r[0]) * 256 / r[2] : 0;
    *v = r[3] > 0 ? (py - r[1]) * 256 / r[3] : 0;
}

// Gives 1 or 2, never 0, because 0 in dragZone means no drag. The zone is fixed at the press, so a
// drag that leaves the ring goes on changing the hue.
int PickerZoneAt(int shape, float u, float v) {
    switch (shape) {
        case 0: return std::hypot(u - 128, v - 128) > 94 ? 1 : 2;
        case 1: return v < 225 ? 1 : 2;
        case 2: return v < 234 ? 1 : 2;
        case 3: return u >= 42 && u < 214 && v >= 42 && v < 214 ? 1 : 2;
        default: return 1;
    }
}

// Changes only the components the zone governs, so hsv must come in holding the current colour.
void PickerDragHsv(int shape, int zone, float u, float v, float hsv[3]) {
    float& H = hsv[0];
    float& S = hsv[1];
    float& V = hsv[2];
    // Each shape has two cases in a row: shape 2 with zone 2 is case 5, the disc's value bar. Zone
    // must be 1 or 2; a 0 would select a case of the shape before.
    switch (shape * 2 + zone - 1) {
        case 0: H = AngleOf(u - 128, v - 128); break;
        case 1: {
            // Barycentric weights of (u, v) in the white, hue, black triangle.
            const float x0 = kWhite[0], y0 = kWhite[1], x1 = kHue[0], y1 = kHue[1], x2 = kBlack[0], y2 = kBlack[1];
            const float d = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
            const float wWhite = ((y1 - y2) * (u - x2) + (x2 - x1) * (v - y2)) / d;
            const float wHue = ((y2 - y0) * (u - x2) + (x0 - x2) * (v - y2)) / d;
            const float wBlack = 1 - wWhite - wHue;
            // Value is the share that is not black, and saturation the hue corner's part of that
            // share. At (151, 86) the weights are 0.5, 0.5 and 0, giving V 1 and S 0.5. Points
            // outside the triangle are clamped.
            V = ClampUnit(1 - wBlack);
            // At the black corner the divisor would be 0, so saturation is set to 1 there.
            S = wBlack < 1 ? ClampUnit(wHue / (1 - wBlack)) : 1;
            break;
        }
        case 2:
            // A drag past either side stops at hue 0 or 360 and does not wrap around.
            H = std::clamp(u * 360 / 256, 0.0f, 360.0f);
            S = ClampUnit(1 - (v - 4) / 219);
            break;
        case 3: V = ClampUnit(u / 256); break;
        case 4:
            H = AngleOf(u - 128, v - 119);
            S = ClampUnit(std::hypot(u - 128, v - 119) / 115);
            break;
        case 5: V = ClampUnit((u - 2) / 252); break;
        case 6:
            S = ClampUnit((u - 45) / 168);
            V = ClampUnit(1 - (v - 45) / 168);
            break;
        case 7: H = AngleOf(u - 128, v - 128); break;
        default: break;
    }
}

// Draws the chosen shape from slot 0's colour and refreshes the components stored in the state.
// The picture area and surface are cleared first, so they count only if the picture is drawn in
// this pass.
bool DrawColorPicker(ColorPickerState* s) {
    BaseWidget* w = GetCurrentWidget();
    if (!s || !w) return false;
    std::fill(std::begin(s->pictureArea), std::end(s->pictureArea), 0.0f);
    if (g_pictureSurface == w) g_pictureSurface = nullptr;  // unless drawn again below
    float bgr[3], hsv[3];
    s->GetColor(0, bgr);
    ToHsv(bgr, hsv);
    float r[4];
    GetColorPickerRect(*w, *s, r);
    const Plot p{r[0], r[1], r[2], r[3]};
    RS::FlushAll();
    switch (s->pickerType) {
        case 0: DrawTriangleShape(p, hsv[0], hsv[1], hsv[2]); break;
        case 1: DrawBarShape(p, hsv[0], hsv[1], hsv[2]); break;
        case 2: DrawDiscShape(p, hsv[0], hsv[1], hsv[2]); break;
        case 3: DrawSquareShape(p, hsv[0], hsv[1], hsv[2]); break;
        case 4: DrawPictureShape(*s, *w); break;
        default: break;
    }
    RS::FlushAll();
    // The channel fields are copies for the sliders: PickerSliderChanged builds a colour from one
    // moved component and the others as left here.
    s->hue = hsv[0], s->saturation = hsv[1], s->value = hsv[2];
    s->blue = bgr[0], s->green = bgr[1], s->red = bgr[2];
    return false;
}

bool ColorPickerButtonDown(ColorPickerState* s, int button) {
    BaseWidget* w = GetCurrentWidget();
    if (!s || !w || app::IsUiCapturingInput()) return false;
    float u = 0, v = 0;
    ToPickerUnits(*w, *s, float(Input().MouseX), float(Input().MouseY), &u, &v);
    // The zone must be set before DragStep, which does nothing while it is 0.
    s->dragZone = PickerZoneAt(s->pickerType, u, v);
    ClearViewPress();
    // The press itself counts as held even before the frame's key state
    // has it.
    DragStep(*s, *w, button == 1 ? 1 : 0);
    return true;
}

bool ColorPickerDrag(ColorPickerState* s) {
    if (BaseWidget* w = GetCurrentWidget(); s && w) DragStep(*s, *w, -1);
    return false;
}

// Gives the surface and area of the last drawn picture; on false, widget and area are left
// untouched.
bool PickerPictureView(BaseWidget** widget, float area[4]) {
    if (!g_pictureSurface) return false;
    *widget = g_pictureSurface;
    for (int i = 0; i < 4; ++i) area[i] = g_pictureArea[i];
    return true;
}

void ColorPickerWheel(float d1, float d2) {
    if (app::IsKeyPressed(2) && !app::IsCtrlPressed() && !app::IsAltPressed() && !app::IsShiftPressed()) return;
    // The exponential makes wheel steps multiply: one step in scales by about 1.02, and one step
    // back returns to the same zoom. The view is clamped afterwards because the zoom has changed.
    PictureView().zoom *= std::exp(0.02f * (d1 + d2));
    ImNavyAcceptor::ClampView();
}

bool PickerSwatchDraw(ColorPickerState* s) {
    auto* w = dynamic_cast<FrameWidget*>(GetCurrentWidget());
    if (!s || !w) return false;
    float bgr[3];
    s->GetColor(0, bgr);
    w->Colour = Argb(bgr);
    return false;
}

bool PickerModeLabel(ColorPickerState* s) {
    if (auto* w = dynamic_cast<TextWidget*>(GetCurrentWidget()); s && w) {
        // The hue sliders set hue, saturation and value (the largest channel):
        // the caption names that model, not lightness, which they never set.
        const char* caption = s->pickColorMode ? "RGB" : "HSV";
        if (w->Text != caption) w->Text = caption;
    }
    return false;
}

bool PickerToggleHSL(ColorPickerState* s) {
    if (s) s->pickColorMode = 1 - s->pickColorMode;
    ClearViewPress();
    return true;
}

// Kind 0 rebuilds the colour from hue, saturation and value, any other kind from the three
// channels. The result goes to slot 0, where the next draw reads all six fields back.
bool PickerSliderChanged(ColorPickerState* s, int kind) {
    if (!s) return false;
    float c[3];
    if (kind == 0) {
        c[0] = s->hue, c[1] = s->saturation, c[2] = s->value;
        paint::HsvToRgb(c);
    } else {
        c[0] = s->blue, c[1] = s->green, c[2] = s->red;
    }
    s->SetColor(0, c);
    return false;
}

bool PickerShapeButtonDraw(ColorPickerState* s, int shape) {
    auto* w = dynamic_cast<FrameWidget*>(GetCurrentWidget());
    if (!s || !w) return false;
    const bool on = w->IsHovered() || s->pickerType == shape;
    w->OwnColour = true;
    w->Colour = on ? opt::HighlightColor1 : opt::ButtonsColor1;
    w->TextColour = on ? opt::FontHighlightColor1 : opt::FontColor1;
    return false;
}

bool PickerShapeButtonPick(ColorPickerState* s, int shape) {
    if (s) s->pickerType = shape;
    ClearViewPress();
    return true;
}

bool ShowForPickerMode(ColorPickerState* s, BaseWidget* widget, int column) {
    if (!s || !widget) return false;
    // Column 6 belongs to the picture shape; other columns are compared with pickColorMode, 0 for
    // HSV and 1 for RGB.
    const bool shown = column == 6 ? s->pickerType == 4 : s->pickColorMode == column;
    if (shown)
        widget->State |= kStateVisible;
    else
        widget->State &= uint8_t(~kStateVisible);
    return false;
}

}  // namespace ui
