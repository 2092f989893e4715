#include "ui/kit/text_widgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "ui/kit/skin_draw.h"
#include "ui/options/text_draw.h"
#include "app/input/key_table.h"
#include "comms/render/batches.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/support/interface_font.h"
#include "tests/support/widget_lambdas.h"

namespace {

// One text as read back from its glyph quads: the number of glyphs, the
// point it was drawn at (the drawer's offsets taken off) and its colour.
struct TextCall {
    int glyphs;
    float x, y;
    uint32_t colour;
};
struct QuadCall {
    int shader;
    int tex[3];
    float rect[4];
    float uv[4];
    uint32_t colours[4];
};

struct Log {
    std::vector<QuadCall> quads;
};
Log& L() {
    static Log log;
    return log;
}

// The interface font of 8 pixels a character through a renderer that reads
// back each textured quad the widgets draw through the "hud_smooth" shader:
// its shader, the textures on samplers 0-2, its rectangle (y counted up from
// the viewport's bottom, here 0) and texture rectangle, and the colours of
// its first two corners. The glyph quads of the texts and the pieces of the
// skins stay in the recorded draws.
struct QuadRenderer : testing_support::InterfaceFont {
    QuadRenderer() : InterfaceFont(8) {}
    std::map<int, int> onSampler;
    void SetTexture(int sampler, int texture) override {
        onSampler[sampler] = texture;
        InterfaceFont::SetTexture(sampler, texture);
    }
    void DrawVertices(int primitive, const void* v, int n) override {
        InterfaceFont::DrawVertices(primitive, v, n);
        const auto* b = static_cast<const comms::BatchVertex*>(v);
        if (n != 6 || ShaderKey(bound) != "hud_smooth|#define SCREEN_SPACE") return;
        QuadCall q{bound, {-1, -1, -1}, {1e30f, 1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, -1e30f, -1e30f}, {0, 0, 0, 0}};
        static const char* const kSamplers[3] = {"s_Sampler0", "s_Sampler1", "s_Sampler2"};
        for (int i = 0; i < 3; ++i) {
            auto it = onSampler.find(GetShaderSampler(bound, kSamplers[i]));
            if (it != onSampler.end()) q.tex[i] = it->second;
        }
        for (int i = 0; i < n; ++i) {
            q.rect[0] = std::min(q.rect[0], b[i].x), q.rect[2] = std::max(q.rect[2], b[i].x);
            q.rect[1] = std::min(q.rect[1], -b[i].y), q.rect[3] = std::max(q.rect[3], -b[i].y);
            q.uv[0] = std::min(q.uv[0], b[i].u0), q.uv[2] = std::max(q.uv[2], b[i].u0);
            q.uv[1] = std::min(q.uv[1], b[i].v0), q.uv[3] = std::max(q.uv[3], b[i].v0);
        }
        for (int i = 0; i < n; ++i) {
            const bool left = b[i].x == q.rect[0], top = -b[i].y == q.rect[1];
            const uint32_t c = uint32_t(b[i].color[3]) << 24 | uint32_t(b[i].color[0]) << 16 |
                               uint32_t(b[i].color[1]) << 8 | b[i].color[2];
            if (top) q.colours[left ? 0 : 1] = c;
        }
        for (int k = 2; k < 4; ++k) q.rect[k] -= q.rect[k - 2], q.uv[k] -= q.uv[k - 2];  // to widths
        onSampler.clear();
        L().quads.push_back(q);
    }
};

// The widgets draw with the real text drawer (lines 16 pixels high) and skin
// drawing; what they drew is read back from the renderer.
class TextWidgets : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::BuildKeyTable();
        L() = Log{};
        // The drawer's offset of a glyph quad from the point of its text.
        ui::DrawInterfaceText("a", 100, 50, 0, 0, 12, 0xFFFFFFFFu);
        const std::vector<TextCall> t = Texts();
        ASSERT_EQ(t.size(), 1u);
        glyphDx_ = t[0].x - 100, glyphDy_ = t[0].y - 50;
        L() = Log{};
    }
    void TearDown() override {
        ui::ClearTopLevelWidgets();
        WindowFixture::TearDown();
    }
    // The left mouse button as the engine polls it.
    void LeftButton(bool down) {
        devices.Press(win32::VK_LBUTTON, down);
        Frame(0.01);
    }
    static bool ShaderIs(const std::string& key, const char* name) { return key.find(name) != std::string::npos; }
    // The texts drawn since the last call: runs of glyph quads of one colour
    // on one line without a gap.
    std::vector<TextCall> Texts() {
        comms::RenderSystem::FlushAll();
        std::vector<TextCall> out;
        float lastRight = 0, lastTop = 0;
        for (const auto& d : renderer.draws) {
            if (!ShaderIs(renderer.ShaderKey(d.shader), "text2") || d.stride != int(sizeof(comms::BatchVertex)))
                continue;
            for (int q = 0; q + 6 <= d.vertexCount; q += 6) {
                float left = 1e30f, right = -1e30f, top = 1e30f;
                uint32_t colour = 0;
                for (int i = q; i < q + 6; ++i) {
                    const auto& v = d.Vertex<comms::BatchVertex>(i);
                    left = std::min(left, v.x), right = std::max(right, v.x), top = std::min(top, -v.y);
                    colour = uint32_t(v.color[3]) << 24 | uint32_t(v.color[0]) << 16 | uint32_t(v.color[1]) << 8 |
                             v.color[2];
                }
                const bool joins = !out.empty() && out.back().colour == colour && top == lastTop &&
                                   left >= lastRight - 0.5f && left <= lastRight + 0.5f;
                if (joins)
                    ++out.back().glyphs;
                else
                    out.push_back({1, left - glyphDx_, top - glyphDy_, colour});
                lastRight = right, lastTop = top;
            }
        }
        EraseDraws("text2");
        return out;
    }
    // The vertices of the skin pieces drawn since the last call.
    std::vector<uint8_t> Skins() {
        comms::RenderSystem::FlushAll();
        std::vector<uint8_t> out;
        for (const auto& d : renderer.draws)
            if (ShaderIs(renderer.ShaderKey(d.shader), "hud2t")) out.insert(out.end(), d.vertices.begin(), d.vertices.end());
        EraseDraws("hud2t");
        return out;
    }
    // The skin pieces of one element as the skin drawing makes them.
    std::vector<uint8_t> SkinOf(const float rect[4], int element, const float uv[4], uint32_t colour, int surface,
                                float sx = 1, float sy = 1) {
        Skins();
        ui::DrawSkinElement(rect, element, uv, colour, surface, sx, sy);
        return Skins();
    }
    void EraseDraws(const char* shader) {
        auto& d = renderer.draws;
        d.erase(std::remove_if(d.begin(), d.end(), [&](const auto& r) { return ShaderIs(renderer.ShaderKey(r.shader), shader); }),
                d.end());
    }
    QuadRenderer renderer;
    float glyphDx_ = 0, glyphDy_ = 0;
};

