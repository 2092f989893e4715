/*
 * Lets strokes land on three flat pictures standing in the scene and, in sketch mode, raises a
 * wall from each picture's outline. SyncWithSource refreshes the plane matrix that both screen
 * mappings use; BeginStroke reads the pixels and takes the stroke's backup; UploadTexture sends
 * edited pixels back to the plane's texture and rebuilds the wall. Draw works for all three
 * painters at once and rebuilds walls whose planes have moved. The plane's flag links loading to
 * reading: LoadReferencePicture sets it and BeginStroke clears it.
 */
#include "paint/pens/reference_painters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "app/startup/app_main.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/packed_colour.h"
#include "paint/transform/still_image.h"
#include "scene/draw/scene_draw.h"
#include "ui/options/texture_files.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

using comms::cMat4;
using comms::cVec3;
using comms::cVec4;
namespace R = comms::cRender;
namespace RS = comms::RenderSystem;

namespace {

constexpr int kSketchMode = 32;
constexpr float kHiddenPlaneSize = 4096;

bool SketchMode() { return voxel::CurrentVoxMode == kSketchMode; }

// An index outside 0..2 is pulled to the nearest slot, so 5 gives plane 2. Functions that must
// refuse a bad slot test it before they get here.
StillImage& Plane(int i) { return SImg()[std::clamp(i, 0, 2)]; }

// The corners of a plane's rectangle in world space.
void PlaneCorners(const StillImage& p, cVec3 out[4]) {
    // Half axes, so the corners come out in the order top left, top right, bottom left, bottom
    // right, with AxisY pointing up the picture.
    const cVec3 u = p.AxisX * (p.VisibleSizeX / 2), v = p.AxisY * (p.VisibleSizeY / 2);
    out[0] = p.Center - u + v;
    out[1] = p.Center + u + v;
    out[2] = p.Center - u - v;
    out[3] = p.Center + u - v;
}

// The 4 x 4 matrix whose rows are a, b, c (fourth elements 0) and the point d.
cMat4 Frame(const cVec3& a, const cVec3& b, const cVec3& c, const cVec3& d) {
    // Vectors multiply from the left: (u, v, s, 1) times this matrix is u * a + v * b + s * c + d.
    // The fourth column of 0, 0, 0, 1 keeps w at 1.
    cMat4 m = cMat4::Identity;
    const cVec3 rows[4] = {a, b, c, d};
    for (int r = 0; r < 4; ++r) {
        m.At(r, 0) = rows[r].x, m.At(r, 1) = rows[r].y, m.At(r, 2) = rows[r].z;
        m.At(r, 3) = r == 3 ? 1.0f : 0.0f;
    }
    return m;
}

// Handle -1 means no texture and counts as size 0, which callers treat as no picture.
int TextureWidth(int texture) { return texture == -1 ? 0 : R::GetTextureWidth(texture); }
int TextureHeight(int texture) { return texture == -1 ? 0 : R::GetTextureHeight(texture); }

// Adds the raw bits of the three floats, so a change too small for a rounded comparison still
// alters the sum. The addition is unsigned because it may wrap, which is undefined for signed
// integers.
int32_t WordSum(const cVec3& v) {
    uint32_t w[3];
    std::memcpy(w, &v, sizeof w);
    return int32_t(w[0] + w[1] + w[2]);
}

// A finite value truncated to an integer; 0 otherwise.
int32_t Truncated(float v) { return std::isfinite(v) && std::fabs(v) < 2e9f ? int32_t(v) : 0; }

struct WallVertex {
    float position[3];
    float normal[3];
};
static_assert(sizeof(WallVertex) == 24);

// -2 means not tried yet and differs from the -1 of a failed load, so the file is asked for once
// even when it cannot be read.
int WhiteTexture() {
    static int texture = -2;
    if (texture == -2) texture = ui::LoadTextureFile("textures/white.dds", false, false);
    return texture;
}

}  // namespace

// Starts with a positive size, since PictureToScreen divides by it and refuses zero.
RefPainter::RefPainter() { Width = Height = 1; }

