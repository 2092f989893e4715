#pragma once
// Layered PSD documents as the program exchanges them with image editors:
// the document with its layers, the reader and the writer, the PackBits
// coding that keeps layer channels small, the table of blend keys and the
// padding of colour beyond the painted area. All numbers in a file are
// big-endian. Main thread only.

#include <cstdint>
#include <vector>

#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"

namespace io {

class psd_Layer : public BaseClass {
    QUIL_REFLECTED(psd_Layer)
public:
    int channelCount = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int blendMode = 0;  // index into PsdBlendKeys: a paint layer's ColorOp
    uint8_t opacity = 255;
    bool locked = false;
    bool hidden = false;
    bool packed = false;  // the buffers hold PackBits data
    // A layer group's records: 1 its top record (open), 2 the same (closed),
    // 3 the end marker below its members; 0 a layer of pixels.
    int section = 0;
    bool IsGroupRecord() const { return section != 0; }
    _str name;
    DynArray<short> channelIds;  // 0 red, 1 green, 2 blue, -1 transparency
    // At most four; buffer i belongs to channel id i. Unpacked: width x
    // height bytes of the layer rectangle, row by row.
    std::vector<std::vector<uint8_t>> channelBuffers;
    DynArray<int> packedSizes;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    void Pack();
    void Unpack();
};

class psd_Document {
public:
    psd_Document() = default;
    psd_Document(const psd_Document&) = delete;
    psd_Document& operator=(const psd_Document&) = delete;

    int width = 0;  // 0 after a failed read
    int height = 0;
    int channels = 3;
    int depth = 8;
    int mode = 3;
    ClassArray<psd_Layer> layers;  // file order: the first is the bottom layer
    // Set by a read that took in every layer record and channel of the file
    // (false for a file cut short, damaged, or of more layers than are read).
    bool complete = false;
    // Set by a read of a file without layer records: its one layer is the
    // merged picture ("Preview").
    bool flattened = false;
    // The merged picture the writer stores, width x height pixels
    // 0xAARRGGBB, rows from the top: the picture as the program composites
    // it. Left empty, the writer lays the layers over white (Composite).
    std::vector<uint32_t> mergedPicture;

    // Fills the document from a file; width stays 0 when nothing was read. A
    // file that is not a well-formed PSD is refused with a log line.
    void ReadPsd(const char* fileName);
    // Written beside the target and moved over it; false when nothing was
    // written.
    bool WritePsd(const char* fileName);
    // A four-channel layer over the whole document from 0xAARRGGBB pixels
    // (buffers alpha, red, green, blue), blend 0, opacity 255, packed.
    bool AddLayerFromARGB(const uint32_t* pixels, const char* name);
    // A layer over the whole document from interleaved bytes (channel c of
    // texel k at k x channelCount + c): ids 0, 1, 2, then 3, 4 ... and -1 for
    // the last of more than three; blend 0, opacity 255, packed.
    bool AddLayerFromPixels(const uint8_t* pixels, int channelCount, const char* name);
    // A new zero-filled buffer of width x height x channelCount bytes of the
    // whole document with the layer's rectangle (clipped to the document)
    // copied in: a four-channel layer as blue, green, red, alpha bytes, others
    // buffer c to byte c. Null for an index outside the list or a layer
    // without channels. Free with delete[].
    uint8_t* GetLayerPixels(int* channelCountOut, int index);
    // GetLayerPixels of the first layer of exactly that name; null for none.
    uint8_t* FindLayerPixels(int* channelCountOut, const char* name);
    // width x height pixels 0xAARRGGBB of the layer (null without memory or
    // for an index outside the list); zero where the layer has nothing. A
    // size other than the document's resamples each channel (SampleChannel).
    uint32_t* GetLayerARGB(int index, int outWidth, int outHeight);
    // Bilinear sample of one channel at document position (width u, height v);
    // texels outside the layer count 0, the document's edge texels repeat
    // beyond it.
    int SampleChannel(int index, int channel, float u, float v);
    // The byte of one channel at a document position; 0 for a channel the
    // layer lacks or a position outside its rectangle. Leaves the layer
    // unpacked.
    int GetChannelTexel(int index, int channel, int x, int y);
    // Pads colour outwards from the painted area of the first layer, passes
    // texels far.
    void BleedLayers(int passes);

    // How each layer shows, its groups included: hidden when it or a group
    // that holds it is hidden, its opacity times the opacities of its groups
    // (0..1). The group records themselves show nothing.
    struct Look {
        bool shown = true;
        float opacity = 1.0f;
    };
    std::vector<Look> LayerLooks() const;
    // The layers that show, in file order (bottom first) with their opacity
    // and transparency, laid over white: the picture an editor shows, as
    // three planes (red, green, blue) of width x height bytes, rows from the
    // top. False for a document without size.
    bool Composite(uint8_t* red, uint8_t* green, uint8_t* blue) const;
};

extern const uint32_t PsdBlendKeys[25];
// The first index of the key; 0 for a key not in the table.
int PsdBlendKeyToMode(uint32_t key);
// "norm" for a mode outside 0..24.
uint32_t PsdModeToBlendKey(int mode);
uint16_t SwapBytes16(uint16_t v);
uint32_t SwapBytes32(uint32_t v);

// PackBits of one row as the PSD layer channels store it.
void PackBitsRow(const uint8_t* row, int width, std::vector<uint8_t>& out);

}  // namespace io
