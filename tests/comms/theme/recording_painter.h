#pragma once
// A painter that records every call the themes make, with settable fonts,
// textures, renderer facts, clock and pointer.

#include <map>
#include <string>
#include <vector>

#include "comms/theme/painter.h"

namespace comms::testing {

struct PaintCall {
    std::string op;
    cBounds2 rect{0, 0, 0, 0};
    cVec2 a{0, 0}, b{0, 0};
    float radius = 0, grad = 0, power = 0;
    int flags = 0;  // cap flags, text code, icon state, gradient direction, point count
    cColor colour{0, 0, 0, 0}, colour2{0, 0, 0, 0};
    std::string text;
    int font = -1;
    std::vector<GlyphPoint> points;
    cMat4 matrix;
};

class RecordingPainter : public ThemePainter {
public:
    std::vector<PaintCall> calls;
    std::map<std::string, int> fontHandles;  // name -> handle
    std::map<int, int> fontHeights;          // handle -> height
    std::vector<std::string> fontRequests;
    std::map<std::string, int> textures;
    std::map<int, int> textureWidth, textureHeight, textureChannels;
    int kind = 1;
    std::string adapter = "Mesa";
    int adapterAsked = 0;
    cBounds2 viewport{0, 0, 1280, 1024};
    float now = 0;
    cVec2 pointer{-1000, -1000};
    float charWidth = 6, lineHeight = 13;
    cBounds2 scissor = EmptyBounds();
    int scissorCalls = 0;
    cMat4 world;

    RecordingPainter() { world.SetIdentity(); }

    int LoadUiFont(const char* name) override {
        fontRequests.push_back(name);
        auto it = fontHandles.find(name);
        return it == fontHandles.end() ? -1 : it->second;
    }
    bool GetUiFontHeight(int font, int* height) override {
        auto it = fontHeights.find(font);
        if (it == fontHeights.end()) return false;
        *height = it->second;
        return true;
    }
    int LoadTextureWithSampler(const char* fileName, int) override {
        auto it = textures.find(fileName);
        return it == textures.end() ? -1 : it->second;
    }
    int GetTextureWidth(int t) override { return textureWidth.count(t) ? textureWidth[t] : -1; }
    int GetTextureHeight(int t) override { return textureHeight.count(t) ? textureHeight[t] : -1; }
    int GetTextureChannels(int t) override { return textureChannels.count(t) ? textureChannels[t] : 0; }
    int GetRendererKind() override { return kind; }
    cStr GetRendererAdapterName() override {
        ++adapterAsked;
        return cStr(adapter.c_str());
    }
    cBounds2 GetViewportRect() override { return viewport; }
    float Now() override { return now; }
    cVec2 GetPointer() override { return pointer; }

