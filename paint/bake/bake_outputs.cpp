/*
 * Holds the texel maps of a bake and writes them out as image files. Allocate makes the maps that
 * the output names and specular flags ask for, filled with values that mean "not reached"; an
 * empty map is passed over from then on. WriteBakeOutputs pads the maps, puts specular into the
 * alpha of the normal maps and saves under a name made for the UV set. Displacement is first
 * scaled by a height measured from the map and encoded in one of three ways. Padding and merging
 * change the colour and normal maps in place, so Refill has to run before they take another bake.
 */
#include "paint/bake/bake_outputs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "app/services/edge_padding.h"
#include "app/services/rgba_buffer.h"
#include "comms/core/image.h"
#include "comms/io/sample_image.h"
#include "paint/bake/bake_params.h"
#include "scene/model/paint_scene.h"
#include "ui/options/texture_files.h"

namespace paint {

namespace {

// "As far as BorderEdgesWidth says" for the padding operations.
constexpr int kBakePadding = 1000;
// As a float these bits are a NaN, so no encoded height can equal them.
constexpr uint32_t kEmptyFloatBits = 0xFFFFFFFFu;
constexpr uint16_t kEmpty16 = 1872;
// Encoded heights are greys with three equal channels. This value has unequal ones, so it cannot
// be mistaken for a height.
constexpr uint32_t kEmpty8 = 0xFF000080u;

// Both limits are excluded, so kBakeNoValue itself counts as empty. A NaN fails both comparisons
// and is empty too.
bool HasValue(float v) { return v < kBakeNoValue && v > -kBakeNoValue; }

// Turns a failed allocation into false and leaves the vector empty, so that Allocate can back out.
template <class T>
bool Fill(std::vector<T>& v, size_t n, T value) {
    try {
        v.assign(n, value);
    } catch (const std::bad_alloc&) {
        v.clear();
        v.shrink_to_fit();
        return false;
    }
    return true;
}

std::string Upper(const std::string& s) {
    std::string u(s);
    // toupper is undefined for negative values, which a plain char above 127 may have; hence the
    // cast.
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Sets the bake mode of the padding for the life of the object.
struct BakePadding {
    BakePadding() { app::BakePaddingMode = true; }
    // Sets false and not the earlier value, so these objects must not be nested.
    ~BakePadding() { app::BakePaddingMode = false; }
};

// The row stride is in bytes, four to a texel.
void PadColour(std::vector<uint32_t>& v, int w, int h, uint32_t replacement) {
    app::FillTextureEdges32(v.data(), w, h, w * 4, kBakeEmptyColour, kBakePadding, replacement);
}

void WriteNormalMap(std::vector<uint32_t>& map, const std::vector<uint32_t>& specular, bool withSpecular,
                    bool pad, int w, int h, const std::string& path) {
    if (map.empty()) return;
    // Unreached normal texels hold the flat normal, so that is what padding
    // fills.
    if (pad) app::FillTextureEdges32(map.data(), w, h, w * 4, kBakeFlatNormal, kBakePadding, kBakeFlatNormal);
    // This has to follow the padding, which looks for texels equal to kBakeFlatNormal; a changed
    // alpha would hide them. The low byte of the specular texel becomes the alpha: 0xFF8080FF with
    // specular 0x40 gives 0x408080FF. A specular map of another size, or none, leaves the alpha
    // alone.
    if (withSpecular && specular.size() == map.size())
        for (size_t i = 0; i < map.size(); ++i) map[i] = (map[i] & 0x00FFFFFFu) | ((specular[i] & 0xFFu) << 24);
    // Without a path the map is still padded and merged, just not saved.
    if (!path.empty()) app::SaveRGBABuffer(path.c_str(), map.data(), w, h);
}

// Measures one scale for the whole map, encodes into a separate buffer and pads that, so the baked
// heights stay unchanged. When an image or buffer cannot be made, the function returns without
// saving.
void WriteDisplacement(const std::vector<float>& values, const BakeParams& p, int w, int h, const std::string& path) {
    const size_t n = values.size();
    const float S = DisplacementScale(values.data(), w, h);
    const int kind = DisplacementKindOf(p.DisplcementMap.c_str());
    if (kind == kDisplacementFloat) {
        comms::SampleImage image;
        if (!image.Create(w, h, 1, 32)) return;
        float* out = reinterpret_cast<float*>(image.GetLayer(0));
        EncodeDisplacementFloat(values.data(), out, n, S, p.DispNormType);
        // Padding comes after encoding because it works on the encoded values, where unreached
        // texels hold their marker.
        if (p.CreatePadding) app::FillTextureEdgesFloat(out, w, h, w * 4, kBakePadding);
        image.Save(path.c_str());
    } else if (kind == kDisplacement16Bit) {
        comms::SampleImage image;
        if (!image.Create(w, h, 1, 16)) return;
        uint16_t* out = reinterpret_cast<uint16_t*>(image.GetLayer(0));
        EncodeDisplacement16(values.data(), out, n, S);
        if (p.CreatePadding) app::FillTextureEdges16(out, w, h, w * 2, kEmpty16, kBakePadding, 32768);
        // A 16-bit TIFF whatever the extension says.
        image.Save(path.c_str());
    } else {
        std::vector<uint32_t> out;
        if (!Fill(out, n, kEmpty8)) return;
        EncodeDisplacement8(values.data(), out.data(), n, S);
        app::FillTextureEdges32(out.data(), w, h, w * 4, kEmpty8, kBakePadding, kEmpty8);
        comms::cImage image;
        ui::InitImageRGBA8(image, w, h);
        if (!image.data) return;
        std::memcpy(image.data, out.data(), n * 4);
        ui::SaveImageFile(image, path.c_str());
    }
}

}  // namespace

// Starts from a released state and goes back to it on failure, so the caller gets all the maps
// asked for or none. After one failed Fill the && skips the remaining ones.
bool BakeBuffers::Allocate(int width, int height, const BakeParams& p, const BakeOutputNames& names) {
    Release();
    if (width <= 0 || height <= 0) return false;
    Width = width;
    Height = height;
    const size_t n = Texels();
    bool ok = true;
    if (!names.Colour.empty()) ok = ok && Fill(Colour, n, kBakeEmptyColour);
    // Specular is also needed without a file of its own, when a normal map carries it in its
    // alpha.
    if (!names.Specular.empty() || p.StoreSpecularToTSNM || p.StoreSpecularToWSNM)
        ok = ok && Fill(Specular, n, kBakeEmptyColour);
    if (!names.TangentNormal.empty()) ok = ok && Fill(TangentNormal, n, kBakeFlatNormal);
    if (!names.WorldNormal.empty()) ok = ok && Fill(WorldNormal, n, kBakeFlatNormal);
    // Vector displacement is never written to a file, so only the scalar
    // map is made.
    if (!names.Displacement.empty()) ok = ok && Fill(Displacement, n, kBakeNoValue);
    if (!ok) Release();
    return ok;
}

// Keeps the size and the memory. Maps that were not allocated are empty and stay so.
void BakeBuffers::Refill() {
    std::fill(Colour.begin(), Colour.end(), kBakeEmptyColour);
    std::fill(Specular.begin(), Specular.end(), kBakeEmptyColour);
    std::fill(TangentNormal.begin(), TangentNormal.end(), kBakeFlatNormal);
    std::fill(WorldNormal.begin(), WorldNormal.end(), kBakeFlatNormal);
    std::fill(Displacement.begin(), Displacement.end(), kBakeNoValue);
}

// clear alone would keep the memory, hence shrink_to_fit. The zero size makes WriteBakeOutputs
// return at once.
void BakeBuffers::Release() {
    for (std::vector<uint32_t>* v : {&Colour, &Specular, &TangentNormal, &WorldNormal}) {
        v->clear();
        v->shrink_to_fit();
    }
    Displacement.clear();
    Displacement.shrink_to_fit();
    Width = Height = 0;
}

// Keeps a UV set's name from adding folders or a drive to the path: separators and colons become
// underscores, and so does a pair of dots. "a/../b" turns into "a___b", while a single dot stays.
// Null gives an empty string.
std::string SafeFileNamePart(const char* name) {
    std::string s(name ? name : "");
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '/' || s[i] == '\\' || s[i] == ':') {
            s[i] = '_';
        } else if (s[i] == '.' && i + 1 < s.size() && s[i + 1] == '.') {
            s.replace(i, 2, "_");
        }
    }
    return s;
}

