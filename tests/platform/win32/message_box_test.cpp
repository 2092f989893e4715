// The stand-in message box without a window: button and label texts, the
// wrapping of its text, its layout and its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/message_box.h"
#include "platform/win32/textraster.h"

namespace {

using win32::MessageBoxRequest;

int Width(const std::string& text, int pixels = win32::kBoxTextPixels) {
    std::vector<int> adv;
    EXPECT_TRUE(win32::MeasureText(win32::kBoxFace, pixels, text.c_str(), nullptr, &adv, nullptr));
    int w = 0;
    for (int a : adv) w += a;
    return w;
}

TEST(BoxLabels, SingleAmpersandsGoDoubleOnesShowOne) {
    struct Case {
        const char* label;
        const char* shown;
        char accelerator;
    } cases[] = {
        {"&Copy", "Copy", 'c'},
        {"E&xit", "Exit", 'x'},
        {"a&&b", "a&b", 0},
        {"Ignore &Always", "Ignore Always", 'a'},
        {"&&&Save", "&Save", 's'},
        {"Save && E&xit", "Save & Exit", 'x'},
        {"&Yes", "Yes", 'y'},
        {"end&", "end", 0},
        {"OK", "OK", 0},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        char acc = '?';
        EXPECT_EQ(win32::StripAccelerators(c.label, &acc), c.shown) << c.label;
        EXPECT_EQ(acc, c.accelerator) << c.label;
    }
}

TEST(BoxText, WrapsAtBlanksWithinTheWidthAndKeepsLineEnds) {
    const std::string para =
        "OpenGL: the capability check found that this driver lacks a feature the renderer cannot do without, "
        "so the program cannot start its viewport.";
    // The narrowest box: its text area is the width the lines wrap to.
    auto lay = [](const std::string& text) {
        return win32::LayOutMessageBox({"Quillom", text, 0, {{1, "OK"}}}, 240, 4000);
    };
    win32::MessageBoxLayout box = lay(para + "\r\n\r\nUnsupported:\r\n\tMultisample\r\n\r\n");
    const int width = box.textRect.w;
    ASSERT_GT(width, 100);
    ASSERT_LT(width, 240);
    std::vector<std::string> lines = box.lines;
    ASSERT_GE(lines.size(), 6u);
    // The paragraph's words, in order, over lines no wider than the width.
    std::string joined;
    size_t i = 0;
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        EXPECT_LE(Width(lines[i]), width) << lines[i];
        EXPECT_NE(lines[i].front(), ' ');
        EXPECT_NE(lines[i].back(), ' ');
        joined += (joined.empty() ? "" : " ") + lines[i];
    }
    EXPECT_EQ(joined, para);
    EXPECT_GT(i, 2u);
    // The empty line stays, the tab is four blanks, the trailing empty lines go.
    ASSERT_EQ(lines.size(), i + 3);
    EXPECT_EQ(lines[i + 1], "Unsupported:");
    EXPECT_EQ(lines[i + 2], "    Multisample");

    // A word longer than the width is cut where it must be.
    std::string word(80, 'W');
    lines = lay(word).lines;
    ASSERT_GT(lines.size(), 1u);
    std::string back;
    for (const auto& l : lines) {
        EXPECT_LE(Width(l), width);
        EXPECT_FALSE(l.empty());
        back += l;
    }
    EXPECT_EQ(back, word);
}

MessageBoxRequest ErrorBox(const std::string& text) {
    return {"Quillom Error", text, 2, {{104, "&Copy"}, {105, "E&xit"}}};
}

