#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/class/class_hooks.h"
#include "comms/core/image.h"
#include "comms/widgets/composites.h"
#include "comms/widgets/fps.h"
#include "comms/widgets/panel.h"
#include "comms/widgets/swatch.h"
#include "field_fixture.h"

namespace control_test {
namespace {

// ---- panels -----------------------------------------------------------------
// Standard theme: header 20, margin (pad) 10, row spacing 10, insets 2. The
// panel directly in the form has no header; panels inside it have one.

class Panels : public Fields {
public:
    cPanel* outer = nullptr;
    void SetUp() override {
        Fields::SetUp();
        outer = Add(form, new cPanel(form, "Outer", true, true));
    }
    cPanel* Inner(const char* caption = "Inner") { return Add(outer, new cPanel(outer, caption, true, true)); }
    void Settle() {
        Frame();
        Frame();
    }
};

TEST_F(Panels, AHeaderlessPanelShowsItsChildrenAndIgnoresKeys) {
    EXPECT_TRUE(outer->headerless);
    EXPECT_TRUE(outer->expanded);
    EXPECT_FALSE(outer->IsTabStop());
    int v = 1;
    auto* e = Add(outer, new cEdit(outer, &v, nullptr, 0, 0, -1, true, true));
    Settle();
    // Caption column max(185, 185 / 491 x 388 rounded) = 185; the edit's box
    // starts there, 10 below the top.
    EXPECT_FLOAT_EQ(e->anchorX, 185);
    EXPECT_FLOAT_EQ(e->anchorY, -10);
    EXPECT_FLOAT_EQ(outer->GetControlRect().Height(), 21 + 2 * 10);
    EXPECT_EQ(Count(ElementKind::Panel), 0);
    PointerAt(200, 470);
    form->focusedChild = outer;
    EXPECT_FALSE(outer->OnKeyDown(keys::kLeftButton));
    EXPECT_FALSE(outer->OnKeyDown(keys::kEnter));
    EXPECT_TRUE(outer->expanded);
}

TEST_F(Panels, HeightsOfCollapsedEmptyAndFilledPanels) {
    cPanel* p = Inner();
    EXPECT_FALSE(p->headerless);
    EXPECT_FALSE(p->expanded);
    Settle();
    EXPECT_FLOAT_EQ(p->GetControlRect().Height(), 20);
    EXPECT_TRUE(p->innerRect.IsEmpty());
    p->expanded = true;
    Settle();
    EXPECT_FLOAT_EQ(p->GetControlRect().Height(), 20 + 2 * 10);  // empty: H + 2 pad
    EXPECT_FALSE(p->clientRect.IsEmpty());
    int v = 0;
    auto* e = Add(p, new cEdit(p, &v, nullptr, 0, 0, -1, true, true));
    Settle();
    EXPECT_FLOAT_EQ(p->GetControlRect().Height(), 20 + 10 + 21 + 10);
    // One nesting level further in, the column moves left by the indent.
    EXPECT_FLOAT_EQ(e->anchorX, 185 - 2);
    e->visible = false;
    Settle();
    EXPECT_FLOAT_EQ(p->GetControlRect().Height(), 20 + 2 * 10);
    p->expanded = false;
    e->visible = true;
    Settle();
    EXPECT_FLOAT_EQ(p->GetControlRect().Height(), 20);
    EXPECT_TRUE(e->visibleRect.IsEmpty());  // not hit where it is not drawn
}

TEST_F(Panels, ConsecutivePanelsTouch) {
    cPanel* a = Inner("A");
    cPanel* b = Inner("B");
    int v = 0;
    auto* e = Add(outer, new cEdit(outer, &v, nullptr, 0, 0, -1, true, true));
    cPanel* c = Inner("C");
    Settle();
    EXPECT_FLOAT_EQ(a->anchorY, 0);  // a first child panel starts at the top
    EXPECT_FLOAT_EQ(b->anchorY, a->GetControlRect().y0);
    EXPECT_FLOAT_EQ(e->anchorY, b->GetControlRect().y0 - 10);
    EXPECT_FLOAT_EQ(c->anchorY, e->GetControlRect().y0 - 10);
    // The outer panel ends at its last child (a panel: no margin below).
    EXPECT_FLOAT_EQ(outer->GetControlRect().y0, c->GetControlRect().y0);
}

TEST_F(Panels, HeaderToggles) {
    cPanel* p = Inner();
    Settle();
    // Header box (110, 459) - (490, 475) on the screen.
    PointerAt(200, 467);
    PostKey(keys::kLeftButton, true);
    Frame();
    EXPECT_TRUE(p->expanded);  // the standard theme toggles on the press
    ASSERT_EQ(form->changes.size(), 1u);
    EXPECT_EQ(form->changes[0].code, kChangePanel);
    EXPECT_EQ(form->changes[0].id, FindWidgetId(p));
    PostKey(keys::kLeftButton, false);
    Frame();
    EXPECT_TRUE(p->expanded);
    EXPECT_EQ(form->focusedChild, p);
    EXPECT_EQ(Count(ElementKind::Panel), 1);

    Overrides()[kMetricPanelHeaderToggles] = 1;
    Click();
    EXPECT_FALSE(p->expanded);
    PostKey(keys::kLeftButton, true);
    PostMove(300, 200);
    PostKey(keys::kLeftButton, false);
    Frame();
    EXPECT_FALSE(p->expanded);  // released outside the header
    PostKey(keys::kEnter, true);
    PostKey(keys::kEnter, false);
    Frame();
    EXPECT_TRUE(p->expanded);  // a keyboard toggle always toggles
    EXPECT_EQ(form->changes.size(), 3u);

    p->SetLocked(true);
    PointerAt(200, 467);
    Click();
    EXPECT_TRUE(p->expanded);
    EXPECT_EQ(form->changes.size(), 3u);
    EXPECT_TRUE(p->IsTabStop());  // locked headers take focus in this theme
    Overrides()[kMetricPanelHeadersFocusable] = 0;
    EXPECT_FALSE(p->IsTabStop());
}

// ---- composites ---------------------------------------------------------------

TEST_F(Fields, VectorEditKindsOffsetsAndReports) {
    float v[4] = {1, 2, 3, 4};
    auto* vec = Add(form, new cEditVec(3, form, v, "Pos", true, true));
    vec->anchorCode = 0;  // as a panel places it
    Frame();
    Frame();
    EXPECT_EQ(vec->GetKind(), 14);
    ASSERT_EQ(vec->children.count, 3);
    EXPECT_EQ(vec->Component(1)->boundFloat, &v[1]);
    EXPECT_STREQ(vec->Component(0)->caption.text, "Pos");
    EXPECT_TRUE(vec->Component(1)->caption.IsEmpty());
    // Equal steps of 65 + 2 x 5 + 5.
    EXPECT_FLOAT_EQ(vec->Component(1)->GetControlRect().x0 - vec->Component(0)->boxRect.x0, 80);
    EXPECT_FLOAT_EQ(vec->Component(2)->anchorX - vec->Component(1)->anchorX, 80);
    EXPECT_FALSE(vec->GetControlRect().IsEmpty());
    EXPECT_FALSE(vec->IsTabStop());
    EXPECT_FLOAT_EQ(vec->GetControlWidth(), 0);
    vec->Component(1)->text = "9";
    vec->Component(1)->Commit();
    EXPECT_FLOAT_EQ(v[0], 1);
    EXPECT_FLOAT_EQ(v[1], 9);
    EXPECT_FLOAT_EQ(v[2], 3);
    ASSERT_EQ(form->changes.size(), 1u);  // straight to the form
    EXPECT_EQ(form->changes[0].code, kChangeEditFloat);
    EXPECT_EQ(form->changes[0].id, FindWidgetId(vec->Component(1)));
    int iv[4] = {};
    EXPECT_EQ(Add(form, new cEditVec(1, form, iv, nullptr, true, true))->GetKind(), 13);
    EXPECT_EQ(Add(form, new cEditVec(2, form, iv, nullptr, true, true))->GetKind(), 13);
    EXPECT_EQ(Add(form, new cEditVec(4, form, iv, nullptr, true, true))->GetKind(), 15);
    auto* big = Add(form, new cEditVec(9, form, iv, nullptr, true, true));
    EXPECT_EQ(big->GetKind(), 15);
    EXPECT_EQ(big->children.count, 4);
}

TEST_F(Fields, EditSliderAndRangedSlider) {
    float value = 0.5f, lo = 0, hi = 1;
    auto* es = Add(form, new cEditSlider(form, &value, &lo, &hi, "Amount", true, true));
    es->anchorCode = 0;
    Frame();
    Frame();
    EXPECT_EQ(es->GetKind(), 6);
    EXPECT_TRUE(es->slider->besideEdit);
    EXPECT_FLOAT_EQ(es->slider->anchorX - es->edit->anchorX, 80);
    value = 0.25f;  // as if dragged
    Frame();
    EXPECT_STREQ(es->edit->text.text, "0.250");
    es->edit->text = "7";
    es->edit->Commit();
    EXPECT_FLOAT_EQ(value, 1);

    int v = 3, imin = 0, imax = 5;
    auto* rs = Add(form, new cSliderRanged(form, &v, &imin, &imax, "Range", true, true));
    rs->anchorCode = 0;
    rs->anchorY = -60;
    Frame();
    Frame();
    EXPECT_EQ(rs->GetKind(), 11);
    ASSERT_EQ(rs->children.count, 4);
    EXPECT_EQ(rs->children[0], rs->valueEdit);
    EXPECT_EQ(rs->children[3], rs->slider);
    EXPECT_EQ(rs->valueEdit->parent, form);
    rs->minEdit->text = "7";
    rs->minEdit->Commit();
    EXPECT_EQ(imin, 7);
    EXPECT_EQ(imax, 8);
    Frame();
    EXPECT_EQ(v, 7);  // the value edit clamps into the new range
    rs->valueEdit->text = "100";
    rs->valueEdit->Commit();
    EXPECT_EQ(v, 8);
    // The slider sits one row below the value edit.
    EXPECT_LT(rs->slider->anchorY, rs->valueEdit->anchorY);
    EXPECT_FLOAT_EQ(rs->maxEdit->anchorX, 261 - 75);
    EXPECT_FLOAT_EQ(rs->minEdit->anchorX, 261 - 150 - 5);
}

// ---- file panel ---------------------------------------------------------------

struct DialogCall {
    int kind;
    std::string folder, name;
};
std::vector<DialogCall>& Calls() {
    static std::vector<DialogCall> c;
    return c;
}
std::string& Answer() {
    static std::string a;
    return a;
}
bool FakeDialog(int kind, bool, const char* folder, const char* fileName, char* out, int outSize) {
    Calls().push_back({kind, folder ? folder : "", fileName ? fileName : ""});
    if (Answer().empty()) return false;
    snprintf(out, size_t(outSize), "%s", Answer().c_str());
    return true;
}

class FilePanel : public Fields {
public:
    void SetUp() override {
        Fields::SetUp();
        Calls().clear();
        Answer().clear();
        hooks::Get().mediaFileDialog = FakeDialog;
    }
    void TearDown() override {
        hooks::Get().mediaFileDialog = nullptr;
        Fields::TearDown();
    }
    int FileChanges() const {
        int n = 0;
        for (auto& c : form->changes) n += c.code == kChangeFileName;
        return n;
    }
};

TEST_F(FilePanel, CancelSameFileAndANewFile) {
    cStr name("/work/textures/wood.png");
    auto* fp = Add(form, new cFilePn(form, &name, "Texture", true, true));
    fp->anchorCode = 0;
    EXPECT_EQ(fp->GetKind(), 16);
    EXPECT_TRUE(fp->edit->readOnly);
    EXPECT_STREQ(fp->button->caption.text, "...");
    Frame();
    Frame();
    // The button: 255 right of the edit, 1 above it.
    EXPECT_FLOAT_EQ(fp->button->anchorX, 255);
    EXPECT_FLOAT_EQ(fp->button->anchorY, 1);
    const cBounds2 b = fp->button->windowRect;
    PointerAt((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
    Click();  // cancelled
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].kind, 5);  // the image dialog
    EXPECT_EQ(Calls()[0].name, "wood.png");
    EXPECT_STREQ(name.text, "/work/textures/wood.png");
    EXPECT_EQ(FileChanges(), 0);
    Answer() = "/work/textures/oak.png";
    Click();
    // The dialogs answer paths relative to the program folder.
    EXPECT_TRUE(name.EndsWith("oak.png"));
    EXPECT_STRNE(name.text, "/work/textures/wood.png");
    ASSERT_EQ(FileChanges(), 1);
    for (const auto& c : form->changes) {
        if (c.code != kChangeFileName) continue;
        EXPECT_EQ(c.id, FindWidgetId(fp));
        EXPECT_EQ(c.newValue, name.text);  // the old text lived only during the call
    }
    Click();  // the same file again: silent
    EXPECT_EQ(FileChanges(), 1);
    // The preset file is cleared after each run.
    name = "";
    Answer().clear();
    fp->Browse();
    EXPECT_EQ(Calls().back().name, "");
}

TEST_F(FilePanel, ModelPanelsPreselectTheirOwnExtensionOnly) {
    cStr name("/work/models/thing.obj");
    auto* fp = Add(form, new cFilePn(form, &name, nullptr, true, true));
    fp->anchorCode = 0;
    fp->fileType = kFileModel;
    EXPECT_FALSE(fp->Browse());
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].kind, 2);
    EXPECT_EQ(Calls()[0].name, "");
    EXPECT_EQ(Calls()[0].folder, "/work/models/");
    name = "/work/other/thing.CMODEL";
    fp->Browse();
    EXPECT_EQ(Calls()[1].name, "thing.CMODEL");
    EXPECT_EQ(Calls()[1].folder, "/work/other/");
    fp->fileType = kFileCamera;
    name = "/work/cams/view.cCamera";
    fp->Browse();
    EXPECT_EQ(Calls()[2].kind, 1);
    EXPECT_EQ(Calls()[2].name, "view.cCamera");
    // Typing into the read-only edit changes nothing.
    Frame();
    Frame();
    PointerAt(fp->edit->rowRect.x0 + 5, fp->edit->rowRect.y0 + 5);
    Click();
    ASSERT_TRUE(fp->edit->IsEditing());
    PostText("zz");
    Frame();
    Stroke(keys::kBackSpace);
    Press(keys::kEnter);
    EXPECT_STREQ(name.text, "/work/cams/view.cCamera");
}

