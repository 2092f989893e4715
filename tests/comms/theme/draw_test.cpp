/*
 * Drives both themes through DrawElement with prepared requests and checks the painter calls that
 * come out. The first group of tests holds for the two themes alike: empty clip rectangles,
 * restored scissor and transform, kinds that draw nothing, and out-of-range indices. The later
 * groups pin the look of each theme in turn with literal coordinates, alphas and handles. The
 * fixture supplies the fonts, textures and a fresh renderer generation, and a test clears the
 * recorded calls when it needs to look at one draw alone. Rectangles are written x0, y0, x1, y1
 * with y growing upwards.
 */
#include <gtest/gtest.h>

#include <memory>

#include "comms/theme/colors.h"
#include "comms/render/renderer_cached.h"
#include "comms/theme/theme.h"
#include "tests/comms/theme/recording_painter.h"

namespace comms {
namespace {

// Sets up the painter's tables before creating the themes, because their constructors already look
// up fonts, and then clears the calls so that tests see just their own drawing. The painter is
// declared first and so is destroyed last, after both themes. A new generation on either side
// keeps remembered renderer answers from leaking between tests.
struct Draw : ::testing::Test {
    testing::ScopedPainter sp;
    testing::RecordingPainter& p = sp.painter;
    std::unique_ptr<cTheme_WindowsStandard> standard;
    std::unique_ptr<cTheme_Fragile> fragile;

    Draw() {
        cRender::NewRendererGeneration();
        p.fontHandles = {{"Calibri 11", 0}, {"Calibri 16", 1}, {"Calibri B24", 2}, {"Tahoma 8", 3},
                         {"Tahoma B8", 4}};
        // Keyed by the handles given just above, so handle 1, "Calibri 16", is 20 px high.
        p.fontHeights = {{0, 14}, {1, 20}, {2, 30}, {3, 13}, {4, 13}};
        p.textures = {{"Textures/WindowsStandard/ToolBar.bmp", 7}};
        standard = std::make_unique<cTheme_WindowsStandard>();
        fragile = std::make_unique<cTheme_Fragile>();
        p.calls.clear();
    }
    ~Draw() override { cRender::NewRendererGeneration(); }

