// The outlines of EPS and SVG files as spline stroke points.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/foreign/foreign_codecs.h"
#include "io/svg/svg_outline.h"
#include "paint/pens/spline_points.h"
#include "paint/tools/spline_panel.h"
#include "tests/support/temp_files.h"

namespace io {
namespace {

using paint::StrokePointList_t;

// Each test gets a folder of its own. Eps and Svg write their text to a file there, run the import
// into an empty stroke list and return it as plain points, so a test body only deals with
// coordinates and contour ends.
class Outlines : public testing::Test {
protected:
    std::string folder = testing_support::MakeTempDir("outlines");
    void TearDown() override { testing_support::RemoveTree(folder); }

    std::string Put(const std::string& name, const std::string& text) {
        testing_support::PutFile(folder, name, text);
        return folder + "/" + name;
    }
    struct Point {
        float x, y;
        bool breakAfter;
    };
    // The Sharp check sits here, so each point that passes through Eps or Svg is checked in every
    // test that uses them. LastPoint is reduced to a flag: nonzero marks the last point of a
    // contour.
    static std::vector<Point> Points(const StrokePointList_t& list) {
        std::vector<Point> out;
        for (const paint::StrokePoint& p : list) {
            EXPECT_EQ(p.Sharp, 1);
            out.push_back({p.pt2D[0], p.pt2D[1], p.LastPoint != 0});
        }
        return out;
    }
    // The import's return value is ignored. A text that draws nothing simply gives an empty
    // vector, which the case without markers relies on.
    std::vector<Point> Eps(const std::string& text, const float target[4]) {
        StrokePointList_t list;
        ImportEpsOutline(Put("a.eps", text).c_str(), list, target);
        return Points(list);
    }
    // The attributes land inside the root's opening tag, which is how a test supplies a view box.
    // Without them the root has only its namespace.
    std::vector<Point> Svg(const std::string& body, const float target[4], const char* svgAttributes = "") {
        StrokePointList_t list;
        const std::string doc = std::string("<svg xmlns='http://www.w3.org/2000/svg' ") + svgAttributes + ">" + body + "</svg>";
        ImportSvgOutline(Put("a.svg", doc).c_str(), list, target);
        return Points(list);
    }
};

// Targets equal to the drawing's box leave the points where they are.
constexpr float kTen[4] = {0, 0, 10, 10};

// Each case gives the total number of points and the indices of those that end a contour. A
// closing operator normally appends a copy of the start: three corners and h make 4 points with
// the break at 3. With an Adobe creator the same square stays at 3 points with the break at 2.
TEST_F(Outlines, EpsPathsBecomeContoursOfTheirOperators) {
    struct Case {
        const char* what;
        std::string text;
        size_t count;
        std::vector<size_t> breaks;
    } cases[] = {
        {"square closed by its start", "%%EndPageSetup\n0 0 m 10 0 l 10 10 l h\n", 4, {3}},
        {"Adobe square: close adds nothing",
         "%%Creator: Adobe Illustrator\n%%EndPageSetup\n0 0 mo 10 0 li 10 10 li cp\n", 3, {2}},
        {"creator without a name is not Adobe", "%%Creator:\n%%EndPageSetup\n0 0 m 10 0 l 10 10 l h\n", 4, {3}},
        {"a curve of twenty samples", "%%EndPageSetup\n0 0 m 0 10 10 10 10 0 c\n", 22, {21}},
        {"a line after a curve", "%%EndPageSetup\n0 0 m 0 10 10 10 10 0 c 20 0 l\n", 25, {22, 24}},
        {"a lone move-to is dropped", "%%EndPageSetup\n5 5 m 0 0 m 10 10 l\n", 2, {1}},
        {"missing operands read as 0", "%%EndPageSetup\nl 10 10 l\n", 2, {1}},
        {"closing nothing adds nothing", "%%EndPageSetup\nh 0 0 m 10 10 l\n", 2, {1}},
        {"Adobe clip drops the points so far",
         "%%Creator: Adobe\n%%EndPageSetup\n0 0 mo 3 3 li clp 5 5 li 10 10 li\n", 2, {1}},
        {"drawn after the setup when a trailer ends the header",
         "%%EndSetup\n0 0 m 10 10 l\n%%Trailer\n", 2, {1}},
        {"the trailer ends the drawing", "%%EndPageSetup\n0 0 m 10 10 l\n%%PageTrailer\n20 20 l\n", 2, {1}},
        {"no markers, no drawing", "0 0 m 10 10 l\n", 0, {}},
    };
    for (const Case& c : cases) {
        // A wrong count stops the whole test, because the checks after the loop index into these
        // same cases and would read past the end of a short vector.
        const std::vector<Point> p = Eps(c.text, kTen);
        ASSERT_EQ(p.size(), c.count) << c.what;
        std::vector<size_t> breaks;
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i].breakAfter) breaks.push_back(i);
        EXPECT_EQ(breaks, c.breaks) << c.what;
    }
    // The square's points, and the curve's repeated start and exact end.
    const std::vector<Point> square = Eps(cases[0].text, kTen);
    // The box of the square is the target itself, so the coordinates come through unscaled: index
    // 2 is the corner (10, 10) and index 3 the copy of the start that h appended.
    EXPECT_FLOAT_EQ(square[2].x, 10.0f);
    EXPECT_FLOAT_EQ(square[3].x, 0.0f);
    EXPECT_FLOAT_EQ(square[3].y, 0.0f);
    // The move-to is index 0 and the curve's 21 points are 1 to 21, beginning with the start
    // again. The line then closes the curve's contour with its end once more at 22 and opens a new
    // one at 23 and 24, hence 25 points with breaks at 22 and 24. Points are compared with each
    // other, since this drawing is 20 wide and gets scaled into the target.
    const std::vector<Point> curve = Eps(cases[4].text, kTen);
    EXPECT_EQ(curve[0].x, curve[1].x);
    EXPECT_EQ(curve[21].x, curve[22].x);  // the curve's end twice
    EXPECT_EQ(curve[22].x, curve[23].x);  // where the line starts
}

