#pragma once
// Renderer handles (shaders, constants, samplers, states, textures) kept by
// drawing code belong to the renderer that made them. Each change of the
// global renderer starts a new generation; a cache made under an older one
// is resolved again on its next use, so a destroyed and recreated renderer
// never sees the handles of the one before it. Within one renderer a cache
// costs one integer compare per use.

#include <cstdint>

namespace comms::cRender {

// Starts at 1 and grows by one with every change of the global renderer
// (SetRenderer).
uint32_t RendererGeneration();
// Starts a new generation without a change of renderer (a renderer prepared
// again after its resources were rebuilt).
void NewRendererGeneration();

template <class T>
class RendererCached {
public:
    // The value for the current renderer: T{} again after a renderer change,
    // for callers that fill it in piece by piece.
    T& Current() {
        const uint32_t g = RendererGeneration();
        if (generation_ != g) {
            value_ = T{};
            generation_ = g;
        }
        return value_;
    }
    // The value for the current renderer, made by make() the first time it is
    // asked for under that renderer.
    template <class Make>
    T& Get(Make&& make) {
        const uint32_t g = RendererGeneration();
        if (generation_ != g) {
            value_ = make();
            generation_ = g;
        }
        return value_;
    }
    // Whether the value was made under the current renderer.
    bool IsCurrent() const { return generation_ == RendererGeneration(); }

private:
    T value_{};
    uint32_t generation_ = 0;  // 0: never made
};

}  // namespace comms::cRender