    // Builds a fully enabled, visible and active request that suits any element kind, for a test
    // to alter in the one or two fields it is about. The element is 100 x 30 at (100, 100), its
    // label area lies to the left, and the transform, hover and down state keep their defaults.
    static ThemeDrawRequest Request(int kind) {
        ThemeDrawRequest q;
        q.kind = kind;
        q.clipRect = {0, 0, 800, 600};
        q.rect = {100, 100, 200, 130};
        q.auxRect = {20, 100, 95, 130};
        q.labelRect = q.auxRect;
        q.partRects[0] = {100, 100, 130, 130};
        q.partRects[1] = {170, 100, 200, 130};
        q.windowActive = true;
        q.activity = q.visibility = q.enableAmount = 1;
        q.enabled = q.visible = true;
        q.text = "Text";
        q.text2 = "Label";
        q.items.Add(cStr("One"));
        q.items.Add(cStr("Two"));
        // The first item takes the upper half of the element, since larger y is higher up.
        q.itemRects.Add({100, 115, 200, 130});
        q.itemRects.Add({100, 100, 200, 115});
        q.selectedItem = 0;
        return q;
    }
    std::vector<const testing::PaintCall*> Of(const char* op) { return p.Of(op); }
};

TEST_F(Draw, EmptyClientRectangleDrawsNothingAndLeavesTheScissor) {
    // A recognisable scissor set beforehand shows whether drawing changed it. The recorded call is
    // then dropped, because the test expects the list to stay completely empty, scissor changes
    // included.
    p.SetScissor({1, 2, 3, 4});
    p.calls.clear();
    // The casts give both pointers the common type cTheme*, which the braced list needs for its
    // element type to be deduced.
    for (cTheme* t : {static_cast<cTheme*>(standard.get()), static_cast<cTheme*>(fragile.get())})
        for (int kind = 0; kind <= 50; ++kind) {
            if (kind == ElementKind::Hint) continue;  // names no client rectangle
            ThemeDrawRequest q = Request(kind);
            // Here the right edge is left of the left one (5 < 10); the second rectangle below is
            // inverted in y instead.
            q.clipRect = {10, 0, 5, 10};
            t->DrawElement(q);
            q.clipRect = {0, 10, 10, 5};
            t->DrawElement(q);
        }
    EXPECT_TRUE(p.calls.empty());
    EXPECT_EQ(p.scissor.x0, 1);
}

TEST_F(Draw, EveryKindEndsUnclippedWithTheIdentityTransform) {
    for (cTheme* t : {static_cast<cTheme*>(standard.get()), static_cast<cTheme*>(fragile.get())})
        for (int kind = 0; kind <= 50; ++kind)
            for (bool down : {false, true}) {
                ThemeDrawRequest q = Request(kind);
                q.down = down;
                // Scales about the element's own centre, so it stays within the clip and a
                // transform left behind would show as 1.1 in world[0].
                q.transform = cMat4::ScalingAroundUniform2D({150, 115}, 1.1f);
                p.calls.clear();
                t->DrawElement(q);
                // Being unclipped is represented by an empty rectangle whose x0 is 1e30, so an
                // empty rectangle of some other origin does not pass.
                EXPECT_TRUE(p.scissor.IsEmpty() && p.scissor.x0 == 1e30f) << "kind " << kind;
                EXPECT_EQ(p.world[0], 1.0f) << "kind " << kind;
                EXPECT_EQ(p.world[12], 0.0f) << "kind " << kind;
                // These kinds are drawn by neither theme. The loop runs on to 50 to cover numbers
                // past the last drawable kind, 44.
                const bool none = kind == 0 || (kind >= 23 && kind <= 31) || kind > 44;
                if (none) {
                    EXPECT_EQ(p.DrawCount(), 0) << "kind " << kind;
                }
            }
}

TEST_F(Draw, KindsEachThemeLeavesOut) {
    for (int kind : {1, 2, 16, 23}) {
        p.calls.clear();
        standard->DrawElement(Request(kind));
        EXPECT_EQ(p.DrawCount(), 0) << kind;
    }
    // Kind 44 is on this list and also on the one below: the standard theme draws it and Fragile
    // does not.
    for (int kind : {23, 38, 42, 43, 44}) {
        p.calls.clear();
        fragile->DrawElement(Request(kind));
        EXPECT_EQ(p.DrawCount(), 0) << kind;
    }
    for (int kind : {3, 13, 32, 37, 41, 44}) {
        p.calls.clear();
        standard->DrawElement(Request(kind));
        EXPECT_GT(p.DrawCount(), 0) << kind;
    }
}

TEST_F(Draw, FragileTransformedElementOutsideTheClipDrawsNothing) {
    ThemeDrawRequest q = Request(ElementKind::Button);
    // Moves the element from x 100..200 to 2100..2200, well past the clip's right edge at 800,
    // although the untransformed rectangle lies inside it.
    q.transform = cMat4::TranslationXY(2000, 0);
    fragile->DrawElement(q);
    EXPECT_EQ(p.DrawCount(), 0);
}

TEST_F(Draw, InvertedElementRectanglesDrawNoBox) {
    for (cTheme* t : {static_cast<cTheme*>(standard.get()), static_cast<cTheme*>(fragile.get())})
        for (int kind : {32, 40, 41}) {
            ThemeDrawRequest q = Request(kind);
            // The left edge is right of the right one. Kind 40 may still draw text, as the check
            // below allows, but no box lines or capsules.
            q.rect = {200, 100, 100, 130};
            p.calls.clear();
            t->DrawElement(q);
            EXPECT_TRUE(Of("Capsule").empty()) << kind;
            EXPECT_TRUE(Of("Line").empty()) << kind;
            EXPECT_TRUE(Of("Text").empty() || kind == 40) << kind;
            EXPECT_TRUE(p.scissor.IsEmpty());
        }
}

TEST_F(Draw, EditSelectionAndCaretIndicesOutsideTheTextAreClamped) {
    for (cTheme* t : {static_cast<cTheme*>(standard.get()), static_cast<cTheme*>(fragile.get())}) {
        ThemeDrawRequest q = Request(ElementKind::Edit);
        q.down = true;
        // The selection would run from 3 to 1003 in a text of four characters. Cut to the text's
        // end it leaves the pieces "Tex" and "t", which the "|" separators below keep apart.
        q.selStart = 3;
        q.selLength = 1000;
        q.caretIndex = -5;
        // With the caret's time equal to the current time, the blink is at its start.
        q.caretTime = p.now = 1;
        p.calls.clear();
        t->DrawElement(q);
        std::string all;
        for (const auto* c : Of("Text")) all += c->text + "|";
        EXPECT_NE(all.find("Tex|t|"), std::string::npos) << all;
    }
}

// ---- Fragile ----

TEST_F(Draw, FragileDisabledButtonAtAThirdAndThumbInvisible) {
    ThemeDrawRequest q = Request(ElementKind::Button);
    q.enableAmount = 0;
    fragile->DrawElement(q);
    auto caps = Of("Capsule");
    ASSERT_EQ(caps.size(), 1u);
    // Disabled does not mean invisible for a button: its alpha falls to 0.33, and the half-black
    // text follows to 0.5 x 0.33 = 0.165.
    EXPECT_NEAR(caps[0]->colour.a, 0.33f, 1e-6);
    auto text = Of("Text");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NEAR(text[0]->colour.a, 0.5f * 0.33f, 1e-6);  // half black ink
    EXPECT_EQ(text[0]->flags, 5);

    p.calls.clear();
    q = Request(ElementKind::ScrollThumbV);
    q.enableAmount = 0;
    fragile->DrawElement(q);
    caps = Of("Capsule");
    ASSERT_EQ(caps.size(), 1u);
    // The disabled thumb is still sent to the painter, at alpha 0, so the number of calls does not
    // tell whether it can be seen.
    EXPECT_EQ(caps[0]->colour.a, 0.0f);
    ASSERT_EQ(Of("Disc").size(), 1u);
    EXPECT_EQ(Of("Disc")[0]->colour.a, 0.0f);
}

TEST_F(Draw, FragileCaptionFollowsActivity) {
    // Bar and text are alphas in units of 1/255 at the two ends of the activity range, which is
    // why the recorded alpha is multiplied by 255 below.
    struct Row { float activity; int bar, text; } rows[] = {{0, 120, 150}, {1, 180, 255}};
    for (const Row& r : rows) {
        ThemeDrawRequest q = Request(ElementKind::FormCaptionBar);
        q.activity = r.activity;
        p.calls.clear();
        fragile->DrawElement(q);
        auto caps = Of("Capsule");
        ASSERT_EQ(caps.size(), 1u);
        EXPECT_NEAR(caps[0]->colour.a * 255, r.bar, 1e-3);
        EXPECT_EQ(caps[0]->colour2.a, 0.0f);
        EXPECT_EQ(caps[0]->flags, 64);
        q.kind = ElementKind::FormCaptionText;
        p.calls.clear();
        fragile->DrawElement(q);
        auto text = Of("Text");
        ASSERT_EQ(text.size(), 1u);
        EXPECT_NEAR(text[0]->colour.a * 255, r.text, 1e-3);
        EXPECT_EQ(text[0]->font, 1);
        // Clipped short of the caption buttons.
        ASSERT_GE(Of("Scissor").size(), 2u);
        EXPECT_EQ(Of("Scissor")[1]->rect.x1, 200 - 80);
    }
}

TEST_F(Draw, FragileCaretBlinksFromItsLastMove) {
    ThemeDrawRequest q = Request(ElementKind::Edit);
    q.down = true;
    q.caretIndex = 2;
    q.caretTime = 10;
    // One blink lasts a second from caretTime: alpha 0.5 at 10, 0.25 at 10.25, 0 at 10.5, and back
    // up through 0.25 at 10.75 to 0.5 at 11.
    struct Row { float now, alpha; } rows[] = {{10, 0.5f}, {10.5f, 0}, {10.25f, 0.25f}, {11, 0.5f}, {10.75f, 0.25f}};
    for (const Row& r : rows) {
        p.now = r.now;
        p.calls.clear();
        fragile->DrawElement(q);
        auto fills = Of("FillRect");
        ASSERT_FALSE(fills.empty());
        // The caret is the last rectangle filled, after any selection or background.
        const auto* caret = fills.back();
        EXPECT_NEAR(caret->colour.a, r.alpha, 1e-5) << r.now;  // half-black ink times the eased value
        EXPECT_EQ(caret->rect.x1 - caret->rect.x0, 2);
    }
}

TEST_F(Draw, FragileMissingMinimiseSizeSkipsOnlyKind18) {
    fragile->MinimizeButtonSize = {0, 0};
    fragile->DrawElement(Request(ElementKind::FormMinimiseButton));
    EXPECT_EQ(p.DrawCount(), 0);
    fragile->DrawElement(Request(ElementKind::FormRestoreButton));
    EXPECT_EQ(Of("Segment").size(), 1u);
}

TEST_F(Draw, FragileDropDownWithOneItemUsesCapsules) {
    ThemeDrawRequest q = Request(ElementKind::ComboDropDown);
    // Lowers both counts together, so that the item left still has its matching rectangle. One
    // item gives two capsules and no round frame, while the default two items give one round
    // frame.
    q.items.count = 1;
    q.itemRects.count = 1;
    fragile->DrawElement(q);
    EXPECT_EQ(Of("Capsule").size(), 2u);
    EXPECT_TRUE(Of("RoundFrame").empty());
    p.calls.clear();
    fragile->DrawElement(Request(ElementKind::ComboDropDown));
    EXPECT_EQ(Of("RoundFrame").size(), 1u);
}

TEST_F(Draw, FragileSliderEndTextsOnlyWhileHovered) {
    ThemeDrawRequest q = Request(ElementKind::Slider);
    // Hover keeps its default here, so both end texts are recorded with alpha 0 rather than left
    // out. The first text shows that value and label are joined into one string.
    q.sideTexts[0] = "0";
    q.sideTexts[1] = "10";
    fragile->DrawElement(q);
    auto text = Of("Text");
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0]->text, "Text Label");
    EXPECT_EQ(text[1]->colour.a, 0.0f);
    EXPECT_EQ(text[2]->colour.a, 0.0f);
}