// Pixels may be borrowed, so they are freed only when owned; the backup and the wall belong to the
// painter without condition.
RefPainter::~RefPainter() {
    if (OwnsPixels) delete[] Pixels;
    delete[] Backup;
    delete WallMesh;
}

// All three painters are built together on the first call, each tied to its plane. They are not
// destroyed at exit, so references to them stay valid.
RefPainter& GetRefPainter(int i) {
    static RefPainter* painters = [] {
        auto* p = new RefPainter[3];  // lives until exit, like the tools
        for (int k = 0; k < 3; ++k) p[k].PlaneIndex = k;
        return p;
    }();
    return painters[std::clamp(i, 0, 2)];
}

// ---- mapping

bool RefPainter::ScreenToPicture(const float screen[2], float picture[2], float direction[3]) {
    const StillImage& p = Plane(PlaneIndex);
    // Every early return leaves this point, far beyond the right and bottom edges, so a caller
    // that ignores the result does not paint on the picture by accident.
    picture[0] = 10.0f * float(Width), picture[1] = 10.0f * float(Height);
    direction[0] = p.Normal.x, direction[1] = p.Normal.y, direction[2] = p.Normal.z;
    // The view ray meets the plane where the plane's own mapping of (u, v)
    // lands on the screen point: two linear equations in u and v.
    float x = 0, y = 0;
    {
        float w = 640, h = 480;
        if (const comms::cViewer* camera = RS::GetCamera()) w = camera->ViewportWidth(), h = camera->ViewportHeight();
        if (!(w > 0) || !(h > 0)) return Tiles;
        // Window pixels to clip coordinates with y turned up: in a window 640 wide, x = 480 gives
        // 0.5.
        x = screen[0] * 2 / w - 1, y = 1 - screen[1] * 2 / h;
    }
    // With row vectors, clip x = u * m00 + v * m10 + m30 and clip w = u * m03 + v * m13 + m33.
    // Setting clip x = x * w and gathering u and v gives the first equation; y gives the second.
    // Cramer's rule solves the pair, in doubles because the determinant is a difference of
    // products.
    const cMat4& m = PlaneMatrix;
    const double a00 = double(m.At(0, 0)) - x * double(m.At(0, 3)), a01 = double(m.At(1, 0)) - x * double(m.At(1, 3));
    const double a10 = double(m.At(0, 1)) - y * double(m.At(0, 3)), a11 = double(m.At(1, 1)) - y * double(m.At(1, 3));
    const double b0 = x * double(m.At(3, 3)) - double(m.At(3, 0)), b1 = y * double(m.At(3, 3)) - double(m.At(3, 1));
    const double det = a00 * a11 - a01 * a10;
    if (det == 0 || !std::isfinite(det)) return Tiles;  // the ray runs along the plane
    const double u = (b0 * a11 - a01 * b1) / det, v = (a00 * b1 - b0 * a10) / det;
    // A meeting behind the eye is no meeting.
    const double w = u * m.At(0, 3) + v * m.At(1, 3) + m.At(3, 3);
    if (!(w > 0) || !std::isfinite(u) || !std::isfinite(v)) return Tiles;
    picture[0] = float(u * Width), picture[1] = float(v * Height);
    if (Tiles) return true;
    // The far edges are excluded, so the truncated position is a valid pixel index.
    return picture[0] >= 0 && picture[0] < float(Width) && picture[1] >= 0 && picture[1] < float(Height);
}

bool RefPainter::PictureToScreen(const float picture[2], float screen[2]) {
    if (Width <= 0 || Height <= 0) return false;
    // The inverse path of ScreenToPicture: picture pixels become 0..1 coordinates, go through the
    // same PlaneMatrix, and are divided by w.
    const cVec4 q = cVec4(picture[0] / float(Width), picture[1] / float(Height), 0, 1) * PlaneMatrix;
    if (q.w == 0) return false;
    screen[0] = q.x / q.w, screen[1] = q.y / q.w;
    NdcToViewport(screen[0], screen[1]);
    return true;
}

// ---- the frame

