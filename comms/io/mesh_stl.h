#pragma once
// comms::cMeshStl: the STL codec (registered as "Stl"). Reads ASCII and
// binary files, merging corners closer than the weld tolerance into one
// position (at most 0.005, less for small models); writes binary
// files (ASCII for a mesh of no triangles).

#include "comms/io/meshio.h"

namespace comms {

class cMeshStl : public cMeshCodec {
public:
    PolyMesh* Decode(cFile& file) override;
    void Encode(PolyMesh& mesh, cFile& file) override;

    bool DecodeStl(cFile& file, PolyMesh& mesh);

    // Corners closer than this weld: kWeldTolerance, or kWeldFraction of the
    // diagonal of the model's bounding box when that is smaller, so that
    // small and dense models keep their corners.
    static constexpr float kWeldTolerance = 0.005f;
    static constexpr float kWeldFraction = 1e-5f;
    static float WeldToleranceFor(const cVec3& low, const cVec3& high);
    static constexpr int kWeldBuckets = 2000000;

private:
    // The next text line cut into tokens: 1 with tokens, 0 without, -1 at the
    // end of the file.
    int ReadStlLine(cFile& file);

    cStr line_;
    cList<cStr> tokens_;
};

}  // namespace comms
