// Texture records of materials: loading through the renderer, import, and the
// scroll and pulse of animated textures.

#include <cmath>
#include <utility>

#include "ClassEngine/hooks.h"
#include "comms/core/material.h"
#include "comms/core/timer.h"

namespace comms {

// ---- Texture records -----------------------------------------------------------

namespace {

int LoadTexture(const cStr& file) {
    return file.IsEmpty() ? -1 : hooks::LoadTextureWithSampler(file.c_str(), -1);
}

void ImportInto(cStr* target, uint8_t keepAlpha, uint8_t generateMips, bool& written) {
    TextureImportRequest request;
    request.mode = 0;
    request.keepAlpha = keepAlpha;
    request.generateMips = generateMips;
    request.colorTarget = target;
    ImportTexture(request);
    written = request.written != 0;
}

float Now() { return cTimer::GetTotalTime(); }

}  // namespace

void cMaterialTexture::Load() {
    if (!file.IsEmpty()) texture = LoadTexture(file);
}

void cMaterialTexture::EnsureLoaded() {
    if (texture == -1) Load();
}

void cMaterialTexture::Import() {
    bool written = false;
    ImportInto(&file, 1, 0, written);
    if (written) Load();
}

void cMaterialAnimated::Load() {
    if (!file.IsEmpty()) texture = LoadTexture(file);
    startTime = Now();
}

void cMaterialAnimated::EnsureLoaded() {
    if (texture == -1) Load();
}

void cMaterialAnimated::Import() {
    bool written = false;
    ImportInto(&file, 0, 1, written);
    if (written) Load();
}

cVec2 cMaterialAnimated::GetOffset() const {
    const float elapsed = Now() - startTime;
    auto axis = [elapsed](float period) {
        if (period == 0.0f) return 0.0f;
        const float p = std::fabs(period);
        return (period > 0 ? 1.0f : -1.0f) * hooks::WrapRange(elapsed, 0.0f, p, nullptr) / p;
    };
    return cVec2(axis(scrollPeriodX), axis(scrollPeriodY));
}

cVec4 cMaterialAnimated::GetColor() const {
    const cVec4 a = colorA.Effective(), b = colorB.Effective();
    // A pulse of no period stays at colour A instead of dividing by zero.
    if (pulsePeriod == 0.0f) return a;
    int cycles = 0;
    const float t = hooks::WrapRange(Now() - startTime, 0.0f, pulsePeriod, &cycles);
    const float f = std::sin(float(M_PI / 2) * t / pulsePeriod);
    return cycles % 2 == 0 ? a + (b - a) * f : b + (a - b) * f;
}

void cMaterialAnimated::SwapColors() { std::swap(colorA, colorB); }

void cMaterialTexture2::Load() {
    for (int i = 0; i < 2; ++i)
        if (!files[i].IsEmpty()) textures[i] = LoadTexture(files[i]);
}

void cMaterialTexture2::EnsureLoaded() {
    if (textures[0] == -1 || textures[1] == -1) Load();
}

void cMaterialTexture3::Load() {
    for (int i = 0; i < 3; ++i)
        if (!files[i].IsEmpty()) textures[i] = LoadTexture(files[i]);
}

void cMaterialTexture3::EnsureLoaded() {
    if (textures[0] == -1 || textures[1] == -1 || textures[2] == -1) Load();
}

}  // namespace comms
