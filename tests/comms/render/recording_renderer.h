/*
 * Constructing a RecordingRenderer installs it in cRender, so calls made by drawing code end up in
 * its overrides. State setters remember the current shader, blend, depth and cull values, and
 * Record copies these into a RecordedDraw along with the vertex bytes. The byte count comes from a
 * chain of lookups, from bound shader to vertex format to stride, so a shader has to be requested
 * and set before a draw yields readable vertices. Constant writes are turned back from handles
 * into names through the shared key lists.
 */
#pragma once
// A renderer that draws nothing and records what the drawing code asks of it:
// shader requests, constants by name, texture bindings, scissor rectangles,
// states and a copy of every draw from memory (vertices and indices).
// Handles of shaders, constants and states are keyed by name and defines and
// the same in every instance, so expectations can name them; each instance
// still records the requests it receives.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/render/render.h"
#include "comms/render/vertexformat.h"

namespace render_testing {

// Holds its own copies of vertices and indices, so it stays readable after the caller's buffers
// are gone.
struct RecordedDraw {
    int primitive = -1;
    int shader = -1;
    int vertexCount = 0;
    // 0 when the bound shader has no known vertex format. The vertices then stay empty.
    int stride = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> indices;  // empty for DrawVertices
    bool indexed = false;
    bool wireframe = false;
    // Inverted limits, x0 above x1, mark a box that has not been set.
    comms::cBounds2 scissor{1e30f, 1e30f, -1e30f, -1e30f};
    int blendState = -1, depthState = -2, cullMode = -1;
    comms::cMat4 world = comms::cMat4::Identity;  // the world matrix at the draw

    template <class V>
    const V& Vertex(int i) const {
        // The check uses the size of V, not the stride, so V has to match the format. With four
        // 12-byte vertices there are 48 bytes: index 3 ends at 48 and passes, index 4 would end at
        // 60 and fails.
        if (size_t(i + 1) * sizeof(V) > vertices.size()) {
            ADD_FAILURE() << "vertex " << i << " outside the recorded draw";
            // ADD_FAILURE does not stop the test, so a zeroed vertex is returned for it to go on
            // with. It is static because the caller gets a reference.
            static V none{};
            return none;
        }
        return *reinterpret_cast<const V*>(vertices.data() + size_t(i) * sizeof(V));
    }
};

// One write of a constant. Integers and matrices are stored as floats as well, so expectations
// have a single form.
struct ConstantWrite {
    int shader;
    std::string name;
    std::vector<float> values;
};

// Stable handle registries shared by every instance.
inline std::vector<std::string>& ShaderKeys() {
    // A static inside an inline function is one object for the whole program. Handles are
    // positions in this list and entries are not removed, so a handle stays valid across tests.
    static std::vector<std::string> keys;
    return keys;
}
// Maps a shader handle to the vertex format of its latest request. It outlives an instance while
// the strides do not, which works because each constructor registers the formats anew.
inline std::map<int, int>& ShaderFormats() {
    static std::map<int, int> formats;
    return formats;
}
// Keys of the form "shader|name". Constants and samplers share this list and so share one range of
// handles.
inline std::vector<std::string>& ConstantKeys() {
    static std::vector<std::string> keys;
    return keys;
}
// Returns the position of k, appending it when it is new. Two different keys on an empty list get
// 0 and 1, and asking for the first again gives 0.
inline int KeyIndex(std::vector<std::string>& keys, const std::string& k) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == k) return int(i);
    keys.push_back(k);
    return int(keys.size()) - 1;
}

class RecordingRenderer : public comms::cRender::Stub {
public:
    static constexpr int kBlendBase = 10, kSamplerBase = 20;

    // Strides of the vertex formats by handle (filled by RegisterVertexFormat).
    std::vector<int> strides;
    std::vector<std::string> requests;  // "name|defines" of every GetShader call
    // Grows with each draw, so references to its elements last only until the next one.
    std::vector<RecordedDraw> draws;
    std::vector<ConstantWrite> constants;
    // The values written to the constants of a name, in order.
    std::vector<std::vector<float>> ConstantValues(const std::string& name) const {
        std::vector<std::vector<float>> out;
        for (const ConstantWrite& c : constants)
            if (c.name == name) out.push_back(c.values);
        return out;
    }
    std::vector<std::pair<int, int>> textureBinds;  // sampler, texture
    std::vector<std::pair<int, int>> samplerStates;  // texture, sampler state
    std::vector<int> shadersSet;
    std::vector<comms::cBounds2> scissors;
    comms::cStr adapter{"Stand-in"};
    int kind = 2;
    bool wireframe = false;
    // Current state, copied into each draw. Depth starts at -2 because -1 is a value that drawing
    // code sets.
    int blend = -1, depth = -2, cull = -1, bound = -1;
    // Number of coming GetTexture calls that fail with -1 before loading works again.
    int failTextureLoads = 0;
    int blendStatesMade = 0, samplerStatesMade = 0;
    std::vector<std::string> textureLoads;
    struct Tex { int width = 0, height = 0, depth = 1; bool renderTexture = false; };
    std::vector<Tex> textures;

