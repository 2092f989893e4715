// The depth and colour previews of the pen shapes: shipped or cached
// picture files first, else a 64 x 64 picture rendered on the processor and
// made into a texture that the shape keeps.
#include <cmath>
#include <string>
#include <typeinfo>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "paint/pens/curvy_shape.h"
#include "paint/strokes/packed_colour.h"
#include "paint/pens/pattern_pens.h"
#include "paint/libraries/pen_library.h"
#include "paint/libraries/item_folders.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"
#include "ui/options/user_folders.h"

namespace paint {

// Counts up, not down: PatternPen::GetColorPreview adds one per render. Once it reaches
// kPatternPreviewsPerFrame that method answers -1 and leaves the pen's handle as it was, so a
// later call can still render.
int PreviewBudget = 0;

namespace {

constexpr int kPreviewSide = 64;
constexpr int kPatternPreviewsPerFrame = 3;

// One number per class of shape for "previewBPS__%d".
int ClassNumber(const BasicPenShape& s) {
    // typeid compares the exact dynamic type, so a class derived from one of these does not share
    // its number but gets 99. The numbers are part of file names: changing one ties a class to
    // another picture.
    const std::type_info& t = typeid(s);
    if (t == typeid(SimplePen)) return 1;
    if (t == typeid(ConePen)) return 2;
    if (t == typeid(SharpPen)) return 3;
    if (t == typeid(SpherePen)) return 4;
    if (t == typeid(VolcanoPen)) return 5;
    if (t == typeid(PlanePen)) return 6;
    if (t == typeid(CurvyShape)) return 7;
    if (t == typeid(RadialPenShape)) return 8;
    if (t == typeid(BasicPenShape)) return 0;
    return 99;
}

// Sets the focal shift to 0 for its life.
class NoFocalShift {
public:
    // The option is global, so everything evaluated during this object's life sees a shift of 0.
    // Previews are kept once made; without this they would freeze whatever shift was set at that
    // moment.
    NoFocalShift() : saved_(ui::opt::GeneralPen.FocalShift) { ui::opt::GeneralPen.FocalShift = 0; }
    ~NoFocalShift() { ui::opt::GeneralPen.FocalShift = saved_; }

private:
    float saved_;
};

uint32_t* PixelsOf(comms::cImage& picture) { return reinterpret_cast<uint32_t*>(picture.data); }

void FreeUnlessCurrent(BasicPenShape& shape) {
    // The current pen and strip are still read by the brush code, so their data must outlive a
    // preview render.
    if (&shape != CurrentPen && &shape != CurrentStrip) shape.FreeItemData();
}

}  // namespace

bool TextureFileUsable(const char* name) {
    // A missing file is not handed to the renderer (which would log it).
    if (!FileExistsAndReadable(name)) return false;
    const int t = ui::LoadTextureFile(name, true, false);
    return t != -1 && comms::RenderSystem::GetTextureWidth(t) != 0;
}

// A missing or unreadable file also answers false, so false does not prove that there is a visible
// picture. The scan stops at the first pixel with alpha 9 or more.
bool IsTransparentImageFile(const char* name) {
    if (!FileExistsAndReadable(name)) return false;
    comms::cImage image;
    if (!ui::LoadImageRGBA(image, name) || !image.data) return false;
    const int64_t n = int64_t(image.width) * image.height;
    const uint32_t* p = PixelsOf(image);
    for (int64_t i = 0; i < n; ++i)
        if ((p[i] >> 24) > 8) return false;
    return true;
}

std::string PatternThumbnailPath(const char* clipFile) {
    comms::cStr name(clipFile ? clipFile : "");
    // Separators are replaced before the folder is put in front, which keeps its own.
    // "Pens\dot.png" becomes "pr2_Pens_dot_png.dds".
    name.ReplaceChars("\\/.", '_');
    return ui::MakeUserDataPath("Temp\\Thumbs\\") + "pr2_" + name.text + ".dds";
}

comms::cVec3 BasicPenShape::SurfaceNormal(BasicPenShape& shape, float x, float y) {
    const float h = 0.01f;
    // Central differences over 2h = 0.02 against a fixed z of 0.01, so a slope of 0.5 tilts the
    // normal by 45 degrees. It leans uphill: on a cone at (0.5, 0) the x difference is 0.49 - 0.51
    // = -0.02. The fixed z also keeps the length above zero on flat ground.
    comms::cVec3 n(shape.ClippedDepth(x + h, y) - shape.ClippedDepth(x - h, y),
                   shape.ClippedDepth(x, y + h) - shape.ClippedDepth(x, y - h), 0.01f);
    n.Normalize();
    return n;
}

void BasicPenShape::RenderDepthPreview(BasicPenShape& shape, comms::cImage& picture) {
    if (!picture.data) return;
    shape.LoadItemData();
    const int W = picture.width, H = picture.height;
    const float a = shape.GetAspect();
    // Dividing by 2.2 instead of 2 leaves a margin: at 64 pixels s is 29.1 and u starts at -1.1,
    // so the edge of the unit square falls inside the picture.
    const float s = float(std::min(W, H)) / 2.2f;
    const int cx = W / 2, cy = H / 2;
    comms::cVec3 L(-1, 1, 0.3f);
    L.Normalize();
    const comms::cVec3 V(0, 0, 1);
    uint32_t* out = PixelsOf(picture);
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            float u = float(j - cx) / s, v = float(i - cy) / s;
            // Either branch enlarges one coordinate, so the shape shrinks along that axis and is
            // not cropped on the other.
            if (a > 1)
                u *= a;
            else
                v /= a;
            const comms::cVec3 n = SurfaceNormal(shape, u, v);
            // On flat ground L.Dot(n) is about 0.21, so d is 0.604 * 0.828 = 0.5, a grey of 127.
            // Slopes facing the light reach 0.83, those facing away fall to 0.
            float d = float((L.Dot(n) / 2 + 0.5f) * 0.8281802120141343);
            const comms::cVec3 R = V - n * (2 * V.Dot(n));
            // R is V mirrored at the surface, so g is the cosine between the light and the
            // reflected view. The test matters because the power is even: -0.9 to the 20th would
            // still add 0.12.
            const float g = -L.Dot(R);
            if (g > 0) d += std::pow(g, 20.0f);
            d = std::min(d, 1.0f);
            // Converting a negative or NaN float to unsigned is undefined, so both become black
            // here.
            const uint32_t grey = d > 0 ? uint32_t(d * 255) : 0u;
            out[size_t(i) * W + j] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    FreeUnlessCurrent(shape);
}

void BasicPenShape::RenderColorPreview(BasicPenShape& shape, comms::cImage& picture) {
    shape.LoadItemData();
    if (!picture.data) return;
    // The width serves for both axes, so the picture needs at least as many rows as columns.
    const int N = picture.width;
    const float a = shape.GetAspect();
    // No margin here: with 64 pixels s is 32 and u starts at -1, which the strict test below
    // counts as outside, so column 0 stays transparent.
    const float s = float(N / 2);
    const int cx = N / 2, cy = N / 2;
    comms::cVec3 L(1, -1, 0.3f);
    L.Normalize();
    const comms::cVec3 V(0, 0, 1);
    uint32_t* out = PixelsOf(picture);
    auto* pattern = dynamic_cast<PatternPen*>(&shape);
    MaterialClip clip;
    // A private copy of the clip at preview size is sampled below; the pen's own clip is only the
    // source.
    if (pattern && clip.CreateFull(kPreviewSide, kPreviewSide)) clip.ResampleFrom(pattern->Clip);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            float u = float(j - cx) / s, v = float(i - cy) / s;
            if (a > 1)
                u *= a;
            else
                v /= a;
            uint32_t& pixel = out[size_t(i) * N + j];
            const bool inside = u > -1 && u < 1;
            if (pattern) {
                if (!inside) {
                    pixel = 0;
                    continue;
                }
                const float p = (u + 1) / 2, q = (v + 1) / 2;
                const comms::cVec3 n = clip.HeightGradient(p, q);
                float colour[4] = {0, 0, 0, 0}, factors[4] = {0, 0, 0, 0};
                clip.Sample(p, q, colour, factors, 0);
                float d = float((L.Dot(n) / 2 + 0.5f) * 1.3803003533568905);
                // The floor of 0.3 keeps the picture's colours visible on slopes turned away from
                // the light.
                d = std::min(std::max(d, 0.3f), 2.0f);
                const comms::cVec3 R = V - n * (2 * V.Dot(n));
                const float g = -L.Dot(R);
                const float spec = factors[1];
                // spec sets both width and strength: 1 gives exponent 20 and scale 512, 0.5 gives
                // 5 and 256, 0 gives none. A negative g with a fractional exponent would be NaN,
                // hence the test.
                const float highlight = g > 0 ? std::pow(g, 20 * spec * spec) * spec * 512 : 0.0f;
                float c[4];
                for (int k = 0; k < 3; ++k) c[k] = std::min(colour[k] * 255 * d + highlight, 255.0f);
                c[3] = colour[3] * 255;
                pixel = PackColor(c);
            } else {
                if (!inside) {
                    pixel = 0x00808080u;
                    continue;
                }
                float c[4];
                shape.Color(c, u, v);
                for (float& k : c) k *= 255;
                ClampColor255(c);
                pixel = PackColor(c);
            }
        }
    FreeUnlessCurrent(shape);
}

