// Material clips to and from pictures and multi-channel TIFF files.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "app/services/file_listing.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "io/exchange/layered_tiff.h"
#include "paint/libraries/material_clip.h"
#include "ui/options/texture_files.h"

namespace paint {

namespace {

// Turns pictures and TIFF files into material clips, and clips into seven-channel TIFFs.
// ImportFile picks the reader by the upper-cased path and, unless told otherwise, saves the result
// as a ".mclp" beside the source. Both readers measure height from the first texel of the picture,
// so that corner becomes height zero. The TIFF reader and writer flip the rows alike, so a clip
// keeps its orientation through an export and import.
std::string Upper(const char* s) {
    std::string u = s ? s : "";
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// A value that is not a number fails the first comparison and becomes 0.
float Clamp01(float x) { return x > 0 ? (x < 1 ? x : 1.0f) : 0.0f; }

// Rounds down and saturates: 0.5 gives 127, anything from 1 up gives 255, and negative values or
// not-a-number give 0.
uint32_t Byte(float x) {
    const float v = x * 255;
    return v >= 255 ? 255u : (v > 0 ? uint32_t(v) : 0u);
}

// The path with its extension replaced by ".mclp".
std::string ClipPathBeside(const char* path) {
    _str s;
    s.Set(path);
    app::RemovePathExtension(s);
    return std::string(s.c_str()) + ".mclp";
}

bool ImportTiff(MaterialClip& clip, const char* path) {
    io::LayeredTiffImage image;
    if (!image.Read(path)) return false;
    const int w = image.Width, h = image.Height, n = image.Channels;
    if (!clip.CreateFull(w, h)) return false;
    // Maps any channel count to one set of values, starting from white, clear, flat and fully
    // specular. One channel serves as both opacity and height; a second one replaces the height.
    // From three up the first three are colour, and the fifth, if present, is the height, which
    // otherwise follows the opacity.
    auto channels = [&](int x, int y, float* r, float* g, float* b, float* a, float* ht, float* s, float* e) {
        *r = *g = *b = 1;
        *a = *ht = 0;
        *s = 1;
        *e = 0;
        if (n < 3) {
            *a = *ht = image.At(x, y, 0);
            if (n == 2) *ht = image.At(x, y, 1);
        } else {
            *r = image.At(x, y, 0);
            *g = image.At(x, y, 1);
            *b = image.At(x, y, 2);
            *a = n == 3 ? image.At(x, y, 1) : image.At(x, y, 3);
            *ht = n > 4 ? image.At(x, y, 4) : *a;
            // Specular is the one value that is not clamped below, so it enters the clip as the
            // file has it.
            if (n > 5) *s = image.At(x, y, 5);
            if (n > 6) *e = image.At(x, y, 6);
        }
        *a = Clamp01(*a);
        *ht = Clamp01(*ht);
        *e = Clamp01(*e);
        *r = Clamp01(*r);
        *g = Clamp01(*g);
        *b = Clamp01(*b);
    };
    float r, g, b, a, ht, s, e;
    channels(0, 0, &r, &g, &b, &a, &ht, &s, &e);
    // Heights are relative to this corner, so they may be negative: with a corner of 0.5, a texel
    // of 0.2 gets height -0.3.
    const float ref = ht;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            channels(x, y, &r, &g, &b, &a, &ht, &s, &e);
            // A single channel has no opacity of its own, so the distance from the corner's grey
            // stands in: corner grey becomes clear, and both raised and sunken texels show.
            const uint32_t opacity = n == 1 ? Byte(std::fabs(a - ref)) : Byte(a);
            // Clip rows run the other way from the file's rows.
            ClipTexel& t = clip.Texels[size_t(h - 1 - y) * w + x];
            t.Color = Byte(b) | Byte(g) << 8 | Byte(r) << 16 | opacity << 24;
            t.Height = ht - ref;
            t.Specular = s;
            t.EraseMask = e;
        }
    return true;
}

bool ImportPicture(MaterialClip& clip, const char* path) {
    comms::cImage image;
    if (!ui::LoadImageRGBA(image, path) || !image.data || image.width <= 0 || image.height <= 0) return false;
    clip.SourceFile.Set(path);
    const int w = image.width, h = image.height;
    if (!clip.CreateFull(w, h)) return false;
    const size_t n = size_t(w) * size_t(h);
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(image.data);
    // An alpha channel holding only 0, 1, 254 or 255 is taken to carry no height. The low byte of
    // the pixel is then used as the level and the colour becomes white. One alpha between 2 and
    // 253 is enough to keep the alpha.
    bool twoLevel = true;
    for (size_t i = 0; i < n && twoLevel; ++i) {
        const uint32_t a = pixels[i] >> 24;
        if (a >= 2 && a <= 253) twoLevel = false;
    }
    auto level = [&](size_t i, uint32_t* p) {
        uint32_t a = pixels[i] >> 24;
        *p = pixels[i];
        if (twoLevel) {
            a = pixels[i] & 0xFF;
            *p = a << 24 | 0xFFFFFFu;
        }
        return a;
    };
    uint32_t p0;
    // The first pixel sets the zero level. With a reference of 40, a level of 200 gives a height
    // of 160 / 255 = 0.63 and an opacity of 160.
    const int ref = int(level(0, &p0));
    for (size_t i = 0; i < n; ++i) {
        uint32_t p;
        const int a = int(level(i, &p));
        ClipTexel& t = clip.Texels[i];
        t.Height = float(a) / 255.0f - float(ref) / 255.0f;
        t.Color = (p & 0xFFFFFFu) | uint32_t(std::abs(a - ref)) << 24;
        t.Specular = 1.0f;
        t.EraseMask = 0.0f;
    }
    return true;
}

}  // namespace

// False means an empty path or a picture that could not be read or given texels. The tests look
// for the extension in upper case, and ".TIF" matches ".TIFF" too; whatever is neither a clip nor
// a TIFF goes to the picture loader.
bool MaterialClip::ImportFile(const char* path, bool noSave) {
    if (!path || !*path) return false;
    const std::string u = Upper(path);
    if (u.find(".MCLP") != std::string::npos) {
        Load(path);
        return true;
    }
    if (u.find(".TIF") != std::string::npos) {
        if (!ImportTiff(*this, path)) return false;
        if (!noSave) Save(ClipPathBeside(path).c_str());
        return true;
    }
    // The picture itself is not written back: the save that follows the
    // import replaces it.
    if (!ImportPicture(*this, path)) return false;
    if (!noSave) Save(ClipPathBeside(path).c_str());
    return true;
}

// Passes noSave because the result belongs under the clip's own FileName, not beside the imported
// picture. A clip without a name is not saved.
void MaterialClip::ImportAndSave(const char* path) {
    EnsureLoaded();
    ImportFile(path, true);
    if (FileName.c_str()[0]) Save(FileName.c_str());
    EnsureLoaded();
}

bool MaterialClip::ExportTiff(const char* path) {
    EnsureLoaded();
    if (!HasTexels()) return false;
    io::LayeredTiffImage image;
    if (!image.Create(SizeX, SizeY, 7)) return false;
    // Has to come before the loop, which divides every height by ClipHeightScale.
    ChooseHeightScale();
    for (int y = 0; y < SizeY; ++y)
        for (int x = 0; x < SizeX; ++x) {
            const size_t i = size_t(y) * SizeX + x;
            const int row = SizeY - 1 - y;
            float c[7];
            if (Texels) {
                const ClipTexel& t = Texels[i];
                c[0] = float((t.Color >> 16) & 0xFF) / 255;
                c[1] = float((t.Color >> 8) & 0xFF) / 255;
                c[2] = float(t.Color & 0xFF) / 255;
                c[3] = float(t.Color >> 24) / 255;
                // Centres height zero on 0.5, so that sunken texels stay above 0 and survive the
                // clamp in ImportTiff: at a scale of 2, a height of -0.5 is written as 0.25.
                c[4] = t.Height / ClipHeightScale + 0.5f;
                c[5] = t.Specular;
                c[6] = t.EraseMask;
            } else {
                const ClipTexelLite& t = LiteTexels[i];
                // The lite texels have no colour or erase mask, so white and 0 fill those channels
                // and the file still has seven.
                c[0] = c[1] = c[2] = 1;
                c[3] = t.Alpha;
                c[4] = t.Height / ClipHeightScale + 0.5f;
                c[5] = t.Specular;
                c[6] = 0;
            }
            for (int k = 0; k < 7; ++k) image.At(x, row, k) = c[k];
        }
    return image.Write(path);
}

}  // namespace paint
