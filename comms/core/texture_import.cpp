// Texture import: pick a picture, prepare it as a colour texture, a normal map
// or a particle texture, compress it and save it as a DDS file.

#include <cmath>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/material.h"

namespace comms {

// The returned reference is the one folder shared by all imports. ImportTexture reads it to place
// the open dialog and writes it back, so it carries over from one import to the next.
cStr& GetTextureFolder() {
    static cStr folder;
    return folder;
}

namespace {

// Opens a picture with the open dialog, loads it and makes it a single level
// with power-of-two sides. `folder` receives the picture's folder.
bool PickPicture(cImage& image, cStr& file, cStr& folder) {
    // A cancelled dialog, a failed load and a failed resize all come back as false; `file` and
    // `folder` may have been filled by then.
    if (!cIO::BrowseImageFile(file)) return false;
    folder = cIO::GetLastImageFolder();
    if (!cIO::LoadImage(file.c_str(), image)) return false;
    image.Decompress();
    image.DropMips();
    return image.ResizeToPowerOfTwo();
}

// Lays the detail normals over the base normals and writes the result into `detail`. Both pictures
// need three bytes a pixel and equal sides; the caller drops the fourth channel of both and
// compares the sides first.
void BlendDetail(cImage& detail, const cImage& base) {
    const size_t n = size_t(detail.width) * detail.height;
    for (size_t i = 0; i < n; ++i) {
        uint8_t* t = detail.data + 3 * i;
        const uint8_t* s = base.data + 3 * i;
        cVec3 a(s[0] * 2.0f / 255.0f - 1.0f, s[1] * 2.0f / 255.0f - 1.0f, s[2] * 2.0f / 255.0f - 1.0f);
        cVec3 b(t[0] * 2.0f / 255.0f - 1.0f, t[1] * 2.0f / 255.0f - 1.0f, t[2] * 2.0f / 255.0f - 1.0f);
        a.Normalize();
        b.Normalize();
        // Only the tilts add up, while z comes from the base. A flat detail (0, 0, 1) therefore
        // leaves the base normal as it was, and a detail of (0.6, 0, 0.8) on a flat base gives
        // (0.6, 0, 1), about (0.51, 0, 0.86) once normalized.
        cVec3 c(a.x + b.x, a.y + b.y, a.z);
        c.Normalize();
        for (int k = 0; k < 3; ++k) t[k] = uint8_t(int((c[k] + 1.0f) * 0.5f * 255.0f));
    }
}

bool IsOneOf(int format, std::initializer_list<int> formats) {
    for (int f : formats)
        if (f == format) return true;
    return false;
}

}  // namespace

// Mode 0 takes a colour picture, 1 a finished normal map, 2 a height picture turned into normals,
// and 3 does the same and blends the result over a base normal map picked first. `written` becomes
// 1 only after the file is saved, so each earlier return leaves it 0.
void ImportTexture(TextureImportRequest& request) {
    request.written = 0;
    cStr& textureFolder = GetTextureFolder();
    // These must be copied before the dialog memory is overwritten below: abandon puts them back,
    // and savedFolder also serves for the suggested name.
    const cStr savedFile = cIO::GetLastImageFile();
    const cStr savedFolder = cIO::GetLastImageFolder();
    if (textureFolder.IsEmpty()) textureFolder = savedFolder;
    cIO::SetLastImageFile("");
    cIO::SetLastImageFolder(textureFolder.c_str());
    auto abandon = [&] {
        cIO::SetLastImageFile(savedFile.c_str());
        cIO::SetLastImageFolder(savedFolder.c_str());
    };

    const int mode = request.mode;
    cImage base;
    if (mode == 3) {
        cStr file, folder;
        if (!PickPicture(base, file, folder) || !IsOneOf(base.format, {cImage::Rgb8, cImage::Rgba8})) {
            abandon();
            return;
        }
        base.SelectChannels(1, 1, 1, 0);
        if (request.invertGreen) base.InvertChannel(1);
        // The second dialog then opens where the base picture was found.
        textureFolder = folder;
        cIO::SetLastImageFile("");
        cIO::SetLastImageFolder(textureFolder.c_str());
    }

    cImage image;
    cStr pictureFile, pictureFolder;
    // A single-channel picture is accepted here, unlike for the base, which has to supply all
    // three components of a normal.
    if (!PickPicture(image, pictureFile, pictureFolder) ||
        !IsOneOf(image.format, {cImage::R8, cImage::Rgb8, cImage::Rgba8})) {
        abandon();
        return;
    }
    switch (mode) {
        case 0:
            if (!request.keepAlpha) image.SelectChannels(1, 1, 1, 0);
            break;
        case 1:
            if (!request.keepNormalAlpha) image.SelectChannels(1, 1, 1, 0);
            if (request.invertGreen) image.InvertChannel(1);
            break;
        case 2:
            if (!image.HeightToNormalMap(cImage::Rgba8, request.scale, 0)) return abandon();
            if (!request.keepHeightAlpha) image.SelectChannels(1, 1, 1, 0);
            break;
        case 3:
            if (!image.HeightToNormalMap(cImage::Rgba8, request.scale, 0)) return abandon();
            image.SelectChannels(1, 1, 1, 0);
            // The sides are compared after both pictures were brought to powers of two. If they
            // differ, the base is ignored without a message and the detail normals are saved
            // alone.
            if (base.width == image.width && base.height == image.height) BlendDetail(image, base);
            break;
        default:  // 4 and 5
            image.SelectChannels(1, 1, 1, 0);
            break;
    }
    // Mode 5 gets no mips, mode 0 only on request, the other modes get them regardless. This
    // follows the channel and blend work so that the smaller levels come from the finished
    // picture, and it precedes compression.
    if (mode != 5 && !(mode == 0 && !request.generateMips)) image.GenerateMips(127);
    image.Compress();

    // Suggested name for the save dialog.
    auto suggestFrom = [&](const cStr* target) {
        // A slot that already names a texture suggests that same name, so an import replaces it by
        // default. Otherwise the picture's name up to its first dot is used: "rock.v2.png"
        // suggests "rock.dds" in the folder remembered at entry.
        if (target && !target->IsEmpty()) return *target;
        cStr name = savedFolder;
        name.AppendPath(pictureFile.GetBaseName().c_str());
        name.SetExtension("dds");
        return name;
    };
    cStr suggestion;
    if (mode == 0) {
        suggestion = suggestFrom(request.colorTarget);
    } else if (mode <= 3) {
        suggestion = suggestFrom(request.normalTarget);
    } else if (mode == 5) {
        suggestion = "Textures/Particles";
        suggestion.AppendPath(pictureFile.GetFileName().c_str());
        suggestion.SetExtension("dds");
        cIO::SetLastImageFolder(suggestion.GetFolder().c_str());
    } else {
        suggestion = request.otherTarget ? *request.otherTarget : cStr();
        const cStr folder = suggestion.IsEmpty() ? savedFolder : suggestion.GetFolder();
        cIO::SetLastImageFolder(folder.c_str());
    }
    cIO::SetLastImageFile(suggestion.c_str());

    cStr target;
    if (!cIO::BrowseImageFileToSave(target)) return;
    // Whatever extension was chosen in the dialog, the file is saved as dds.
    target.SetExtension("dds");
    if (!cIO::SaveImage(target.c_str(), image)) return;

    // The reload gets the path as it was saved, so it has to come before MakeRelative shortens it.
    hooks::ReloadTexturesNamed(target.c_str());
    textureFolder = pictureFolder;
    target.MakeRelative(cIO::GetProgramFolder().c_str());
    // Modes 1 to 3 share the normal slot. Mode 5 has none, so its only result is the file; a null
    // slot in the other modes is skipped as well.
    cStr* slot = mode == 0 ? request.colorTarget : mode <= 3 ? request.normalTarget : mode == 4 ? request.otherTarget
                                                                                                : nullptr;
    if (slot) *slot = target;
    request.written = 1;
}

}  // namespace comms
