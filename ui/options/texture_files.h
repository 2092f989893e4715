#pragma once
// Picture files for the interface and the options: textures from image
// files, images saved and loaded in the application's conventions, a cache of
// size-limited preview textures, texture names and the brushes of ABR files.
// Main thread only.

#include <string>

namespace comms {
class cImage;
}

namespace ui {

// The texture of an image file with a sampler state: filter 1 (filter 3 with
// the whole mip chain when throughImage is set), clamped addressing when
// clamp is set, else repeated. -1 without a renderer or when the file cannot
// be loaded.
int LoadTextureFile(const char* path, bool clamp, bool throughImage);

// width x height, 4 bytes a pixel, one level, fresh pixel memory.
void InitImageRGBA8(comms::cImage& image, int width, int height);
// Writes the image by the path's extension, rows flipped into file order (the
// image stays flipped). When that fails, tries again with three channels
// after creating the path's folders, and gives the image its format back.
// True when one of the two writes succeeded.
bool SaveImageFile(comms::cImage& image, const char* path);
// Any picture as 4 bytes a pixel in the renderer's byte order (red and blue
// swapped against the codecs'), float pictures (linear light) through the
// sRGB curve; false when it cannot be read or converted
// (comms::cIO::GetLoadRefusal says why).
bool LoadImageRGBA(comms::cImage& image, const char* path);
// LoadImageRGBA of a picture the user chose or a model names: one that cannot
// be read is refused with a message box naming the file and why (and a log
// line), rather than leaving a blank texture unexplained.
bool LoadPictureOrTell(comms::cImage& image, const char* path);

struct PreviewTexture {
    int texture = -1;
    int width = 0, height = 0;
};
// A texture of the picture scaled down to fit the maxima (each side at least
// 1), cached by path without regard to letter case for the rest of the run;
// (-1, 0, 0) when the picture cannot be read.
PreviewTexture GetImagePreviewTexture(const char* path, int maxWidth, int maxHeight);
// The file the renderer loaded the texture from; empty when unknown.
std::string GetTextureName(int texture);
// Writes every brush tip of an ABR file as a picture into the folder; the
// number written (0 when the file cannot be read).
int ExtractAbrBrushes(const char* path, const char* folder);

}  // namespace ui