    RecordingRenderer() {
        // The renderer has to be installed before RegisterVertexFormats runs, so that the formats
        // reach this instance and fill strides.
        comms::cRender::SetRenderer(this);
        // Unknown states, so the first set of each reaches the renderer.
        comms::cRender::GetStateCache() = comms::cRender::StateCache{-2, -2, -2, false};
        comms::RegisterVertexFormats();
    }
    ~RecordingRenderer() override {
        // If another instance has been installed since, it must stay in place, so only the
        // renderer that is still current is removed.
        if (comms::cRender::GetRenderer() == this) comms::cRender::SetRenderer(nullptr);
        comms::cRender::GetStateCache() = comms::cRender::StateCache{};
    }

    // The handle is the index in textures. DeleteTexture leaves the list alone, so handles do not
    // shift.
    int AddTexture(int w, int h, int d = 1, bool rt = false) {
        textures.push_back({w, h, d, rt});
        return int(textures.size()) - 1;
    }
    std::string ShaderKey(int h) const {
        return h >= 0 && size_t(h) < ShaderKeys().size() ? ShaderKeys()[size_t(h)] : "none";
    }
    // The name a sampler or constant handle was asked for by.
    static std::string HandleName(int h) {
        if (h < 0 || size_t(h) >= ConstantKeys().size()) return "none";
        const std::string& k = ConstantKeys()[size_t(h)];
        // Drops the shader part: "7|c_Power" becomes "c_Power".
        return k.substr(k.find('|') + 1);
    }
    // The last value written to a named constant of the shader; empty when none.
    std::vector<float> Constant(const std::string& name) const {
        // Walks backwards so that the newest write wins, whichever shader it was for. Testing
        // before the decrement keeps the unsigned index from wrapping at 0.
        for (size_t i = constants.size(); i-- > 0;)
            if (constants[i].name == name) return constants[i].values;
        return {};
    }
    // Current states, textures, strides, load log and counters survive. The states have to, since
    // cRender keeps a cache of them and a value it already holds may not be sent again.
    void Clear() {
        requests.clear(), draws.clear(), constants.clear(), textureBinds.clear(), shadersSet.clear();
        scissors.clear(), samplerStates.clear();
    }

