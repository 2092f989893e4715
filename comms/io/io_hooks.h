#pragma once
// Upward calls of the media library: the services of the program that the
// mesh codecs reach. The program fills the table at start-up; tests fill it
// with their own functions. An empty slot means the service is absent and the
// codec takes the quiet answer given with the slot.

namespace comms {
class cMeshCodec;
class cImage;
}

namespace comms::io_hooks {

struct Table {
    // Shows the progress box with the text of a language key (done of total).
    // Absent: no progress is shown.
    void (*showProgressText)(const char* captionKey, int done, int total) = nullptr;
    // The display text of a language key. Absent: the key itself.
    const char* (*localizedText)(const char* key) = nullptr;
    // The export option "UseLwoSubpatch": LightWave polygons are written as
    // subdivision patches. Absent: off.
    bool (*useLwoSubpatch)() = nullptr;
    // The exchange bridge asks for full texture paths in exported models.
    // Absent: off (texture files are written by name only).
    bool (*needFullTexturePath)() = nullptr;
    // The codecs of the foreign scene formats, made once when the registry
    // starts. Absent, or a null answer: the format has no codec.
    cMeshCodec* (*makeFbxCodec)() = nullptr;
    cMeshCodec* (*makeColladaCodec)() = nullptr;
    // Any picture file as four 8-bit channels (blue, green, red, alpha byte
    // order). Absent: false.
    bool (*loadImageRGBA)(cImage& image, const char* path) = nullptr;
    // Writes an image by the path's extension, rows flipped into file order.
    // Absent: false.
    bool (*saveImageFile)(cImage& image, const char* path) = nullptr;
};

Table& Get();

// Forwarders with the absent answers above.
void ShowProgressText(const char* captionKey, int done, int total);
const char* LocalizedText(const char* key);
bool UseLwoSubpatch();
bool NeedFullTexturePath();
bool LoadImageRGBA(cImage& image, const char* path);
bool SaveImageFile(cImage& image, const char* path);

}  // namespace comms::io_hooks
