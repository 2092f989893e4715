#pragma once
// The "ExportDXF" command: the outlines of the retopology mesh's UV layout as
// closed 2D polylines of an AutoCAD release 14 text file, scaled so that one
// drawing unit is, on average, one unit of the surface.

#include <functional>
#include <string>

namespace comms {
class PolyMesh;
}

namespace retopo {

// What one contour write measured.
struct DxfContourReport {
    // 100 - (smallest over largest edge ratio of 3D to UV length) x 100:
    // 0 for an unstretched layout, 100 when no edge has UVs.
    double stretchPercent = 0;
    // Warned about: the ratio fell below 0.996.
    bool stretched = false;
    // The summed length of every contour in drawing units.
    double contourLength = 0;
    int polylines = 0;
    // The file could be opened and was written.
    bool written = false;
};

// Scales the mesh's texture coordinates by its mean 3D length per UV unit
// and writes its contours (every UV edge without a partner running back) to
// path: the fixed header, one LWPOLYLINE per contour, the fixed trailer,
// lines ended by a line feed. beforeWrite, when given, is told the stretch
// before the file is opened (the command's warning).
DxfContourReport WriteUVContoursDxf(comms::PolyMesh& mesh, const char* path,
                                    const std::function<void(const DxfContourReport&)>& beforeWrite = {});

// The file text of the fixed header and trailer.
const std::string& DxfHeaderText();
const std::string& DxfTrailerText();

// The menu command: save dialog (folder key "SAVEOBJ"), the selected faces
// or else every shown face, the stretch warning and the summary of the
// contour length. False: reported to the menu as handled.
bool ExportRetopoDxf();

}  // namespace retopo