void RefPainter::SyncWithSource() {
    Tiles = false;
    const bool sketch = SketchMode();
    OpaqueWhite = GreyMask = sketch;
    static const char* const kDefaults[3] = {"textures/x.png", "textures/y.png", "textures/z.png"};
    for (int a = 0; a < 3; ++a)
        if (sketch && Plane(a).TextureID == -1) {
            // Loading sets the plane's flag. The BeginStroke that follows reads the pixels and
            // clears it, so the loop below does not handle the same picture again.
            LoadReferencePicture(a, kDefaults[a]);
            GetRefPainter(a).BeginStroke();
            GetRefPainter(a).BuildSketchWall();
        }
    for (int b = 0; b < 3; ++b)
        if (Plane(b).flag) {
            GetRefPainter(b).BeginStroke();
            GetRefPainter(b).UploadTexture();
        }
    // The other planes were served above; from here on only this painter's own plane counts. While
    // the plane has no size, the matrix keeps its last value.
    const StillImage& p = Plane(PlaneIndex);
    if (p.SizeX > 0 && p.SizeY > 0) {
        // The picture keeps the size of its pixels while it holds them.
        const int w = TextureWidth(p.TextureID), h = TextureHeight(p.TextureID);
        if (!Pixels || (w == Width && h == Height)) Width = w, Height = h;
        // The top left corner. AxisY is negated in the placement so that v grows downwards, as the
        // rows do. The third row has no effect because picture points have a third coordinate of
        // 0.
        const cVec3 origin = p.Center - p.AxisX * (p.VisibleSizeX / 2) + p.AxisY * (p.VisibleSizeY / 2);
        const cMat4 placement = Frame(p.AxisX * p.VisibleSizeX, p.AxisY * -p.VisibleSizeY, cVec3(0, 0, 1), origin);
        const cMat4* params = RS::GetSceneParams();
        PlaneMatrix = placement * (params ? params[0] : cMat4::Identity);
    }
    // The sketch symmetry: X mirrors planes 1 and 2 across their first axis,
    // Y planes 0 and 2 across their second, Z plane 0 across its first and
    // plane 1 across its second.
    for (int i = 0; i < 3; ++i) GetRefPainter(i).MirrorFirst = GetRefPainter(i).MirrorSecond = false;
    // These lines only switch mirrors on, so they depend on the reset just before. They set all
    // three painters, whichever one is being synchronised.
    if (voxel::SketchSymmX) GetRefPainter(1).MirrorFirst = GetRefPainter(2).MirrorFirst = true;
    if (voxel::SketchSymmY) GetRefPainter(0).MirrorSecond = GetRefPainter(2).MirrorSecond = true;
    if (voxel::SketchSymmZ) GetRefPainter(0).MirrorFirst = GetRefPainter(1).MirrorSecond = true;
}

void RefPainter::UploadTexture() {
    StillImage& p = Plane(PlaneIndex);
    // The handle returned is stored back, as it is the one the plane has to show from now on.
    p.TextureID = UploadPicture(p.TextureID);
    // Painting changes the outline but not the key that Draw compares, so the wall has to be
    // rebuilt here.
    if (SketchActive) BuildSketchWall();
}