TEST_F(Draw, FragileMissingFontsStillDrawAtScaleOne) {
    // Must come before the new theme is constructed, because the fixture's own Fragile has already
    // looked its fonts up.
    p.fontHandles.clear();
    cTheme_Fragile bare;
    EXPECT_EQ(bare.Scale, 1.0f);
    ThemeDrawRequest q = Request(ElementKind::ScrollTrackV);
    bare.DrawElement(q);
    auto caps = Of("Capsule");
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0]->grad, 18);  // r18 at scale 1
}

// ---- WindowsStandard ----

TEST_F(Draw, StandardDisabledArrowDrawsOnlyWhenHeld) {
    ThemeDrawRequest q = Request(ElementKind::ScrollArrowH1);
    // A disabled arrow that is not held leaves no trace. Once held it gets the eight bevel lines
    // and one glyph, placed 8 px right of the left edge and 10 px below the top edge: (108, 120).
    q.enabled = false;
    standard->DrawElement(q);
    EXPECT_EQ(p.DrawCount(), 0);
    q.down = true;
    standard->DrawElement(q);
    EXPECT_EQ(Of("Line").size(), 8u);
    ASSERT_EQ(Of("Points").size(), 1u);
    EXPECT_EQ(Of("Points")[0]->matrix[12], 108);
    EXPECT_EQ(Of("Points")[0]->matrix[13], 120);
}

