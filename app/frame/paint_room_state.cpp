/*
 * Holds the single paint room state, created on first use, reset in place.
 */
#include "app/frame/paint_room_state.h"

namespace app {

PaintRoomState& PaintRoom() {
    static PaintRoomState state;
    return state;
}

void ResetPaintRoomStateForTesting() { PaintRoom() = PaintRoomState(); }

}  // namespace app
