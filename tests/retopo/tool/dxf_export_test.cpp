/*
 * Writes the UV contours of small polygon meshes to a DXF file and checks both the text and the
 * returned report. Quad and Rect build the meshes, the fixture writes into a temporary folder and
 * reads the file back, and Entities strips the fixed header and trailer so that the polylines can
 * be compared alone. Contours follow UV connectivity, scaled to surface units, and the report
 * gives their number, total length and the stretch between surface and UVs. Measuring does not
 * depend on the file: the report is filled even when the file can't be opened.
 */
#include "retopo/tool/dxf_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comms/io/polymesh.h"
#include "tests/support/temp_files.h"

namespace retopo {
namespace {

using testing_support::MakeTempDir;
using testing_support::ReadFile;
using testing_support::RemoveTree;

// A quad over four new positions and texture coordinates.
void Quad(comms::PolyMesh& m, const comms::cVec3 (&p)[4], const comms::cVec2 (&t)[4]) {
    // The counts are taken before anything is added, so the corners below refer to this quad's own
    // entries even when the mesh already holds others.
    const int p0 = m.positions.count, t0 = m.uvs.count;
    for (int i = 0; i < 4; ++i) {
        m.positions.Add(p[i]);
        m.uvs.Add(t[i]);
    }
    // The header states the corner count and the corner records must follow it at once.
    m.AddHeader(4, 0, 0);
    for (int i = 0; i < 4; ++i) m.AddCorner(p0 + i, t0 + i);
}

// A w x h rectangle in 3D over the UV square at (u, v) of side s.
void Rect(comms::PolyMesh& m, float w, float h, float u = 0, float v = 0, float s = 1) {
    // The UV square keeps its side s whatever w and h are, so unequal w and h produce stretch.
    Quad(m, {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}}, {{u, v}, {u + s, v}, {u + s, v + s}, {u, v + s}});
}

class DxfExport : public testing::Test {
protected:
    // Runs before each test, so no test sees a file written by another.
    void SetUp() override { dir = MakeTempDir("quil_dxf_"); }
    void TearDown() override { RemoveTree(dir); }
    // Returns the file's text; the report is handed out only when the caller passes a pointer.
    std::string Write(comms::PolyMesh& m, DxfContourReport* report = nullptr) {
        const std::string path = dir + "/out.dxf";
        const DxfContourReport r = WriteUVContoursDxf(m, path.c_str());
        if (report) *report = r;
        return ReadFile(path);
    }
    std::string dir;
};

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The entity text between the header and the trailer.
std::string Entities(const std::string& file) {
    const std::string& h = DxfHeaderText();
    const std::string& t = DxfTrailerText();
    // Without this check the unsigned subtraction below would wrap round for a file shorter than
    // the two fixed parts.
    if (file.size() < h.size() + t.size()) return "<short>";
    // Cuts by length alone and does not compare the parts cut off, so a test that cares about them
    // has to check them itself.
    return file.substr(h.size(), file.size() - h.size() - t.size());
}

TEST_F(DxfExport, FixedSectionsAreReleaseFourteenTextWithLineFeeds) {
    const std::string& h = DxfHeaderText();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(h.rfind("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1014\n  9\n$HANDSEED\n  5\nFFFF\n"
                      "  9\n$MEASUREMENT\n 70\n     1\n",
                      0),
              0u);
    EXPECT_NE(h.find("  3\nSolid line\n"), std::string::npos);
    // The LAYER table's two flags stand unpadded; others take six columns.
    EXPECT_NE(h.find("AcDbSymbolTable\n 70\n1\n  0\nLAYER\n"), std::string::npos);
    EXPECT_NE(h.find("AcDbLayerTableRecord\n  2\n0\n 70\n0\n  6\nCONTINUOUS\n"), std::string::npos);
    EXPECT_NE(h.find("  2\n*ACTIVE\n 70\n     0\n"), std::string::npos);
    EXPECT_NE(h.find("105\n27\n"), std::string::npos);
    EXPECT_NE(h.find("288\n     0\n"), std::string::npos);
    EXPECT_NE(h.find("  3\n\n 72\n    65\n"), std::string::npos);  // an empty value line
    EXPECT_TRUE(EndsWith(h, "\n  0\nSECTION\n  2\nENTITIES\n"));
    // Line ends must be bare line feeds on each platform, so the writer may not let text mode
    // insert carriage returns.
    EXPECT_EQ(h.find('\r'), std::string::npos);
    const std::string& t = DxfTrailerText();
    EXPECT_EQ(t.rfind("  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n330\n0\n", 0), 0u);
    EXPECT_TRUE(EndsWith(t, "\n  0\nENDSEC\n  0\nEOF\n"));
}

TEST_F(DxfExport, SquareQuadIsOneClosedPolylineOfFivePoints) {
    comms::PolyMesh m;
    // The UV square has side 1 and the surface side 2, so the points are written at 0 and 2 and
    // the contour is 4 * 2 = 8 long.
    Rect(m, 2, 2);  // two surface units per UV unit
    DxfContourReport r;
    const std::string file = Write(m, &r);
    EXPECT_TRUE(r.written);
    EXPECT_FALSE(r.stretched);
    EXPECT_NEAR(r.stretchPercent, 0.0, 1e-9);
    EXPECT_NEAR(r.contourLength, 8.0, 1e-6);
    EXPECT_EQ(r.polylines, 1);
    // Group 90 announces five points for four corners: the outline is closed by repeating the
    // first point, while the flag in group 70 stays 0.
    EXPECT_EQ(Entities(file),
              " 0\nLWPOLYLINE\n  5\n100\n100\nAcDbEntity\n  8\n0\n 62\n7\n100\nAcDbPolyline\n 90\n5\n 70\n0\n"
              "10\n0.000000\n20\n0.000000\n30\n0.0\n"
              "10\n2.000000\n20\n0.000000\n30\n0.0\n"
              "10\n2.000000\n20\n2.000000\n30\n0.0\n"
              "10\n0.000000\n20\n2.000000\n30\n0.0\n"
              "10\n0.000000\n20\n0.000000\n30\n0.0\n");
}

TEST_F(DxfExport, IslandsAndSeamsGiveOnePolylineEach) {
    comms::PolyMesh m;
    Rect(m, 1, 1, 0, 0);
    // Lies exactly over the first rectangle in 3D but has its own UV square from u = 2 to 3, so
    // each island gives a contour of length 4.
    Rect(m, 1, 1, 2, 0);
    DxfContourReport r;
    Entities(Write(m, &r));
    EXPECT_EQ(r.polylines, 2);
    EXPECT_NEAR(r.contourLength, 8.0, 1e-6);

    // Two quads sharing a 3D edge, each with its own UVs: the seam is a
    // contour on both sides.
    comms::PolyMesh s;
    for (comms::cVec3 p : {comms::cVec3(0, 0, 0), comms::cVec3(1, 0, 0), comms::cVec3(1, 1, 0), comms::cVec3(0, 1, 0),
                           comms::cVec3(2, 0, 0), comms::cVec3(2, 1, 0)})
        s.positions.Add(p);
    for (comms::cVec2 t : {comms::cVec2(0, 0), comms::cVec2(1, 0), comms::cVec2(1, 1), comms::cVec2(0, 1),
                           comms::cVec2(3, 0), comms::cVec2(4, 0), comms::cVec2(4, 1), comms::cVec2(3, 1)})
        s.uvs.Add(t);
    s.AddHeader(4, 0, 0);
    for (int i = 0; i < 4; ++i) s.AddCorner(i, i);
    s.AddHeader(4, 0, 0);
    // Positions 1 and 2 are shared with the first quad while the UV indices 4 to 7 are new, so the
    // quads join in 3D but not in UV space.
    const int pos[4] = {1, 4, 5, 2};
    for (int i = 0; i < 4; ++i) s.AddCorner(pos[i], 4 + i);
    Write(s, &r);
    EXPECT_EQ(r.polylines, 2);
    // The outline of the joined 2 x 1 shape is 6; the seam of length 1 counts once for each side,
    // which makes 8.
    EXPECT_NEAR(r.contourLength, 8.0, 1e-6);
}

TEST_F(DxfExport, StretchWarningBelowRatioOf0996) {
    struct Case {
        float w, h;
        bool warned;
        const char* percent;
    };
    // 99 / 100 is a ratio of 0.99, below the limit, and is reported as 1 percent. 997 / 1000 is
    // 0.997, just above it, so 0.3 percent raises no warning.
    for (const Case c : {Case{100, 99, true, "1.000000"}, Case{1000, 997, false, "0.300000"}}) {
        comms::PolyMesh m;
        Rect(m, c.w, c.h);
        DxfContourReport r;
        Write(m, &r);
        EXPECT_EQ(r.stretched, c.warned) << c.h;
        char text[64];
        // The format prints six decimals followed by a full stop and a percent sign, as in
        // 1.000000.%, hence the suffix added to the expected text.
        std::snprintf(text, sizeof text, "%03f.%%", r.stretchPercent);
        EXPECT_EQ(std::string(text), std::string(c.percent) + ".%") << c.h;
    }
}

TEST_F(DxfExport, NoUVsLeaveHeaderAndTrailerOnly) {
    comms::PolyMesh m;
    for (comms::cVec3 p : {comms::cVec3(0, 0, 0), comms::cVec3(1, 0, 0), comms::cVec3(1, 1, 0)}) m.positions.Add(p);
    m.AddHeader(3, 0, 0);
    // Corners are added without a UV index, so there is no UV edge to trace.
    for (int i = 0; i < 3; ++i) m.AddCorner(i);
    DxfContourReport r;
    const std::string file = Write(m, &r);
    EXPECT_EQ(file, DxfHeaderText() + DxfTrailerText());
    // With no UV area to compare, the stretch counts as total and the warning is raised.
    EXPECT_NEAR(r.stretchPercent, 100.0, 1e-9);
    EXPECT_TRUE(r.stretched);
    EXPECT_EQ(r.contourLength, 0);
}

TEST_F(DxfExport, BranchingContourEnds) {
    // Two UV triangles touching at one UV vertex (index 0): vertex 0 has two
    // outgoing contour edges.
    comms::PolyMesh m;
    for (comms::cVec3 p : {comms::cVec3(0, 0, 0), comms::cVec3(1, 0, 0), comms::cVec3(1, 1, 0), comms::cVec3(-1, 0, 0),
                           comms::cVec3(-1, -1, 0)})
        m.positions.Add(p);
    for (comms::cVec2 t : {comms::cVec2(0, 0), comms::cVec2(1, 0), comms::cVec2(1, 1), comms::cVec2(-1, 0),
                           comms::cVec2(-1, -1)})
        m.uvs.Add(t);
    m.AddHeader(3, 0, 0);
    for (int i : {0, 1, 2}) m.AddCorner(i, i);
    m.AddHeader(3, 0, 0);
    for (int i : {0, 3, 4}) m.AddCorner(i, i);
    DxfContourReport r;
    const std::string file = Write(m, &r);
    EXPECT_TRUE(r.written);
    // At the shared vertex the walk may take either outgoing edge, so one or two polylines are
    // both accepted. What matters is that it ends and the trailer still closes the file.
    EXPECT_GE(r.polylines, 1);
    EXPECT_LE(r.polylines, 2);
    EXPECT_EQ(file.substr(file.size() - DxfTrailerText().size()), DxfTrailerText());
}

TEST_F(DxfExport, FileThatCannotBeOpenedStillMeasures) {
    comms::PolyMesh m;
    Rect(m, 1, 1);
    // The temporary folder is new and has no such subfolder, so opening the file fails.
    const DxfContourReport r = WriteUVContoursDxf(m, (dir + "/missing/folder/out.dxf").c_str());
    EXPECT_FALSE(r.written);
    // The unit square's outline, 4 * 1, measured although nothing was written.
    EXPECT_NEAR(r.contourLength, 4.0, 1e-6);
}

}  // namespace
}  // namespace retopo