    void SetScissor(const cBounds2& r) override {
        if (cBounds2::NearlyEqual(r, scissor, 0.001f) || (r.IsEmpty() && scissor.IsEmpty())) return;
        scissor = r;
        ++scissorCalls;
        Add("Scissor").rect = r;
    }
    void SetWorldMatrix(const cMat4& m) override {
        world = m;
        Add("World").matrix = m;
    }
    void UiFillRect(const cBounds2& r, const cColor& c) override {
        if (r.IsEmpty()) return;
        auto& k = Add("FillRect");
        k.rect = r, k.colour = c;
    }
    void UiFillGradientRect(const cBounds2& r, const cColor& a, const cColor& b, int dir) override {
        auto& k = Add("Gradient");
        k.rect = r, k.colour = a, k.colour2 = b, k.flags = dir;
    }
    void UiFillDitherRect(const cBounds2& r, const cVec2& o, const cColor& a, const cColor& b) override {
        auto& k = Add("Dither");
        k.rect = r, k.a = o, k.colour = a, k.colour2 = b;
    }
    void UiDrawLineSegment(const cVec2& a, const cVec2& b, const cColor& c) override {
        auto& k = Add("Line");
        k.a = a, k.b = b, k.colour = c;
    }
    void UiDrawRectOutline(const cBounds2& r, const cColor& c) override {
        auto& k = Add("Outline");
        k.rect = r, k.colour = c;
    }
    void UiDrawDottedRect(const cBounds2& r, const cColor& c) override {
        auto& k = Add("Dotted");
        k.rect = r, k.colour = c;
    }
    void UiDrawCross(const cBounds2& r, const cColor& c) override {
        auto& k = Add("Cross");
        k.rect = r, k.colour = c;
    }
    void UiDrawIcon(const cBounds2& r, int, int index, int state, float alpha, int, int) override {
        auto& k = Add("Icon");
        k.rect = r, k.font = index, k.flags = state, k.colour.a = alpha;
    }
    void UiDrawImage(const cBounds2& r, int, float alpha, int flag) override {
        auto& k = Add("Image");
        k.rect = r, k.flags = flag, k.colour.a = alpha;
    }
    cBounds2 UiDrawText(int font, const char* text, float x, float y, int code, const cColor& c) override {
        const float w = font < 0 ? 0 : charWidth * float(std::string(text).size());
        if (font < 0) return {0, 0, 0, 0};
        if (code & 32) return {0, -lineHeight, w, 0};
        auto& k = Add("Text");
        k.font = font, k.text = text, k.a = {x, y}, k.flags = code, k.colour = c;
        return {x, y - lineHeight, x + w, y};
    }
    void UiDrawSegment(const cVec2& a, const cVec2& b, float radius, float grad, float power, int flags,
                       const cColor& c, const cColor& e) override {
        auto& k = Add("Segment");
        k.a = a, k.b = b, k.radius = radius, k.grad = grad, k.power = power, k.flags = flags, k.colour = c,
        k.colour2 = e;
    }
    void UiDrawCapsule(const cBounds2& r, float grad, float power, int flags, const cColor& c,
                       const cColor& e) override {
        auto& k = Add("Capsule");
        k.rect = r, k.grad = grad, k.power = power, k.flags = flags, k.colour = c, k.colour2 = e;
    }
    void UiDrawDisc(const cVec2& centre, float radius, float grad, float power, const cColor& c,
                    const cColor& e) override {
        auto& k = Add("Disc");
        k.a = centre, k.radius = radius, k.grad = grad, k.power = power, k.colour = c, k.colour2 = e;
    }
    void UiDrawRoundFrame(const cBounds2& r, float radius, float grad, float power, const cColor& c,
                          const cColor& e) override {
        auto& k = Add("RoundFrame");
        k.rect = r, k.radius = radius, k.grad = grad, k.power = power, k.colour = c, k.colour2 = e;
    }
    void UiDrawCornerGradient(const cBounds2& r, float grad, float power, const cColor& c,
                              const cColor& e) override {
        auto& k = Add("Corner");
        k.rect = r, k.grad = grad, k.power = power, k.colour = c, k.colour2 = e;
    }
    void DrawPoints(const GlyphPoint* points, int count) override {
        auto& k = Add("Points");
        k.flags = count;
        k.points.assign(points, points + count);
        k.matrix = world;
    }

    std::vector<const PaintCall*> Of(const std::string& op) const {
        std::vector<const PaintCall*> out;
        for (const PaintCall& c : calls)
            if (c.op == op) out.push_back(&c);
        return out;
    }
    // Calls other than scissor and transform changes.
    int DrawCount() const {
        int n = 0;
        for (const PaintCall& c : calls) n += c.op != "Scissor" && c.op != "World";
        return n;
    }

private:
    PaintCall& Add(const char* op) {
        calls.push_back({});
        calls.back().op = op;
        return calls.back();
    }
};

// Installs a recording painter for the lifetime of the object.
struct ScopedPainter {
    RecordingPainter painter;
    ThemePainter* old;
    ScopedPainter() : old(SetThemePainter(&painter)) {}
    ~ScopedPainter() { SetThemePainter(old); }
};

}  // namespace comms::testing