// ---- frame-rate display ---------------------------------------------------------

float g_rate = 0;
bool g_paused = false;
float TestRate() { return g_rate; }
bool TestPaused() { return g_paused; }
int TestFindFont(const char*) { return 0; }
float TestFontHeight(int) { return 12; }
cBounds2 g_viewport{0, 0, 800, 600};
void TestView(cBounds2& out) { out = g_viewport; }

class Fps : public Fields {
public:
    void SetUp() override {
        Fields::SetUp();
        g_rate = 0;
        g_paused = false;
        g_viewport = {0, 0, 800, 600};
        cFpsDisplay::SharedFade() = 0;
        cFpsDisplay::rateSource = TestRate;
        cFpsDisplay::pausedSource = TestPaused;
        widget_hooks::Get().findFont = TestFindFont;
        widget_hooks::Get().fontHeight = TestFontHeight;
        widget_hooks::Get().getViewportRect = TestView;
    }
    void TearDown() override {
        widget_hooks::Get().findFont = nullptr;
        widget_hooks::Get().fontHeight = nullptr;
        Fields::TearDown();
    }
};

TEST_F(Fps, TextAndFade) {
    EXPECT_STREQ(cFpsDisplay::Text(false, 59.6f).text, "60 FPS");
    EXPECT_STREQ(cFpsDisplay::Text(true, 59.6f).text, "Paused");
    EXPECT_FLOAT_EQ(cFpsDisplay::StepFade(60, 0.1f), 0.5f);
    EXPECT_FLOAT_EQ(cFpsDisplay::StepFade(60, 0.1f), 1.0f);
    EXPECT_FLOAT_EQ(cFpsDisplay::StepFade(60, 0.1f), 1.0f);
    EXPECT_FLOAT_EQ(cFpsDisplay::LastRate(), 60);
    EXPECT_FLOAT_EQ(cFpsDisplay::StepFade(0, 0.1f), 0.5f);
    EXPECT_FLOAT_EQ(cFpsDisplay::StepFade(0, 0.1f), 0.0f);  // gone within 0.2 s
    EXPECT_FLOAT_EQ(cFpsDisplay::LastRate(), 60);            // the last rate is kept
}

