#include "app/frame/frame_stamp.h"

#include "app/startup/app_main.h"
#include "comms/core/math.h"
#include "ui/panels/panels.h"

namespace app {

int FrameRecordStamp = 0;

namespace {
int g_lastRoom = 0;
}

void StepFrameRecordStamp(int room) {
    if (room == g_lastRoom) return;
    g_lastRoom = room;
    FrameRecordStamp += comms::RandomIntInRange(1, 32768);
}

void RoomChangeWatch() { StepFrameRecordStamp(ui::CurrentRoom()); }

}  // namespace app