TEST(BoxLayout, CaptionTextAndStrippedButtonsFitTheBox) {
    MessageBoxRequest r = ErrorBox("First line\r\nSecond line, " + std::string(30, 'x') + " " + std::string(400, 'y'));
    win32::MessageBoxLayout lay = win32::LayOutMessageBox(r, 1000, 800);
    ASSERT_EQ(lay.buttons.size(), 2u);
    EXPECT_EQ(lay.buttons[0].label, "Copy");
    EXPECT_EQ(lay.buttons[0].accelerator, 'c');
    EXPECT_EQ(lay.buttons[1].label, "Exit");
    EXPECT_EQ(lay.buttons[1].id, 105);
    EXPECT_LE(lay.width, 1000);
    EXPECT_LE(lay.height, 800);
    EXPECT_LE(lay.buttons[0].rect.x + lay.buttons[0].rect.w, lay.buttons[1].rect.x);
    EXPECT_LE(lay.buttons[1].rect.x + lay.buttons[1].rect.w, lay.width);
    EXPECT_LE(lay.buttons[1].rect.y + lay.buttons[1].rect.h, lay.height);
    EXPECT_GE(lay.buttons[0].rect.y, lay.textRect.y + lay.textRect.h);
    ASSERT_GE(lay.lines.size(), 3u);
    EXPECT_EQ(lay.lines[0], "First line");
    EXPECT_EQ(static_cast<int>(lay.lines.size()), lay.visibleLines);
    for (const auto& l : lay.lines) EXPECT_LE(Width(l), lay.textRect.w) << l;
    EXPECT_GE(lay.captionRect.w, Width(r.caption, win32::kBoxCaptionPixels));
}

TEST(BoxLayout, ALongTextFitsTheScreenAndOpensAtItsEnd) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "Log line " + std::to_string(i) + "\r\n";
    win32::MessageBoxLayout lay = win32::LayOutMessageBox(ErrorBox(text), 800, 600);
    EXPECT_LE(lay.height, 600);
    ASSERT_EQ(lay.lines.size(), 500u);
    EXPECT_GT(lay.visibleLines, 5);
    EXPECT_LT(lay.visibleLines, 500);
    EXPECT_EQ(lay.FirstLineAtOpen() + lay.visibleLines, 500);
    EXPECT_EQ(lay.lines[499], "Log line 499");
}

// Dark pixels inside the rectangle: their count and horizontal extent.
struct Ink {
    int count = 0, left = 1 << 30, right = -1;
};
Ink InkIn(const std::vector<uint32_t>& px, int stride, const win32::BoxRect& r, bool light = false) {
    Ink ink;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            uint32_t c = px[size_t(y) * stride + x];
            int g = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
            if (light ? g > 3 * 200 : g < 3 * 100) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    return ink;
}

TEST(BoxPicture, DrawsTheCaptionEachVisibleLineAndTheLabelsWithoutMarks) {
    MessageBoxRequest r = ErrorBox("Unsupported:\r\nMultisample\r\nPixel format");
    win32::MessageBoxLayout lay = win32::LayOutMessageBox(r, 1000, 800);
    std::vector<uint32_t> px;
    win32::PaintMessageBox(r, lay, 0, 0, &px);
    ASSERT_EQ(px.size(), size_t(lay.width) * lay.height);
    EXPECT_GT(InkIn(px, lay.width, lay.captionRect, true).count, 30);  // white caption on the strip
    ASSERT_EQ(lay.lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        win32::BoxRect band{lay.textRect.x, lay.textRect.y + i * lay.lineHeight, lay.textRect.w, lay.lineHeight};
        Ink ink = InkIn(px, lay.width, band);
        EXPECT_GT(ink.count, 20) << lay.lines[i];
        EXPECT_NEAR(ink.right - ink.left + 1, Width(lay.lines[i]), 3) << lay.lines[i];
    }
    // The label's ink is as wide as "Exit", not "E&xit".
    const auto& exit = lay.buttons[1];
    win32::BoxRect inside{exit.rect.x + 3, exit.rect.y + 3, exit.rect.w - 6, exit.rect.h - 6};
    Ink label = InkIn(px, lay.width, inside);
    EXPECT_NEAR(label.right - label.left + 1, Width("Exit"), 3);
    EXPECT_LT(label.right - label.left + 1, Width("E&xit") - 4);
    // The focused button is framed in another colour than the other.
    EXPECT_NE(px[size_t(lay.buttons[0].rect.y) * lay.width + lay.buttons[0].rect.x + 5],
              px[size_t(exit.rect.y) * lay.width + exit.rect.x + 5]);
}

}  // namespace
