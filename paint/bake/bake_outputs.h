#pragma once
// The memory maps of a texture bake and the files made from them: padding of
// the texels no face reached, specular packed into the alpha of the normal
// maps, the displacement normalised and encoded by the kind of its file, and
// one file name per texture set. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scene {
class PaintScene;
}

namespace paint {

class BakeParams;

// Values of texels that nothing wrote.
constexpr uint32_t kBakeEmptyColour = 0xFF070881u;  // colour and specular
constexpr uint32_t kBakeFlatNormal = 0xFF808080u;   // both normal maps
constexpr float kBakeNoValue = 3.4028235e38f;       // displacement

// The file names of one bake (empty: that map is not written) and whether
// the displacement is a vector displacement.
struct BakeOutputNames {
    std::string Colour, Specular, TangentNormal, WorldNormal, Displacement;
    bool VectorDisplacement = false;
};

// width x height texels each, rows from the top (texel y = (1 - v) x
// height); a map that is not baked has an empty vector.
struct BakeBuffers {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Colour, Specular, TangentNormal, WorldNormal;
    std::vector<float> Displacement;  // one value a texel

    // The maps the settings and names ask for, filled with their start
    // values; false (nothing allocated) when the memory cannot be had.
    bool Allocate(int width, int height, const BakeParams& params, const BakeOutputNames& names);
    // Every map back to its start values.
    void Refill();
    void Release();
    size_t Texels() const { return size_t(Width) * size_t(Height); }
};

// A UV-set name as it may stand in a file name: separators, ":" and ".."
// become "_".
std::string SafeFileNamePart(const char* name);
// The name itself for one texture set; otherwise drive, folder and base name,
// "_", the name of UV set `set` of the bake scene, and the extension.
std::string MakeBakeOutputName(const char* name, const scene::PaintScene& bakeScene, int set, int setCount);

// The largest, over texels off the border whose eight neighbours all hold a
// value, of the smallest absolute value among those neighbours; 1 when that
// is 0; times 1.05.
float DisplacementScale(const float* values, int width, int height);

enum BakeDisplacementKind { kDisplacement8Bit = 0, kDisplacement16Bit = 1, kDisplacementFloat = 2 };
// By the name, upper-cased: ".TIFF" or ".EXR" float, else ".TIF" 16-bit,
// else an 8-bit image.
int DisplacementKindOf(const char* name);

// Texel encodings; texels without a value get the empty pattern of the kind
// (float: the bit pattern 0xFFFFFFFF, 16-bit: 1872, 8-bit: 0xFF000080).
// normType is a "VMAPTYPE" value.
void EncodeDisplacementFloat(const float* values, float* out, size_t n, float scale, int normType);
void EncodeDisplacement16(const float* values, uint16_t* out, size_t n, float scale);
void EncodeDisplacement8(const float* values, uint32_t* out, size_t n, float scale);

// Pads and writes the maps of texture set `set` of setCount (the padding in
// bake mode, never asking). A map without a name is not written; a file that
// cannot be written is passed over.
void WriteBakeOutputs(BakeBuffers& buffers, const BakeParams& params, const BakeOutputNames& names,
                      const scene::PaintScene& bakeScene, int set, int setCount);

}  // namespace paint
