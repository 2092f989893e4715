/*
 * Copies the surface under the pen into a square clip of colour, opacity and depth, and lays it
 * back at another pen position. A copy applies a dab, projects the dab's faces onto the pen plane
 * and rasterises them into the clip, and a preview goes to the clipboard. A paste compares the
 * clipboard picture with the clip's side, then writes in two ways: faces with their own
 * micro-vertex grid are looped over directly, while texels in a render target's store are reached
 * through a registered operation, point by point. Both ways read the clip side and mirror flag
 * from shared statics, which must be set beforehand.
 */
#include "paint/tools/copy_paste_tool.h"
#include "paint/transform/rect_transform_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "app/input/input_queries.h"
#include "comms/core/image.h"
#include "comms/core/services.h"
#include "io/exchange/export_state.h"
#include "paint/strokes/dab_faces.h"
#include "paint/fill/fill_members.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/tools/store_files.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/mesh/raster_op.h"
#include "scene/mesh/surface_frames.h"
#include "ui/kit/kit_services.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "platform/win32/diskfile.h"

namespace paint {

using comms::cVec3;

int CopyPaste::ClipSide = kMaxClipSide;
float CopyPaste::ClipDepthRange = 1.0f;
int CopyPaste::ClipMode = 1;
bool CopyPaste::CopyWithShift = false;
bool CopyPaste::Mirror = false;
bool CopyPaste::ClipDistorted = false;
cVec3 CopyPaste::FramePoint{0, 0, 0}, CopyPaste::FrameA1{1, 0, 0}, CopyPaste::FrameA2{0, 1, 0},
    CopyPaste::FrameAxis{0, 0, 1};
float CopyPaste::FrameRadius = 0;
// PasteClip sets these two just before it runs the texel operation, whose fixed signature has no
// room for them; PasteClipAtPoint reads them back.
float ClipPasteDepthFactor = 1.0f;
bool ClipPasteSkipDepth = false;

namespace {

constexpr int kClipHeaderBytes = 16;

// The result is used as a divisor throughout, so a zero, negative or non-finite display scale is
// replaced by 1.
float SceneScale() {
    const float s = scene::AppScene.DisplayScale;
    return s > 0 && std::isfinite(s) ? s : 1.0f;
}

// The weight a runs from t00 to t10 and b from t00 to t01. Corner values 0, 10, 20 and 30 with a =
// b = 0.5 give 15.
float Bilinear(float t00, float t10, float t01, float t11, float a, float b) {
    return t00 + (t10 - t00) * a + (t01 - t00) * b + (t00 + t11 - t10 - t01) * a * b;
}

// Whether the clip's u axis runs mirrored: the Shift of the paste, undone by
// a mirrored symmetry pass.
bool ClipMirrored() {
    // The product of the signs is negative when one or three axes are mirrored. Two mirrored axes
    // amount to a rotation, so the Shift setting then stands as it is.
    const cVec3& m = Stroke.MirrorSigns;
    return CopyPaste::Mirror != (m.x * m.y * m.z < 0);
}

// Renders one triangle of a face's micro-vertex grid into the clip.
class RenderImg final : public scene::RasterOp {
public:
    RenderImg(int side, const scene::FacePatch& face, const scene::LayerMicroVertex* layer, ClipTexel* clip,
              uint32_t* colours)
        : n_(side), face_(face), layer_(layer), clip_(clip), colours_(colours) {}
    // Which half of the quad is being drawn. Half 0 is the triangle of corners 0, 1, 3 and half 1
    // that of corners 2, 3, 1, whose weights run back from the opposite corner; OnPixel turns them
    // round so that both halves share one coordinate system over the face.
    int half = 0;