// The drawing is 200 x 100, so the smaller ratio, 400 / 200 = 2, scales both axes. The result is
// 400 x 200 and is centred in the spare height: (400 - 200) / 2 = 100. So (0, 0) goes to (0, 100)
// and (200, 100) to (400, 300), with y still growing the same way.
TEST_F(Outlines, BothImportsFitTheDrawingIntoTheTargetWithoutFlipping) {
    const float target[4] = {0, 0, 400, 400};
    const std::vector<Point> eps = Eps("%%EndPageSetup\n0 0 m 200 0 l 200 100 l\n", target);
    const std::vector<Point> svg = Svg("<path d='M0 0 L200 0 L200 100'/>", target);
    for (const std::vector<Point>* p : {&eps, &svg}) {
        // Only a lower bound, because the SVG path carries a closing copy of its start that the
        // EPS path without a closing operator lacks.
        ASSERT_GE(p->size(), 3u);
        EXPECT_FLOAT_EQ((*p)[0].x, 0.0f);
        EXPECT_FLOAT_EQ((*p)[0].y, 100.0f);
        EXPECT_FLOAT_EQ((*p)[2].x, 400.0f);
        EXPECT_FLOAT_EQ((*p)[2].y, 300.0f);
    }
}

// The counts include the closing copy: a rectangle is four corners plus one, a line two ends plus
// one. An explicit z and an open end lead to the same closed contour, and a second z must not add
// another copy.
TEST_F(Outlines, SvgShapesComeBackAsClosedContours) {
    struct Case {
        const char* what;
        const char* body;
        size_t count;
    } cases[] = {
        {"square corners with one radius zero", "<rect width='10' height='10' rx='0' ry='5'/>", 5},
        {"an open path is closed by a copy", "<path d='M0 0 L10 0 L10 10'/>", 4},
        {"a second close-path adds nothing", "<path d='M0 0 L10 0 L10 10 Z Z'/>", 4},
        {"relative and short commands", "<path d='m0 0 h10 v10 H0 z'/>", 5},
        {"a line element", "<line x1='0' y1='0' x2='10' y2='10'/>", 3},
        {"a polygon", "<polygon points='0,0 10,0 10,10'/>", 4},
        {"a zero radius arc is a line", "<path d='M0 0 A0 5 0 0 1 10 10'/>", 3},
        {"an arc ending at its start adds nothing", "<path d='M0 0 A5 5 0 0 1 0 0 L10 10'/>", 3},
        {"a broken path keeps what came before", "<path d='M0 0 L10 0 L10 10 L x 5'/>", 4},
        {"defs draw nothing", "<defs><rect width='10' height='10'/></defs>", 0},
    };
    for (const Case& c : cases) {
        const std::vector<Point> p = Svg(c.body, kTen);
        ASSERT_EQ(p.size(), c.count) << c.what;
        // The case inside defs yields no points, and front and back on an empty vector are
        // undefined.
        if (p.empty()) continue;
        EXPECT_TRUE(p.back().breakAfter) << c.what;
        EXPECT_EQ(p.back().x, p.front().x) << c.what;
        EXPECT_EQ(p.back().y, p.front().y) << c.what;
    }
    // Rounded corners: four flattened quarter ellipses inside the box.
    const std::vector<Point> rounded = Svg("<rect width='10' height='10' rx='5' ry='5'/>", kTen);
    // Sharp corners would give 5 points, so more than 12 shows that the corners were really
    // flattened into curves.
    EXPECT_GT(rounded.size(), 12u);
    for (const Point& q : rounded) {
        EXPECT_GE(q.x, -1e-4f);
        EXPECT_LE(q.x, 10.0001f);
    }
}

