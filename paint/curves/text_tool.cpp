// The text tool: a typed line of text drawn in the engine's text font into a
// picture, laid along the curve tool's curve by Enter, and extruded into the
// mesh that the voxel tool's text mode bends along its own curve.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "comms/core/image.h"
#include "comms/core/services.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "paint/pens/general_pen.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/curves/curve_tools.h"
#include "paint/curves/picture_extrusion.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/user_folders.h"
#include "voxel/brush/tool_input.h"

namespace paint {

int TextTexture = -1;
int TextWidth = 1, TextHeight = 1;
float TextDepth = 8.0f;
bool TextMeshRequested = false;

ToolIcon TextTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 5;
    return icon;
}

// The picture is rebuilt only when the font, the depth or the text differs from what the last
// rebuild used, so an idle frame costs one string comparison. The two remembered values are stored
// after the rebuild.
void TextTool::ProcessInput() {
    const bool fontChanged = comms::TakeFontChanged();
    const char* now = TextToType.c_str() ? TextToType.c_str() : "";
    if (!fontChanged && TextDepth == lastDepth && lastText == now) return;
    RebuildTextPicture();
    lastText = now;
    lastDepth = TextDepth;
}

void TextTool::RebuildTextPicture() {
    comms::cImage image;
    int w = 0, h = 0;
    const char* text = TextToType.c_str() ? TextToType.c_str() : "";
    // w and h are the text's own size, while the image around it may be larger. PaintText turns
    // the difference into fx and fy.
    if (comms::RenderTextToImage(text, image, w, h) && image.data && image.width > 0 && image.height > 0) {
        TextWidth = w, TextHeight = h;
        // The coverage becomes the alpha, and the first row the top one.
        const size_t row = size_t(image.width) * 4;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                uint8_t* p = image.data + size_t(y) * row + size_t(x) * 4;
                p[3] = p[0];
            }
        // Rows are swapped in pairs from the outside in, through one spare row. With 5 rows, 0
        // swaps with 4 and 1 with 3, and row 2 stays in place.
        std::vector<uint8_t> swap(row);
        for (int y = 0; y < image.height / 2; ++y) {
            uint8_t* a = image.data + size_t(y) * row;
            uint8_t* b = image.data + size_t(image.height - 1 - y) * row;
            std::memcpy(swap.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, swap.data(), row);
        }
    } else {
        hooks::Log("Text tool: no font to draw the text with");
        image.Free();
        // Zero sizes make PaintText return early, so Enter paints nothing until a font can draw
        // the text.
        TextWidth = TextHeight = 0;
    }
    // Without a renderer (a run without a window) the picture is still made.
    const bool renderer = comms::cRender::GetRenderer() != nullptr;
    if (TextTexture != -1 && renderer) comms::RenderSystem::DeleteTexture(TextTexture);
    // DrawCurve takes -1 as no text texture and draws the plain curve, so the handle is cleared
    // here and set again only when a new texture is made.
    TextTexture = -1;
    if (TextMeshRequested && image.data) {
        comms::PolyMesh mesh;
        ExtrudeTextMesh(image, mesh, TextDepth, 4);
        const std::string path = ui::MakeUserDataPath("Temp/text.obj");
        // The error code overload keeps a failed folder creation from throwing. The failure then
        // shows up as the unwritten mesh logged below.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        if (!comms::cMeshIO::SaveMesh(&mesh, path.c_str())) hooks::Log("Text tool: %s not written", path.c_str());
    }
    if (image.data) {
        if (renderer) TextTexture = comms::RenderSystem::CreateTexture(image);
        picture.CreateFromImage(image, false, "");
    } else {
        picture.Free();
    }
    // A request counts for one rebuild and is dropped even when there was no image or the file
    // could not be written.
    TextMeshRequested = false;
}

// Takes u along the text and v across it, both strictly between 0 and 1, and returns a coverage of
// 0 to 1. The negated test also turns away NaN.
float TextTool::PictureCoverage(float stamp[2], float u, float v) {
    stamp[0] = stamp[1] = 0;
    if (!(u > 0 && u < 1 && v > 0 && v < 1) || picture.Width <= 0 || picture.Height <= 0) return 0;
    // Mirrored copies of a symmetric curve read the text from its other
    // side; "FlipText" mirrors through the band's side sign.
    if (CurveFlip >= 1) v = 1 - v;
    const float none[4] = {0, 0, 0, 0};
    float sample[4];
    // fx and fy shrink the range to the part of the picture that holds text. Text 300 wide in a
    // picture 512 wide gives an fx of about 0.586, so u near 1 reads the end of the text and not
    // the empty margin.
    SampleTextureBilinear(picture, u * fx, v * fy, false, false, none, sample);
    return sample[0] / 255.0f;
}

void TextTool::DrawCurve(bool mirroredPass) {
    if (TextTexture == -1) {
        CurveTool::DrawCurve(mirroredPass);
        return;
    }
    DrawPictureOverCurve(0, TextTexture, float(TextWidth), float(TextHeight), false, mirroredPass);
}

