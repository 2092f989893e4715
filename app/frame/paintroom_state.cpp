/*
 * Keeps one paint-room state, built on first use and shared by reference.
 */
#include "app/frame/paintroom_state.h"

namespace app {

PaintRoomState& PaintRoom() {
    static PaintRoomState state;
    return state;
}

void ResetPaintRoomStateForTesting() { PaintRoom() = PaintRoomState(); }

}  // namespace app
