#pragma once
// comms::cMeshObj: the Wavefront OBJ codec (registered as "Obj"). Reads OBJ
// text with the texture lines of its MTL file, and the program's comment
// extensions "#MRGB" (vertex colours), "#pivot" and "# matrix4x4" (placed
// instances); writes OBJ with CR LF line ends, an MTL file beside it and one
// further OBJ file per morph target.

#include "comms/io/meshio.h"

namespace comms {

// Writer switch: every written element belongs to the first object's group.
// The model export turns it on around its save.
extern bool ObjVerticesInFirstGroup;

class cMeshObj : public cMeshCodec {
public:
    PolyMesh* Decode(cFile& file) override;
    void Encode(PolyMesh& mesh, cFile& file) override;

    // Fills the mesh from the rest of the file; false with a log line when a
    // line is malformed. A large file is read in pieces on several threads
    // where its lines allow, with the result of one reading in order.
    bool DecodeObj(cFile& file, PolyMesh& mesh);

    static constexpr int kLineSize = 2048;  // lines of up to 2047 characters
    static constexpr int kMaxTokens = 256;
    static constexpr int kTokenSize = 128;  // tokens of up to 126 characters
};

// The texture paths (slots 0-3 of a material) that the MTL file names for a
// material: the MTL file lies in the OBJ file's folder. Missing file, block
// or key give empty paths.
struct ObjMtlTextures {
    cStr paths[4];
};

}  // namespace comms