bool TextTool::OnKeyDown(int key) {
    // Enter counts as handled even when PaintText finds nothing to paint. With a modifier held it
    // goes to the curve's own key handling.
    if (key != 13 || !voxel::NoModifierKeysDown()) return CurveKey(key);
    PaintText(key);
    return true;
}

// Measures the curve in units of its local radius: each chord is divided by the radius at its end,
// so a chord of 10 where the radius is 5 adds 2. Stretches of zero radius are skipped, which also
// avoids a division by zero. Two points give 60 samples, with t in steps of 1/59.
float TextTool::LengthInRadii() {
    const int samples = 30 * PointCount();
    double length = 0;
    comms::cVec3 last(0, 0, 0);
    for (int i = 0; i < samples; ++i) {
        const float t = float(i) / float(samples - 1);
        const comms::cVec3 p = CurvePointAt(t);
        const float r = ProfileValueAt(t)[3];
        if (i > 0 && r > 0) length += double((p - last).Length() / r);
        last = p;
    }
    return float(length);
}

void TextTool::PaintText(int key) {
    if (picture.Width <= 0 || picture.Height <= 0 || TextWidth <= 0 || TextHeight <= 0 || PointCount() < 2) return;
    // k scales the radius so that the band gets the proportions of the text. For text of 400 by
    // 100 on a curve 20 radii long, k is 100 * 20 / 400 / 2 = 2.5: the band is then 5 old radii
    // high and 20 long, again 4 to 1.
    const float k = float(TextHeight) * LengthInRadii() / float(TextWidth) / 2;
    const float depthWas = CurveDepthModulator, radiusWas = CurveRadiusModulator;
    const bool spacingWas = CurveUseSpacing;
    float depth = 1;
    GetPenParam("GeneralPen::DeepDegree", &depth);
    CurveDepthModulator = depth * 0.25f * depthWas;
    CurveRadiusModulator = radiusWas * k;
    fx = float(TextWidth) / float(picture.Width);
    fy = float(TextHeight) / float(picture.Height);
    // The modulators and the spacing flag are shared curve settings, changed just for the CurveKey
    // call. All three must be put back afterwards, or the next ordinary curve would inherit the
    // text's scaling.
    CurveUseSpacing = false;
    CurveKey(key);
    CurveUseSpacing = spacingWas;
    CurveDepthModulator = depthWas;
    CurveRadiusModulator = radiusWas;
}

// ---- the "TEX3" store file

void TextTool::SaveStoreFile(const char* path) {
    // LoadStoreFile depends on this exact order: tag, point count, points with the closed flag,
    // font, text length, text. The text is stored without a terminator, and an empty one is just a
    // length of 0.
    MemoryBinStream s;
    const int n = PointCount();
    s.WriteDWORD(int(kTextFileTag));
    s.WriteDWORD(n);
    WriteDensePointLists(s, *this, n);
    s.Write(&TextFont, 4);
    const char* text = TextToType.c_str() ? TextToType.c_str() : "";
    const int length = int(std::strlen(text));
    s.WriteDWORD(length);
    if (length) s.Write(text, length);
    s.SaveAs(path);
}

bool TextTool::LoadStoreFile(const char* path) {
    MemoryBinStream s;
    s.Open(path);
    if (s.Size() < 8 || s.ReadDWORD() != kTextFileTag) {
        hooks::Log("Text tool: %s is not a TEX3 file", path ? path : "");
        return false;
    }
    // The points (33 bytes each), the closed flag, the font and the text's
    // length must fit in the file, and then the text itself.
    const uint32_t n = s.ReadDWORD();
    const int64_t left = int64_t(s.Size()) - s.ReadPos();
    // The sum is done in 64 bits, so a huge count cannot wrap round and pass. Two points need at
    // least 2 * 33 + 12 = 78 bytes after the header.
    if (int64_t(n) * 33 + 12 > left) {
        hooks::Log("Text tool: %s names %u points in %lld bytes, not read", path, n, (long long)left);
        return false;
    }
    const int count = int(n);
    const uint8_t* bytes = s.Data() + s.ReadPos();
    uint32_t length = 0;
    // The length is looked up ahead without moving the read position, past the points, the closed
    // flag and the font: 74 bytes on for two points. Both size checks are thus done before the
    // tool's points are touched.
    std::memcpy(&length, bytes + size_t(count) * 33 + 8, 4);
    if (int64_t(length) > left - (int64_t(n) * 33 + 12)) {
        hooks::Log("Text tool: the text of %s runs past its end, not read", path);
        return false;
    }
    if (!ReadDensePointLists(s, *this, count)) return false;
    s.Read(&TextFont, 4);
    // Reads past the length already known from the look ahead, so that the text comes next.
    s.ReadDWORD();
    std::string text(length, '\0');
    if (length) s.Read(text.data(), int(length));
    TextToType.Set(text.c_str());
    Rebuild();
    RebuildTextPicture();
    return true;
}

}  // namespace paint