TEST_F(Draw, StandardCaretLineDependsOnTheAdapter) {
    // The caret runs up from y 105 and ends at 127, or one pixel earlier at 126 for kind 2 with
    // the upper-case word, the same rule as for the bevel lines.
    struct Row { int kind; const char* adapter; float top; } rows[] = {
        {2, "RADEON 9800", 126}, {2, "Radeon 9800", 127}, {1, "RADEON 9800", 127}};
    for (const Row& r : rows) {
        // The adapter answer is remembered for each generation, so each row needs a new one before
        // its first draw.
        cRender::NewRendererGeneration();
        p.kind = r.kind;
        p.adapter = r.adapter;
        ThemeDrawRequest q = Request(ElementKind::Edit);
        q.down = true;
        q.caretTime = p.now = 3;
        p.calls.clear();
        standard->DrawElement(q);
        auto lines = Of("Line");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()->b.y, r.top) << r.adapter;
        EXPECT_EQ(lines.back()->a.y, 105);
    }
    // Odd blink periods hide it.
    ThemeDrawRequest q = Request(ElementKind::Edit);
    q.down = true;
    q.caretTime = 3;
    p.now = 3.6f;
    p.calls.clear();
    standard->DrawElement(q);
    // The caret is recognised by its start at y 105, since the field's other lines are drawn
    // whether or not it shows.
    for (const auto* l : Of("Line")) EXPECT_NE(l->a.y, 105);
}

