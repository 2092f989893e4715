#pragma once
// What the programs call before the program entry: the engine's hook tables
// filled for the program, all in one place.

namespace app {

// The program's start-up, frame and shutdown steps, the assertion report and
// the crash filter, the message box, the pen input and the drop target, the
// key states, the folders, the renderer's textures and buffers (through
// createRenderer, the back end's creation) and the engine libraries' own
// callbacks into each other. Also makes the calling thread the main thread.
void FillEngineHooks(bool (*createRenderer)(int flags));

}  // namespace app