TEST_F(Fps, DraggedToACornerItStaysThere) {
    auto* fps = new cFpsDisplay(0, 10, -10);
    AddWidget(fps, 4);
    g_rate = 30;
    Frame();
    // "30 FPS": 42 x 12 grown by 8: 58 x 28, 10 in and 10 down from the top-left.
    EXPECT_FLOAT_EQ(fps->rect.x0, 10);
    EXPECT_FLOAT_EQ(fps->rect.y1, 590);
    EXPECT_FLOAT_EQ(fps->rect.Width(), 58);
    EXPECT_EQ(fps->anchor, 0);
    PointerAt(30, 575);
    PostKey(keys::kLeftButton, true);
    PostMove(700, 50);
    Frame();
    EXPECT_TRUE(fps->dragging);
    PostKey(keys::kLeftButton, false);
    Frame();
    EXPECT_FALSE(fps->dragging);
    EXPECT_EQ(fps->anchor, 10);
    const float right = 800 - fps->rect.x1, bottom = fps->rect.y0;
    g_viewport = {0, 0, 1000, 700};
    Frame();
    EXPECT_FLOAT_EQ(1000 - fps->rect.x1, right);
    EXPECT_FLOAT_EQ(fps->rect.y0, bottom);
    g_paused = true;
    Frame();
    EXPECT_FLOAT_EQ(fps->rect.Width(), 6 * 7 + 16);  // "Paused"
}