// The handle goes to the caller, which must store it; -1 leaves the preview unmade, so the next
// request tries again.
int BasicPenShape::RenderPreviewTexture(bool colour) {
    // Without a renderer there is nothing to show a preview with.
    if (!comms::cRender::GetRenderer()) return -1;
    comms::cImage picture;
    ui::InitImageRGBA8(picture, kPreviewSide, kPreviewSide);
    NoFocalShift noShift;
    if (colour)
        RenderColorPreview(*this, picture);
    else
        RenderDepthPreview(*this, picture);
    return comms::RenderSystem::CreateTexture(picture);
}

int BasicPenShape::GetDepthPreview() {
    // A stored handle is returned as it is, so later changes to the shape show only after the
    // handle is set back to -1.
    if (DepthPreviewTexture != -1) return DepthPreviewTexture;
    const std::string name = "previewBPS__" + std::to_string(ClassNumber(*this));
    if (TextureFileUsable(name.c_str()))
        DepthPreviewTexture = ui::LoadTextureFile(name.c_str(), true, false);
    else
        DepthPreviewTexture = RenderPreviewTexture(false);
    return DepthPreviewTexture;
}

int BasicPenShape::GetColorPreview() {
    if (ColorPreviewTexture != -1) return ColorPreviewTexture;
    // The file is matched by list position, so reordering PenList changes which picture a pen
    // gets. A shape outside the list has no colour preview.
    const int i = PenList.IndexOf(this);
    if (i < 0) return -1;
    const std::string name = "textures\\preview_pen" + std::to_string(i) + ".tga";
    if (TextureFileUsable(name.c_str()))
        ColorPreviewTexture = ui::LoadTextureFile(name.c_str(), true, false);
    else
        ColorPreviewTexture = RenderPreviewTexture(true);
    return ColorPreviewTexture;
}

