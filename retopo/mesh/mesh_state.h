#pragma once
// The state record of a retopology or UV mesh: the full record ("CLMS",
// version "VER6", selections "SEL2") and the selection-only record ("CLSS",
// "SEL3", a closing 0 that the reader leaves for whoever reads next). The
// same record is the UV tool's scene chunk, the body of its store file and
// of every undo step of the UV and retopology editors.
//
// The reader accepts every version from "VER1" and every selection block
// from "SEL1". It reads the whole record before it changes the mesh: a
// record whose counts run past the stream, or are negative, is refused with
// a log line and the mesh stays as it was. Rings naming a vertex or UV
// vertex beyond the record's lists are dropped, so are loose points beyond
// its vertices.

class BinStream;

namespace retopo {

class ClusteredMesh;

constexpr unsigned kMeshStateTag = 0x434C4D53u;       // "CLMS"
constexpr unsigned kSelectionStateTag = 0x434C5353u;  // "CLSS"

// The full record of the mesh; the selection kinds come from the UV tool in
// use.
void WriteRetopoMeshState(ClusteredMesh& mesh, BinStream& stream);
// The selections only.
void WriteRetopoSelectionState(ClusteredMesh& mesh, BinStream& stream);
// Reads either record into the mesh. Without noAppend, a full record read
// into a non-empty retopology mesh is appended to it. False when refused.
bool ReadRetopoMeshState(ClusteredMesh& mesh, BinStream& stream, bool noAppend);
// The record at the stream's position would be read (the position stays).
bool RetopoMeshStateReadable(BinStream& stream);

}  // namespace retopo
