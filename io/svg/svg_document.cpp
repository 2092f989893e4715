#include "io/svg/svg_document.h"
#include "platform/win32/diskfile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace io::svg {
namespace {

constexpr std::streamoff kMaxFileBytes = std::streamoff(64) << 20;
constexpr size_t kMaxInflatedBytes = size_t(256) << 20;
constexpr int kMaxDepth = 256;
constexpr double kPi = 3.14159265358979323846;

bool IsSep(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// A scanner over number lists of path data, points and transforms.
struct Scanner {
    const char* p;
    void Skip() {
        while (*p && IsSep(*p)) ++p;
    }
    bool AtNumber() {
        Skip();
        return *p == '-' || *p == '+' || *p == '.' || (*p >= '0' && *p <= '9');
    }
    // SVG's number grammar: "1.5.5" is 1.5 then .5, "10-5" is 10 then -5.
    bool Number(double& out) {
        Skip();
        const char* s = p;
        if (*s == '+' || *s == '-') ++s;
        bool digits = false;
        while (*s >= '0' && *s <= '9') ++s, digits = true;
        if (*s == '.') {
            ++s;
            while (*s >= '0' && *s <= '9') ++s, digits = true;
        }
        if (!digits) return false;
        if (*s == 'e' || *s == 'E') {
            const char* e = s + 1;
            if (*e == '+' || *e == '-') ++e;
            if (*e >= '0' && *e <= '9') {
                while (*e >= '0' && *e <= '9') ++e;
                s = e;
            }
        }
        char buffer[128];
        const size_t n = std::min<size_t>(size_t(s - p), sizeof buffer - 1);
        std::memcpy(buffer, p, n);
        buffer[n] = 0;
        out = std::strtod(buffer, nullptr);
        if (!std::isfinite(out)) out = 0;
        p = s;
        return true;
    }
    bool Flag(int& out) {
        Skip();
        if (*p != '0' && *p != '1') return false;
        out = *p++ - '0';
        return true;
    }
};

const char* Attr(xmlNode* node, const char* name) {
    for (xmlAttr* a = node->properties; a; a = a->next)
        if (a->name && std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0 && a->children &&
            a->children->content)
            return reinterpret_cast<const char*>(a->children->content);
    return nullptr;
}

void Multiply(double m[6], const double t[6]) {
    const double r[6] = {m[0] * t[0] + m[2] * t[1], m[1] * t[0] + m[3] * t[1],
                         m[0] * t[2] + m[2] * t[3], m[1] * t[2] + m[3] * t[3],
                         m[0] * t[4] + m[2] * t[5] + m[4], m[1] * t[4] + m[3] * t[5] + m[5]};
    std::memcpy(m, r, sizeof r);
}

class Walker {
public:
    Walker(const RenderCallbacks& cb, void* c) : cb(cb), c(c) {}

    void Element(xmlNode* node, int depth) {
        if (node->type != XML_ELEMENT_NODE || !node->name || depth > kMaxDepth) return;
        const char* name = reinterpret_cast<const char*>(node->name);
        if (std::strcmp(name, "svg") == 0) {
            if (cb.begin_group) cb.begin_group(c, 1.0);
            FontSize(node);
            const Length w = LengthOr(node, "width", "100%", Orientation::horizontal);
            const Length h = LengthOr(node, "height", "100%", Orientation::vertical);
            if (cb.set_viewport_dimension) cb.set_viewport_dimension(c, &w, &h);
            if (const char* vb = Attr(node, "viewBox")) {
                Scanner s{vb};
                ViewBox box;
                if (s.Number(box.x) && s.Number(box.y) && s.Number(box.width) && s.Number(box.height) &&
                    cb.apply_view_box)
                    cb.apply_view_box(c, box, &w, &h);
            }
            Children(node, depth);
            if (cb.end_group) cb.end_group(c, 1.0);
        } else if (std::strcmp(name, "g") == 0 || std::strcmp(name, "a") == 0 || std::strcmp(name, "switch") == 0) {
            if (cb.begin_group) cb.begin_group(c, 1.0);
            Transform(node);
            FontSize(node);
            Children(node, depth);
            if (cb.end_group) cb.end_group(c, 1.0);
        } else if (IsShape(name)) {
            if (cb.begin_element) cb.begin_element(c);
            Transform(node);
            FontSize(node);
            Shape(node, name);
            if (cb.end_element) cb.end_element(c);
        }
        // Anything else (defs, symbols, text, styles) draws no outline.
    }

private:
    const RenderCallbacks& cb;
    void* c;

    static bool IsShape(const char* n) {
        for (const char* s : {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"})
            if (std::strcmp(n, s) == 0) return true;
        return false;
    }
    void Children(xmlNode* node, int depth) {
        for (xmlNode* child = node->children; child; child = child->next) Element(child, depth + 1);
    }
    void Transform(xmlNode* node) {
        double m[6];
        if (const char* t = Attr(node, "transform"); t && ParseTransform(t, m) && cb.transform)
            cb.transform(c, m[0], m[1], m[2], m[3], m[4], m[5]);
    }
    void FontSize(xmlNode* node) {
        if (const char* f = Attr(node, "font-size"); f && cb.set_font_size)
            cb.set_font_size(c, ParseLength(f, Orientation::other).value);
    }
    static Length LengthOr(xmlNode* node, const char* name, const char* fallback, Orientation o) {
        const char* v = Attr(node, name);
        return ParseLength(v ? v : fallback, o);
    }

    void Shape(xmlNode* node, const char* name) {
        using O = Orientation;
        if (std::strcmp(name, "path") == 0) {
            if (const char* d = Attr(node, "d")) PathData(d);
            if (cb.render_path) cb.render_path(c);
        } else if (std::strcmp(name, "rect") == 0) {
            const Length x = LengthOr(node, "x", "0", O::horizontal), y = LengthOr(node, "y", "0", O::vertical);
            const Length w = LengthOr(node, "width", "0", O::horizontal);
            const Length h = LengthOr(node, "height", "0", O::vertical);
            const char* rxText = Attr(node, "rx");
            const char* ryText = Attr(node, "ry");
            // A missing radius takes the other's value.
            const Length rx = ParseLength(rxText ? rxText : (ryText ? ryText : "0"), O::horizontal);
            const Length ry = ParseLength(ryText ? ryText : (rxText ? rxText : "0"), O::vertical);
            if (cb.render_rect) cb.render_rect(c, &x, &y, &w, &h, &rx, &ry);
        } else if (std::strcmp(name, "circle") == 0) {
            const Length x = LengthOr(node, "cx", "0", O::horizontal), y = LengthOr(node, "cy", "0", O::vertical);
            const Length r = LengthOr(node, "r", "0", O::other);
            if (cb.render_ellipse) cb.render_ellipse(c, &x, &y, &r, &r);
        } else if (std::strcmp(name, "ellipse") == 0) {
            const Length x = LengthOr(node, "cx", "0", O::horizontal), y = LengthOr(node, "cy", "0", O::vertical);
            const Length rx = LengthOr(node, "rx", "0", O::horizontal), ry = LengthOr(node, "ry", "0", O::vertical);
            if (cb.render_ellipse) cb.render_ellipse(c, &x, &y, &rx, &ry);
        } else if (std::strcmp(name, "line") == 0) {
            const Length x1 = LengthOr(node, "x1", "0", O::horizontal), y1 = LengthOr(node, "y1", "0", O::vertical);
            const Length x2 = LengthOr(node, "x2", "0", O::horizontal), y2 = LengthOr(node, "y2", "0", O::vertical);
            if (cb.render_line) cb.render_line(c, &x1, &y1, &x2, &y2);
        } else {
            // polyline and polygon: a path of their points.
            Scanner s{Attr(node, "points") ? Attr(node, "points") : ""};
            double x, y;
            bool first = true;
            while (s.Number(x) && s.Number(y)) {
                if (first ? cb.move_to : cb.line_to) (first ? cb.move_to : cb.line_to)(c, x, y);
                first = false;
            }
            if (!first && std::strcmp(name, "polygon") == 0 && cb.close_path) cb.close_path(c);
            if (cb.render_path) cb.render_path(c);
        }
    }

    void Move(double x, double y) {
        if (cb.move_to) cb.move_to(c, x, y);
    }
    void Line(double x, double y) {
        if (cb.line_to) cb.line_to(c, x, y);
    }

    // Path data: every command as absolute coordinates; a malformed command
    // ends the path with what came before it.
    void PathData(const char* d) {
        Scanner s{d};
        double cx = 0, cy = 0, sx = 0, sy = 0;    // current point, subpath start
        double qx = 0, qy = 0;                    // last control point
        char last = 0;
        char command = 0;
        for (;;) {
            s.Skip();
            if (!*s.p) return;
            if (std::strchr("MmLlHhVvCcSsQqTtAaZz", *s.p)) {
                command = *s.p++;
            } else if (!command || command == 'Z' || command == 'z' || !s.AtNumber()) {
                return;
            }
            const bool rel = command >= 'a';
            const double ox = rel ? cx : 0, oy = rel ? cy : 0;
            double v[7];
            auto read = [&](int n) {
                for (int i = 0; i < n; ++i)
                    if (!s.Number(v[i])) return false;
                return true;
            };
            const char upper = char(command & ~0x20);
            switch (upper) {
            case 'Z':
                if (cb.close_path) cb.close_path(c);
                cx = sx, cy = sy;
                break;
            case 'M':
                if (!read(2)) return;
                cx = sx = v[0] + ox, cy = sy = v[1] + oy;
                Move(cx, cy);
                command = rel ? 'l' : 'L';  // further pairs are lines
                break;
            case 'L':
                if (!read(2)) return;
                cx = v[0] + ox, cy = v[1] + oy;
                Line(cx, cy);
                break;
            case 'H':
                if (!read(1)) return;
                cx = v[0] + ox;
                Line(cx, cy);
                break;
            case 'V':
                if (!read(1)) return;
                cy = v[0] + oy;
                Line(cx, cy);
                break;
            case 'C':
            case 'S': {
                double x1, y1;
                if (upper == 'C') {
                    if (!read(6)) return;
                    x1 = v[0] + ox, y1 = v[1] + oy;
                    v[0] = v[2], v[1] = v[3], v[2] = v[4], v[3] = v[5];
                } else {
                    if (!read(4)) return;
                    const bool smooth = last == 'C' || last == 'S';
                    x1 = smooth ? 2 * cx - qx : cx, y1 = smooth ? 2 * cy - qy : cy;
                }
                qx = v[0] + ox, qy = v[1] + oy;
                cx = v[2] + ox, cy = v[3] + oy;
                if (cb.curve_to) cb.curve_to(c, x1, y1, qx, qy, cx, cy);
                break;
            }
            case 'Q':
            case 'T': {
                if (upper == 'Q') {
                    if (!read(4)) return;
                    qx = v[0] + ox, qy = v[1] + oy;
                    v[0] = v[2], v[1] = v[3];
                } else {
                    if (!read(2)) return;
                    const bool smooth = last == 'Q' || last == 'T';
                    qx = smooth ? 2 * cx - qx : cx, qy = smooth ? 2 * cy - qy : cy;
                }
                cx = v[0] + ox, cy = v[1] + oy;
                if (cb.quadratic_curve_to) cb.quadratic_curve_to(c, qx, qy, cx, cy);
                break;
            }
            case 'A': {
                int large = 0, sweep = 0;
                if (!s.Number(v[0]) || !s.Number(v[1]) || !s.Number(v[2]) || !s.Flag(large) || !s.Flag(sweep) ||
                    !s.Number(v[3]) || !s.Number(v[4]))
                    return;
                cx = v[3] + ox, cy = v[4] + oy;
                if (cb.arc_to) cb.arc_to(c, v[0], v[1], v[2], large, sweep, cx, cy);
                break;
            }
            default:
                return;
            }
            last = upper;
        }
    }
};

}  // namespace

bool ReadSvgBytes(const std::string& path, std::string& out) {
    std::ifstream in(win32::DiskPath(path.c_str()), std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileBytes) return false;
    std::string raw(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (size > 0 && !in.read(raw.data(), size)) return false;
    if (raw.size() < 2 || uint8_t(raw[0]) != 0x1F || uint8_t(raw[1]) != 0x8B) {
        out = std::move(raw);
        return true;
    }
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = uInt(raw.size());
    out.clear();
    char chunk[65536];
    int status = Z_OK;
    while (status == Z_OK && out.size() < kMaxInflatedBytes) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // truncated
    }
    inflateEnd(&z);
    return true;
}

bool RenderSvg(const std::string& text, const RenderCallbacks& callbacks, void* closure) {
    if (text.empty() || text.size() > size_t(INT32_MAX)) return false;
    // No network, no entity substitution, no DTD loading; recover what a
    // broken document holds.
    const int options = XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDoc* doc = xmlReadMemory(text.data(), int(text.size()), "outline.svg", nullptr, options);
    if (!doc) return false;
    if (xmlNode* root = xmlDocGetRootElement(doc)) {
        Walker walker(callbacks, closure);
        walker.Element(root, 0);
    }
    xmlFreeDoc(doc);
    return true;
}

Length ParseLength(const char* text, Orientation orientation) {
    Length l;
    l.orientation = orientation;
    if (!text) return l;
    Scanner s{text};
    if (!s.Number(l.value)) l.value = 0;
    while (*s.p == ' ') ++s.p;
    static const struct {
        const char* name;
        Unit unit;
    } units[] = {{"cm", Unit::cm}, {"em", Unit::em}, {"ex", Unit::ex}, {"in", Unit::in}, {"mm", Unit::mm},
                 {"pc", Unit::pc}, {"%", Unit::percent}, {"pt", Unit::pt}, {"px", Unit::px}};
    for (const auto& u : units)
        if (std::strncmp(s.p, u.name, std::strlen(u.name)) == 0) l.unit = u.unit;
    return l;
}

bool ParseTransform(const char* text, double m[6]) {
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(m, identity, sizeof identity);
    if (!text) return false;
    const char* p = text;
    bool any = false;
    for (;;) {
        while (*p && (IsSep(*p))) ++p;
        const char* name = p;
        while (*p && *p != '(' && !IsSep(*p)) ++p;
        const std::string fn(name, size_t(p - name));
        while (*p && IsSep(*p)) ++p;
        if (fn.empty() || *p != '(') return any;
        Scanner s{p + 1};
        double v[6];
        int n = 0;
        while (n < 6 && s.Number(v[n])) ++n;
        s.Skip();
        if (*s.p != ')') return any;
        p = s.p + 1;
        double t[6] = {1, 0, 0, 1, 0, 0};
        if (fn == "matrix" && n == 6) {
            std::memcpy(t, v, sizeof t);
        } else if (fn == "translate" && n >= 1) {
            t[4] = v[0], t[5] = n > 1 ? v[1] : 0;
        } else if (fn == "scale" && n >= 1) {
            t[0] = v[0], t[3] = n > 1 ? v[1] : v[0];
        } else if (fn == "rotate" && n >= 1) {
            const double a = v[0] * kPi / 180, cs = std::cos(a), sn = std::sin(a);
            const double px = n >= 3 ? v[1] : 0, py = n >= 3 ? v[2] : 0;
            t[0] = cs, t[1] = sn, t[2] = -sn, t[3] = cs;
            t[4] = px - cs * px + sn * py, t[5] = py - sn * px - cs * py;
        } else if (fn == "skewX" && n >= 1) {
            t[2] = std::tan(v[0] * kPi / 180);
        } else if (fn == "skewY" && n >= 1) {
            t[1] = std::tan(v[0] * kPi / 180);
        } else {
            return any;
        }
        Multiply(m, t);
        any = true;
    }
}

}  // namespace io::svg