    void OnPixel(int x, int y, float, float c, float d) override {
        if (x < 0 || y < 0 || x >= n_ || y >= n_) return;
        const float cu = half ? 1.0f - c : c, dv = half ? 1.0f - d : d;
        const int w = face_.Width, h = face_.Height;
        // Grid samples sit at cell centres, hence the half step back. On a face 8 wide, cu = 0.5
        // gives gx = 3.5, an equal mix of columns 3 and 4, while cu = 0 gives -0.5 and relies on
        // the clamp below.
        const float gx = float(w) * cu - 0.5f, gy = float(h) * dv - 0.5f;
        const int x0 = int(std::floor(gx)), y0 = int(std::floor(gy));
        const float a = gx - float(x0), b = gy - float(y0);
        // Samples beyond the face's grid take its border row.
        auto at = [&](int i, int j) {
            i = std::clamp(i, 0, w - 1);
            j = std::clamp(j, 0, h - 1);
            return j * w + i;
        };
        const int k[4] = {at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
        float cols[4][4];
        for (int q = 0; q < 4; ++q) UnpackColor(layer_[k[q]].Color, cols[q]);
        float out[4];
        for (int ch = 0; ch < 4; ++ch) out[ch] = Bilinear(cols[0][ch], cols[1][ch], cols[2][ch], cols[3][ch], a, b);
        ClampColor255(out);
        const uint32_t packed = PackColor(out);
        // The clip holds depth as one signed number, so the displacement vector is reduced to its
        // part along the micro-vertex's normal. ApplyClip later adds it back along the normal of
        // the target.
        auto depth = [&](int q) { return face_.MicroVertices[k[q]].Normal.Dot(layer_[k[q]].Displacement); };
        ClipTexel& t = clip_[y * n_ + x];
        t.Colour = packed;
        t.Opacity = Bilinear(layer_[k[0]].Opacity, layer_[k[1]].Opacity, layer_[k[2]].Opacity, layer_[k[3]].Opacity,
                             a, b);
        t.Depth = Bilinear(depth(0), depth(1), depth(2), depth(3), a, b);
        colours_[y * n_ + x] = packed;
    }

private:
    int n_;
    const scene::FacePatch& face_;
    const scene::LayerMicroVertex* layer_;
    ClipTexel* clip_;
    uint32_t* colours_;
};

// Renders one triangle of a face that keeps its texels in a render target's
// texel store: the corners' texture coordinates are interpolated and the
// store's current layer is sampled there.
class RenderTexelImg final : public scene::RasterOp {
public:
    RenderTexelImg(int side, scene::MicroVertexGrid& grid, int layerId, ClipTexel* clip, uint32_t* colours)
        : n_(side), grid_(grid), layer_(layerId), clip_(clip), colours_(colours) {}
    // The texture coordinates of the triangle's three corners.
    float u[3] = {0, 0, 0}, v[3] = {0, 0, 0};