// With one set the name is returned as given. Otherwise the set's name goes before the extension:
// "C:/out/map.tif" and the set "Body" give "C:/out/map_Body.tif".
std::string MakeBakeOutputName(const char* name, const scene::PaintScene& bakeScene, int set, int setCount) {
    const std::string path(name ? name : "");
    if (setCount == 1) return path;
    std::string drive;
    size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        drive = path.substr(0, 2);
        start = 2;
    }
    const size_t slash = path.find_last_of("/\\");
    // Without a slash the file name starts right after the drive, as in "D:map.tif".
    const size_t fileStart = slash == std::string::npos || slash < start ? start : slash + 1;
    const std::string folder = path.substr(start, fileStart - start);
    const std::string file = path.substr(fileStart);
    // The dot is sought in the file name alone, so the one in "v1.2/map" does not start an
    // extension.
    const size_t dot = file.find_last_of('.');
    const std::string base = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
    const char* setName = "";
    // An index out of range or a null set leaves the name empty, and "map.tif" becomes "map_.tif".
    if (set >= 0 && set < bakeScene.UVSets.NValues && bakeScene.UVSets.Values[set])
        setName = bakeScene.UVSets.Values[set]->Name.c_str();
    return drive + folder + base + "_" + SafeFileNamePart(setName) + ext;
}

