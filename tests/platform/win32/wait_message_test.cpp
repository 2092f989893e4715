// The idle pause: WaitMessage answers at once for a queued message and
// otherwise when its time is up.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/win32/window.h"

namespace {

using namespace win32;

TEST(WaitMessage, QueuedMessageEndsTheWaitAtOnceElseItTimesOut) {
    HWND w = CreateHeadlessWindow("Quillom", 0, 0, 100, 100, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(WaitMessage(5));
    PostMessage(w, WM_USER + 1, 1, 2);
    // A minute would fail the test by its time-out: the queued message must
    // end the wait at once.
    EXPECT_TRUE(WaitMessage(60000));
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_USER + 1);
    PostQuitMessage(0);
    EXPECT_TRUE(WaitMessage(60000));
    EXPECT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_QUIT);
    DestroyWindow(w);
}

TEST(WaitMessage, MessagePostedByAnotherThreadEndsTheWait) {
    HWND w = CreateHeadlessWindow("Quillom", 0, 0, 100, 100, nullptr);
    ASSERT_NE(w, nullptr);
    std::thread poster([w] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(PostMessage(w, WM_USER + 2, 7, 8));
    });
    EXPECT_TRUE(WaitMessage(60000));
    poster.join();
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.lParam, 8);
    // A message for a window destroyed before the pump took it is dropped.
    std::thread late([w] { PostMessage(w, WM_USER + 3, 0, 0); });
    late.join();
    DestroyWindow(w);
    EXPECT_FALSE(PeekMessage(&m, true));
}

// What WaitMessage cannot know: a message taken (and handled) since the
// caller decided to wait. The count grows by the messages taken, quit
// included, and neither by a look that leaves the message queued nor by a
// due timer (which never ends a wait either).
TEST(WaitMessage, TakenMessagesAreCountedForTheCallerWhoDecidedToWait) {
    HWND w = CreateHeadlessWindow("Quillom", 0, 0, 100, 100, nullptr);
    ASSERT_NE(w, nullptr);
    const uint32_t before = TakenMessageCount();
    PostMessage(w, WM_USER + 4, 0, 0);
    PostMessage(w, WM_USER + 5, 0, 0);
    Msg m;
    ASSERT_TRUE(PeekMessage(&m, false));
    EXPECT_EQ(TakenMessageCount(), before);
    ASSERT_TRUE(PeekMessage(&m, true));
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_USER + 5);
    EXPECT_EQ(TakenMessageCount(), before + 2);
    // Both were taken: the queue that WaitMessage looks at is empty again.
    EXPECT_FALSE(WaitMessage(5));
    SetTimer(w, 1, 10, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_TIMER);
    KillTimer(w, 1);
    EXPECT_EQ(TakenMessageCount(), before + 2);
    PostQuitMessage(0);
    ASSERT_TRUE(PeekMessage(&m, true));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(TakenMessageCount(), before + 3);
    DestroyWindow(w);
}

}  // namespace
