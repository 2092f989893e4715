#pragma once
// comms::cMeshPly: the PLY codec (registered as "Ply"). Reads ASCII, binary
// little-endian and binary big-endian files with positions, faces,
// optional vertex colours and optional per-vertex texture coordinates (s
// and t, or u and v); writes binary little-endian files.

#include "comms/io/meshio.h"

namespace comms {

class cMeshPly : public cMeshCodec {
public:
    PolyMesh* Decode(cFile& file) override;
    void Encode(PolyMesh& mesh, cFile& file) override;
};

}  // namespace comms