TEST_F(TextWidgets, EmptyLabelDrawsNothingAndDropsPressWhenNotHovered) {
    ui::TextWidget w;
    w.Pressed = true;
    w.SendEvent(ui::kEventPaint);
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(L().quads.empty());
    EXPECT_TRUE(Skins().empty());
    EXPECT_FALSE(w.Pressed);
}

TEST_F(TextWidgets, TextPlacementByAlignment) {
    struct Case {
        int align, valign;
        float x, y;
    } cases[] = {
        {1, 1, 100 + 42, 50 + 5},  // centred: (100 - 16) / 2; 50 + 6.5 - 1 cut to whole pixels
        {0, 0, 100 + 4, 50 - 1},   // left with the 4-pixel gap, top
        {0, 2, 100 + 4, 50 + 13},  // bottom: 30 - 16 - 1
    };
    for (const Case& c : cases) {
        Texts();
        ui::TextWidget w;
        w.Text = "ab";
        w.Align = c.align;
        w.VAlign = c.valign;
        w.ScreenX = 100;
        w.ScreenY = 50;
        w.Width = 100;
        w.Height = 30;
        w.SendEvent(ui::kEventPaint);
        const std::vector<TextCall> t = Texts();
        ASSERT_EQ(t.size(), 1u) << c.align << c.valign;
        EXPECT_EQ(t[0].glyphs, 2);
        EXPECT_FLOAT_EQ(t[0].x, c.x) << c.align << c.valign;
        EXPECT_FLOAT_EQ(t[0].y, c.y) << c.align << c.valign;
    }
}