void RefPainter::BeginStroke() {
    StillImage& p = Plane(PlaneIndex);
    // Returning here keeps the backup taken at the stroke's start, which matters because
    // BuildSketchWall calls this again during a stroke. A picture put in anew sets the flag and
    // gets past this test.
    if (Backup && Pixels && !p.flag) return;  // a stroke is under way
    delete[] Backup;
    Backup = nullptr;
    // Pixels are read only for a shown plane, and only when there are none or the picture was
    // replaced; otherwise the painted pixels are kept.
    if (ReferencePicturesShown && p.Visible && (!Pixels || p.flag)) {
        p.flag = 0;
        SourceTexture = p.TextureID;
        if (OwnsPixels) delete[] Pixels;
        Pixels = nullptr;
        Width = TextureWidth(p.TextureID), Height = TextureHeight(p.TextureID);
        const size_t n = Width > 0 && Height > 0 ? size_t(Width) * size_t(Height) : 0;
        // Cleared to zero, so whatever the file does not cover has a defined value. The limit is
        // 2^28 pixels, or 1 GiB; above it, or when memory runs out, the painter holds no picture
        // and its size becomes 0.
        if (n > 0 && n <= size_t(1) << 28) Pixels = new (std::nothrow) uint32_t[n]();
        if (!Pixels) Width = Height = 0;
        OwnsPixels = true;
        const std::string name = Pixels ? ui::GetTextureName(p.TextureID) : std::string();
        comms::cImage image;
        if (!name.empty() && ui::LoadImageRGBA(image, name.c_str()) && image.ResizeToPowerOfTwo() &&
            image.FlipVertical()) {
            // The file may have changed since the texture was made from it:
            // only the part both share is taken.
            const int w = std::min(Width, image.width), h = std::min(Height, image.height);
            // The two sides have their own row lengths. With a 512 x 512 texture and a 256 x 256
            // image, the first 256 columns of the first 256 rows are filled and the rest stays 0.
            const auto* rows = reinterpret_cast<const uint32_t*>(image.data);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint32_t c = rows[size_t(y) * size_t(image.width) + size_t(x)];
                    SwapPixelRedBlue(c);  // into the pen colours' order
                    Pixels[size_t(y) * size_t(Width) + size_t(x)] = c;
                }
        }
        ResetDirtyRects();
    }
    if (Pixels && Width > 0 && Height > 0) {
        const size_t n = size_t(Width) * size_t(Height);
        Backup = new (std::nothrow) uint32_t[n];
        if (Backup) std::memcpy(Backup, Pixels, n * 4);
    }
    p.flag = 0;
}

bool RefPainter::StaysCurrent() {
    const bool sketch = SketchMode();
    // On entry into sketch mode the wall is built once; SketchActive is updated afterwards so that
    // the change can be seen here.
    if (sketch && !SketchActive) BuildSketchWall();
    SketchActive = sketch;
    return ReferencePicturesShown && Plane(PlaneIndex).Visible;
}

bool RefPainter::IsCursorOutside() {
    // Without pixels there is no picture to be outside of.
    if (!Pixels) return false;
    const app::FrameState& f = app::Frame();
    const float at[2] = {f.pointer[0], f.pointer[1]};
    float picture[2], direction[3];
    return !ScreenToPicture(at, picture, direction);
}

// ---- the sketch wall

void RefPainter::BuildSketchWall() {
    // Makes sure the pixels are read before they are traced. If it leaves none, the existing wall
    // is kept.
    BeginStroke();
    if (!Pixels || Width <= 0 || Height <= 0) return;
    OutlinePoints.Free();
    TraceOutline(Pixels, Width, Height, OutlinePoints);
    BuildWallFromOutline();
}

