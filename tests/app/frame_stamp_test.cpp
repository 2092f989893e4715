/*
 * Checks that the frame record stamp changes when the room number does and holds still when the
 * same room comes again.
 */
#include <gtest/gtest.h>

#include "app/frame_stamp.h"

namespace {

TEST(FrameRecordStamp, MovesOnWithEveryRoomChange) {
    // Sets a known room first, whatever ran before.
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

}  // namespace