// ---- swatches -------------------------------------------------------------------

struct TextureFacts {
    int w, h, d, format, levels;
};
TextureFacts g_texture{0, 0, 1, comms::cImage::Rgb8, 1};
bool FakeTexture(int handle, int* w, int* h, int* d, int* format, int* levels) {
    if (handle != 5) return false;
    *w = g_texture.w, *h = g_texture.h, *d = g_texture.d, *format = g_texture.format, *levels = g_texture.levels;
    return true;
}

class Swatches : public Fields {
public:
    void SetUp() override {
        Fields::SetUp();
        class_hooks::Get().textureInfo = FakeTexture;
    }
    void TearDown() override {
        class_hooks::Get().textureInfo = nullptr;
        Fields::TearDown();
    }
};

TEST_F(Swatches, ImageSwatchSizes) {
    int handle = -1;
    auto* s = Add(form, new cImageSwatch(form, &handle, nullptr, 0, 0, 0, true, true));
    struct Case {
        int handle, w, h, format;
        float outW, outH;
    };
    const Case cases[] = {
        {-1, 0, 0, comms::cImage::Rgb8, 165, 165},      // no texture: the default
        {5, 400, 100, comms::cImage::Rgb8, 165, 41},    // wide: the default width
        {5, 1000, 10, comms::cImage::Rgb8, 165, 21},    // at least the edit height
        {5, 100, 400, comms::cImage::Rgb8, 41, 165},    // tall: shrunk to the default height
        {5, 100, 100, comms::cImage::Rgba8, 135, 135},  // four channels: the alpha size
        {5, 0, 64, comms::cImage::Rgb8, 165, 165},      // a texture of width 0
    };
    for (const Case& c : cases) {
        handle = c.handle;
        g_texture = {c.w, c.h, 1, c.format, 1};
        s->Measure();
        EXPECT_FLOAT_EQ(s->layoutRect.Width(), c.outW) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(s->layoutRect.Height(), c.outH) << c.w << "x" << c.h;
    }
    handle = 5;
    Frame();
    const ThemeDrawRequest* r = Find(ElementKind::ImageSwatch);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->texture, 5);
    EXPECT_EQ(s->GetKind(), 17);
    EXPECT_FALSE(s->OnKeyDown(keys::kLeftButton));
}

TEST_F(Swatches, PlacedFromTheParentsAnchorPoint) {
    cColor colour(0.25f, 0.5f, 0.75f, 1);
    auto* s = Add(form, new cColorSwatch(form, &colour, "Tint", 0, 0, 10, true, true));
    Frame();
    // Align 10 counts from the client area's bottom-right corner (494, 126).
    EXPECT_FLOAT_EQ(s->windowRect.x1, 494);
    EXPECT_FLOAT_EQ(s->windowRect.y0, 126);
    EXPECT_FLOAT_EQ(s->windowRect.Width(), 64);
    EXPECT_FLOAT_EQ(s->captionPlacedRect.x1, s->windowRect.x0);
    EXPECT_FLOAT_EQ(s->captionPlacedRect.Width(), 4 * 7 + 12);
    const ThemeDrawRequest* r = Find(ElementKind::ColorSwatch);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->swatchColour.g, 0.5f);
    EXPECT_STREQ(r->text.text, "Tint");
    EXPECT_EQ(s->GetKind(), 18);
    EXPECT_FALSE(s->IsTabStop());
}

}  // namespace
}  // namespace control_test