// A centred text that wraps is placed by its laid-out lines, not by the
// width it would have on one line: each line is centred inside the widget.
TEST_F(TextWidgets, WrappedCentredTextStaysInsideItsWidget) {
    ui::TextWidget w;
    w.Text = "aaaaaaaaaa\nbbbbbbbbbb\ncccccc";
    w.Align = 1;
    w.VAlign = 0;
    w.WrapWidth = 100;
    w.ScreenX = 100;
    w.ScreenY = 50;
    w.Width = 100;
    w.Height = 60;
    w.SendEvent(ui::kEventPaint);
    const std::vector<TextCall> t = Texts();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_FLOAT_EQ(t[0].x, 100 + 10);  // 80 pixels centred in 100
    EXPECT_FLOAT_EQ(t[1].x, 100 + 10);
    EXPECT_FLOAT_EQ(t[2].x, 100 + 26);  // 48 pixels
    EXPECT_EQ(t[2].glyphs, 6);
}

TEST_F(TextWidgets, SingleLineTextIsCutWithAnEllipsis) {
    ui::TextWidget w;
    w.Width = 42;  // 40 available: four characters and the ellipsis
    w.Text = "abcdefgh";
    EXPECT_EQ(w.ShownText(), std::string("abcd") + char(0x85));
    w.Text = "abc";  // three characters are never cut
    EXPECT_EQ(w.ShownText(), "abc");
    w.Text = "abcdefgh";
    w.WrapWidth = 200;  // wrapped texts are not cut
    EXPECT_EQ(w.ShownText(), "abcdefgh");
}

TEST_F(TextWidgets, ShadowAndColourChoice) {
    ui::TextWidget w;
    w.Text = "x";
    w.Width = 50;
    w.Height = 20;
    w.ShadowColour = 0xFF000000u;
    w.TextColour = 0x40123456u;
    w.SendEvent(ui::kEventPaint);
    std::vector<TextCall> t = Texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].colour, 0xFF000000u);
    EXPECT_FLOAT_EQ(t[0].x + 1, t[1].x);
    EXPECT_FLOAT_EQ(t[0].y - 1, t[1].y);
    // Without an own-colour flag only the alpha of the field is used.
    EXPECT_EQ(t[1].colour >> 24, 0x40u);
    EXPECT_EQ(t[1].colour & 0xFFFFFFu, ui::opt::FontColor1 & 0xFFFFFFu);
    w.ShadowColour = 0;
    w.OwnColour = true;
    w.SendEvent(ui::kEventPaint);
    t = Texts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].colour, 0x40123456u);
}

TEST_F(TextWidgets, LeftLabelShowsItsHotKeyRightAligned) {
    ui::TextWidget w;
    w.Text = "Save";
    w.ScreenX = 0;
    w.Align = 0;
    w.Width = 200;
    w.Height = 20;
    w.HotKey = 'S';
    w.Flags2 |= ui::kFlag2HotKeyCtrl;
    w.SendEvent(ui::kEventPaint);
    const std::string key = app::FormatHotKeyBracketed('S', true, false, false);
    EXPECT_EQ(key.front(), '[');
    EXPECT_NE(key.find("CTRL+"), std::string::npos);
    std::vector<TextCall> t = Texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].glyphs, 4);
    EXPECT_EQ(t[1].glyphs, int(key.size()));
    EXPECT_FLOAT_EQ(t[1].x, 200 - 8.0f * float(key.size()) - 1) << key;
    // Too narrow (not 30 pixels to spare): no key text.
    w.Width = 60;
    w.SendEvent(ui::kEventPaint);
    EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(TextWidgets, TextWidthCountsCheckSquareAndIcon) {
    ui::TextWidget w;
    w.Text = "abc";
    EXPECT_EQ(w.GetTextWidth(), 24);
    bool b = false;
    w.CheckTarget = &b;
    EXPECT_EQ(w.GetTextWidth(), 24 + 18);
    w.SetIcon(3, 20, 24);
    EXPECT_EQ(w.GetTextWidth(), 24 + 26 + 22);
    EXPECT_EQ(w.GetCheckSize(), 24);
    EXPECT_EQ(w.GetTextHeight(), 16);  // one line of the interface text
}

