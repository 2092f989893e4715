// The outlines of an EPS file: not a PostScript interpreter, but a scan for
// the path operators of the page, their operands taken from the tokens just
// before them, curves flattened into polylines.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "io/foreign/foreign_codecs.h"
#include "io/foreign/outline_contour.h"
#include "platform/win32/diskfile.h"

namespace io {
namespace {

// Larger files are not drawings this import is meant for.
constexpr std::streamoff kMaxEpsBytes = std::streamoff(256) << 20;
// Header lines are read in pieces of at most this many characters.
constexpr size_t kHeaderLine = 255;
// Each curve gives this many samples plus its exact end point, so 21 points.
constexpr int kCurveSegments = 20;

// The cast matters: isspace is undefined for negative values, which a plain char above 127 can
// have.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The views point into the line's own text, which must outlive them.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The longest leading number of the token; 0 for none and for non-finite values.
double Number(std::string_view token) {
    // strtod needs a terminated string and a view has none, so at most 63 characters are copied.
    // Text behind the number is ignored: "12abc" gives 12.
    char buffer[64];
    const size_t n = std::min(token.size(), sizeof buffer - 1);
    std::memcpy(buffer, token.data(), n);
    buffer[n] = 0;
    const double v = std::strtod(buffer, nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// Works in two steps that must run in this order: HeaderEnd finds the start of the drawing and
// picks the operator names, then Draw reads the operators by those names and fills contours.
class EpsOutlineReader {
public:
    std::vector<OutlineContour> contours;
    const char* names[4] = {"m", "l", "c", "h"};  // move, line, curve, close
    bool adobe = false;

    // Where the drawing starts, or npos when the header never ends.
    size_t HeaderEnd(const std::string& text) {
        // Where to start if no %%EndPageSetup comes before the trailer: behind the last
        // %%EndSetup, or at the beginning of the text when there was none.
        size_t resume = 0;
        size_t at = 0;
        while (at < text.size()) {
            const size_t newline = text.find('\n', at);
            size_t lineEnd = newline == std::string::npos ? text.size() : newline;
            size_t next = newline == std::string::npos ? text.size() : newline + 1;
            // A line of 600 characters is read as pieces of 255, 255 and 90, each looked at as a
            // line of its own.
            if (lineEnd - at > kHeaderLine) lineEnd = next = at + kHeaderLine;
            const std::vector<std::string_view> t = Tokens(std::string_view(text).substr(at, lineEnd - at));
            // Moved on before the checks, so the positions returned lie behind the line that was
            // recognised.
            at = next;
            if (t.empty()) continue;
            if (t[0] == "%%Creator:") {
                if (t.size() > 1 && t[1] == "Adobe") {
                    static const char* const adobeNames[4] = {"mo", "li", "cv", "cp"};
                    for (int i = 0; i < 4; ++i) names[i] = adobeNames[i];
                    adobe = true;
                }
            } else if (t[0] == "%%EndSetup") {
                resume = at;
            } else if (t[0] == "%%EndPageSetup") {
                return at;
            } else if (t[0] == "%%PageTrailer" || t[0] == "%%Trailer") {
                return resume;
            }
        }
        return std::string::npos;
    }

    // Keeps one contour open and stores it when a move begins another, when lines and curves
    // alternate, or at the end. Lines and curves go into separate contours, told apart by
    // curveRun.
    void Draw(std::string_view text) {
        OutlineContour c;
        OutlinePoint current{0, 0}, start{0, 0};
        int previous = -1;
        // The last six tokens are all an operator reads.
        std::string_view history[6];
        size_t count = 0;
        // The k-th token before the current one, which is put into the history only after it was
        // handled. For "10 20 m", back(2) is 10 and back(1) is 20. A token that does not exist
        // counts as 0.
        auto back = [&](size_t k) { return k <= count && k <= 6 ? Number(history[(count - k) % 6]) : 0.0; };
        auto store = [&](OutlineContour& from) { contours.push_back(from); };
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && IsSpace(text[i])) ++i;
            const size_t begin = i;
            while (i < text.size() && !IsSpace(text[i])) ++i;
            if (i == begin) break;
            const std::string_view s = text.substr(begin, i - begin);
            if (s == "%%PageTrailer" || s == "%%Trailer") break;
            // Drops the points gathered so far, so that they are not stored as an outline.
            if (adobe && s == "clp") c.points.clear();
            int op = -1;
            for (int k = 0; k < 4; ++k)
                if (s == names[k]) op = k;
            if (op == 0) {
                // A contour of a single point draws nothing and is dropped.
                if (c.points.size() >= 2) store(c);
                c.points.clear();
                c.closed = c.curveRun = 0;
                current = {back(2), back(1)};
                c.points.push_back(current);
                start = current;
            } else if (op == 1) {
                // A line after a curve ends the curve's contour. The new one begins at the same
                // point, so the two still meet.
                if (c.curveRun) {
                    c.points.push_back(current);
                    store(c);
                    c.points.clear();
                    c.points.push_back(current);
                }
                c.curveRun = 0;
                current = {back(2), back(1)};
                c.points.push_back(current);
            } else if (op == 2) {
                // A curve after a line likewise begins a new contour. Right after a move there is
                // only the start point, and the curve goes on from it.
                if (!c.curveRun && previous != 0) {
                    c.points.push_back(current);
                    store(c);
                    c.points.clear();
                    c.points.push_back(current);
                }
                c.curveRun = 1;
                // For "1 2 3 4 5 6 c" the control points are (1, 2) and (3, 4) and the end is (5,
                // 6).
                const float p[4][2] = {{float(current.x), float(current.y)},
                                       {float(back(6)), float(back(5))},
                                       {float(back(4)), float(back(3))},
                                       {float(back(2)), float(back(1))}};
                for (int k = 0; k < kCurveSegments; ++k) {
                    const float t = float(k) / float(kCurveSegments), u = 1.0f - t;
                    // The weights of a cubic Bezier curve, which add up to 1: at t = 0.5 they are
                    // 0.125, 0.375, 0.375 and 0.125. t stops at 0.95; the end point is added below
                    // without the rounding of the floats.
                    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
                    c.points.push_back({double(w0 * p[0][0] + w1 * p[1][0] + w2 * p[2][0] + w3 * p[3][0]),
                                        double(w0 * p[0][1] + w1 * p[1][1] + w2 * p[2][1] + w3 * p[3][1])});
                }
                current = {back(2), back(1)};
                c.points.push_back(current);
            } else if (op == 3) {
                // An empty contour gets nothing to close.
                if (!adobe && !c.points.empty() && !(c.points.front() == c.points.back())) c.points.push_back(start);
                // Closing only marks the contour; it is stored by the next move or at the end of
                // the text.
                c.closed = 1;
            }
            // Operands and unknown tokens leave this alone, so it names the last path operator
            // even with numbers in between.
            if (op >= 0) previous = op;
            history[count % 6] = s;
            ++count;
        }
        // The last contour has no move behind it to store it.
        if (c.points.size() >= 2) store(c);
    }
};

}  // namespace

// False when the file cannot be read, is empty or too large, has no recognisable end of header, or
// yields no points. The list is not touched before the drawing has been scanned.
bool ImportEpsOutline(const char* path, paint::StrokePointList_t& list, const float target[4]) {
    if (!path || !target) return false;
    // Opened at its end, so that tellg gives the size; the read below has to go back to the start
    // first.
    std::ifstream in(win32::DiskPath(path), std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxEpsBytes) return false;
    std::string text(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(text.data(), size)) return false;

    EpsOutlineReader reader;
    const size_t start = reader.HeaderEnd(text);
    if (start == std::string::npos) return false;
    reader.Draw(std::string_view(text).substr(start));
    // The list may already hold points from elsewhere, so success is judged by its growth. The
    // flag passed with each point is true for the last one of its contour.
    const int before = list.NValues;
    for (const OutlineContour& c : reader.contours)
        for (size_t i = 0; i < c.points.size(); ++i)
            AppendOutlinePoint(list, c.points[i].x, c.points[i].y, i + 1 == c.points.size());
    if (list.NValues == before) return false;
    FitOutlinePoints(list, target);
    return true;
}

}  // namespace io