void RefPainter::BuildWallFromOutline() {
    const StillImage& p = Plane(PlaneIndex);
    // The depth of the sketch along this plane's normal, widened by half on
    // both sides.
    float lo = 1e30f, hi = -1e30f;
    // The corners of all three planes are measured, hidden ones too, as signed distances from this
    // plane's centre along its normal.
    for (int k = 0; k < 3; ++k) {
        cVec3 corners[4];
        PlaneCorners(Plane(k), corners);
        for (const cVec3& c : corners) {
            const float d = p.Normal.Dot(c - p.Center);
            lo = std::min(lo, d), hi = std::max(hi, d);
        }
    }
    const float length = hi - lo;
    // A range of -50 to 50 has length 100 and becomes -100 to 100, so the wall reaches past the
    // other pictures on both sides.
    lo -= length / 2, hi += length / 2;

    // The old wall goes before the checks, so an empty outline leaves no wall instead of an
    // outdated one. The limit of 2^24 points keeps 6 * n within an int.
    delete WallMesh;
    WallMesh = nullptr;
    const int n = OutlinePoints.Count();
    if (n <= 0 || Width <= 0 || Height <= 0 || n > (1 << 24)) return;
    WallMesh = new comms::StaticMesh();
    WallMesh->SetIndexCapacity(6 * n);
    WallMesh->Create(2 * n, 6 * n, comms::VF_PosNormal);
    auto* vertices = static_cast<WallVertex*>(WallMesh->GetVertices());
    uint32_t* indices = WallMesh->GetIndices32();
    if (!vertices || !indices) {
        delete WallMesh;
        WallMesh = nullptr;
        return;
    }
    const float pictureW = p.SizeX > 0 ? p.SizeX : float(Width), pictureH = p.SizeY > 0 ? p.SizeY : float(Height);
    int loopStart = 0;
    for (int j = 0; j < n; ++j) {
        // The list holds several closed loops, each ended by LastPoint. With loops 0..3 and 4..6,
        // point 4 has 6 as its previous point and point 6 has 4 as its next, so each loop closes
        // on itself and no wall joins two loops.
        if (j > 0 && OutlinePoints[j - 1].LastPoint) loopStart = j;
        int loopEnd = j;
        while (loopEnd < n - 1 && !OutlinePoints[loopEnd].LastPoint) ++loopEnd;
        const int previous = j == loopStart ? loopEnd : j - 1;
        const int next = j == loopEnd ? loopStart : j + 1;
        const StrokePoint& q = OutlinePoints[j];
        // From pixels to world units about the centre. With Width 256 and VisibleSizeX 128, column
        // 192 lies (192 - 128) * 128 / 256 = 32 units along AxisX. Rows count downwards, hence the
        // minus for AxisY.
        const cVec3 P = p.Center + p.AxisX * ((q.pt2D[0] - float(Width) / 2) * p.VisibleSizeX / float(Width)) -
                        p.AxisY * ((q.pt2D[1] - float(Height) / 2) * p.VisibleSizeY / float(Height));
        const float dx = OutlinePoints[next].pt2D[0] - OutlinePoints[previous].pt2D[0];
        const float dy = OutlinePoints[next].pt2D[1] - OutlinePoints[previous].pt2D[1];
        // The direction from the previous to the next point approximates the outline's tangent.
        // Its cross product with the plane's normal lies in the plane, at right angles to the
        // outline.
        const cVec3 T = p.AxisX * (dx * p.VisibleSizeX / pictureW) - p.AxisY * (dy * p.VisibleSizeY / pictureH);
        cVec3 normal = cVec3::Cross(T, p.Normal);
        const float len = normal.Length();
        // In a loop of one or two points the neighbours coincide and the tangent is zero; a zero
        // normal then avoids a division by zero.
        normal = len > 0 ? normal / len : cVec3(0, 0, 0);
        const cVec3 ends[2] = {P + p.Normal * lo, P + p.Normal * hi};
        for (int e = 0; e < 2; ++e) {
            WallVertex& v = vertices[2 * j + e];
            v.position[0] = ends[e].x, v.position[1] = ends[e].y, v.position[2] = ends[e].z;
            v.normal[0] = normal.x, v.normal[1] = normal.y, v.normal[2] = normal.z;
        }
        // Point j owns vertices 2j at the low end and 2j + 1 at the high end. For j = 2 and next =
        // 3 the triangles are 4, 6, 5 and 6, 5, 7, together one quad of the wall.
        const uint32_t a = uint32_t(2 * j), b = uint32_t(2 * next);
        const uint32_t six[6] = {a, b, a + 1, b, a + 1, b + 1};
        std::memcpy(indices + 6 * j, six, sizeof six);
    }
    WallMesh->SetNumVertices(2 * n);
    WallMesh->SetNumIndices(6 * n);
    WallMesh->SetDrawParam(2 * n);
    WallMesh->SetShader(RS::LoadShader("shadowbox_realtime", comms::VF_PosNormal, ""));
}