TEST_F(TextWidgets, OptionTextMakesACheckBoxOnItsOwnState) {
    ui::TextWidget w;
    w.OptionText = "opt";
    w.RadioGroup = 3;
    w.Text = "label";
    w.Width = 100;
    w.Height = 20;
    w.SendEvent(ui::kEventPaint);
    EXPECT_EQ(w.CheckTarget, &w.OwnCheckState);
    EXPECT_EQ(w.RadioGroup, 0);
    ASSERT_EQ(L().quads.size(), 1u);  // the check cell
    EXPECT_GE(L().quads[0].tex[0], 0);  // the checkers sheet
    // State 1: the second 16-pixel cell of the (256 pixels wide) sheet.
    EXPECT_FLOAT_EQ(L().quads[0].uv[0], 1.0f / 16);
    EXPECT_FLOAT_EQ(L().quads[0].uv[2], 1.0f / 16);
    EXPECT_FLOAT_EQ(L().quads[0].rect[2], 16);
    EXPECT_EQ(L().quads[0].colours[0], 0xFFFFFFFFu);
    // The light sheet under the default light text colour.
    EXPECT_NE(std::find(renderer.textureLoads.begin(), renderer.textureLoads.end(), "textures/light/checkers.tga"),
              renderer.textureLoads.end());
    // Over the square the pointer is the widget's own (0), right of it the
    // default one.
    w.State |= ui::kStateHovered;
    for (const auto& [x, cursor] : {std::pair{5, 0}, std::pair{20, -1}}) {
        ui::Input().MouseX = int(w.ScreenX) + x;
        w.SendEvent(ui::kEventPaint);
        EXPECT_EQ(w.Cursor, cursor) << x;
    }
    ui::Input().MouseX = 0;
    w.SendEvent(ui::kEventLeftDown);
    EXPECT_FALSE(w.OwnCheckState);
}

TEST_F(TextWidgets, GroupedCheckBoxClearsTheOthersOfItsGroup) {
    auto* parent = new ui::BaseWidget;
    ui::AddTopLevelWidget(parent);
    bool a = false, b = true, c = true, other = true;
    auto make = [&](bool* target, int group) {
        auto* t = new ui::TextWidget;
        t->CheckTarget = target;
        t->RadioGroup = group;
        parent->AddChild(t);
        return t;
    };
    ui::TextWidget* first = make(&a, 1);
    make(&b, 1);
    make(&c, 1);
    make(&other, 2);
    int changed = 0;
    first->SetCallback(ui::kEventValueChanged, testing_support::OnEvent([&] { ++changed; return false; }));
    EXPECT_TRUE(first->SendEvent(ui::kEventLeftDown));
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);
    EXPECT_TRUE(other);
    EXPECT_EQ(changed, 1);
}

TEST_F(TextWidgets, RadioButtonTakesItsValueAndClickWithoutTargetIsNotConsumed) {
    int choice = 0;
    ui::TextWidget r;
    r.RadioTarget = &choice;
    r.RadioValue = 4;
    EXPECT_TRUE(r.SendEvent(ui::kEventLeftDown));
    EXPECT_EQ(choice, 4);
    ui::TextWidget plain;
    EXPECT_FALSE(plain.SendEvent(ui::kEventLeftDown));
}

