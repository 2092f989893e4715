#pragma once
// The stamp of the texel stores' shading frame records: a record computed
// under another stamp is computed again. The frame step moves the stamp on
// when the view of the frames changes.

namespace app {

extern int FrameRecordStamp;

// The frame step's watch of the current room: every room change adds a
// random 1..32768 to the stamp (never 0, so that the cached frames are always
// recomputed).
void StepFrameRecordStamp(int room);

}  // namespace app