// Takes the least height among the eight neighbours of a texel, and the greatest of these over the
// map. A lone spike therefore does not set the scale, since the texels beside it also have low
// neighbours. Texels with an unreached neighbour do not count, and neither do those on the border.
float DisplacementScale(const float* d, int w, int h) {
    float best = 0.0f;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            // Every valid height is smaller in size than this, so the first neighbour replaces it.
            float least = kBakeNoValue;
            bool all = true;
            for (int dy = -1; dy <= 1 && all; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dy) continue;
                    const float v = d[size_t(y + dy) * w + size_t(x + dx)];
                    if (!HasValue(v)) {
                        all = false;
                        break;
                    }
                    least = std::min(least, std::fabs(v));
                }
            if (all) best = std::max(best, least);
        }
    // A flat or very small map would give 0, and the encoders divide by the result. The 5% is
    // headroom: a height of 2 gives 2.1.
    if (best == 0.0f) best = 1.0f;
    return best * 1.05f;
}

int DisplacementKindOf(const char* name) {
    const std::string u = Upper(name ? name : "");
    // ".TIFF" contains ".TIF", so it has to be tested first: "h.tiff" is float and "h.tif" 16-bit.
    // The text may stand anywhere in the name, in either case.
    if (u.find(".TIFF") != std::string::npos || u.find(".EXR") != std::string::npos) return kDisplacementFloat;
    if (u.find(".TIF") != std::string::npos) return kDisplacement16Bit;
    return kDisplacement8Bit;
}

void EncodeDisplacementFloat(const float* values, float* out, size_t n, float S, int normType) {
    for (size_t i = 0; i < n; ++i) {
        const float v = values[i];
        if (!HasValue(v)) {
            std::memcpy(&out[i], &kEmptyFloatBits, 4);
            continue;
        }
        switch (normType) {
            case 1: out[i] = v; break;
            case 2: out[i] = v / S; break;
            case 3: out[i] = v + 0.5f; break;
            default: out[i] = std::clamp(v / S / 2.0f + 0.5f, 0.0f, 1.0f); break;
        }
    }
}

// Zero height lies at 32768, S at 65535 and -S at 1; S / 2 gives 49151 after truncation. Clamping
// comes before the conversion, which is undefined for values outside the 16-bit range.
void EncodeDisplacement16(const float* values, uint16_t* out, size_t n, float S) {
    for (size_t i = 0; i < n; ++i) {
        const float v = values[i];
        out[i] = HasValue(v) ? uint16_t(std::clamp(std::trunc(double(v) * 32767.0 / S + 32768.0), 0.0, 65535.0))
                             : kEmpty16;
    }
}

// The same scheme in eight bits: zero lies at 128, S at 255 and -S at 1, written as an opaque
// grey.
void EncodeDisplacement8(const float* values, uint32_t* out, size_t n, float S) {
    for (size_t i = 0; i < n; ++i) {
        const float v = values[i];
        if (!HasValue(v)) {
            out[i] = kEmpty8;
            continue;
        }
        const uint32_t g = uint32_t(std::clamp(std::trunc(double(v) * 127.0 / S + 128.0), 0.0, 255.0));
        out[i] = 0xFF000000u | (g << 16) | (g << 8) | g;
    }
}

void WriteBakeOutputs(BakeBuffers& b, const BakeParams& p, const BakeOutputNames& names,
                      const scene::PaintScene& bakeScene, int set, int setCount) {
    const int w = b.Width, h = b.Height;
    if (w <= 0 || h <= 0) return;
    BakePadding bakeMode;
    // An empty name must stay empty. With several sets MakeBakeOutputName would turn it into "_"
    // and the set's name, and an unwanted normal map would be saved.
    auto out = [&](const std::string& name) {
        return name.empty() ? std::string() : MakeBakeOutputName(name.c_str(), bakeScene, set, setCount);
    };
    if (!b.Colour.empty()) {
        if (p.CreatePadding) PadColour(b.Colour, w, h, kBakeFlatNormal);
        if (!names.Colour.empty()) app::SaveRGBABuffer(out(names.Colour).c_str(), b.Colour.data(), w, h);
    }
    // Specular is padded before the normal maps are written, so the alpha they take from it
    // includes the padding.
    if (!b.Specular.empty()) {
        if (p.CreatePadding) PadColour(b.Specular, w, h, 0xFF000000u);
        if (!names.Specular.empty()) app::SaveRGBABuffer(out(names.Specular).c_str(), b.Specular.data(), w, h);
    }
    WriteNormalMap(b.WorldNormal, b.Specular, p.StoreSpecularToWSNM, p.CreatePadding, w, h, out(names.WorldNormal));
    WriteNormalMap(b.TangentNormal, b.Specular, p.StoreSpecularToTSNM, p.CreatePadding, w, h,
                   out(names.TangentNormal));
    if (!b.Displacement.empty() && !names.Displacement.empty())
        WriteDisplacement(b.Displacement, p, w, h, out(names.Displacement));
}

}  // namespace paint