    int GetKind() override { return kind; }
    bool Init(int) override { return true; }
    void Shutdown() override {}
    void SetViewport(const comms::cBounds2*) override {}
    // A null rectangle is recorded as a box of zeros, so the call still counts.
    void SetScissor(const comms::cBounds2* r) override { scissors.push_back(r ? *r : comms::cBounds2(0, 0, 0, 0)); }
    const comms::cStr* GetAdapterName() override { return &adapter; }
    int GetMaxRenderTargets() override { return 4; }
    bool IsFormatSupported(int) override { return true; }
    bool IsNonPow2Supported() override { return true; }
    bool ReadScreen(comms::cImage*) override { return false; }
    bool WasDeviceReset() override { return false; }
    int GetTexture(const char* fileName) override {
        // Logged before the failure check, so failed attempts show up as well.
        textureLoads.push_back(fileName ? fileName : "");
        if (failTextureLoads > 0) {
            --failTextureLoads;
            return -1;
        }
        return AddTexture(256, 256);
    }
    void ReloadTextures() override {}
    void ReloadTexturesByName(const char*) override {}
    bool ReloadTexture(int) override { return false; }
    void UnloadTextures() override {}
    int CreateTextureFromImage(const comms::cImage*) override { return AddTexture(1, 1); }
    // Goes through GetTexture, so it is logged and uses up the failure counter in the same way.
    int LoadTexture(const char* f) override { return GetTexture(f); }
    void UpdateTexture(int, const comms::cList<comms::cImage*>&, const comms::cList<comms::cBounds2>&) override {}
    void DeleteTexture(int) override {}
    const comms::cTextureRecord* GetTextureRecord(int) override { return nullptr; }
    bool Valid(int t) const { return t >= 0 && size_t(t) < textures.size(); }
    int GetTextureWidth(int t) override { return Valid(t) ? textures[size_t(t)].width : 0; }
    int GetTextureHeight(int t) override { return Valid(t) ? textures[size_t(t)].height : 0; }
    // An unknown handle has depth -1, while its width and height are 0.
    int GetTextureDepth(int t) override { return Valid(t) ? textures[size_t(t)].depth : -1; }
    int GetTextureFormat(int) override { return 4; }
    int GetTextureLevels(int) override { return 1; }
    bool IsRenderTexture(int t) override { return Valid(t) && textures[size_t(t)].renderTexture; }
    int GetShader(const char* name, int vertexFormat, const char* defines) override {
        // Null name or defines count as empty text, so a shader without defines has a key ending
        // in "|".
        std::string key = std::string(name ? name : "") + "|" + (defines ? defines : "");
        requests.push_back(key);
        const int h = KeyIndex(ShaderKeys(), key);
        // Overwritten on each request. Asking for the same name and defines with another format
        // changes the stride used for later draws.
        ShaderFormats()[h] = vertexFormat;
        return h;
    }
    int CompileShader(const char* n, int f, const char* d) override { return GetShader(n, f, d); }
    int GetShaderConstant(int shader, const char* name) override {
        // The shader is part of the key, so c_Power of two shaders gives two handles. The name
        // must not be null, as it is appended to a string.
        return KeyIndex(ConstantKeys(), std::to_string(shader) + "|" + name);
    }
    void SetShader(int s) override {
        bound = s;
        shadersSet.push_back(s);
    }
    void DeleteShader(int) override {}
    void ReloadShaders() override {}
    // Format handles count up from 0 in order of registration, separately for each instance.
    int RegisterVertexFormat(const comms::VertexFormatDesc* d) override {
        strides.push_back(d->Stride());
        return int(strides.size()) - 1;
    }
    int GetVertexSize(int f) override { return f >= 0 && size_t(f) < strides.size() ? strides[size_t(f)] : 0; }
    // Buffer creation reports -1 and the buffer draws below do nothing, so only geometry drawn
    // from memory is recorded.
    int CreateVertexBuffer(const void*, int) override { return -1; }
    int CreateIndexBuffer(const void*, int, int) override { return -1; }
    void DeleteVertexBuffer(int) override {}
    void DeleteIndexBuffer(int) override {}
    void SetVertexBuffer(int, int) override {}
    void SetIndexBuffer(int) override {}

