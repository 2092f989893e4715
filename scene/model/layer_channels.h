#pragma once
// One channel of a layer's record, read and written: the face layer texel of
// a face painted per micro-vertex and the sample of a texel store. Channels
// 0 red, 1 green, 2 blue, 3 luminosity, 4 alpha (coverage), 5 specular,
// 6 depth along the base normal (exchanged in display units: times the
// scene's DisplayScale). Copy methods 0 replace and 1 move (set), 2 blend
// (weighted mean, the weight kept), 3 add, 4 subtract; any other keeps the
// record. A write respects the record's freeze (new x (1 - f) + old x f).

namespace scene {

struct GridTexel;
struct LayerMicroVertex;
struct PatchMicroVertex;
struct TileLayerTexel;

struct ChannelValue {
    float value = 0.0f;
    float weight = 0.0f;
};

ChannelValue ReadFaceTexelChannel(const PatchMicroVertex& microVertex, const LayerMicroVertex& texel, int channel,
                                  float displayScale);
ChannelValue ReadGridSampleChannel(const TileLayerTexel& sample, int channel, float displayScale);
// True when the record changed.
bool WriteFaceTexelChannel(const PatchMicroVertex& microVertex, LayerMicroVertex& texel, int channel, int method,
                           float value, float weight, float factor, float displayScale);
bool WriteGridSampleChannel(const GridTexel& gridTexel, TileLayerTexel& sample, int channel, int method, float value,
                            float weight, float factor, float displayScale);

}  // namespace scene