    void OnPixel(int x, int y, float, float c, float d) override {
        if (x < 0 || y < 0 || x >= n_ || y >= n_) return;
        // The weights c and d belong to the second and third corners, and the first corner takes
        // the rest.
        const float a = 1.0f - c - d;
        scene::TileLayerTexel sample{};
        grid_.SampleUV(u[0] * a + u[1] * c + u[2] * d, v[0] * a + v[1] * c + v[2] * d, layer_, &sample, false);
        // The store keeps coverage in the colour's top byte and specular apart. The clip wants
        // specular in the top byte and coverage as a 0..1 float, so the two are rearranged here; a
        // coverage byte of 51 becomes an opacity of 0.2.
        const uint32_t packed = (sample.Colour & 0x00FFFFFFu) | (uint32_t(sample.Specular) << 24);
        ClipTexel& t = clip_[y * n_ + x];
        t.Colour = packed;
        t.Opacity = float(sample.Colour >> 24) / 255.0f;
        t.Depth = sample.Depth;
        colours_[y * n_ + x] = packed;
    }

private:
    int n_;
    scene::MicroVertexGrid& grid_;
    int layer_;
    ClipTexel* clip_;
    uint32_t* colours_;
};

// The texel store a face paints into, or null for a face with its own grid.
scene::MicroVertexGrid* TexelStoreOf(const scene::PaintScene& s, int f) {
    const scene::FacePatch& face = s.Faces[f];
    return face.TexelList ? s.GetRenderTargetGrid(face.RenderTarget) : nullptr;
}

bool FileExists(const std::string& path) {
    if (FILE* f = std::fopen(win32::DiskPath(path.c_str()).c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// The disk form of a path the engine builds with backslashes.
std::string DiskPath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Writes the float's bit pattern unchanged; LoadClip restores it with the matching memcpy.
void WriteFloat(BinStream& s, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    s.WriteDWORD(int(bits));
}

}  // namespace

CopyPaste::CopyPaste() { ClipSide = kMaxClipSide; }

void CopyPaste::StoreClip() { StoreToolData(this); }
void CopyPaste::RestoreClip() { RestoreToolData(this); }

QUIL_MEMBERS(CopyPaste)
    fillreg::PrepareHandlers();
    fillreg::NextFlags(false);
    ::RegisterMember<Delimiter>(this, &separator, "2", nullptr);
    for (auto [name, f] : {std::pair{"STORE_CLIP", &CopyPaste::StoreClip}, std::pair{"RESTORE_CLIP", &CopyPaste::RestoreClip}}) {
        if (auto* command = _method<CopyPaste>::Make(f)) {
            fillreg::NextFlags(false);
            RegisterMember(this, command, this, name, nullptr, GetClassName(), 0, -1);
        }
    }
    fillreg::NextFlags(true);
    // The file pick is bound to the "Clip" enumerator, the same kind name that GetStoreKind
    // reports.
    RegisterMember(this, GetTypeHandler<_index>(), &RecentStoreFilePick(), "", EnumeratorRegistry::GetOrCreate("Clip"),
                   "CURR_STORE_IDX", 0, -1);
QUIL_MEMBERS_END

ToolIcon CopyPaste::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 52;
    return icon;
}

bool CopyPaste::BuildOptionsPanel(ui::BaseWidget* panel) {
    return ui::BuildToolParamsPanel(panel, "COPY_PASTE_TOOL", this);
}

// The index is shared with the caption, hint and hot key methods below, so a new command needs the
// same slot in each of them.
void CopyPaste::RunMenuCommand(int i) {
    if (i >= 0 && i < 4) io::EditInExternalEditor(i);
}

const char* CopyPaste::GetMenuCommandCaption(int i) {
    static const char* const kCaptions[4] = {"EDIT_CURR_LAYER", "EDIT_ALL_LAYERS", "EDIT_ALL_SPEC_LAYERS",
                                             "EDIT_PROJECTION"};
    return i >= 0 && i < 4 ? kCaptions[i] : "";
}

const char* CopyPaste::GetMenuCommandHint(int i) {
    static const char* const kHints[4] = {"*EDIT_CURR_LAYER_HINT", "*EDIT_ALL_LAYERS_HINT",
                                          "*EDIT_ALL_SPEC_LAYERS_HINT", "*EDIT_PROJECTION_HINT"};
    return i >= 0 && i < 4 ? kHints[i] : "";
}

// Only two commands have keys: Ctrl+P for index 1 and Ctrl+Alt+P for index 3. Each output pointer
// may be null, and on false the outputs are left untouched.
bool CopyPaste::GetMenuCommandHotKey(int i, int* key, bool* shift, bool* ctrl, bool* alt) {
    if (i != 1 && i != 3) return false;
    if (key) *key = 'P';
    if (shift) *shift = false;
    if (ctrl) *ctrl = true;
    if (alt) *alt = i == 3;
    return true;
}

void CopyPaste::GetStoreKind(_str* kind, _str* extension) {
    if (kind) kind->Set("Clip");
    if (extension) extension->Set("clip");
}

// Handles Ctrl+C and Ctrl+V while the interface is not capturing input, and returns true when the
// key was used. Shift changes both: on a copy it also makes a pen, on a paste it mirrors the clip.
bool CopyPaste::OnShortcutKey(int key) {
    if (app::IsUiCapturingInput() || !app::IsCtrlPressed()) return false;
    if (key == 'C' || key == 'c') {
        CopyWithShift = app::IsShiftPressed();
        // A fresh copy clears the mark, so the next paste uses the captured texels instead of
        // rebuilding the clip.
        ClipDistorted = false;
        CopyClip();
        return true;
    }
    if (key != 'V' && key != 'v') return false;
    // A picture whose size differs from the clip's goes to the rectangle tool; the rest of this
    // branch deals with the clip itself.
    if (ClipboardNeedsTransform()) {
        ActivateToolByName("RectTransformTool");
        PasteClipboardImage();
        return true;
    }
    Mirror = app::IsShiftPressed();
    if (Stroke.Scene || scene::AppScene.PenHit.Hit) ApplyPenDab(scene::AppScene, ui::opt::GeneralPen.PenRadius);
    PasteClip();
    // Three symmetry flags give at most seven passes, which is the size of the array. Each pass
    // applies the stroke operation again before pasting, because PasteClip works on the faces
    // gathered for the current dab.
    int order[7];
    const int n = (SymmetryFlags & 7) ? SymmetryPassOrder(SymmetryFlags & 7, SymmetryMode, order) : 0;
    for (int i = 0; i < n; ++i) {
        BeginSymmetryPass(order[i]);
        ApplyStrokeOperation();
        PasteClip();
        EndSymmetryPass(order[i]);
    }
    // The paste with its mirrored copies is one undo step, as a stroke is.
    EndStroke();
    return true;
}

// Needs the pen to be over the surface. The dab is applied first because CaptureClip works from
// the gathered faces and the stroke state.
void CopyPaste::CopyClip() {
    scene::PaintScene& s = scene::AppScene;
    if (!s.PenHit.Hit) return;
    ApplyPenDab(s, ui::opt::GeneralPen.PenRadius);
    ApplyStrokeOperation();
    // This is the smallest side tried; CaptureClip doubles it when the faces hold more detail.
    int side = 128;
    std::vector<ClipTexel> made;
    // The old clip stays when nothing could be captured.
    if (!CaptureClip(side, made)) return;
    clip = std::move(made);
    ClipSide = side;
    // Kept as the reference for depth: a paste scales depths by the pen radius of that moment over
    // this one.
    copyRadius = ui::opt::GeneralPen.PenRadius;
}

// Fills out with a side by side clip of the faces under the pen and returns the side chosen. It
// also puts the preview on the clipboard and, for a Shift copy, writes a pen file. False means the
// radius was not positive, and nothing has been changed by then.
bool CopyPaste::CaptureClip(int& side, std::vector<ClipTexel>& out) {
    scene::PaintScene& s = scene::AppScene;
    cVec3 a1, axis, a2;
    PenLocalFrame(a1, axis, a2, true);
    const float scale = SceneScale();
    const cVec3 pick = Stroke.Pick ? Stroke.Pick->Point : s.PenHit.Point;
    // Vertex positions are in unscaled model units, so the pick point and the radius are divided
    // by the scene scale before they are compared with them. FramePoint keeps the undivided pick.
    const cVec3 origin = pick / scale;
    const float r = ui::opt::GeneralPen.PenRadius / scale;
    if (!(r > 0)) return false;
    FramePoint = pick;
    FrameA1 = a1;
    FrameA2 = a2;
    FrameAxis = axis;
    FrameRadius = Stroke.Radius;

    double texels = 0;
    for (int f : DabFaceSet.Faces) {
        if (f < 0 || f >= s.Faces.NValues) continue;
        texels += double(s.Faces[f].Width) * double(s.Faces[f].Height);
        if (TexelStoreOf(s, f)) texels += 2.0 * double(s.Faces[f].TexelList->Count);
    }
    // The side aims at twice the square root of the texel count, about four clip texels for each
    // surface texel. Four 64 by 64 faces without a texel store hold 16384 texels, so the target is
    // 256, unless the cap is lower, and a starting side of 128 is doubled once.
    const int target = std::min(kMaxClipSide, int(2.0 * std::sqrt(texels)));
    int n = std::max(1, std::min(side, kMaxClipSide));
    float k = float(n) / r;
    while (n < target) {
        n *= 2;
        // The scale k doubles along with n, so the clip keeps covering the same square of surface.
        k *= 2;
    }
    side = n;
    // Texels that no face covers stay at opacity 0, and a paste adds no colour from them.
    out.assign(size_t(n) * size_t(n), ClipTexel{0, 0, 0});
    std::vector<uint32_t> colours(size_t(n) * size_t(n), 0u);
    // Maps the pen plane to clip texels: the pick lands at n/2, and points one radius away along
    // an axis land at 0 and n. What falls outside is dropped by the bounds test in OnPixel.
    auto project = [&](const cVec3& p) {
        const cVec3 d = p - origin;
        return cVec3((k * a1.Dot(d) + float(n)) * 0.5f, (k * a2.Dot(d) + float(n)) * 0.5f, 0);
    };
    DynArray<int> corners;
    for (int f : DabFaceSet.Faces) {
        if (f < 0 || f >= s.Faces.NValues) continue;
        const scene::FacePatch& face = s.Faces[f];
        if (scene::MicroVertexGrid* grid = TexelStoreOf(s, f)) {
            // The face's corners as a fan, each with its texture coordinate.
            corners.NValues = 0;
            const int count = s.GetFaceCorners(f, corners);
            RenderTexelImg op(n, *grid, s.CurrentLayerId, out.data(), colours.data());
            // Stores the corner's texture coordinate in the given slot and returns its projected
            // position. The slots must follow the order in which the points are passed to
            // RasterizeTriangle, or the texture would be sampled with the wrong weights.
            auto corner = [&](int i, int slot) {
                const scene::FaceCorner& c = s.Corners[corners[i]];
                op.u[slot] = c.U, op.v[slot] = c.V;
                return project(s.Vertices[int(c.VertexIndex)].Position);
            };
            // A four-cornered face gives the triangles 0, 1, 2 and 0, 2, 3. This k counts corners
            // and hides the scale k, which project still uses.
            for (int k = 2; k < count; ++k) {
                const cVec3 c0 = corner(0, 0), c1 = corner(k - 1, 1), c2 = corner(k, 2);
                op.RasterizeTriangle(c0, c1, c2);
            }
            continue;
        }
        if (!face.MicroVertices || face.Width <= 0 || face.Height <= 0) continue;
        scene::FaceLayerBlock* block = GetCurrentLayerData(s, f, false);
        // A face without data on the current layer adds nothing to the clip.
        if (!block || !block->Data) continue;
        int loop[4];
        if (!scene::FirstFourLoopEntries(s, f, loop)) continue;
        cVec3 c[4];
        for (int q = 0; q < 4; ++q) c[q] = project(s.Vertices[int(s.Corners[loop[q]].VertexIndex)].Position);
        RenderImg op(n, face, block->Data, out.data(), colours.data());
        op.half = 0;
        op.RasterizeTriangle(c[0], c[1], c[3]);
        op.half = 1;
        op.RasterizeTriangle(c[2], c[3], c[1]);
    }

    // The preview on the clipboard.
    float range = 0;
    for (const ClipTexel& t : out) range = std::max(range, std::fabs(t.Depth));
    // A flat clip has no depth range; 1 avoids dividing by zero and gives an even middle grey.
    if (!(range > 0)) range = 1.0f;
    const bool colourOn = ui::opt::EnableChannels[1], depthOn = ui::opt::EnableChannels[0],
               specularOn = ui::opt::EnableChannels[3];
    std::vector<uint8_t> image(size_t(n) * size_t(n) * 4, 128);
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t* px = &image[i * 4];
        // Depth 0 maps to 128, the largest positive depth to 255 and its negative to 1.
        const uint8_t depthByte = uint8_t(std::clamp(out[i].Depth / range * 127.0f + 128.0f, 0.0f, 255.0f));
        // The preview shows one channel, with colour first, then depth, then specular. A Shift
        // copy with colour on also carries depth in the alpha byte.
        if (colourOn) {
            std::memcpy(px, &colours[i], 4);
            if (CopyWithShift) px[3] = depthByte;
        } else if (depthOn || CopyWithShift) {
            ClipDepthRange = range;
            px[0] = px[1] = px[2] = depthByte;
            px[3] = 255;
        } else if (specularOn) {
            px[0] = px[1] = px[2] = uint8_t(out[i].Colour >> 24);
            px[3] = 255;
        } else {
            std::memcpy(px, &colours[i], 4);
        }
        // Packed colours start with the blue byte, while the clipboard image is RGBA.
        std::swap(px[0], px[2]);
    }
    SetClipboardImageRGBA(image.data(), n, n);

    if (CopyWithShift) {
        std::string folder = LibraryCurrentFolder(kPenLibrary);
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
        const std::string path = NextClipPenFileName(folder.c_str());
        if (path.empty()) {
            ui::ShowTimedHint("All 10000 clip pen names of the pens folder are taken", 2000);
        } else {
            std::vector<MaterialClipTexel> pen(out.size());
            const float radius = Stroke.Radius > 0 ? Stroke.Radius : ui::opt::GeneralPen.PenRadius;
            for (size_t i = 0; i < out.size(); ++i) {
                pen[i].Colour = (out[i].Colour & 0x00FFFFFFu) | (uint32_t(out[i].Opacity * 255.0f) << 24);
                // Pen heights are fractions of the radius, so the pen can be used at another size:
                // a depth of 0.5 at scene scale 2 and radius 4 is stored as 0.25.
                pen[i].Height = out[i].Depth * scale / radius;
                pen[i].Specular = float(out[i].Colour >> 24) / 255.0f;
                pen[i].EraseMask = 0;
            }
            AddMaterialClipPen(path.c_str(), n, pen.data());
        }
    }
    return true;
}

// Returns the first free name from zData000000.mclp upwards, with the folder put in front as
// given. An empty result means that no name could be made, and a null folder gives a bare file
// name.
std::string NextClipPenFileName(const char* folder) {
    char name[1100];
    const char* base = folder ? folder : "";
    // Leaves room in the buffer for the file name after the folder, so the path is not cut short.
    if (std::strlen(base) > 1000) return {};
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(name, sizeof name, "%szData%06d.mclp", base, i);
        // Only the existence test uses forward slashes; the caller gets the path with its own
        // separators.
        if (!FileExists(DiskPath(name))) return name;
    }
    hooks::Log("Clip pen: every name from zData000000.mclp to zData009999.mclp exists in \"%s\"; no pen made",
               base);
    return {};
}

// Returns a new RGBA copy that the caller must free with delete[], or null when the clipboard has
// no usable picture. The width and height are written only on success.
uint8_t* ReadClipboardPixels(int& width, int& height) {
    comms::cImage image;
    if (!comms::PasteImageFromClipboard(image)) return nullptr;
    if (image.format != comms::cImage::Rgba8 && !image.ConvertTo(comms::cImage::Rgba8)) return nullptr;
    if (image.width <= 0 || image.height <= 0 || !image.data) return nullptr;
    hooks::Log("Image from clipboard: %d x %d", image.width, image.height);
    const size_t bytes = size_t(image.width) * size_t(image.height) * 4;
    uint8_t* copy = new uint8_t[bytes];
    std::memcpy(copy, image.data, bytes);
    width = image.width;
    height = image.height;
    return copy;
}

bool SetClipboardImageRGBA(const uint8_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    comms::cImage image;
    image.CreateFromData(pixels, comms::cImage::Rgba8, width, height, 1, 1);
    return comms::CopyImageToClipboard(image);
}

// True while the rectangle tool is active, or when the clipboard picture is not exactly ClipSide
// by ClipSide. Only the size is compared. With no picture the answer is false, so a clip still in
// memory can be pasted.
bool CopyPaste::ClipboardNeedsTransform() {
    BasicTool* current = GetActiveTool();
    if (current && current->name.string.text && std::strcmp(current->name.string.text, "RectTransformTool") == 0)
        return true;
    int w = 0, h = 0;
    uint8_t* pixels = ReadClipboardPixels(w, h);
    if (!pixels) return false;
    delete[] pixels;
    return w != ClipSide || h != ClipSide;
}

// Writes a 16-byte header of tag, copy radius, depth range and side, followed by the texels row by
// row. LoadClip reads the same order, so the two must change together.
void CopyPaste::SaveStoreFile(const char* path) {
    const int n = ClipSide;
    if (!path || clip.empty() || n <= 0 || clip.size() != size_t(n) * size_t(n)) {
        hooks::Log("Clip: no clip to store");
        return;
    }
    FileWriteBinStream out(path);
    if (!out.IsOpen()) return;
    const float scale = SceneScale();
    out.WriteDWORD(int(kClipTag));
    WriteFloat(out, copyRadius);
    WriteFloat(out, ClipDepthRange);
    out.WriteDWORD(n);
    // Depths are scaled in a copy, which leaves the clip in memory as it was. A depth of 0.5 at
    // scene scale 2 is stored as 1, and a scene at scale 4 loads it as 0.25.
    std::vector<ClipTexel> stored(clip);
    for (ClipTexel& t : stored) t.Depth *= scale;
    out.Write(stored.data(), int(stored.size() * sizeof(ClipTexel)));
    out.Close();
}

// Reads into locals and assigns the members only after each check has passed, so a file that is
// turned down leaves the present clip usable.
bool CopyPaste::LoadClip(const char* path) {
    if (!path) return false;
    FileReadBinStream in(path);
    if (!in.IsOpen()) return false;
    const int64_t size = in.Size();
    if (size < kClipHeaderBytes) {
        hooks::Log("Clip \"%s\": too short (%lld bytes), not loaded", path, (long long)size);
        return false;
    }
    uint32_t header[4];
    if (in.Read(header, 16) != 16 || header[0] != kClipTag) {
        hooks::Log("Clip \"%s\": not a clip file", path);
        return false;
    }
    const uint32_t n = header[3];
    const int64_t texels = int64_t(n) * int64_t(n);
    // The file must hold exactly n by n texels, and trailing bytes are refused too. The limit of
    // 4096 bounds the allocation and keeps the byte count within the int that Read takes.
    if (n == 0 || n > 4096 || size - kClipHeaderBytes != texels * int64_t(sizeof(ClipTexel))) {
        hooks::Log("Clip \"%s\": side %u does not fit the file's %lld bytes, not loaded", path, n, (long long)size);
        return false;
    }
    std::vector<ClipTexel> read(static_cast<size_t>(texels));
    const int bytes = int(texels * int64_t(sizeof(ClipTexel)));
    if (in.Read(read.data(), bytes) != bytes) {
        hooks::Log("Clip \"%s\": cut off, not loaded", path);
        return false;
    }
    float radius = 0, depthRange = 0;
    std::memcpy(&radius, &header[1], 4);
    std::memcpy(&depthRange, &header[2], 4);
    bool finite = std::isfinite(radius) && std::isfinite(depthRange);
    // One bad value would spread through the bilinear sampling into the painted layer, so it
    // rejects the whole file.
    for (const ClipTexel& t : read) finite = finite && std::isfinite(t.Depth) && std::isfinite(t.Opacity);
    if (!finite) {
        hooks::Log("Clip \"%s\": values that are not numbers, not loaded", path);
        return false;
    }
    const float scale = SceneScale();
    for (ClipTexel& t : read) t.Depth /= scale;
    copyRadius = radius;
    ClipDepthRange = depthRange;
    ClipSide = int(n);
    clip = std::move(read);
    return true;
}

// Face patches take the clip in ApplyClip; their samples are left alone here.
static float PasteFaceOp(float, void*, float, float) { return 0.0f; }

// Hands the texel's own fields to PasteClipAtPoint by pointer, so the paste is written straight
// into the current layer's texel.
static float PasteTexelOp(float, void* sample, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(sample);
    if (!t.Current) return 0.0f;
    ClipPastePoint p;
    p.x = t.PenX, p.y = t.PenY;
    p.colour = &t.Current->Colour;
    p.specular = &t.Current->Specular;
    p.depth = &t.Current->Depth;
    return PasteClipAtPoint(p);
}

void CopyPaste::PasteClip() {
    int w = 0, h = 0;
    uint8_t* pixels = ReadClipboardPixels(w, h);
    const bool picture = pixels != nullptr;
    // Only the size of the picture is used below, so the pixels are freed at once.
    delete[] pixels;
    bool made = false;
    if (picture) {
        hooks::Log("inpaste: %d x %d was %d", w, h, ClipSide);
        const int side = std::min(w, h);
        // The preview that a copy leaves on the clipboard has the clip's own side. Unless the clip
        // is marked as distorted, it therefore passes this test by, and the captured opacity and
        // depth, which the picture does not fully carry, are kept.
        if ((side != ClipSide && side > 0 && side <= 4096) || (ClipDistorted && !clip.empty())) {
            hooks::Log("Distorted: %d x %d was %d", w, h, ClipSide);
            ClipDistorted = true;
            clip.assign(size_t(side) * size_t(side), ClipTexel{0xFF808080u, 1.0f, 0.0f});
            ClipSide = side;
            const float scale = SceneScale();
            if (ui::opt::EnableChannels[1]) {
                ClipMode = 1;
            } else if (ui::opt::EnableChannels[0]) {
                ClipMode = 0;
                ClipDepthRange = 2.0f * ui::opt::GeneralPen.PenRadius * ui::opt::GeneralPen.DeepDegree / scale;
            } else {
                ClipMode = ui::opt::EnableChannels[3] ? 3 : 1;
            }
            made = true;
        }
    }
    if (clip.empty()) return;
    // A clip copied at radius 10 and pasted at radius 20 gets twice the depth, so the relief keeps
    // its proportions. Without a known copy radius the depth is left unscaled.
    const float depthScale = copyRadius > 0 ? ui::opt::GeneralPen.PenRadius / copyRadius : 1.0f;
    ApplyClip(made, depthScale);
    // Texels kept in a render target's texel store take the clip point by
    // point under the pen.
    ClipPasteDepthFactor = depthScale;
    ClipPasteSkipDepth = !made && !Stroke.Pick;
    if (Stroke.Pick || scene::AppScene.PenHit.Hit) RunModificator(PasteFaceOp, true, false);
    FinishGatheredFaces(scene::AppScene, true);
}

// Pastes into the gathered faces that have their own micro-vertex grid. The clip is stretched over
// the dab's extent in the pen plane, and each micro-vertex looks up its place in it.
void CopyPaste::ApplyClip(bool newClip, float depthScale) {
    scene::PaintScene& s = scene::AppScene;
    const int n = ClipSide;
    // A side below 3 has no inner texels, and the loop below uses only those.
    if (clip.size() != size_t(n) * size_t(n) || n < 3) return;
    const float radius = ui::opt::GeneralPen.PenRadius;
    if (!(radius > 0)) return;
    cVec3 x, axis, y;
    PenLocalFrame(x, axis, y, true);
    // PasteClip gives the texel path the same condition; the two must agree, or depth would appear
    // on one kind of face and not on the other.
    const bool skipDepth = !newClip && !Stroke.Pick;
    if (ClipMirrored()) x = x * -1.0f;
    const float scale = SceneScale();
    const cVec3 pick = Stroke.Pick ? Stroke.Pick->Point : s.PenHit.Point;
    const cVec3 centre = pick / scale;
    const float r = radius / scale;
    float reach = 0;
    for (const DabVertex& v : DabFaceSet.Vertices) {
        const cVec3 p = v.Position / scale - centre;
        // The reach is the greatest distance in the pen plane from the centre to a dab vertex.
        // With n = 128 and a reach of 2, a point 1 unit along x falls at texel 96.
        reach = std::max(reach, std::sqrt(x.Dot(p) * x.Dot(p) + y.Dot(p) * y.Dot(p)));
    }
    if (!(reach > 0)) return;
    const float k = float(n) / reach;
    const PaintChannels ch = PenChannelsOn();
    for (int f : DabFaceSet.Faces) {
        if (f < 0 || f >= s.Faces.NValues) continue;
        s.EnsureFaceLayerData(f);
        scene::FaceLayerBlock* block = GetCurrentLayerData(s, f, true);
        scene::FacePatch& face = s.Faces[f];
        if (!block || !block->Data || !face.MicroVertices) continue;
        const int count = int(face.Width) * int(face.Height);
        for (int i = 0; i < count; ++i) {
            const scene::PatchMicroVertex& m = face.MicroVertices[i];
            const cVec3 p = m.Position - centre;
            // The cut is a sphere around the pick in unscaled units, so parts of a face outside
            // the pen keep their paint.
            if (p.Length() >= r) continue;
            const float ci = (x.Dot(p) * k + float(n)) * 0.5f, cj = (y.Dot(p) * k + float(n)) * 0.5f;
            const int ix = int(std::floor(ci)), iy = int(std::floor(cj));
            // Leaves out the border texels, which also keeps the ix + 1 and iy + 1 look-ups inside
            // the clip.
            if (ix <= 0 || iy <= 0 || ix >= n - 1 || iy >= n - 1) continue;
            const float fx = ci - float(ix), fy = cj - float(iy);
            const ClipTexel& t00 = clip[size_t(iy) * n + ix];
            const ClipTexel& t10 = clip[size_t(iy) * n + ix + 1];
            const ClipTexel& t01 = clip[size_t(iy + 1) * n + ix];
            const ClipTexel& t11 = clip[size_t(iy + 1) * n + ix + 1];
            const float w = Bilinear(t00.Opacity, t10.Opacity, t01.Opacity, t11.Opacity, fx, fy);
            const float d = Bilinear(t00.Depth, t10.Depth, t01.Depth, t11.Depth, fx, fy) * depthScale;
            // The clip position is turned back to -1..1 for the pen shape: texel 96 of 128 gives
            // 0.5.
            const float g = PenShapeDepth(2.0f * ci / float(n) - 1.0f, 2.0f * cj / float(n) - 1.0f);
            scene::LayerMicroVertex& texel = block->Data[i];
            if (w > 0 && (ch.colour || ch.specular)) {
                const float z = w * g;
                float a[4], b[4], out[4];
                // Colour comes from the single texel t00, while opacity and depth are blended from
                // four.
                UnpackColor(t00.Colour, a);
                UnpackColor(texel.Color, b);
                // With opacity 0.5 and pen shape 0.5 the weight z is 0.25, and 200 laid over 100
                // gives 125.
                for (int q = 0; q < 4; ++q) out[q] = a[q] * z + b[q] * (1.0f - z);
                ClampColor255(out);
                uint32_t blended = PackColor(out);
                // Colour and specular are mixed together, then the bits of a channel that is
                // switched off are put back from the target.
                if (!ch.colour) blended = (blended & 0xFF000000u) | (texel.Color & 0x00FFFFFFu);
                if (!ch.specular) blended = (blended & 0x00FFFFFFu) | (texel.Color & 0xFF000000u);
                texel.Color = blended;
                // The larger value is kept, so a faint paste does not thin out paint that is
                // already there.
                texel.Opacity = std::max(texel.Opacity, z);
            }
            // Depth is added to what is there and does not depend on the clip's opacity, so
            // repeated pastes build up.
            if (ch.depth && !skipDepth) texel.Displacement += m.Normal * (d * g);
        }
    }
}

// Pastes the clip at one texel, given in pen coordinates where the pen's edge is at distance 1.
// Returns 0 outside that circle and 1 inside it, even when the clip has nothing to lay there.
float PasteClipAtPoint(ClipPastePoint& p) {
    if (std::sqrt(p.x * p.x + p.y * p.y) >= 1.0f) return 0.0f;
    const CopyPaste& tool = GetCopyPaste();
    const int n = CopyPaste::ClipSide;
    if (tool.clip.size() != size_t(n) * size_t(n)) return 1.0f;
    float u = (p.x + 1.0f) * 0.5f, v = (p.y + 1.0f) * 0.5f;
    // Has the same effect as negating the x axis in ApplyClip, so both kinds of face show the same
    // mirrored clip.
    if (ClipMirrored()) u = 1.0f - u;
    const float fu = u * float(n), fv = v * float(n);
    const int i = int(std::floor(fu)), j = int(std::floor(fv));
    if (i <= 0 || j <= 0 || i >= n - 1 || j >= n - 1) return 1.0f;
    const float a = fu - float(i), b = fv - float(j);
    const ClipTexel& t00 = tool.clip[size_t(j) * n + i];
    const ClipTexel& t10 = tool.clip[size_t(j) * n + i + 1];
    const ClipTexel& t01 = tool.clip[size_t(j + 1) * n + i];
    const ClipTexel& t11 = tool.clip[size_t(j + 1) * n + i + 1];
    const float o = Bilinear(t00.Opacity, t10.Opacity, t01.Opacity, t11.Opacity, a, b);
    const float h = Bilinear(t00.Depth, t10.Depth, t01.Depth, t11.Depth, a, b) * ClipPasteDepthFactor;
    const float f = PenShapeDepth(2.0f * u - 1.0f, 2.0f * v - 1.0f);
    const PaintChannels ch = PenChannelsOn();
    if (o > 0 && ch.colour && p.colour) {
        // The clip laid over the target: the target weighs by its own
        // coverage, so a transparent target takes the clip's colour unmixed.
        const float w = o * f;
        float c[4], d[4], sum[4];
        UnpackColor(t00.Colour, c);
        UnpackColor(*p.colour, d);
        const float t = d[3] / 255.0f;
        // With w = 0.5, a target coverage of 0.5, clip value 200 and target value 100, the sum is
        // 125 and the new coverage 0.75, so the stored value is about 167.
        for (int q = 0; q < 4; ++q) sum[q] = c[q] * w + d[q] * (1.0f - w) * t;
        const float out = (1.0f - w) * t + w;
        // The new coverage is 0 only when neither side contributes, and then there is nothing to
        // divide.
        if (out > 0)
            for (float& q : sum) q /= out;
        // The loop above treats alpha like a colour, so it is replaced here by the real coverage.
        sum[3] = out * 255.0f;
        ClampColor255(sum);
        *p.colour = PackColor(sum);
    }
    // Specular is mixed by the pen shape alone; the clip's opacity plays no part here, unlike in
    // ApplyClip.
    if (ch.specular && p.specular)
        *p.specular = uint8_t(std::clamp(float(*p.specular) * (1.0f - f) + float(t00.Colour >> 24) * f, 0.0f, 255.0f));
    if (ch.depth && !ClipPasteSkipDepth && p.depth) *p.depth += h * f;
    return 1.0f;
}

// The tool is made at the first call and is not deleted, so references to it stay valid until the
// program ends.
CopyPaste& GetCopyPaste() {
    static CopyPaste* tool = new CopyPaste();
    return *tool;
}

void RegisterCopyPasteTool() {
    // Ties the texel operation to PasteFaceOp, the function PasteClip passes to RunModificator.
    // The pair must be registered before the first paste for the texel stores to take the clip.
    scene::RegisterTexelOperation(PasteFaceOp, PasteTexelOp);
    RegisterTool(&GetCopyPaste(), "CopyPaste");
}

}  // namespace paint
