// Skins for the nine-slice drawing of the interface frames. A skin of S x S
// texels is cut on a grid of eighths: the outer eighth on each side lies
// outside the element (room for a shadow), the next eighth inside it holds
// the border, and the middle half is tiled. So every feature stays within
// the two outer eighths and the middle is flat, and the element's own
// rectangle runs from texel S/8 to texel S - S/8 on both axes.
//
// The drawing multiplies a skin by the element's colour, so the skins are
// light greys: the fill comes out close to the option colour, the borders
// darker. The overlays are stretched over a whole element and shade it from
// top to bottom.
#include <algorithm>
#include <cmath>
#include <string>

#include "tools/artgen/artgen.h"
#include "tools/artgen/canvas.h"

namespace artgen {

namespace {

struct SkinStyle {
    int size = 32;
    float radius = 3;       // corner radius at the element's edge (at most S/8)
    bool roundBottom = true;  // false: square bottom corners (tabs, headers)
    float fill = 0.9f, fillAlpha = 1.0f;
    float border = 0.5f, borderAlpha = 1.0f;
    bool borderTop = true, borderSides = true, borderBottom = true;
    float highlight = 0;  // value of the first row inside the top border (0: none)
    float shade = 0;      // value of the last row inside the bottom border (0: none)
    float insetShade = 0;  // value of the row under the top border of a sunken field
    float shadow = 0;      // opacity of the soft shadow around the element
    float glow = 0;        // opacity of a light ring just outside the element
    bool gripDots = false;  // a dotted grip over the whole element
    float gripTop = 0;      // value of a dotted grip along the top edge only (0: none)
};

Canvas Skin(const SkinStyle& s) {
    const float S = float(s.size), m = S / 8;
    const float x0 = m, y0 = m, x1 = S - m + 1, y1 = S - m + 1;
    const float r = std::min(s.radius, m);
    auto body = [&](float px, float py) {
        if (s.roundBottom) return BoxDistance(px, py, x0, y0, x1, y1, r);
        return std::max(BoxDistance(px, py, x0, y0, x1, y1 + r + 1, r), py - y1);
    };
    Canvas c(s.size, s.size, Grey(s.fill, 0));
    if (s.shadow > 0) {
        auto outside = [&](float px, float py) {
            const float d = body(px, py - 1);
            return d > 0 && body(px, py) > 0 ? d : 1e9f;
        };
        c.Draw([&](float px, float py) { return outside(px, py) >= 1e9f ? 1.0f : -1.0f; },
               [&](float px, float py) {
                   const float t = std::clamp(1.0f - outside(px, py) / m, 0.0f, 1.0f);
                   return Grey(0, s.shadow * t * t);
               });
    }
    if (s.glow > 0)
        c.Draw([&](float px, float py) { return std::fabs(body(px, py) - 0.75f) - 0.75f; }, Grey(1, s.glow));
    c.Draw(body, [&](float, float py) {
        float v = s.fill;
        if (s.highlight > 0 && py >= y0 + 1 && py < y0 + 2) v = s.highlight;
        if (s.insetShade > 0 && py >= y0 + 1 && py < y0 + 2) v = s.insetShade;
        if (s.shade > 0 && py >= y1 - 2 && py < y1 - 1) v = s.shade;
        return Grey(v, s.fillAlpha);
    });
    if (s.gripDots)
        c.Draw([&](float px, float py) {
            if (body(px, py) > -1.5f) return 1.0f;
            const int ix = int(px), iy = int(py);
            return (ix % 4 == 1 && iy % 4 == 1) ? -1.0f : 1.0f;
        }, Grey(0.35f, 1));
    if (s.gripTop > 0)
        c.Draw([&](float px, float py) {
            const int ix = int(px), iy = int(py);
            const bool dot = iy >= int(y0) + 1 && iy <= int(y0) + 2 && px > x0 + 2 && px < x1 - 3 && ix % 3 == 1;
            return dot ? -1.0f : 1.0f;
        }, Grey(s.gripTop, 1));
    if (s.border > 0 && s.borderAlpha > 0) {
        auto ring = [&](float px, float py) {
            const float d = std::fabs(body(px, py) + 0.5f) - 0.5f;
            const bool top = py < y0 + 1.5f, bottom = py > y1 - 1.5f;
            if ((top && !s.borderTop) || (bottom && !s.borderBottom) || (!top && !bottom && !s.borderSides))
                return std::max(d, 0.75f);
            return d;
        };
        c.Draw(ring, Grey(s.border, s.borderAlpha));
    }
    return c;
}

// A glyph skin (the dock header buttons): the element is drawn at its
// texture size, so the glyph lies inside the element's rectangle.
Canvas CloseGlyph(float value) {
    Canvas c(16, 16);
    for (int k = 0; k < 2; ++k)
        c.Draw([k](float px, float py) {
            return k ? SegmentDistance(px, py, 4.5f, 4.5f, 11.5f, 11.5f, 1.0f)
                     : SegmentDistance(px, py, 11.5f, 4.5f, 4.5f, 11.5f, 1.0f);
        }, Grey(value));
    return c;
}

Canvas DockGlyph(float value) {
    Canvas c(16, 16);
    // A small window: a thick title bar over a frame.
    c.Draw([](float px, float py) { return std::fabs(BoxDistance(px, py, 3.5f, 4, 12.5f, 12, 0.5f) + 0.5f) - 0.5f; },
           Grey(value));
    c.Draw([](float px, float py) { return BoxDistance(px, py, 3.5f, 4, 12.5f, 6.5f, 0.5f); }, Grey(value));
    return c;
}

Canvas Overlay(float top, float middleAbove, float middleBelow, float bottom, bool roundHighlight) {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float t = (float(y) + 0.5f) / 64.0f;
            float v = t < 0.5f ? top + (middleAbove - top) * (t / 0.5f) : middleBelow + (bottom - middleBelow) * ((t - 0.5f) / 0.5f);
            if (roundHighlight) {
                const float dx = (float(x) + 0.5f - 32) / 32, dy = (float(y) + 0.5f - 8) / 32;
                v *= 0.86f + 0.14f * std::clamp(1.0f - (dx * dx + dy * dy), 0.0f, 1.0f);
            }
            c.At(x, y) = Grey(v, 1);
        }
    return c;
}

}  // namespace

