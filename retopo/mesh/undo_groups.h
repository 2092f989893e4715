#pragma once
// Undo groups: several steps that one undo takes back together are closed by
// a "CHNK" marker holding their count. The retopology tool, the voxel tools
// and the paint model's surface steps group their steps this way.

namespace scene {
class BasicUndoMaker;
}

namespace retopo {

// Pushes the marker that groups the `count` steps pushed just before it.
void PushUndoMarker(int count);
// The maker of the marker: undoing it undoes the grouped steps, redoing it
// redoes them, and the marker moves to the other side of them each time.
scene::BasicUndoMaker* NewChunkDrop();

}  // namespace retopo
