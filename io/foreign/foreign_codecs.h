#pragma once
// The mesh codecs of the foreign scene formats, which the mesh codec
// registry registers as "Fbx" and "dae".

#include <string>

#include "paint/pens/spline_points.h"

namespace comms {
class cMeshCodec;
class cFile;
class PolyMesh;
}

namespace io {

// The paths of an SVG or EPS file appended to the list as segments of sharp
// points, scaled and centred to fit the target {x, y, w, h}. False when
// nothing was appended (an unreadable file appends nothing).
bool ImportSvgOutline(const char* path, paint::StrokePointList_t& list, const float target[4]);
bool ImportEpsOutline(const char* path, paint::StrokePointList_t& list, const float target[4]);

// A new FBX mesh codec (comms::cMeshFbx).
comms::cMeshCodec* MakeFbxMeshCodec();
// A new Collada mesh codec (comms::FCMeshCodec).
comms::cMeshCodec* MakeColladaMeshCodec();

// Copies the file at path into out in pieces of 1024 bytes and deletes it;
// false (nothing copied) when it cannot be opened.
bool MoveFileInto(const char* path, comms::cFile& out);

// The name an exchange writer gives object o of the mesh written to
// modelPath: the object's own name; for an object the readers named
// "default" (a file that named none) or without a name, the model's name,
// the written file's name without its folder and extension; "Mesh" when
// there is none either.
std::string WrittenObjectName(const comms::PolyMesh& mesh, int o, const char* modelPath);

}  // namespace io
