// Drawing after the renderer was destroyed and another one made: every
// routine asks the new renderer for its shader and states again and draws
// with what that renderer answered; under one renderer it asks only once.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comms/render/batches.h"
#include "comms/render/gradients.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/shapes3d.h"
#include "comms/render/ui_draw.h"
#include "comms/widgets/widget_hooks.h"
#include "tests/comms/render/recording_renderer.h"

using namespace comms;
using render_testing::RecordingRenderer;

namespace {

const cColor kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1);

// One table row. The main test runs draw twice on one renderer, destroys it, then runs draw once
// more on a second.
struct Routine {
    const char* name;
    // The renderer is passed in so that rows needing a texture can add it to the renderer
    // currently drawing; a texture made while building the table would belong to none.
    std::function<void(RecordingRenderer&)> draw;
    // Compared as a prefix of the shader key. "SolidUI|" leaves the defines open, while
    // "TexturedUI|#define SRC_2D" also fixes how they begin.
    const char* shader;  // the request's start: "name|defines"
    // False means the blend state is left unchecked, not that none may be made.
    bool blend = false;  // makes the UI blend state
};

// The lambdas that use box capture it by value, because they outlive this function's locals.
std::vector<Routine> Routines() {
    const cBounds2 box(0, 0, 10, 10);
    return {
        {"FillRect", [=](RecordingRenderer&) { FillRect(box, kRed); }, "SolidUI|"},
        {"FillGradientRect", [=](RecordingRenderer&) { FillGradientRect(box, kRed, kBlue, 0); }, "SolidUI|", true},
        {"DrawCrossMark", [=](RecordingRenderer&) { DrawCrossMark(box, kRed); }, "SolidUI|", true},
        {"DrawIcon", [=](RecordingRenderer& r) { DrawIcon(box, r.AddTexture(48, 48), 1, 0, 1, 24, 24); }, "IconUI|",
         true},
        {"DrawDitherRect", [=](RecordingRenderer&) { DrawDitherRect(box, cVec2(0, 0), kRed, kBlue); }, "DitherUI|",
         true},
        {"DrawTexture", [=](RecordingRenderer& r) { DrawTexture(box, r.AddTexture(4, 4), -1, false, -1, false); },
         "TexturedUI|#define SRC_2D"},
        {"DrawUILine2D", [](RecordingRenderer&) { DrawUILine2D(cVec2(0, 0), cVec2(5, 5), kRed); }, "LinesPointsUI|"},
        {"DrawBoundsFrame", [=](RecordingRenderer&) { DrawBoundsFrame(box, kRed); }, "LinesPointsUI|"},
        {"DrawDottedFrame", [=](RecordingRenderer&) { DrawDottedFrame(box, kRed); }, "LinesPointsUI|"},
        {"DrawGrid", [](RecordingRenderer&) { cRender::DrawGrid(GridParams{}); }, "Colored|"},
        {"DrawColoredLine3D", [](RecordingRenderer&) { DrawColoredLine3D(cVec3(0, 0, 0), cVec3(1, 1, 1), kRed); },
         "Colored|"},
        {"DrawGradientDot",
         [](RecordingRenderer&) { DrawGradientDot(cVec2(5, 5), 4, 2, 1, kRed, kBlue); }, "RadialGradientUI|", true},
        {"BatchedLines",
         [](RecordingRenderer&) {
             // Queueing and flushing belong in the same row, since the test looks for a recorded
             // draw as soon as the lambda returns.
             RenderSystem::QueueScreenLineColor(0, 0, 5, 5, 0, 0xFFFFFFFFu);
             RenderSystem::Flush(false, false, true, false);
         },
         "LinesPointsUI|"},
    };
}

}  // namespace