int PatternPen::GetDepthPreview() {
    if (DepthPreviewTexture != -1) return DepthPreviewTexture;
    const std::string name = std::string("preview__") + Clip.FileName.c_str();
    if (TextureFileUsable(name.c_str()))
        DepthPreviewTexture = ui::LoadTextureFile(name.c_str(), true, false);
    else
        DepthPreviewTexture = RenderPreviewTexture(false);
    return DepthPreviewTexture;
}

int PatternPen::GetColorPreview() {
    // A handle below -1 passes this test but fails the next one, so the thumbnail on disk is
    // bypassed and the picture rendered anew.
    if (ColorPreviewTexture >= 0) return ColorPreviewTexture;
    const std::string thumb = PatternThumbnailPath(Clip.FileName.c_str());
    if (ColorPreviewTexture == -1 && !IsTransparentImageFile(thumb.c_str())) {
        comms::cStr source(Clip.FileName.c_str());
        comms::cIO::MapToWriteFolder(source);
        const bool readable = FileExistsAndReadable(source.text);
        // The thumbnail counts as current when it is not older than its source: the mapped
        // write-folder file if readable, else the file under its own name.
        if ((readable && !comms::cIO::IsOlder(thumb.c_str(), source.text)) ||
            (!readable && !comms::cIO::IsOlder(thumb.c_str(), Clip.FileName.c_str()))) {
            if (FileExistsAndReadable(thumb.c_str()))
                ColorPreviewTexture = ui::LoadTextureFile(thumb.c_str(), false, false);
            if (ColorPreviewTexture != -1) return ColorPreviewTexture;
        }
    }
    if (!comms::cRender::GetRenderer() || PreviewBudget >= kPatternPreviewsPerFrame) return -1;
    ++PreviewBudget;
    comms::cImage picture;
    ui::InitImageRGBA8(picture, kPreviewSide, kPreviewSide);
    {
        NoFocalShift noShift;
        RenderColorPreview(*this, picture);
    }
    // The channel swap stays for both the texture and the file, while the row flip is for the
    // texture alone and is undone before saving.
    comms::SwapRedBlue(picture);
    picture.FlipVertical();
    ColorPreviewTexture = comms::RenderSystem::CreateTexture(picture);
    picture.FlipVertical();
    // SaveImageFile turns the rows into file order itself.
    ui::SaveImageFile(picture, thumb.c_str());
    return ColorPreviewTexture;
}

// A preview of a picture file through a temporary pen.
int PictureFilePreview(const char* file, bool strip) {
    if (!file || !*file) return -1;
    PatternPen* pen = strip ? new StripPen : new PatternPen;
    pen->Clip.FileName.Set(file);
    // This uses the same thumbnail cache and frame limit as a library pen, so -1 may just mean
    // that this frame's renders are used up. The handle is copied out before the pen is deleted.
    const int texture = pen->GetColorPreview();
    pen->FreeItemData();
    delete pen;
    return texture;
}

}  // namespace paint