// Radii of 1 cannot span a chord of 10, so they grow to half the chord, 5, which puts the centre
// at its middle. The drawing is 10 wide but only 5 high, so the fit shifts it vertically; the
// chord's height is therefore taken from the first point.
TEST_F(Outlines, SvgArcWithRadiiTooSmallIsCentredOnTheChord) {
    const std::vector<Point> p = Svg("<path d='M0 0 A1 1 0 0 1 10 0'/>", kTen);
    ASSERT_EQ(p.size(), 44u);  // start, 41 samples, the end, the closing copy
    // Runs over 1 to 41, the samples alone; the start, the end and the closing copy are left out.
    for (size_t i = 1; i + 2 < p.size(); ++i)
        EXPECT_NEAR(std::hypot(p[i].x - 5.0, p[i].y - p[0].y), 5.0, 1e-4) << i;
}

TEST_F(Outlines, SvgLengthsTransformsAndCompressedFiles) {
    // Percentages against the view box; without one they are 0.
    const float box[4] = {0, 0, 50, 10};
    const std::vector<Point> p = Svg("<rect width='100%' height='10'/>", box, "viewBox='0 0 50 20'");
    ASSERT_EQ(p.size(), 5u);
    EXPECT_FLOAT_EQ(p[1].x, 50.0f);
    const float wide[4] = {0, 0, 1000, 1000};
    const std::vector<Point> q = Svg("<g><rect width='100%' height='10'/></g>", wide);
    ASSERT_EQ(q.size(), 5u);
    for (const Point& pt : q) EXPECT_EQ(pt.x, 0.0f);  // one vertical line: not fitted
    // Nested groups: the child's translation is scaled by the parent.
    const std::vector<Point> nested =
        Svg("<g transform='scale(2)'><g transform='translate(10,0)'><line x1='0' y1='0' x2='1' y2='0'/></g></g>", kTen);
    // The line has no height, so it is not fitted and the raw coordinates show. The child's
    // translation applies first and the parent's scale second: (0 + 10) * 2 = 20 and (1 + 10) * 2
    // = 22. The other order would give 10 and 12.
    ASSERT_EQ(nested.size(), 3u);
    EXPECT_FLOAT_EQ(nested[0].x, 20.0f);
    EXPECT_FLOAT_EQ(nested[1].x, 22.0f);

    // A gzip document named ".svg" reads like the plain one.
    const std::string plain = "<svg xmlns='http://www.w3.org/2000/svg'><path d='M0 0 L10 0 L10 10'/></svg>";
    // compressBound allows for the zlib wrapper; the extra bytes leave room for the longer gzip
    // header and trailer, so a single deflate call can finish the stream.
    std::vector<uint8_t> packed(compressBound(uLong(plain.size())) + 32);
    z_stream z{};
    // Adding 16 to the window bits makes deflate write a gzip wrapper instead of a zlib one.
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = uInt(plain.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
    StrokePointList_t gz, cut;
    ASSERT_TRUE(ImportSvgOutline(Put("z.svg", std::string(packed.begin(), packed.end())).c_str(), gz, kTen));
    EXPECT_EQ(gz.Count(), 4);
    // Broken and unreadable files append nothing.
    for (const std::string& bad : {Put("cut.svg", std::string(packed.begin(), packed.begin() + 12)),
                                   Put("junk.svg", "\x01\x02 not xml"), folder + "/missing.svg"}) {
        // All three files go through both imports into the same list, so the single count after
        // the loop covers the six calls.
        EXPECT_FALSE(ImportSvgOutline(bad.c_str(), cut, kTen)) << bad;
        EXPECT_FALSE(ImportEpsOutline(bad.c_str(), cut, kTen)) << bad;
    }
    EXPECT_EQ(cut.Count(), 0);
}

TEST(SvgOutlineState, UnitTableAndTransformComposition) {
    SvgImportState s;
    s.fontSize = 72;
    // Percentages take 200 horizontally and 100 vertically. Otherwise the base is sqrt((200² +
    // 100²) / 2) = 158.11, half of which is the 79.057 below. The absolute units share one scale
    // of 100 units to the inch, so 2.54 cm, 72 pt and 6 pc all come to 100.
    s.viewBox = {0, 0, 200, 100};
    using svg::Orientation;
    using svg::Unit;
    struct Case {
        double value;
        Unit unit;
        Orientation orientation;
        double units;
    } cases[] = {
        {7, Unit::px, Orientation::other, 7},          {1, Unit::in, Orientation::other, 100},
        {2.54, Unit::cm, Orientation::other, 100},     {25.4, Unit::mm, Orientation::other, 100},
        {72, Unit::pt, Orientation::other, 100},       {6, Unit::pc, Orientation::other, 100},
        {1, Unit::em, Orientation::other, 1},          {1, Unit::ex, Orientation::other, 0.45},
        {50, Unit::percent, Orientation::horizontal, 100}, {50, Unit::percent, Orientation::vertical, 50},
        {50, Unit::percent, Orientation::other, 79.05694150420949},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SvgLengthToUnits({c.value, c.unit, c.orientation}, s), c.units, 1e-9) << c.value;
    const svg::Length parsed = svg::ParseLength("2.5cm", Orientation::vertical);
    EXPECT_EQ(parsed.unit, Unit::cm);
    EXPECT_EQ(parsed.value, 2.5);
    EXPECT_EQ(svg::ParseLength("abc", Orientation::other).value, 0.0);

    // The given matrix first, then the enclosing group's.
    s.stack.push_back({2, 0, 0, 2, 10, 5});
    const double m[6] = {1, 0, 0, 1, 3, 4};
    // The translation (3, 4) passes through the group's scale and offset: 2 * 3 + 10 = 16 and 2 *
    // 4 + 5 = 13.
    ApplySvgTransform(s, m);
    const double expected[6] = {2, 0, 0, 2, 16, 13};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(s.transform[i], expected[i]) << i;
    double t[6];
    // In a list the rightmost entry acts on a point first, so the offset stays 10; the reverse
    // order would scale it to 20. A translate with one argument leaves y at 0.
    ASSERT_TRUE(svg::ParseTransform("translate(10) scale(2, 3)", t));
    const double list[6] = {2, 0, 0, 3, 10, 0};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(t[i], list[i]) << i;
    ASSERT_TRUE(svg::ParseTransform("rotate(90)", t));
    EXPECT_NEAR(t[1], 1.0, 1e-12);
    EXPECT_NEAR(t[2], -1.0, 1e-12);
}

// The panel loads into a global stroke list. Loading replaces its content even on failure: the
// four points of the first file are gone after the broken one.
TEST_F(Outlines, TheSplinePanelLoadsAnSvgIntoTheStroke) {
    paint::StrokePointList.NValues = 0;
    paint::LoadSplinePath(Put("panel.svg", "<svg><path d='M0 0 L10 0 L10 10'/></svg>"));
    EXPECT_EQ(paint::StrokePointList.Count(), 4);
    paint::LoadSplinePath(Put("broken.svg", "<<<"));
    EXPECT_EQ(paint::StrokePointList.Count(), 0);
    // The list outlives the test, so it is emptied even if the check above failed.
    paint::StrokePointList.NValues = 0;
}

}  // namespace
}  // namespace io
