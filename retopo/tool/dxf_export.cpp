// The DXF contour export of the retopology room.
#include "retopo/tool/dxf_export.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "comms/io/meshtext.h"
#include "comms/io/polymesh.h"
#include "platform/win32/diskfile.h"
#include "retopo/tool/retopo_room_tool.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"

namespace retopo {

namespace {

// The fixed sections, one object per entry as group code and value pairs
// split at blanks: "~" stands for a blank inside a value, "()" for an empty
// value, and a value starting with "!" is written without the six-column
// alignment its code would otherwise take.
const char* const kHeaderObjects[] = {
    "0 SECTION 2 HEADER 9 $ACADVER 1 AC1014 9 $HANDSEED 5 FFFF 9 $MEASUREMENT 70 1",
    "0 ENDSEC",
    "0 SECTION 2 TABLES",
    "0 TABLE 2 VPORT 5 8 330 0 100 AcDbSymbolTable 70 4",
    "0 VPORT 5 2E 330 8 100 AcDbSymbolTableRecord 100 AcDbViewportTableRecord 2 *ACTIVE 70 0 10 0.0 20 0.0 "
    "11 1.0 21 1.0 12 210.0 22 148.5 13 0.0 23 0.0 14 10.0 24 10.0 15 10.0 25 10.0 16 0.0 26 0.0 36 1.0 17 0.0 "
    "27 0.0 37 0.0 40 341.0 41 1.24 42 50.0 43 0.0 44 0.0 50 0.0 51 0.0 71 0 72 100 73 1 74 3 75 0 76 0 77 0 78 0",
    "0 ENDTAB",
    "0 TABLE 2 LTYPE 5 5 330 0 100 AcDbSymbolTable 70 1",
    "0 LTYPE 5 14 330 5 100 AcDbSymbolTableRecord 100 AcDbLinetypeTableRecord 2 BYBLOCK 70 0 3 () 72 65 73 0 "
    "40 0.0",
    "0 LTYPE 5 15 330 5 100 AcDbSymbolTableRecord 100 AcDbLinetypeTableRecord 2 BYLAYER 70 0 3 () 72 65 73 0 "
    "40 0.0",
    "0 LTYPE 5 16 330 5 100 AcDbSymbolTableRecord 100 AcDbLinetypeTableRecord 2 CONTINUOUS 70 0 3 Solid~line "
    "72 65 73 0 40 0.0",
    "0 ENDTAB",
    "0 TABLE 2 LAYER 5 2 100 AcDbSymbolTable 70 !1",
    "0 LAYER 5 50 100 AcDbSymbolTableRecord 100 AcDbLayerTableRecord 2 0 70 !0 6 CONTINUOUS",
    "0 ENDTAB",
    "0 TABLE 2 STYLE 5 3 330 0 100 AcDbSymbolTable 70 1",
    "0 STYLE 5 11 330 3 100 AcDbSymbolTableRecord 100 AcDbTextStyleTableRecord 2 STANDARD 70 0 40 0.0 41 1.0 "
    "50 0.0 71 0 42 2.5 3 txt 4 ()",
    "0 ENDTAB",
    "0 TABLE 2 VIEW 5 6 330 0 100 AcDbSymbolTable 70 0",
    "0 ENDTAB",
    "0 TABLE 2 UCS 5 7 330 0 100 AcDbSymbolTable 70 0",
    "0 ENDTAB",
    "0 TABLE 2 APPID 5 9 330 0 100 AcDbSymbolTable 70 2",
    "0 APPID 5 12 330 9 100 AcDbSymbolTableRecord 100 AcDbRegAppTableRecord 2 ACAD 70 0",
    "0 ENDTAB",
    "0 TABLE 2 DIMSTYLE 5 A 330 0 100 AcDbSymbolTable 70 1",
    "0 DIMSTYLE 105 27 330 A 100 AcDbSymbolTableRecord 100 AcDbDimStyleTableRecord 2 ISO-25 70 0 3 () 4 () "
    "5 () 6 () 7 () 40 1.0 41 2.5 42 0.625 43 3.75 44 1.25 45 0.0 46 0.0 47 0.0 48 0.0 140 2.5 141 2.5 142 0.0 "
    "143 0.03937007874016 144 1.0 145 0.0 146 1.0 147 0.625 71 0 72 0 73 0 74 0 75 0 76 0 77 1 78 8 170 0 "
    "171 3 172 1 173 0 174 0 175 0 176 0 177 0 178 0 270 2 271 2 272 2 273 2 274 3 340 11 275 0 280 0 281 0 "
    "282 0 283 0 284 8 285 0 286 0 287 3 288 0",
    "0 ENDTAB",
    "0 TABLE 2 BLOCK_RECORD 5 1 330 0 100 AcDbSymbolTable 70 1",
    "0 BLOCK_RECORD 5 1F 330 1 100 AcDbSymbolTableRecord 100 AcDbBlockTableRecord 2 *MODEL_SPACE",
    "0 BLOCK_RECORD 5 1B 330 1 100 AcDbSymbolTableRecord 100 AcDbBlockTableRecord 2 *PAPER_SPACE",
    "0 ENDTAB",
    "0 ENDSEC",
    "0 SECTION 2 BLOCKS",
    "0 BLOCK 5 20 330 1F 100 AcDbEntity 8 0 100 AcDbBlockBegin 2 *MODEL_SPACE 70 0 10 0.0 20 0.0 30 0.0 "
    "3 *MODEL_SPACE 1 ()",
    "0 ENDBLK 5 21 330 1F 100 AcDbEntity 8 0 100 AcDbBlockEnd",
    "0 BLOCK 5 1C 330 1B 100 AcDbEntity 67 1 8 0 100 AcDbBlockBegin 2 *PAPER_SPACE 1 ()",
    "0 ENDBLK 5 1D 330 1B 100 AcDbEntity 67 1 8 0 100 AcDbBlockEnd",
    "0 ENDSEC",
    "0 SECTION 2 ENTITIES",
};

const char* const kTrailerObjects[] = {
    "0 ENDSEC",
    "0 SECTION 2 OBJECTS",
    "0 DICTIONARY 5 C 330 0 100 AcDbDictionary 3 ACAD_GROUP 350 D 3 ACAD_MLINESTYLE 350 17",
    "0 DICTIONARY 5 D 330 C 100 AcDbDictionary",
    "0 DICTIONARY 5 1A 330 C 100 AcDbDictionary",
    "0 DICTIONARY 5 17 330 C 100 AcDbDictionary 3 STANDARD 350 18",
    "0 DICTIONARY 5 19 330 C 100 AcDbDictionary",
    "0 ENDSEC",
    "0 EOF",
};

// Integer values of these codes stand right-aligned in six columns.
bool AlignedIntegerCode(int code) {
    return code == 67 || (code >= 70 && code <= 78) || (code >= 170 && code <= 178) ||
           (code >= 270 && code <= 275) || (code >= 280 && code <= 288);
}

std::string GroupText(const char* const* objects, size_t count) {
    std::string out;
    char line[64];
    for (size_t i = 0; i < count; ++i) {
        std::istringstream words(objects[i]);
        std::string code, value;
        while (words >> code >> value) {
            const int c = std::atoi(code.c_str());
            std::snprintf(line, sizeof line, "%3d\n", c);
            out += line;
            if (value == "()") {
                value.clear();
            } else if (value[0] == '!') {
                value.erase(0, 1);
            } else if (AlignedIntegerCode(c)) {
                std::snprintf(line, sizeof line, "%6d", std::atoi(value.c_str()));
                value = line;
            }
            for (char& ch : value)
                if (ch == '~') ch = ' ';
            out += value + "\n";
        }
    }
    return out;
}

std::string Coordinate(double x) { return comms::FloatToText(float(x)); }

}  // namespace

const std::string& DxfHeaderText() {
    static const std::string text = GroupText(kHeaderObjects, sizeof kHeaderObjects / sizeof *kHeaderObjects);
    return text;
}

const std::string& DxfTrailerText() {
    static const std::string text = GroupText(kTrailerObjects, sizeof kTrailerObjects / sizeof *kTrailerObjects);
    return text;
}

DxfContourReport WriteUVContoursDxf(comms::PolyMesh& mesh, const char* path,
                                    const std::function<void(const DxfContourReport&)>& beforeWrite) {
    DxfContourReport report;
    const int positionCount = mesh.positions.count;
    const int uvCount = mesh.uvs.count;
    // (texture index, next texture index) of every polygon edge with a UV length.
    std::map<std::pair<int, int>, int> edges;
    double total3D = 0, totalUV = 0;
    double smallest = 3.4028235e38, largest = 1.17549435e-38;
    const int records = mesh.polygons.count;
    for (int at = 0; at < records;) {
        const int n = mesh.polygons[at].Count();
        if (n < 0 || at + 1 + n > records) break;
        for (int i = 0; i < n; ++i) {
            const comms::RawPolyRecord& c0 = mesh.polygons[at + 1 + i];
            const comms::RawPolyRecord& c1 = mesh.polygons[at + 1 + (i + 1) % n];
            const int p0 = c0.Position(), p1 = c1.Position();
            if (p0 < 0 || p1 < 0 || p0 >= positionCount || p1 >= positionCount) continue;
            const comms::cVec3 d = mesh.positions[p1] - mesh.positions[p0];
            const double l3 = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
            const int t0 = c0.Uv(), t1 = c1.Uv();
            if (t0 < 0 || t1 < 0 || t0 >= uvCount || t1 >= uvCount) continue;
            const double du = double(mesh.uvs[t1].x) - mesh.uvs[t0].x, dv = double(mesh.uvs[t1].y) - mesh.uvs[t0].y;
            const double l2 = std::sqrt(du * du + dv * dv);
            if (!(l2 > 0)) continue;
            const double ratio = l3 / l2;
            smallest = std::min(smallest, ratio);
            largest = std::max(largest, ratio);
            total3D += l3;
            totalUV += l2;
            edges.emplace(std::make_pair(t0, t1), at);
        }
        at += 1 + n;
    }

    double r = largest / smallest;
    if (r > 1) r = 1 / r;
    report.stretchPercent = 100 - r * 100;
    report.stretched = r < 0.996;

    // Without an edge that has UVs there is nothing to scale or to outline.
    const double scale = totalUV > 0 ? total3D / totalUV : 1.0;
    for (int i = 0; i < uvCount; ++i) {
        mesh.uvs[i].x = float(mesh.uvs[i].x * scale);
        mesh.uvs[i].y = float(mesh.uvs[i].y * scale);
    }

    // Seams of the layout are contours as well as its open borders.
    std::multimap<int, int> graph;
    for (const auto& e : edges) {
        const int a = e.first.first, b = e.first.second;
        if (edges.count(std::make_pair(b, a))) continue;
        graph.emplace(a, b);
        const double du = double(mesh.uvs[b].x) - mesh.uvs[a].x, dv = double(mesh.uvs[b].y) - mesh.uvs[a].y;
        report.contourLength += std::sqrt(du * du + dv * dv);
    }

    if (beforeWrite) beforeWrite(report);
    FILE* file = path && *path ? std::fopen(win32::DiskPath(path).c_str(), "wb") : nullptr;
    if (!file) return report;
    std::string text = DxfHeaderText();
    char line[160];
    while (!graph.empty()) {
        std::vector<int> points{graph.begin()->first, graph.begin()->second};
        // Contours that branch (islands touching at one UV vertex) would walk
        // forever: a vertex already listed is not taken again, except the
        // first, which closes the contour.
        for (size_t k = 1; k < points.size() && points.back() != points.front(); ++k) {
            const auto range = graph.equal_range(points[k]);
            for (auto it = range.first; it != range.second; ++it) {
                const int next = it->second;
                if (next == points.front()) {
                    points.push_back(next);
                    break;
                }
                bool listed = false;
                for (int p : points) listed = listed || p == next;
                if (!listed) points.push_back(next);
            }
        }
        const bool closed = points.size() > 1 && points.back() == points.front();
        std::snprintf(line, sizeof line,
                      " 0\nLWPOLYLINE\n  5\n100\n100\nAcDbEntity\n  8\n0\n 62\n7\n100\nAcDbPolyline\n 90\n%d\n 70\n%d\n",
                      int(points.size()), closed ? 0 : 1);
        text += line;
        for (int p : points) {
            text += "10\n" + Coordinate(mesh.uvs[p].x) + "\n20\n" + Coordinate(mesh.uvs[p].y) + "\n30\n0.0\n";
        }
        for (int p : points) graph.erase(p);
        ++report.polylines;
    }
    text += DxfTrailerText();
    report.written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    report.written = std::fclose(file) == 0 && report.written;
    return report;
}

bool ExportRetopoDxf() {
    char folder[ui::kFolderBufferSize];
    std::snprintf(folder, sizeof folder, "%s", "UserData\\");
    ui::ExpandUserDataPath(folder);
    ui::GetRememberedFolder(ui::kSaveObjFolderKey, folder);
    ui::SaveFileDialog dialog;
    dialog.SetFilter("DXF", "DXF");
    dialog.SetDefaultExtension("DXF");
    if (!ui::RunFileDialog(dialog, folder, true)) return false;
    ui::SetRememberedFolder(ui::kSaveObjFolderKey, folder);
    const char* chosen = dialog.GetFileName();
    if (!chosen || !*chosen) return false;
    const std::string path = chosen;

    RetopoTool& tool = GlobalRetopoTool();
    comms::PolyMesh mesh;
    tool.Mesh.ExportSelectedToMesh(mesh, tool.RetopoExtrusion, path.c_str());
    if (mesh.polygons.count == 0) tool.Mesh.ExportShownToMesh(mesh, tool.RetopoExtrusion, path.c_str(), -1);
    char text[512];
    const DxfContourReport report = WriteUVContoursDxf(mesh, path.c_str(), [&](const DxfContourReport& r) {
        if (!r.stretched) return;
        std::snprintf(text, sizeof text, "#%s : %03f.%%", ui::GetLocalizedText("DXF_Warning_stretching"),
                      r.stretchPercent);
        ui::ShowModalDialog(text, "", ui::DialogButtonsOk, 0);
    });
    std::snprintf(text, sizeof text, "#%s : %f", ui::GetLocalizedText("Summary_Contours_Lenghth"),
                  report.contourLength);
    ui::ShowModalDialog(text, "", ui::DialogButtonsOk, 0);
    return false;
}

}  // namespace retopo