// A press on a frame takes the press from the view and, unless a shape is
// being drawn (shape modes 2 and 5), lifts the tools' pen.
TEST_F(TextWidgets, FramePressLiftsThePenUnlessAShapeIsDrawn) {
    struct Case {
        int shapeMode;
        bool penAfter;
    } cases[] = {{0, false}, {1, false}, {2, true}, {5, true}};
    const int savedMode = paint::ShapeMode;
    for (const Case& c : cases) {
        ui::FrameWidget frame;
        paint::ShapeMode = c.shapeMode;
        paint::PenDown = true;
        ui::Input().ViewPress = true;
        EXPECT_TRUE(frame.SendEvent(ui::kEventLeftDown));
        EXPECT_FALSE(ui::Input().ViewPress) << c.shapeMode;
        EXPECT_EQ(paint::PenDown, c.penAfter) << c.shapeMode;
    }
    paint::ShapeMode = savedMode;
    paint::PenDown = false;
}

TEST_F(TextWidgets, FrameDrawsUnderItsTextWithStateColours) {
    ui::FrameWidget f;
    f.Text = "OK";
    f.ScreenX = 10;
    f.ScreenY = 20;
    f.Width = 80;
    f.Height = 24;
    f.AutoColours = true;
    f.State = ui::kStateVisible | ui::kStateEnabled;
    struct Case {
        uint8_t state;
        bool selected, leftDown;
        uint32_t frame;
    } cases[] = {
        {ui::kStateVisible | ui::kStateEnabled | ui::kStateHovered, false, false, ui::opt::ButtonMOverColor},
        {ui::kStateVisible | ui::kStateEnabled | ui::kStateHovered, false, true, ui::opt::ButtonDownColor},
        {ui::kStateVisible | ui::kStateEnabled, true, false, ui::opt::HighlightColor1},
    };
    const float rect[4] = {10, 20, 80, 24}, uv[4] = {0, 0, 1, 1};
    for (const Case& c : cases) {
        Skins();
        Texts();
        f.State = c.state;
        f.Selected = c.selected;
        LeftButton(c.leftDown);
        f.SendEvent(ui::kEventPaint);
        const std::vector<uint8_t> drawn = Skins();
        EXPECT_EQ(Texts().size(), 1u);
        // The standard button element over the frame in the state's colour; a
        // text frame on it is glossy (surface -2).
        const std::vector<uint8_t> expected = SkinOf(rect, ui::kSkinStandardButton, uv, c.frame, -2);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(drawn, expected) << int(c.state) << c.selected << c.leftDown;
    }
    // Plain button: the second button element, right button free.
    f.PlainButton = true;
    f.State |= ui::kStateHovered;
    const size_t loads = renderer.textureLoads.size();
    f.SendEvent(ui::kEventPaint);
    const std::vector<uint8_t> drawn = Skins();
    bool secondSkin = false;
    for (size_t i = loads; i < renderer.textureLoads.size(); ++i)
        secondSkin |= renderer.textureLoads[i].find("stdbutton2") != std::string::npos;
    EXPECT_TRUE(secondSkin);  // the skin of element -2
    EXPECT_EQ(drawn, SkinOf(rect, -2, uv, ui::opt::ButtonMOverColor, -2));
    f.Colour |= 1;
    EXPECT_FALSE(f.SendEvent(ui::kEventRightDown));
    f.PlainButton = false;
    EXPECT_TRUE(f.SendEvent(ui::kEventRightDown));
    EXPECT_TRUE(f.SendEvent(ui::kEventLeftDown));
}

TEST_F(TextWidgets, TransparentFrameColourDrawsNoFrame) {
    ui::FrameWidget f;
    f.Colour = 0x00FFFFFFu;
    f.SendEvent(ui::kEventPaint);
    EXPECT_TRUE(Skins().empty());
}