bool MakeSkins(const std::string& root) {
    bool ok = true;
    auto save = [&](const std::string& name, const Canvas& c) {
        ok = SaveImage(root, name, c.ToImage(comms::cImage::Rgba8)) && ok;
    };

    // The dark and light sets: the "dark" skins go with dark interface text
    // (a light interface), the "light" ones with light text on a dark one.
    for (const bool light : {false, true}) {
        const std::string folder = light ? "textures/light/" : "textures/dark/";
        const float edge = light ? 0.42f : 0.62f, shadow = light ? 0.45f : 0.22f;
        const struct {
            const char* name;
            SkinStyle style;
        } set[] = {
            {"stdbutton.tga", {.border = edge, .highlight = 1.0f, .shade = 0.8f, .shadow = shadow}},
            {"stdbutton2.tga", {.radius = 2, .border = edge}},
            {"tabbutton.tga",
             {.roundBottom = false, .fill = 0.94f, .border = edge, .borderBottom = false, .highlight = 1.0f}},
            {"tabbutton_inactive.tga",
             {.roundBottom = false, .fill = 0.78f, .border = edge, .borderAlpha = 0.7f, .borderBottom = false,
              .highlight = 0.86f}},
            {"dock_header.tga",
             {.roundBottom = false, .fill = 0.94f, .border = edge, .borderTop = false, .borderSides = false,
              .highlight = 1.0f}},
            {"tabbutton_line.tga", {.radius = 0, .fill = 1.0f, .border = edge, .borderTop = false, .borderSides = false}},
            // The grip of a menu's drop-down: a dotted strip along its top
            // edge; the first item lies below it, so the rest stays clear.
            {"dock_header_plane.tga", {.radius = 0, .fillAlpha = 0, .border = 0, .gripTop = light ? 0.7f : 0.4f}},
        };
        for (const auto& e : set) save(folder + e.name, Skin(e.style));
    }

    // The shared frames of "textures/borders/", and the plain button.
    const SkinStyle button{.border = 0.48f, .highlight = 1.0f, .shade = 0.8f, .shadow = 0.3f};
    const SkinStyle field{.radius = 2, .fill = 1.0f, .border = 0.45f, .insetShade = 0.72f};
    const SkinStyle toolButton{.radius = 4, .fill = 0.92f, .border = 0.5f, .highlight = 1.0f, .shade = 0.82f,
                               .shadow = 0.25f};
    const SkinStyle menu{.size = 64, .radius = 3, .fill = 0.96f, .border = 0.4f, .shadow = 0.38f};
    const SkinStyle tab{.roundBottom = false, .fill = 1.0f, .border = 0.5f, .borderBottom = false, .highlight = 1.0f};
    const struct {
        const char* name;
        SkinStyle style;
    } frames[] = {
        {"textures/stdbutton.tga", button},
        {"buttons.tga", button},
        {"combo_arrow_frame.tga", button},
        {"dialogs.tga", {.size = 64, .radius = 4, .fill = 0.96f, .border = 0.4f, .highlight = 1.0f, .shadow = 0.45f}},
        {"undocked.tga", {.size = 64, .radius = 4, .fill = 0.96f, .border = 0.4f, .highlight = 1.0f, .shadow = 0.5f}},
        {"menu.tga", menu},
        {"combo_dropdown_frame.tga", menu},
        {"hints.tga", {.size = 64, .radius = 4, .fill = 1.0f, .border = 0.4f, .shadow = 0.32f}},
        {"docked.tga", {.radius = 0, .fill = 1.0f, .border = 0.55f}},
        {"dock_delimiter.tga", {.radius = 0, .fill = 1.0f, .border = 0.62f, .highlight = 1.0f}},
        {"input_field.tga", field},
        {"combo_inner_frame.tga", field},
        {"tool_select_buttons.tga", toolButton},
        {"qpanel_button.tga", toolButton},
        {"toolset_internal_buttons.tga",
         {.radius = 3, .fill = 0.92f, .border = 0.56f, .highlight = 1.0f, .shade = 0.82f}},
        {"dialog_header.tga",
         {.radius = 4, .roundBottom = false, .fill = 1.0f, .border = 0.5f, .borderTop = false, .borderSides = false,
          .highlight = 1.0f}},
        {"top_menu_highlight.tga", {.radius = 3, .fill = 1.0f, .fillAlpha = 0.9f, .border = 0}},
        {"menu_highlight.tga", {.radius = 2, .fill = 1.0f, .border = 0}},
        {"qpanel_button_Highlight.tga",
         {.radius = 4, .fill = 1.0f, .fillAlpha = 0.35f, .border = 1.0f, .borderAlpha = 0.9f, .glow = 0.6f}},
        {"vscrollbar.tga", {.radius = 4, .fill = 0.9f, .border = 0.5f}},
        // Only the border of the viewport frame is ever drawn.
        {"viewport.tga", {.radius = 0, .fillAlpha = 0, .border = 0.3f, .shadow = 0.3f}},
        {"voxtree_item.tga", {.radius = 2, .fill = 1.0f, .border = 0.62f, .borderAlpha = 0.8f}},
        {"voxtree_plus.tga", {.size = 16, .radius = 2, .fill = 1.0f, .border = 0.5f}},
        {"layers.tga", {.radius = 0, .fill = 1.0f, .border = 0.55f, .borderTop = false, .borderSides = false}},
        {"bottom_line.tga",
         {.radius = 0, .fill = 1.0f, .fillAlpha = 0, .border = 0.55f, .borderTop = false, .borderSides = false}},
        {"quickpanel.tga",
         {.size = 64, .radius = 6, .fill = 1.0f, .fillAlpha = 0.86f, .border = 0.4f, .borderAlpha = 0.8f,
          .shadow = 0.3f}},
        {"class_tab_active.tga", tab},
        {"class_tab_passive.tga",
         {.roundBottom = false, .fill = 0.8f, .border = 0.5f, .borderAlpha = 0.7f, .borderBottom = false,
          .highlight = 0.88f}},
        {"move_area.tga", {.radius = 0, .fillAlpha = 0, .border = 0, .gripDots = true}},
    };
    for (const auto& e : frames) {
        const std::string name = e.name;
        save(name.rfind("textures/", 0) == 0 ? name : "textures/borders/" + name, Skin(e.style));
    }

    save("textures/dock_header_close.tga", CloseGlyph(0.92f));
    save("textures/dock_header_dock.tga", DockGlyph(0.92f));

    // Overlays: grey (every frame), gloss, rounded gloss, pressed, gradient.
    auto overlay = [&](const std::string& name, const Canvas& c) {
        ok = SaveImage(root, name, c.ToImage(comms::cImage::Rgba8)) && ok;
    };
    overlay("textures/grey3.dds", Overlay(1.0f, 0.97f, 0.97f, 0.93f, false));
    overlay("textures/vista.dds", Overlay(1.0f, 0.96f, 0.84f, 0.9f, false));
    overlay("textures/vista2.dds", Overlay(1.0f, 0.95f, 0.86f, 0.9f, true));
    overlay("textures/vista3.dds", Overlay(0.8f, 0.86f, 0.9f, 1.0f, false));
    overlay("textures/grad2.dds", Overlay(1.0f, 0.89f, 0.89f, 0.78f, false));
    return ok;
}

}  // namespace artgen
