#include <gtest/gtest.h>

#include "app/startup/app_main.h"
#include "app/frame/frame_stamp.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panels.h"

namespace {

TEST(FrameRecordStamp, MovesOnWithEveryRoomChange) {
    app::StepFrameRecordStamp(1);
    int stamp = app::FrameRecordStamp;
    app::StepFrameRecordStamp(1);  // the same room
    EXPECT_EQ(app::FrameRecordStamp, stamp);
    for (int room : {2, 4, 0, 5}) {
        app::StepFrameRecordStamp(room);
        EXPECT_NE(app::FrameRecordStamp, stamp) << room;
        EXPECT_LE(app::FrameRecordStamp - stamp, 32768);
        stamp = app::FrameRecordStamp;
    }
    app::StepFrameRecordStamp(0);
}

// The frame's watch reads the current room: switching rooms renews the
// stamp once, staying in a room leaves it.
TEST(FrameRecordStamp, TheRoomChangeWatchFollowsTheCurrentRoom) {
    const int saved = ui::CurrentRoom();
    ui::SetCurrentRoomIndex(3);
    app::RoomChangeWatch();
    int stamp = app::FrameRecordStamp;
    app::RoomChangeWatch();
    EXPECT_EQ(app::FrameRecordStamp, stamp);
    ui::SetCurrentRoomIndex(4);
    app::RoomChangeWatch();
    EXPECT_NE(app::FrameRecordStamp, stamp);
    stamp = app::FrameRecordStamp;
    app::AfterDockCheck();
    EXPECT_EQ(app::FrameRecordStamp, stamp) << "the frame's step runs the same watch";
    ui::SetCurrentRoomIndex(3);
    app::AfterDockCheck();
    EXPECT_NE(app::FrameRecordStamp, stamp);
    ui::SetCurrentRoomIndex(saved);
    app::RoomChangeWatch();
}

}  // namespace