TEST_F(Draw, StandardHintStaysInsideTheViewport) {
    // Starts from a bare request instead of Request(), as a hint is placed by its point and anchor
    // and needs no client rectangle.
    ThemeDrawRequest q;
    q.kind = ElementKind::Hint;
    q.text = "A hint";  // 36 px wide, box 44
    q.hintPoint = {1260, 500};
    q.hintAnchor = 8;
    standard->DrawElement(q);
    auto fills = Of("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    // A 44 px box starting at 1260 would reach 1304. It is pushed left to end at the viewport's
    // edge, 1280, and so starts at 1236.
    EXPECT_EQ(fills[0]->rect.x1, 1280);
    EXPECT_EQ(fills[0]->rect.x0, 1236);
    EXPECT_EQ(fills[0]->rect.y0, 500);
    EXPECT_EQ(fills[0]->rect.y1, 516);
    EXPECT_FLOAT_EQ(fills[0]->colour.b, 225.0f / 255.0f);
    ASSERT_EQ(Of("RoundFrame").size(), 1u);
    EXPECT_EQ(Of("RoundFrame")[0]->rect.x0, 1232);
    EXPECT_EQ(p.scissor.x0, 1e30f);
}

TEST_F(Draw, StandardHeldSliderShowsItsValueHintBesideTheThumb) {
    ThemeDrawRequest q = Request(ElementKind::Slider);
    q.auxRect = {100, 100, 150, 130};  // filled part: the thumb's left edge at 145
    standard->DrawElement(q);
    EXPECT_TRUE(Of("Outline").empty()) << "no hint box while the slider is not held";
    EXPECT_TRUE(Of("Dither").empty());
    p.calls.clear();
    q.down = true;
    standard->DrawElement(q);
    // Groove 2 px around the parts' centre, thumb 11 x 21 with its top 8 above it.
    auto fills = Of("FillRect");
    ASSERT_GE(fills.size(), 3u);
    EXPECT_EQ(fills[0]->rect.y0, 113);
    EXPECT_EQ(fills[0]->rect.y1, 117);
    EXPECT_EQ(fills[1]->rect.x0, 145);
    EXPECT_EQ(fills[1]->rect.x1, 156);
    EXPECT_EQ(fills[1]->rect.y1, 125);
    ASSERT_EQ(Of("Dither").size(), 1u);  // the held thumb's inner pattern
    // The hint's left-top corner at (thumb.x1 + 3, thumb.y1 + 12), unclipped.
    const auto* hint = fills.back();
    // From the thumb's right edge and top: 156 + 3 = 159, and 125 + 12 = 137.
    EXPECT_EQ(hint->rect.x0, 159);
    EXPECT_EQ(hint->rect.y1, 137);
    EXPECT_EQ(hint->rect.x1 - hint->rect.x0, 5 * 6 + 8);  // "Label"
    EXPECT_EQ(Of("Outline").size(), 1u);
    EXPECT_EQ(p.scissor.x0, 1e30f);
}

TEST_F(Draw, StandardIconButtonHotOnlyAtFullHoverWithThePointerInside) {
    ThemeDrawRequest q = Request(ElementKind::Button);
    q.icon = 3;
    // Just short of full hover the button stays flat even with the pointer inside, and the icon is
    // drawn in its normal state, flag 0.
    q.hover = 0.99f;
    p.pointer = {150, 115};
    standard->DrawElement(q);
    EXPECT_TRUE(Of("Line").empty());
    ASSERT_EQ(Of("Icon").size(), 1u);
    EXPECT_EQ(Of("Icon")[0]->flags, 0);
    p.calls.clear();
    q.hover = 1;
    standard->DrawElement(q);
    EXPECT_EQ(Of("Line").size(), 8u);
    EXPECT_EQ(Of("Icon")[0]->flags, 2);
    // The icon begins 12 px left of the element's centre at x 150.
    EXPECT_EQ(Of("Icon")[0]->rect.x0, 138);
    p.calls.clear();
    // Hover is still 1 and the pointer still inside, so the flag 1 below shows that the disabled
    // state takes precedence over the hot one.
    q.enabled = false;
    standard->DrawElement(q);
    EXPECT_EQ(Of("Icon")[0]->flags, 1);
}

TEST_F(Draw, StandardDisabledComboTextIsGreyButItsLabelEngraved) {
    ThemeDrawRequest q = Request(ElementKind::ComboField);
    q.enabled = false;
    standard->DrawElement(q);
    auto text = Of("Text");
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[0]->text, "Text");
    EXPECT_FLOAT_EQ(text[0]->colour.r, 128.0f / 255.0f);
    EXPECT_EQ(text[1]->text, "Label");
    EXPECT_EQ(text[1]->colour.r, 1.0f);  // white, one pixel right and down
    // The white copy is drawn first, so the text drawn after it lands on top and leaves a
    // one-pixel light edge at the lower right.
    EXPECT_EQ(text[1]->a.x, text[2]->a.x + 1);
    EXPECT_EQ(text[1]->a.y, text[2]->a.y - 1);
    ASSERT_EQ(Of("Points").size(), 1u);
    // Flags is the point count for this call, and 23 matches glyph 10 in the classic tests' table.
    EXPECT_EQ(Of("Points")[0]->flags, 23);  // the greyed arrow
}

