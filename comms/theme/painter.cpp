#include "comms/theme/painter.h"

#include "comms/core/image.h"
#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/render/fonts.h"
#include "comms/render/gradients.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/ui_draw.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"

namespace comms {
namespace {

class RenderPainter final : public ThemePainter {
public:
    int LoadUiFont(const char* name) override { return LoadFont(name); }
    bool GetUiFontHeight(int font, int* height) override {
        const FontData* data = font < 0 ? nullptr : cRender::GetFont(font);
        if (!data) return false;
        *height = data->lineHeight;
        return true;
    }
    int LoadTextureWithSampler(const char* fileName, int samplerState) override {
        if (!cRender::GetRenderer()) return -1;
        return RenderSystem::LoadTextureWithSampler(fileName, samplerState);
    }
    int GetTextureWidth(int texture) override {
        return texture < 0 || !cRender::GetRenderer() ? -1 : cRender::GetTextureWidth(texture);
    }
    int GetTextureHeight(int texture) override {
        return texture < 0 || !cRender::GetRenderer() ? -1 : cRender::GetTextureHeight(texture);
    }
    int GetTextureChannels(int texture) override {
        if (texture < 0 || !cRender::GetRenderer()) return 0;
        return cImage::GetChannelCount(cRender::GetTextureFormat(texture));
    }
    int GetRendererKind() override { return cRender::GetRenderer() ? cRender::GetRendererKind() : 0; }
    cStr GetRendererAdapterName() override {
        const cStr* name = cRender::GetRenderer() ? cRender::GetAdapterName() : nullptr;
        return name ? *name : cStr();
    }
    cBounds2 GetViewportRect() override {
        const cViewer* cam = cRender::GetCurrentCamera();
        if (!cam) return EmptyBounds();
        const float* v = cam->params.viewport;
        return {v[0], v[1], v[2], v[3]};
    }
    float Now() override { return cTimer::GetTotalTime(); }
    cVec2 GetPointer() override { return cInput::GetMousePos(); }
    void SetScissor(const cBounds2& rect) override { cRender::SetScissorRect(rect); }
    void SetWorldMatrix(const cMat4& m) override { cRender::SetWorldMatrix(m); }

    void UiFillRect(const cBounds2& rect, const cColor& colour) override { FillRect(rect, colour); }
    void UiFillGradientRect(const cBounds2& rect, const cColor& first, const cColor& second,
                            int direction) override {
        FillGradientRect(rect, first, second, direction);
    }
    void UiFillDitherRect(const cBounds2& rect, const cVec2& origin, const cColor& first,
                          const cColor& second) override {
        DrawDitherRect(rect, origin, first, second);
    }
    void UiDrawLineSegment(const cVec2& from, const cVec2& to, const cColor& colour) override {
        DrawUILine2D(from, to, colour);
    }
    void UiDrawRectOutline(const cBounds2& rect, const cColor& colour) override { DrawBoundsFrame(rect, colour); }
    void UiDrawDottedRect(const cBounds2& rect, const cColor& colour) override { DrawDottedFrame(rect, colour); }
    void UiDrawCross(const cBounds2& rect, const cColor& colour) override { DrawCrossMark(rect, colour); }
    void UiDrawIcon(const cBounds2& rect, int texture, int index, int state, float alpha, int cellWidth,
                    int cellHeight) override {
        DrawIcon(rect, texture, index, state, alpha, cellWidth, cellHeight);
    }
    void UiDrawImage(const cBounds2& rect, int texture, float alpha, int channelFlag) override {
        DrawTexture(rect, texture, alpha, channelFlag == 1, -1, false);
    }
    cBounds2 UiDrawText(int font, const char* text, float x, float y, int code, const cColor& colour) override {
        cBounds2 box;
        RenderText(&box, font, text, x, y, code, &colour);
        return box;
    }
    void UiDrawSegment(const cVec2& from, const cVec2& to, float radius, float gradRadius, float power,
                       int capFlags, const cColor& centre, const cColor& edge) override {
        DrawGradientSegment(from, to, radius, gradRadius, power, capFlags, centre, edge);
    }
    void UiDrawCapsule(const cBounds2& rect, float gradRadius, float power, int capFlags, const cColor& centre,
                       const cColor& edge) override {
        DrawGradientCapsule(rect, gradRadius, power, capFlags, centre, edge);
    }
    void UiDrawDisc(const cVec2& centre, float radius, float gradRadius, float power, const cColor& centreColour,
                    const cColor& edge) override {
        DrawGradientDot(centre, radius, gradRadius, power, centreColour, edge);
    }
    void UiDrawRoundFrame(const cBounds2& rect, float radius, float gradRadius, float power, const cColor& inner,
                          const cColor& edge) override {
        DrawGradientRoundRect(rect, radius, gradRadius, power, inner, edge);
    }
    void UiDrawCornerGradient(const cBounds2& rect, float gradRadius, float power, const cColor& centre,
                              const cColor& edge) override {
        DrawGradientCorner(rect, gradRadius, power, centre, edge);
    }
    void DrawPoints(const GlyphPoint* points, int count) override {
        if (!cRender::GetRenderer() || count <= 0) return;
        static cRender::RendererCached<int> shader;
        cRender::SetDepthState(-1);
        cRender::SetShader(shader.Get([] { return cRender::GetShader("LinesPointsUI", VF_PosColor, ""); }));
        cRender::DrawVertices(0, points, count);
    }
};

ThemePainter* g_installed = nullptr;

}  // namespace

ThemePainter& GetRenderPainter() {
    static RenderPainter painter;
    return painter;
}

ThemePainter& GetThemePainter() { return g_installed ? *g_installed : GetRenderPainter(); }

ThemePainter* SetThemePainter(ThemePainter* painter) {
    ThemePainter* old = g_installed;
    g_installed = painter;
    return old;
}

}  // namespace comms