void RefPainter::Draw() {
    if (!SketchActive) return;
    // The view turns about the middle of the shown planes' centres, so that
    // the sketch stays in the middle while it is orbited; the eye stays put.
    {
        cVec3 clo(1e30f, 1e30f, 1e30f), chi(-1e30f, -1e30f, -1e30f);
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            if (!Plane(k).Visible) continue;
            any = true;
            for (int a = 0; a < 3; ++a)
                clo[a] = std::min(clo[a], Plane(k).Center[a]), chi[a] = std::max(chi[a], Plane(k).Center[a]);
        }
        const cVec3 focus = (clo + chi) * 0.5f;
        auto* orbit = dynamic_cast<comms::cFreeViewer*>(comms::cRender::GetCurrentCamera());
        // The distance test leaves the camera alone when the pivot is already there. Without a
        // shown plane the bounds are still at their starting values, so nothing is moved.
        if (any && orbit && std::isfinite(focus.x) && std::isfinite(focus.y) && std::isfinite(focus.z) &&
            orbit->centre.Distance(focus) > 1e-6f)
            orbit->SetPivot(focus);
    }
    // The box of the shown planes' corners.
    cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    int visible = 0;
    for (int k = 0; k < 3; ++k) {
        if (!Plane(k).Visible) continue;
        cVec3 corners[4];
        PlaneCorners(Plane(k), corners);
        for (const cVec3& c : corners)
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
    }
    // Still reversed when no plane is shown; the depth range then stays 0 to 0.
    const bool box = lo.x <= hi.x;
    for (int l = 0; l < 3; ++l) {
        const StillImage& p = Plane(l);
        float dlo = 0, dhi = 0;
        if (box) {
            dlo = 1e30f, dhi = -1e30f;
            // The bits of c pick the corner: c = 5 takes high x, low y and high z. Over all eight
            // corners this gives the box's extent along the plane's normal.
            for (int c = 0; c < 8; ++c) {
                const cVec3 corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
                const float d = p.Normal.Dot(corner);
                dlo = std::min(dlo, d), dhi = std::max(dhi, d);
            }
        }
        // A fingerprint of what the wall depends on apart from its pixels. Sizes enter in steps of
        // 0.01 and depths in steps of 0.1, so smaller drifts need not cause a rebuild.
        const int32_t key = WordSum(p.AxisX) ^ WordSum(p.AxisY) ^ WordSum(p.Normal) ^ WordSum(p.Center) ^
                            Truncated(p.VisibleSizeX * 100) ^ Truncated(p.VisibleSizeY * 100) ^
                            Truncated(dlo * 10) ^ Truncated(dhi * 10) ^ p.TextureID;
        RefPainter& painter = GetRefPainter(l);
        if (key != painter.GeometryKey) {
            painter.GeometryKey = key;
            if (painter.Pixels) painter.BuildSketchWall();
        }
        visible += p.Visible ? 1 : 0;
    }
    RS::SetDepthTest(true);
    const int white = WhiteTexture();
    for (int n = 0; n < 3; ++n) {
        RefPainter& painter = GetRefPainter(n);
        if (!painter.WallMesh || !Plane(n).Visible) continue;
        comms::StaticMesh& mesh = *painter.WallMesh;
        const int shader = mesh.GetShader();
        if (shader >= 0) {
            RS::SetShader(shader);
            scene::SetSceneShaderConstants(shader, 1.0f);
        }
        for (int t = 0; t < 2; ++t) {
            // The other two planes in cyclic order: wall 1 is cut by plane 2 in texture slot 0 and
            // by plane 0 in slot 1.
            const StillImage& m = Plane((n + 1 + t) % 3);
            // A hidden plane is replaced by a large white square, white being the painted side of
            // a silhouette, so that it does not cut the shape down.
            const float w = m.Visible ? m.VisibleSizeX : kHiddenPlaneSize;
            const float h = m.Visible ? m.VisibleSizeY : kHiddenPlaneSize;
            // The frame starts half a normal behind the plane, so points on the plane get 0.5 as
            // their third coordinate; the plane's centre maps to (0.5, 0.5, 0.5).
            const cVec3 origin = m.Center - m.AxisX * (w / 2) + m.AxisY * (h / 2) - m.Normal / 2;
            cMat4 inverse;
            // The shader needs world to picture, the inverse of the placement. A plane of zero
            // width or height has no inverse, and a zero matrix is passed instead.
            if (!cMat4::Invert(Frame(m.AxisX * w, m.AxisY * -h, m.Normal, origin), inverse)) inverse = cMat4::Zero;
            if (shader >= 0) {
                const int constant = RS::GetShaderConstant(shader, t == 0 ? "uvTrans1" : "uvTrans2");
                if (constant >= 0) RS::SetShaderMatrix(shader, constant, inverse);
            }
            mesh.SetTexture(m.Visible ? m.TextureID : white, t);
        }
        // A wall is drawn only with at least two pictures shown, as a single silhouette has
        // nothing to intersect.
        if (visible > 1) mesh.Draw();
    }
}