TEST_F(Draw, StandardCaptionFontLoadsOnceAndMissingDrawsNothing) {
    // Removed after the fixture built the themes, so the constructor's lookup succeeded and the
    // caption's own lookup fails. The failure is remembered too: the second draw does not ask
    // again.
    p.fontHandles.erase("Tahoma B8");
    ThemeDrawRequest q = Request(ElementKind::FormCaptionText);
    standard->DrawElement(q);
    standard->DrawElement(Request(ElementKind::FormBody));
    int asked = 0;
    for (auto& n : p.fontRequests) asked += n == "Tahoma B8";
    EXPECT_EQ(asked, 2);  // the constructor's panel font, then the caption font once
    EXPECT_TRUE(Of("Text").empty());
}

TEST_F(Draw, StandardImageSwatchWithoutTextureDrawsTheCross) {
    ThemeDrawRequest q = Request(ElementKind::ImageSwatch);
    standard->DrawElement(q);
    EXPECT_EQ(Of("Cross").size(), 1u);
    EXPECT_TRUE(Of("Image").empty());
    p.calls.clear();
    q.texture = 5;
    // The 64 x 32 image is fitted into the 100 x 30 element by height: 30 / 32 of 64 gives a width
    // of 60, and the 40 px left over are split into 20 on either side.
    p.textureWidth[5] = 64;
    p.textureHeight[5] = 32;
    p.textureChannels[5] = 4;
    standard->DrawElement(q);
    auto img = Of("Image");
    ASSERT_EQ(img.size(), 2u);
    EXPECT_EQ(img[0]->rect.x0, 120);  // 60 x 30 centred in 100 x 30
    EXPECT_EQ(img[0]->rect.y0, 100);
    EXPECT_EQ(img[1]->rect.x0, 186);
    EXPECT_EQ(img[1]->flags, 1);
}

TEST_F(Draw, StandardFormBodyWithToolBar) {
    ThemeDrawRequest q = Request(ElementKind::FormBody);
    // The results below stack upwards from the bottom of this 200 px high form: status strip up to
    // 22, client box from 24 to 143, tool bar from 143 to 177. The tool bar starts exactly where
    // the client box ends, so a change to one height has to move both.
    q.rect = {0, 0, 300, 200};
    q.hasToolBar = true;
    standard->DrawElement(q);
    auto fills = Of("FillRect");
    // Body, tool-bar strip, caption gap of the strip, client box, status strip.
    ASSERT_EQ(fills.size(), 5u);
    EXPECT_EQ(fills[1]->rect.y1, 177);
    EXPECT_EQ(fills[1]->rect.y0, 143);
    EXPECT_EQ(fills[3]->rect.y1, 143);
    EXPECT_EQ(fills[3]->rect.y0, 24);
    EXPECT_EQ(fills[4]->rect.y1, 22);
}

}  // namespace
}  // namespace comms