TEST_F(TextWidgets, TexRectIconCellsAndCap) {
    ui::DrawTexRect r;
    float* uv = r.SetIcon(9, 5, 4, 2);
    ASSERT_NE(uv, nullptr);
    EXPECT_FLOAT_EQ(uv[0], 0.25f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
    EXPECT_FLOAT_EQ(uv[2], 0.25f);
    EXPECT_FLOAT_EQ(uv[3], 0.5f);

    r.ScreenX = 100;
    r.ScreenY = 200;
    r.Width = r.Height = 64;
    r.SizeCap = 32;
    r.Colour = 0x80FF8000u;
    r.CornerColours[1] = 0xFF808080u;
    r.SendEvent(ui::kEventPaint);
    ASSERT_EQ(L().quads.size(), 1u);
    const QuadCall& q = L().quads[0];
    EXPECT_EQ(renderer.ShaderKey(q.shader), "hud_smooth|#define SCREEN_SPACE");
    EXPECT_EQ(q.tex[0], 9);
    EXPECT_FLOAT_EQ(q.rect[0], 116);
    EXPECT_FLOAT_EQ(q.rect[1], 216);
    EXPECT_FLOAT_EQ(q.rect[2], 32);
    EXPECT_FLOAT_EQ(q.rect[3], 32);
    EXPECT_EQ(q.colours[0], ui::ModulateColour(0x80FF8000u, 0xFFFFFFFFu));
    EXPECT_EQ(q.colours[1], 0x7F7F4000u);

    // A missing texture (here the default sheet, which fails to load) draws
    // nothing and keeps the rectangle.
    L().quads.clear();
    renderer.failTextureLoads = 1;
    EXPECT_EQ(r.SetIcon(-1, 0, 2, 2), nullptr);
    EXPECT_FLOAT_EQ(r.Uv[0], 0.25f);
    r.SendEvent(ui::kEventPaint);
    EXPECT_TRUE(L().quads.empty());
}

TEST_F(TextWidgets, TexRectSquareAndCellSize) {
    ::hooks::Get().textureSize = [](int t, int* w, int* h, int*) {
        *w = t == 1 ? 128 : 0;
        *h = 64;
        return true;
    };
    ui::DrawTexRect r;
    r.SetIconByCellSize(2, 3, 32, 32);  // width 0: nothing changes
    EXPECT_EQ(r.Textures[0], -1);
    r.SetIconByCellSize(1, 5, 32, 32);  // 4 x 2 cells
    EXPECT_EQ(r.Textures[0], 1);
    EXPECT_FLOAT_EQ(r.Uv[0], 0.25f);
    EXPECT_FLOAT_EQ(r.Uv[1], 0.5f);
    r.Width = 10;
    r.Height = 30;
    r.Square = true;
    r.SendEvent(ui::kEventPaint);
    ASSERT_EQ(L().quads.size(), 1u);
    EXPECT_FLOAT_EQ(L().quads[0].rect[2], 30);
    EXPECT_FLOAT_EQ(L().quads[0].rect[3], 30);
}

TEST_F(TextWidgets, IconsFromTheBuiltInSheetsAndTheirVariants) {
    const uint32_t savedFont = ui::opt::FontColor1;
    // Texture 0 takes the base icon sheet (every texture here is 256 x 256:
    // 8 x 8 cells of 32 pixels) and caps the drawn size at 32.
    ui::DrawTexRect base;
    ASSERT_NE(base.SetIcon(0, 3, 99, 99), nullptr);
    EXPECT_EQ(base.Textures[0], paint::GetIconSheetTexture());
    EXPECT_GE(base.Textures[0], 0);
    EXPECT_EQ(base.SizeCap, 32);
    EXPECT_FLOAT_EQ(base.Uv[0], 3.0f / 8);
    EXPECT_FLOAT_EQ(base.Uv[2], 1.0f / 8);
    // The base sheet is the one taken at the first call, whatever the colours
    // say later.
    const ui::IconSheet first = ui::GetBaseIconSheetGrid();
    ui::opt::FontColor1 = 0xFF000070u;
    EXPECT_EQ(ui::GetBaseIconSheetGrid().texture, first.texture);
    EXPECT_EQ(ui::GetBaseIconSheetGrid().columns, 8);

    // Texture -1 takes the default sheet.
    ui::DrawTexRect byDefault;
    byDefault.SetIcon(-1, 9, 1, 1);
    EXPECT_EQ(byDefault.Textures[0], ui::GetDefaultIconSheet().texture);
    EXPECT_EQ(renderer.textureLoads.back(), "textures\\icons\\smallicons.dds");
    EXPECT_FLOAT_EQ(byDefault.Uv[0], 1.0f / 8);
    EXPECT_FLOAT_EQ(byDefault.Uv[1], 1.0f / 8);
    EXPECT_EQ(byDefault.SizeCap, 0);

    // Pictures of the interface icon sheet's file are capped at 32.
    ui::InterfaceIconSheetName() = "textures/menuicons.tga";
    EXPECT_EQ(ui::DrawTexRect("textures/menuicons.tga", 0, 2, 2).SizeCap, 32);
    EXPECT_EQ(ui::DrawTexRect("textures/other.tga", 0, 2, 2).SizeCap, 0);
    ui::InterfaceIconSheetName().clear();

    // A cell larger than the texture draws nothing; cell 17 of 16-pixel cells
    // lies in row 1, column 1.
    L().quads.clear();
    const int sheet = renderer.AddTexture(256, 256);
    ui::DrawIconCellAt(5, 6, sheet, 512, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(L().quads.empty());
    ui::DrawIconCellAt(5, 6, sheet, 16, 17, 0xFF112233u);
    ASSERT_EQ(L().quads.size(), 1u);
    const QuadCall q = L().quads[0];
    EXPECT_EQ(q.tex[0], sheet);
    EXPECT_EQ(q.tex[1], sheet);
    EXPECT_FLOAT_EQ(q.uv[0], 1.0f / 16);
    EXPECT_FLOAT_EQ(q.uv[1], 1.0f / 16);
    EXPECT_FLOAT_EQ(q.rect[0], 5);
    EXPECT_FLOAT_EQ(q.rect[2], 16);
    EXPECT_EQ(q.colours[0], 0xFF112233u);

    // Under the dark text colour FF000070 the dark arrow is used, drawn 16 x
    // 16 centred in its rectangle.
    EXPECT_TRUE(ui::IsUiStateBit7Clear());
    L().quads.clear();
    ui::DrawArrowIcon(10, 20, 40, 30, true, 0xFFFFFFFFu);
    EXPECT_EQ(renderer.textureLoads.back(), "Textures/dark/DownArrow.tga");
    ASSERT_EQ(L().quads.size(), 1u);
    EXPECT_EQ(L().quads[0].tex[0], ui::GetDownArrowTexture());
    EXPECT_FLOAT_EQ(L().quads[0].rect[0], 22);
    EXPECT_FLOAT_EQ(L().quads[0].rect[1], 27);
    EXPECT_FLOAT_EQ(L().quads[0].rect[2], 16);
    ui::opt::FontColor1 = savedFont;
    EXPECT_FALSE(ui::IsUiStateBit7Clear());
    ui::GetDownArrowTexture();
    EXPECT_EQ(renderer.textureLoads.back(), "Textures/light/DownArrow.tga");
    EXPECT_EQ(ui::TextColourWithAlpha(0x40000000u), 0x40000000u | (savedFont & 0xFFFFFFu));
}

TEST_F(TextWidgets, HintTextShowsOnTheHintRoot) {
    ui::SetHintRootText("WELCOME");  // no hint root yet: nothing happens
    const float rect[4] = {0, 0, 1e8f, 1e8f};
    ui::CreateWidgetRoots(rect);
    ui::SetHintRootText("WELCOME");
    EXPECT_EQ(ui::HintRoot()->Hint, ui::GetLocalizedText("WELCOME"));
    ui::SetHintRootText("#as is");
    EXPECT_EQ(ui::HintRoot()->Hint, "as is");
    ui::SetHintRootText("");
    EXPECT_TRUE(ui::HintRoot()->Hint.empty());

    // Shown while the pointer rests over the view, the root's hint follows a
    // new text at once (a scene opened: no more "WELCOME"); another widget's
    // hint that is shown stays.
    ui::SetHintRootText("WELCOME");
    ui::Input().Hint = ui::HintRoot()->Hint;
    ui::SetHintRootText("#Paint with the left mouse button.");
    EXPECT_EQ(ui::Input().Hint, "Paint with the left mouse button.");
    ui::Input().Hint = "A button's own hint";
    ui::SetHintRootText("WELCOME");
    EXPECT_EQ(ui::Input().Hint, "A button's own hint");
    ui::Input().Hint.clear();
    ui::ResetWidgetTargets();
}

}  // namespace