// ---- the current painter

void PickReferencePainter() {
    for (int i = 0; i < 3; ++i) GetRefPainter(i).PlaneIndex = i;
    if (!ReferencePicturesShown) return;
    const comms::cViewer* camera = RS::GetCamera();
    const cVec3 view = camera ? camera->forward : cVec3(0, 0, 1);
    float best = 0;
    int chosen = -1;
    for (int i = 0; i < 3; ++i) {
        if (!Plane(i).Visible) continue;
        const float d = Plane(i).Normal.Dot(view);
        // Squaring makes a picture seen from behind count like one seen from the front: -0.9 gives
        // 0.81 and beats 0.3 with 0.09. Since best starts at 0, an edge-on picture can still be
        // chosen.
        if (d * d >= best) best = d * d, chosen = i;
    }
    if (chosen >= 0) ActivePaintReceiver = &GetRefPainter(chosen);
}

// ---- the pictures of the planes

bool ReferencePainterPixels(int slot, int* width, int* height, const uint32_t** pixels) {
    if (slot < 0 || slot > 2) return false;
    const RefPainter& r = GetRefPainter(slot);
    if (!r.Pixels || r.Width <= 0 || r.Height <= 0) return false;
    if (width) *width = r.Width;
    if (height) *height = r.Height;
    // The block remains the painter's. The pointer goes stale once BeginStroke reads a new picture
    // or SetReferencePainterPixels replaces the block.
    if (pixels) *pixels = r.Pixels;
    return true;
}

void SetReferencePainterPixels(int slot, int width, int height, std::vector<uint32_t>&& pixels) {
    if (slot < 0 || slot > 2 || width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return;
    RefPainter& r = GetRefPainter(slot);
    // The new block is secured before the old one is freed, so a failed allocation leaves the
    // painter unchanged. It is a copy because the painter frees its pixels with delete[], which a
    // vector's storage does not allow.
    auto* copy = new (std::nothrow) uint32_t[pixels.size()];
    if (!copy) return;
    std::memcpy(copy, pixels.data(), pixels.size() * 4);
    if (r.OwnsPixels) delete[] r.Pixels;
    // The backup belongs to the old pixels and may have another size; the next BeginStroke takes a
    // new one. The plane's texture is not touched here, which is what RefreshReferencePainters is
    // for.
    delete[] r.Backup;
    r.Backup = nullptr;
    r.Pixels = copy;
    r.OwnsPixels = true;
    r.Width = width, r.Height = height;
    r.PlaneIndex = slot;
    r.ResetDirtyRects();
}

void RefreshReferencePainters() {
    for (int slot = 0; slot < 3; ++slot) {
        RefPainter& r = GetRefPainter(slot);
        if (r.Pixels && r.Width > 0 && r.Height > 0) Plane(slot).TextureID = r.UploadPicture(Plane(slot).TextureID);
    }
}

int ReferencePictureTexture(int slot) { return slot < 0 || slot > 2 ? -1 : SImg()[slot].TextureID; }

void LoadReferencePicture(int slot, const char* fileName) {
    if (slot < 0 || slot > 2 || !fileName || !*fileName) return;
    const int texture = ui::LoadTextureFile(fileName, false, false);
    if (texture == -1) {
        comms::LogMessage("A reference picture could not be read: %s", fileName);
        return;
    }
    // Only the handle, the pixel size and the flag change; the plane keeps its place and visible
    // size. The pixels themselves are read later, by BeginStroke.
    StillImage& p = SImg()[slot];
    p.TextureID = texture;
    p.SizeX = float(TextureWidth(texture));
    p.SizeY = float(TextureHeight(texture));
    p.flag = 1;
}

}  // namespace paint