TEST(RendererChange, EachRoutineAsksTheNewRendererAndDrawsWithItsAnswers) {
    for (const Routine& routine : Routines()) {
        SCOPED_TRACE(routine.name);
        // Held by pointer so that it can be destroyed partway through the loop body, before its
        // successor exists.
        auto first = std::make_unique<RecordingRenderer>();
        routine.draw(*first);
        ASSERT_FALSE(first->draws.empty());

        // Same renderer: nothing asked again.
        first->Clear();
        // Zeroed so that the check below counts only what the second draw makes.
        first->blendStatesMade = 0;
        routine.draw(*first);
        EXPECT_TRUE(first->requests.empty());
        EXPECT_EQ(first->blendStatesMade, 0);
        // The first renderer must be gone before the second is constructed; otherwise two would be
        // alive at once and this would not be a replacement.
        first.reset();

        RecordingRenderer second;
        routine.draw(second);
        ASSERT_FALSE(second.draws.empty());
        // The draw's shader is one this renderer was asked for.
        const std::string used = second.ShaderKey(second.draws.back().shader);
        // With a start position of 0, rfind can match only at index 0, which makes this a prefix
        // test.
        EXPECT_EQ(used.rfind(routine.shader, 0), 0u) << used;
        EXPECT_NE(std::find(second.requests.begin(), second.requests.end(), used), second.requests.end())
            << "no request for " << used;
        // The count is checked before GetUIBlendState is called, because that call can make the
        // state itself and would hide a routine that never asked.
        if (routine.blend) {
            EXPECT_GT(second.blendStatesMade, 0);
            EXPECT_EQ(second.draws.back().blendState, GetUIBlendState());
        }
    }
}

// Equal state numbers alone prove nothing, as a value kept from the first renderer would match
// too. The counts of exactly 1 on the second renderer show that both states were really made
// again.
TEST(RendererChange, UiStatesAreMadeAgainForANewRenderer) {
    int blend, sampler;
    {
        RecordingRenderer first;
        blend = GetUIBlendState();
        sampler = GetUISamplerState();
        GetUIBlendState();
        GetUISamplerState();
        // Two calls may make at most one state; only the second renderer's count is pinned
        // exactly.
        EXPECT_LE(first.blendStatesMade, 1);
        EXPECT_LE(first.samplerStatesMade, 1);
    }
    RecordingRenderer second;
    EXPECT_EQ(GetUIBlendState(), blend);
    EXPECT_EQ(GetUISamplerState(), sampler);
    EXPECT_EQ(second.blendStatesMade, 1);
    EXPECT_EQ(second.samplerStatesMade, 1);
}

TEST(RendererChange, WidgetBlendStatesBelongToTheirRenderer) {
    auto first = std::make_unique<RecordingRenderer>();
    cRender::InstallWidgetDrawHooks();
    widget_hooks::Get().setBlendState(BlendSrcAlpha, BlendOne, 7);
    // Repeating the same arguments must reuse the state, so the count below stays at 1.
    widget_hooks::Get().setBlendState(BlendSrcAlpha, BlendOne, 7);
    EXPECT_EQ(first->blendStatesMade, 1);
    const int state = first->blend;
    first.reset();

    RecordingRenderer second;
    // A value the hook is not expected to set, so the match with state below shows that the hook
    // bound its blend state on this renderer.
    second.blend = -1;
    widget_hooks::Get().setBlendState(BlendSrcAlpha, BlendOne, 7);
    EXPECT_EQ(second.blendStatesMade, 1);
    EXPECT_EQ(second.blend, state);
}

TEST(RendererChange, CachedValueFollowsTheGeneration) {
    cRender::RendererCached<int> cached;
    int made = 0;
    // Yields 10, 20, 30 on successive calls, so each expected value also tells how many times the
    // factory has run.
    auto make = [&] { return ++made * 10; };
    EXPECT_FALSE(cached.IsCurrent());
    EXPECT_EQ(cached.Get(make), 10);
    EXPECT_EQ(cached.Get(make), 10);
    EXPECT_TRUE(cached.IsCurrent());
    {
        // Constructing a renderer is enough to make the cached value stale; nothing has to be
        // drawn.
        RecordingRenderer r;  // a renderer change
        EXPECT_FALSE(cached.IsCurrent());
        EXPECT_EQ(cached.Get(make), 20);
        // A renderer rebuilt in place starts a generation too.
        const uint32_t before = cRender::RendererGeneration();
        cRender::NewRendererGeneration();
        EXPECT_GT(cRender::RendererGeneration(), before);
        EXPECT_EQ(cached.Get(make), 30);
    }
    // Current hands back the same stored list while the generation lasts, so the added 4 is still
    // there on the next call. After another renderer is constructed the list comes back empty.
    cRender::RendererCached<cList<int>> list;
    list.Current().Add(4);
    EXPECT_EQ(list.Current().count, 1);
    RecordingRenderer other;
    EXPECT_EQ(list.Current().count, 0);
}
