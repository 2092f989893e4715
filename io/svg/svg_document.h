#pragma once
// Our SVG reader: libxml2 parses the document (plain or gzip-compressed,
// whatever the file's name), then a walk of the tree calls a table of render
// callbacks with a closure, element by element, the way a drawing back end
// sees it. The supported subset: svg (viewBox, width, height), g, path (every
// command, absolute and relative), rect, circle, ellipse, line, polyline,
// polygon, transform lists and font-size. Path commands reach the callbacks
// as absolute coordinates; lengths of the shape elements keep their units.

#include <string>
#include <vector>

namespace io::svg {

enum class Unit { cm, em, ex, in, mm, pc, percent, pt, px };
enum class Orientation { horizontal, vertical, other };

struct Length {
    double value = 0;
    Unit unit = Unit::px;
    Orientation orientation = Orientation::other;
};

struct ViewBox {
    double x = 0, y = 0, width = 0, height = 0;
};

// Every entry returns 0 (success); a null entry is skipped. In the order of
// the drawing back end's table.
struct RenderCallbacks {
    int (*begin_group)(void* c, double opacity) = nullptr;
    int (*begin_element)(void* c) = nullptr;
    int (*end_element)(void* c) = nullptr;
    int (*end_group)(void* c, double opacity) = nullptr;
    int (*move_to)(void* c, double x, double y) = nullptr;
    int (*line_to)(void* c, double x, double y) = nullptr;
    int (*curve_to)(void* c, double x1, double y1, double x2, double y2, double x3, double y3) = nullptr;
    int (*quadratic_curve_to)(void* c, double x1, double y1, double x2, double y2) = nullptr;
    int (*arc_to)(void* c, double rx, double ry, double rotation, int largeArc, int sweep, double x,
                  double y) = nullptr;
    int (*close_path)(void* c) = nullptr;
    int (*set_color)(void* c, unsigned rgb) = nullptr;
    int (*set_fill_opacity)(void* c, double) = nullptr;
    int (*set_fill_paint)(void* c, const char*) = nullptr;
    int (*set_fill_rule)(void* c, int) = nullptr;
    int (*set_font_family)(void* c, const char*) = nullptr;
    int (*set_font_size)(void* c, double size) = nullptr;
    int (*set_font_style)(void* c, int) = nullptr;
    int (*set_font_weight)(void* c, unsigned) = nullptr;
    int (*set_opacity)(void* c, double) = nullptr;
    int (*set_stroke_dash_array)(void* c, const double*, int) = nullptr;
    int (*set_stroke_dash_offset)(void* c, const Length*) = nullptr;
    int (*set_stroke_line_cap)(void* c, int) = nullptr;
    int (*set_stroke_line_join)(void* c, int) = nullptr;
    int (*set_stroke_miter_limit)(void* c, double) = nullptr;
    int (*set_stroke_opacity)(void* c, double) = nullptr;
    int (*set_stroke_paint)(void* c, const char*) = nullptr;
    int (*set_stroke_width)(void* c, const Length*) = nullptr;
    int (*set_text_anchor)(void* c, int) = nullptr;
    int (*transform)(void* c, double a, double b, double cc, double d, double e, double f) = nullptr;
    int (*apply_view_box)(void* c, ViewBox box, const Length* width, const Length* height) = nullptr;
    int (*set_viewport_dimension)(void* c, const Length* width, const Length* height) = nullptr;
    int (*render_line)(void* c, const Length* x1, const Length* y1, const Length* x2, const Length* y2) = nullptr;
    int (*render_path)(void* c) = nullptr;
    int (*render_ellipse)(void* c, const Length* cx, const Length* cy, const Length* rx, const Length* ry) = nullptr;
    int (*render_rect)(void* c, const Length* x, const Length* y, const Length* width, const Length* height,
                       const Length* rx, const Length* ry) = nullptr;
    int (*render_text)(void* c, const Length* x, const Length* y, const char* text) = nullptr;
    int (*render_image)(void* c, const Length* x, const Length* y, const Length* width, const Length* height) = nullptr;
};

// The file's bytes, inflated when they are gzip data (what inflated before
// an error is kept); false when the file cannot be read.
bool ReadSvgBytes(const std::string& path, std::string& out);

// Parses the text (without network access, entity substitution or DTD
// loading; a broken document keeps what was parsed) and renders it.
// False when nothing could be parsed.
bool RenderSvg(const std::string& text, const RenderCallbacks& callbacks, void* closure);

// A length as written ("12", "2.5cm", "50%"); malformed numbers read as 0.
Length ParseLength(const char* text, Orientation orientation);
// A transform list as one matrix {a, b, c, d, e, f}; false when empty.
bool ParseTransform(const char* text, double m[6]);

}  // namespace io::svg