    // The stride of a draw comes from the bound shader's vertex format.
    RecordedDraw& Record(int primitive, const void* v, int n) {
        RecordedDraw d;
        auto f = ShaderFormats().find(bound);
        // Without a bound shader, or with one that was never requested, there is no format and the
        // stride is 0.
        const int vertexStride = f == ShaderFormats().end() ? 0 : GetVertexSize(f->second);
        d.primitive = primitive;
        d.shader = bound;
        d.vertexCount = n;
        d.stride = vertexStride;
        if (v && n > 0) d.vertices.assign(static_cast<const uint8_t*>(v), static_cast<const uint8_t*>(v) + size_t(n) * size_t(vertexStride));
        d.wireframe = wireframe;
        // Taken from cRender, not from the SetScissor calls, so it is the rectangle in force even
        // when none was sent for this draw.
        d.scissor = comms::cRender::GetScissorRect();
        d.blendState = blend, d.depthState = depth, d.cullMode = cull;
        d.world = comms::cRender::GetWorldMatrix();
        draws.push_back(std::move(d));
        // Returns the stored element so that DrawIndexed can add its indices to it.
        return draws.back();
    }
    void DrawVertices(int primitive, const void* v, int n) override { Record(primitive, v, n); }
    void DrawVertexBuffer(int, int, int) override {}
    void DrawIndexed(int primitive, const void* v, int n, const void* idx, int count, int indexSize) override {
        RecordedDraw& d = Record(primitive, v, n);
        d.indexed = true;
        // Indices are widened to 32 bits, so tests compare one type. Any size other than 4 is read
        // as 16-bit, and memcpy copes with unaligned data.
        for (int i = 0; i < count; ++i) {
            uint32_t x = 0;
            if (indexSize == 4) std::memcpy(&x, static_cast<const uint8_t*>(idx) + 4 * i, 4);
            else {
                uint16_t s = 0;
                std::memcpy(&s, static_cast<const uint8_t*>(idx) + 2 * i, 2);
                x = s;
            }
            d.indices.push_back(x);
        }
    }
    void DrawIndexedBuffers(int, int, int) override {}
    void SetWireframe(bool on) override { wireframe = on; }
    int CreateSamplerState(int filter, int u, int v, int w) override {
        ++samplerStatesMade;
        // The three address modes act as base-3 digits, so handles are distinct while u, v and w
        // are 0 to 2. Filter 1 with modes 2, 0, 1 gives 20 + 27 + 18 + 0 + 1 = 66.
        return kSamplerBase + filter * 27 + u * 9 + v * 3 + w;
    }
    void SetTextureSampler(int texture, int state) override { samplerStates.push_back({texture, state}); }
    int GetShaderSampler(int shader, const char* name) override {
        return KeyIndex(ConstantKeys(), std::to_string(shader) + "|" + name);
    }
    void SetTexture(int sampler, int texture) override { textureBinds.push_back({sampler, texture}); }
    // Common end of all the constant setters. n counts floats, not vectors.
    void Write(int c, const float* v, int n) {
        ConstantWrite w;
        w.shader = -1;
        const std::string& key = c >= 0 && size_t(c) < ConstantKeys().size() ? ConstantKeys()[size_t(c)] : "?|?";
        // atoi stops at the bar, so "12|c_Power" gives shader 12. An unknown handle has the key
        // "?|?", which gives shader 0 and the name "?".
        w.shader = std::atoi(key.c_str());
        w.name = key.substr(key.find('|') + 1);
        w.values.assign(v, v + n);
        constants.push_back(w);
    }
    void SetConstantFloat4Array(int c, const float* v, int n) override { Write(c, v, 4 * n); }
    // Reads the array as one run of floats, which relies on the vectors being packed without
    // padding.
    void SetConstantFloat3Array(int c, const comms::cVec3* v, int n) override { Write(c, &v->x, 3 * n); }
    void SetConstantFloat2Array(int c, const comms::cVec2* v, int n) override { Write(c, &v->x, 2 * n); }
    void SetConstantFloatArray(int c, const float* v, int n) override { Write(c, v, n); }
    void SetConstantMatrix(int c, const comms::cMat4* m) override { Write(c, m->m, 16); }
    void SetConstantMatrix3(int c, const float* m9) override { Write(c, m9, 9); }
    void SetConstantFloat4(int c, const float* v) override { Write(c, v, 4); }
    void SetConstantFloat3(int c, const comms::cVec3* v) override { Write(c, &v->x, 3); }
    void SetConstantFloat2(int c, const comms::cVec2* v) override { Write(c, &v->x, 2); }
    void SetConstantFloat(int c, float v) override { Write(c, &v, 1); }
    void SetConstantInt(int c, int v) override {
        // A float holds integers exactly up to 2^24, so larger values may be rounded.
        float f = float(v);
        Write(c, &f, 1);
    }
    void SetStandardConstants() override {}
    int CreateBlendState(int s, int d, int op, int mask) override {
        ++blendStatesMade;
        // Built from the arguments alone, so equal settings give equal handles in every instance.
        // They stay distinct while d is below 10, op below 6 and mask below 16. For example 1, 2,
        // 0, 15 gives 10 + 1000 + 200 + 0 + 15 = 1225.
        return kBlendBase + s * 1000 + d * 100 + op * 16 + mask;
    }
    void SetBlendState(int s) override { blend = s; }
    // All depth states share handle 1, so a recorded depthState does not tell which settings were
    // asked for.
    int CreateDepthState(bool, bool, int) override { return 1; }
    void SetDepthState(int s) override { depth = s; }
    void SetCullMode(int m) override { cull = m; }
    void Clear(bool, bool, const comms::cColor*, float) override {}
    void BeginFrame() override {}
    void EndFrame() override {}
    // The texture is marked as a render texture, which IsRenderTexture then reports. Textures
    // loaded from files or images are not.
    int CreateTexture(int w, int h, int, bool, int) override { return AddTexture(w, h, 1, true); }
    int CreateDepthBuffer(int, int) override { return -1; }
    void SetRenderTargets(const int*, int, int, const int*) override {}
    void ResizeTexture(int, int, int) override {}
    bool ReadRenderTarget(int, comms::cImage*) override { return false; }
    void BeginStencilVolume(bool) override {}
    void SetStencilTestZero() override {}
    void SetStencilTestNonZero() override {}
    void DisableStencil() override {}
};

}  // namespace render_testing
