#pragma once
// A PolyMesh as one block of bytes and back: every list of the record, the
// materials with their blocks and texture slots, objects, channels, grids and
// morph targets. It carries a mesh between processes of the program (a
// foreign import read in a child process) and is not a file format: the
// reader checks every count against the bytes left, and refuses a block
// that does not end where its last list does.

#include <string>

#include "comms/io/polymesh.h"

namespace comms {

void WritePolyMeshRecord(const PolyMesh& mesh, std::string& out);
// False, with the mesh emptied, when the bytes are not a whole record.
bool ReadPolyMeshRecord(const void* data, size_t size, PolyMesh& mesh);

}  // namespace comms
