/*
 * Fills the common dialog's preview pane for BSP, camera, animation, XML, sound, image and model
 * files, and ends with two functions that run such a dialog and hand back the chosen path. Each
 * LoadPreview frees the previous content, loads the file, appends its facts to the info text and
 * keeps what DrawPreview needs. The 3D kinds scale their content to about a unit sphere at load.
 * When drawing they call the view's Begin first, because it sets the rotation and projection that
 * the point mapping uses. AnyFileDialog does no drawing of its own kind but forwards to inner
 * model, image and text dialogs.
 */
#include "comms/theme/file_dialogs.h"

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/services.h"
#include "comms/widgets/values.h"
#include "comms/core/sound.h"
#include "comms/core/timer.h"
#include "comms/core/winmain.h"
#include "comms/theme/materials.h"
#include "platform/win32/diskfile.h"

namespace comms::cWin32 {

namespace {

// Scratch lists of the 3D panes, reused by every draw (one dialog at a time).
struct Scratch {
    cList<cVec3> points;
    cList<float> lights;
};
// Created on first use and never deleted, so no destructor runs for it at program exit. A caller
// must reset or resize a list before filling it, since the previous draw's contents are still
// there.
Scratch& S() {
    static Scratch* s = new Scratch;
    return *s;
}

// Keeps one depth per pixel. The list is resized only when the pane's pixel count changes;
// otherwise the existing entries are overwritten.
void ResetDepth(cList<float>& depth, int w, int h) {
    const int n = w * h;
    if (depth.count != n) depth.SetCount(n, FLT_MAX);
    else depth.Fill(FLT_MAX);
}

// Joins the table's keys with spaces, a form SetExtensions can split again. With onlyEncoders set,
// an entry with a null codec or one that cannot encode is left out. Without it every key is kept,
// even one whose codec is null.
template <class Table>
cStr JoinKeys(Table& table, bool onlyEncoders) {
    cList<cStr> keys;
    for (auto& entry : table) {
        bool take = true;
        // Tables whose codec type has no CanEncode compile without this test, so all their keys
        // are taken whatever onlyEncoders says.
        if constexpr (requires { entry.codec->CanEncode(); })
            take = !onlyEncoders || (entry.codec && entry.codec->CanEncode());
        if (take) keys.Add(entry.key);
    }
    return cStr::Join(" ", keys);
}

const PreviewColor kGrey{128, 128, 128}, kBlack{0, 0, 0}, kGreen{0, 255, 0};

// Converting a float outside int's range is undefined, so large values are held at plus or minus
// 1000000000. NaN fails both comparisons and gives 1000000000.
int Ix(float v) { return std::fabs(v) < 1e9f ? int(v) : (v < 0 ? -1000000000 : 1000000000); }

}  // namespace

// Milliseconds modulo 2^32. The step through int64_t keeps the conversion defined once the value
// exceeds 32 bits, and callers subtract two ticks as unsigned numbers, which stays right across
// the wrap.
uint32_t PreviewTickCount() { return uint32_t(int64_t(GetTime() * 1000.0)); }

// ---- PreviewView ------------------------------------------------------------------

cMat4 PreviewView::Normalisation(const cBounds& box, float minRadius) {
    // A box with min above max on some axis holds no points, and its sphere would mean nothing.
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z)
        return cMat4::Identity;  // nothing in the box
    cVec3 centre;
    float radius = 0;
    BoundingSphere(box, centre, radius);
    // Every kind takes the floor: content at one point (a model or BSP of
    // one spot too) would otherwise be scaled by an infinite factor.
    if (!(std::fabs(radius) > 0.001f)) radius = minRadius;
    // Moves the centre to the origin first and scales second. With centre (10, 0, 0) and radius
    // 50, the point (60, 0, 0) becomes (1, 0, 0). A single point has radius 0, takes a minRadius
    // of 0.1 and is scaled by 10.
    return cMat4::Translation(-centre) * cMat4::UniformScaling(1.0f / radius);
}

// Returns to the fixed starting pose and forgets the last drag offset. The constants have a
// squared length of 1.0098, so they are divided by their length to give a unit quaternion.
void PreviewView::Reset() {
    lastDragAngle = 0;
    cQuat q(0.48f, 0.12f, -0.87f, 0.09f);
    const float len = std::sqrt(q.Dot(q));
    orientation = cQuat(q.x / len, q.y / len, q.z / len, q.w / len);
}

// Must run once per draw before points are mapped. dragX is the accumulated offset, so only its
// change since the last draw turns the view: going from 10 to 14 gives a delta of -4, and an
// unchanged offset gives no turn.
void PreviewView::Begin(int dragX, int width, int height) {
    const float delta = lastDragAngle - float(dragX);
    lastDragAngle = float(dragX);
    // The turn about the view's vertical comes after the orientation.
    const cQuat turn = cMat3::RotationY(delta).ToQuat();
    orientation = cQuat::Multiply(turn, orientation);
    // Points are multiplied by the inverse of the orientation; if the matrix cannot be inverted,
    // they stay unrotated.
    if (!cMat3::Invert(orientation.ToMat3(), rotation)) rotation = cMat3::Identity;
    halfWidth = float(width) * 0.5f;
    halfHeight = float(height) * 0.5f;
    // Both axes use the larger half, while the centre uses each half separately. A 200 x 100 pane
    // has scale 100 and its centre at (100, 50).
    scale = std::fmax(halfWidth, halfHeight);
    projection = PerspectiveMatrix(50.0f, height > 0 ? float(width) / float(height) : 1.0f, 0.2f, 1000.0f);
}

// Expects a point that is already rotated. Adding 2.4 to z puts the unit sphere between 1.4 and
// 3.4, beyond the near plane at 0.2. A w of exactly zero is replaced so the division stays finite.
PreviewPoint PreviewView::Project(const cVec3& q) const {
    const cVec4 v = cVec4(q.x, q.y, q.z + 2.4f, 1.0f) * projection;
    const float w = v.w != 0.0f ? v.w : 1e-6f;
    return {v.x / w * scale + halfWidth, v.y / w * scale + halfHeight, v.z / w * scale};
}

// ---- Extension lists ----------------------------------------------------------------

cStr ModelExtensions(bool onlyEncoders) { return JoinKeys(cIO::GetModelCodecs(), onlyEncoders); }
// With onlyEncoders the list holds just the formats that can be written, which is what the save
// dialogs ask for by passing !open.
cStr AnimExtensions(bool onlyEncoders) { return JoinKeys(cIO::GetAnimCodecs(), onlyEncoders); }
cStr CameraExtensions(bool onlyEncoders) { return JoinKeys(cIO::GetCameraCodecs(), onlyEncoders); }
cStr ImageExtensions() { return JoinKeys(cIO::GetImageCodecs(), false); }

// ---- BSP -------------------------------------------------------------------------------

BspFileDialog::BspFileDialog(bool open, const char* folder) : FileDialog(GetMainWindow(), folder, open) {
    SetTitle(open ? "Load Bsp File" : "Save Bsp File");
    SetExtensions("cBsp");
}
// Each derived destructor frees its own preview, because by the time the base destructor runs the
// derived override can no longer be reached.
BspFileDialog::~BspFileDialog() { FreePreview(); }

// Keeps only normalised triangles; the loaded BSP goes away on return. The raw corners are
// gathered first because the box must be complete before any of them can be scaled.
bool BspFileDialog::LoadPreview(const char* path, cStr& info) {
    FreePreview();
    cBsp bsp;
    if (!cIO::LoadBsp(path, bsp)) return false;
    cList<cVec3> raw;
    bsp.CollectTriangles(raw);
    cBounds box = cBounds::Empty();
    for (const cVec3& c : raw) box.Extend(c);
    const cMat4 n = PreviewView::Normalisation(box, 0.1f);
    for (const cVec3& c : raw) {
        const cVec4 t = n.TransformPoint(c);
        corners.Add(cVec3(t.x, t.y, t.z));
    }
    // One normal per three corners, so normals.count is the triangle count and triangle t owns
    // corners 3t to 3t + 2. DrawPreview relies on this pairing.
    for (int i = 0; i + 2 < corners.count; i += 3)
        normals.Add(cVec3::Cross(corners[i + 1] - corners[i], corners[i + 2] - corners[i]).Normalized());
    info.Append("Tris: ");
    info.AppendInt(corners.count / 3);
    view.Reset();
    return true;
}

void BspFileDialog::FreePreview() {
    corners.Free();
    normals.Free();
}

void BspFileDialog::DrawPreview(PreviewBitmap& bitmap, int dragX, int) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w <= 0 || h <= 0) return;
    ResetDepth(depth, w, h);
    view.Begin(dragX, w, h);
    const MaterialPreset& chrome = materials::Chrome;
    for (int t = 0; t < normals.count; ++t) {
        // Flat shading from how directly the face points along the view axis. The absolute value
        // lights both sides alike, so the winding of the triangle does not matter.
        const float light = std::fabs((normals[t] * view.Rotation()).z);
        PreviewPoint p[3];
        for (int k = 0; k < 3; ++k) p[k] = view.Map(corners[3 * t + k]);
        const float lights[3] = {light, light, light};
        FillPolygon(bitmap, p, lights, 3, chrome, depth.items);
    }
}

// ---- Camera ----------------------------------------------------------------------------

CameraFileDialog::CameraFileDialog(bool open, const char* folder) : FileDialog(GetMainWindow(), folder, open) {
    // DrawPreview reads the clock, so this picture changes even when the user does nothing.
    animated = true;
    SetTitle(open ? "Load Camera File" : "Save Camera File");
    SetExtensions(CameraExtensions(!open).text);
}
CameraFileDialog::~CameraFileDialog() { FreePreview(); }

bool CameraFileDialog::LoadPreview(const char* path, cStr& info) {
    FreePreview();
    // Playback state from the previous file must not carry over into the new camera.
    player = cCameraState{};
    if (!cIO::LoadCamera(path, camera)) {
        // A failed load may leave part of the data behind, and DrawPreview decides by the clip
        // count whether there is something to draw.
        FreePreview();
        return false;
    }
    info.Append(cStr::Format("Cameras: %d\nDuration: %.2f (Sec)\nFrame rate: %d", camera.clips.count,
                             double(camera.GetDuration()), camera.frameRate)
                    .text);
    // The box covers the keys of all clips, so every path is drawn at the same scale.
    cBounds box = cBounds::Empty();
    for (const cCameraClip& c : camera.clips)
        for (const cCameraKey& k : c.keys) box.Extend(k.position);
    normalisation = PreviewView::Normalisation(box, 0.1f);
    view.Reset();
    // Starts the clock at load, so the first draw advances only by the time since then.
    lastFrameTime = PreviewTickCount();
    return true;
}

void CameraFileDialog::FreePreview() {
    camera.clips.Free();
    camera.frameRate = 0;
}

// Advances the player by the real time since the last draw, then draws every clip's path and a
// disc at the player's current position. Speed therefore does not depend on how often the pane is
// redrawn.
void CameraFileDialog::DrawPreview(PreviewBitmap& bitmap, int dragX, int) {
    if (!camera.clips.count || bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
    view.Begin(dragX, bitmap.Width(), bitmap.Height());
    const uint32_t now = PreviewTickCount();
    const float elapsed = float(now - lastFrameTime) * 0.001f;
    lastFrameTime = now;
    camera.Advance(player, elapsed);
    auto map = [&](const cVec3& p) {
        const cVec4 t = normalisation.TransformPoint(p);
        return view.Map(cVec3(t.x, t.y, t.z));
    };
    cList<cVec3>& points = S().points;
    for (const cCameraClip& c : camera.clips) {
        // Emptied for each clip, so the end of one path is not joined to the start of the next. A
        // clip with a single key draws no line.
        points.Reset();
        for (const cCameraKey& k : c.keys) {
            const PreviewPoint p = map(k.position);
            points.Add(cVec3(p.x, p.y, 0));
        }
        for (int i = 1; i < points.count; ++i)
            bitmap.DrawLine(Ix(points[i - 1].x), Ix(points[i - 1].y), Ix(points[i].x), Ix(points[i].y), kGrey);
    }
    const PreviewPoint at = map(player.position);
    bitmap.FillDisc(Ix(at.x), Ix(at.y), 2, 0, 0, 0);
}

// ---- Animation ---------------------------------------------------------------------------

AnimFileDialog::AnimFileDialog(bool open, const char* folder) : FileDialog(GetMainWindow(), folder, open) {
    animated = true;
    SetTitle(open ? "Load Animation File" : "Save Animation File");
    SetExtensions(AnimExtensions(!open).text);
}
AnimFileDialog::~AnimFileDialog() { FreePreview(); }

bool AnimFileDialog::LoadPreview(const char* path, cStr& info) {
    FreePreview();
    if (!cIO::LoadAnim(path, anim)) {
        FreePreview();
        return false;
    }
    info.Append(cStr::Format("Frames: %d\nJoints: %d\nFrame rate: %d", anim.frames.count, anim.joints.count,
                             anim.frameRate)
                    .text);
    // One scale from the union of all frames keeps the figure from changing size during playback.
    // A file without bounds is shown in its own units.
    if (anim.frameBounds.count) {
        cBounds box = cBounds::Empty();
        for (const cBounds& b : anim.frameBounds) box.Union(b);
        normalisation = PreviewView::Normalisation(box, 0.1f);
    } else {
        normalisation = cMat4::Identity;
    }
    view.Reset();
    loadTime = PreviewTickCount();
    return true;
}

void AnimFileDialog::FreePreview() { anim.Clear(); }

// Picks the looping frame for a tick value, or -1 when there are no frames. At 30 frames a second
// with 40 frames, 2500 ms after loading gives 75, which wraps to frame 35.
int AnimFileDialog::FrameAt(uint32_t ticks) const {
    if (!anim.frames.count) return -1;
    const double t = double(ticks - loadTime) * 0.001;
    const int64_t f = int64_t(t * double(anim.frameRate));
    // The remainder is negative for a negative f; adding the count and reducing again brings it
    // back into range, so -1 of 40 frames becomes 39.
    return int(((f % anim.frames.count) + anim.frames.count) % anim.frames.count);
}

void AnimFileDialog::DrawPreview(PreviewBitmap& bitmap, int dragX, int) {
    if (!anim.frames.count || bitmap.Width() <= 0 || bitmap.Height() <= 0) return;
    view.Begin(dragX, bitmap.Width(), bitmap.Height());
    const int f = FrameAt(PreviewTickCount());
    auto map = [&](const cVec3& p) {
        const cVec4 t = normalisation.TransformPoint(p);
        return view.Map(cVec3(t.x, t.y, t.z));
    };
    // There may be fewer bounds than frames, so a frame without one is drawn without its box.
    if (f < anim.frameBounds.count) {
        const cBounds& b = anim.frameBounds[f];
        const cVec3 c[8] = {{b.min.x, b.min.y, b.min.z}, {b.min.x, b.min.y, b.max.z}, {b.max.x, b.min.y, b.max.z},
                            {b.max.x, b.min.y, b.min.z}, {b.min.x, b.max.y, b.min.z}, {b.min.x, b.max.y, b.max.z},
                            {b.max.x, b.max.y, b.max.z}, {b.max.x, b.max.y, b.min.z}};
        PreviewPoint p[8];
        for (int i = 0; i < 8; ++i) p[i] = map(c[i]);
        // Corners 0 to 3 go round the min.y face and 4 to 7 round the max.y face in the same
        // order; the last four edges join corner i to i + 4.
        static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        for (const auto& e : edges)
            bitmap.DrawLine(Ix(p[e[0]].x), Ix(p[e[0]].y), Ix(p[e[1]].x), Ix(p[e[1]].y), kGreen);
    }
    const cList<JointPose>& poses = anim.frames[f];
    cList<cVec3>& points = S().points;
    points.Reset();
    for (int j = 0; j < poses.count; ++j) {
        const PreviewPoint p = map(poses[j].position);
        points.Add(cVec3(p.x, p.y, 0));
        // The pose list can be longer than the joint list, and a joint without a valid parent gets
        // no bone. Pose positions are used as they are, without adding up the parent chain.
        const int parent = j < anim.joints.count ? anim.joints[j].parent : -1;
        if (parent >= 0 && parent < poses.count) {
            const PreviewPoint q = map(poses[parent].position);
            bitmap.DrawLine(Ix(q.x), Ix(q.y), Ix(p.x), Ix(p.y), kBlack);
        }
    }
    // Drawn after all the bones so that the joint discs lie on top of the lines.
    for (const cVec3& p : points) bitmap.FillDisc(Ix(p.x), Ix(p.y), 2, 0, 0, 1);
}

// ---- Text -------------------------------------------------------------------------------------

XmlFileDialog::XmlFileDialog(bool open, const char* folder) : FileDialog(GetMainWindow(), folder, open) {
    resetDragOnSelect = true;
    SetTitle(open ? "Load Xml File" : "Save Xml File");
    SetExtensions("Xml");
}
XmlFileDialog::~XmlFileDialog() { FreePreview(); }

bool XmlFileDialog::LoadPreview(const char* path, cStr& info) {
    FreePreview();
    const FileHandle h = FileOpenRead(path);
    if (h == kInvalidFileHandle) return false;
    // The size is checked before the whole file is read, so a file over kMaxPreviewTextBytes is
    // refused without loading it.
    const int size = FileSize(h);
    FileClose(h);
    if (size < 0 || size > kMaxPreviewTextBytes) return false;
    NamedBuffer buffer;
    if (!cIO::LoadFile(path, &buffer, false)) return false;
    const char* p = buffer.Data();
    const int n = buffer.Size();
    int start = 0;
    // Runs one step past the end so that a last line without a line break is added too; the i < n
    // test keeps p[n] from being read. Empty stretches are skipped, so "a\r\n\r\nb" gives two
    // lines, and the count shown is of non-empty lines.
    for (int i = 0; i <= n; ++i) {
        if (i < n && p[i] != '\r' && p[i] != '\n') continue;
        if (i > start) {
            cStr line;
            line.AssignRange(p, start, i - start);
            lines.Add(line);
        }
        start = i + 1;
    }
    info.Append("Lines: ");
    info.AppendInt(lines.count);
    return true;
}

void XmlFileDialog::FreePreview() { lines.Reset(); }

void XmlFileDialog::DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) {
    for (int i = 0; i < lines.count; ++i) {
        const int64_t y = int64_t(dragY) + 16 * int64_t(i);
        if (y < 0) continue;
        if (y > bitmap.Height()) break;
        bitmap.DrawText(lines[i].text, dragX, int(y));
    }
}

// ---- Sound ---------------------------------------------------------------------------------------

SoundFileDialog::SoundFileDialog(const char* extensions, const char* folder) : FileDialog(GetMainWindow(), folder, true) {
    SetTitle("Load Sounde File");
    SetExtensions(extensions);
}
SoundFileDialog::~SoundFileDialog() { FreePreview(); }

bool SoundFileDialog::LoadPreview(const char* path, cStr& info) {
    FreePreview();
    sound = LoadSound(path);
    if (sound == -1) return false;
    // The listener and the sound share the origin. Choosing a file plays it at once, and the next
    // FreePreview stops it.
    const cVec3 listener(0, 0, 0);
    SetSoundListener(listener, cVec3(0, 0, 1));
    SetSoundVolume(1.0f, 1.0f);
    PlaySound(sound, 1.0f, listener, 1.0f, 0, 0, 0);
    const cSoundInfo s = GetSoundInfo(sound);
    info.Append(s.channels == 1 ? "Type: Mono" : "Type: Stereo");
    info.Append(cStr::Format("\nFreq: %d\nBits: %d", s.frequency, s.bits).text);
    // Under a minute the length is shown in seconds alone; 125 seconds reads as 2 (Min) 5 (Sec).
    if (s.duration < 60) info.Append(cStr::Format("\nDuration: %.2f (Sec)", double(s.duration)).text);
    else info.Append(cStr::Format("\nDuration: %d (Min) %d (Sec)", s.duration / 60, s.duration % 60).text);
    return true;
}

// The handle -1 means no sound, so a repeated call does nothing.
void SoundFileDialog::FreePreview() {
    if (sound != -1) StopSound(sound);
    sound = -1;
}

void SoundFileDialog::DrawPreview(PreviewBitmap& bitmap, int, int) { DrawNoPreviewCross(bitmap); }

// ---- Image ----------------------------------------------------------------------------------------

ImageFileDialog::ImageFileDialog(bool open, const char* folder) : FileDialog(GetMainWindow(), folder, open) {
    SetTitle(open ? "Load Image File" : "Save Image File");
    SetExtensions(ImageExtensions().text);
}
ImageFileDialog::~ImageFileDialog() { FreePreview(); }

bool ImageFileDialog::LoadPreview(const char* path, cStr& info) {
    FreePreview();
    cImage img;
    if (!cIO::LoadImage(path, img)) return false;
    // Kind and format are read before decompression and conversion, so the info text names the
    // file's format and not the Rgb8 working copy.
    const int kind = cImage::GetKind(img.height, img.depth);
    const int format = img.format;
    if (cImage::IsCompressed(img.format)) img.Decompress();
    if (kind == cImage::Kind3D || kind == cImage::KindCube) img.FlipVertical();
    if (!img.ConvertTo(cImage::Rgb8) || !img.data) return false;
    image.Resize(img.width, img.height);
    if (image.pixels) {
        // Copies the first width x height pixels, swapping red and blue: (10, 20, 30) is stored as
        // (30, 20, 10). Source rows are packed at three bytes a pixel, while the bitmap's rows
        // advance by rowBytes.
        for (int y = 0; y < img.height; ++y) {
            const uint8_t* src = img.data + size_t(y) * size_t(img.width) * 3;
            uint8_t* dst = image.pixels + size_t(y) * size_t(image.rowBytes);
            for (int x = 0; x < img.width; ++x, src += 3, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        }
    }
    info.Append("Size: ");
    info.AppendInt(img.width);
    if (kind != cImage::Kind1D) {
        info.Append(" x ");
        info.AppendInt(img.height);
    }
    if (kind == cImage::Kind3D) {
        info.Append(" x ");
        info.AppendInt(img.depth);
    }
    const char* formatName = cImage::GetFormatName(format);
    const char* kindName = cImage::GetKindName(kind);
    info.Append("\nFormat: ");
    info.Append(formatName ? formatName : "");
    info.Append("\nType: ");
    info.Append(kindName ? kindName : "");
    info.Append("\nMipmaps: ");
    if (img.mipCount <= 1) info.Append("no");
    else info.AppendInt(img.mipCount);
    return true;
}

void ImageFileDialog::FreePreview() { image.Clear(); }

void ImageFileDialog::DrawPreview(PreviewBitmap& bitmap, int, int) {
    const int iw = image.Width(), ih = image.Height();
    if (iw <= 0 || ih <= 0 || !image.pixels) return;
    const float pw = float(bitmap.Width()), ph = float(bitmap.Height());
    // The smaller ratio fits the whole image and keeps its shape. A 200 x 100 image in a 100 x 100
    // pane gets s = 0.5, covers 100 x 50 pixels and starts at row 25. The floor of one pixel keeps
    // a very thin image visible and the divisors below from becoming tiny.
    const float s = std::fmin(pw / float(iw), ph / float(ih));
    const float dw = std::fmax(s * float(iw), 1.0f), dh = std::fmax(s * float(ih), 1.0f);
    const float ox = (pw - s * float(iw)) / 2, oy = (ph - s * float(ih)) / 2;
    const int x0 = int(ox), y0 = int(oy);
    for (int y = y0; float(y) < oy + dh; ++y)
        for (int x = x0; float(x) < ox + dw; ++x)
            bitmap.SetPixel(x, y, image.SampleBilinear(float(x - x0) / dw, float(y - y0) / dh));
}

// ---- Model -----------------------------------------------------------------------------------------

ModelFileDialog::ModelFileDialog(bool open, const char* folder) : FileDialog(GetMainWindow(), folder, open) {
    SetTitle(open ? "Load Model File" : "Save Model File");
    SetExtensions(ModelExtensions(!open).text);
}
ModelFileDialog::~ModelFileDialog() { FreePreview(); }

// Meshes cycle through the palette, and the double remainder keeps even a negative number in
// range: with four entries, 5 would take entry 1 and -1 entry 3.
const MaterialPreset& ModelFileDialog::MeshMaterial(int mesh) {
    return *materials::kPreviewPalette[(mesh % materials::kPreviewCount + materials::kPreviewCount) %
                                       materials::kPreviewCount];
}

bool ModelFileDialog::LoadPreview(const char* path, cStr& info) {
    FreePreview();
    // A model without meshes counts as not loaded, since there would be nothing to show.
    if (!cIO::LoadModel(path, model) || !model.meshes.count) {
        FreePreview();
        return false;
    }
    // The bounds must be current before the next line derives the scale from them. The transform
    // changes the loaded model itself, so drawing needs no further normalisation.
    model.UpdateBounds();
    model.Transform(PreviewView::Normalisation(model.bounds, 0.1f));
    info.Append(cStr::Format("Meshes: %d\nVertices: %d\nTriangles: %d", model.meshes.count, model.GetVertexCount(),
                             model.GetTriangleCount())
                    .text);
    if (!model.isStatic) info.Append(cStr::Format("\nJoints: %d", model.joints.count).text);
    view.Reset();
    return true;
}

void ModelFileDialog::FreePreview() { model.Clear(); }

void ModelFileDialog::DrawPreview(PreviewBitmap& bitmap, int dragX, int) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w <= 0 || h <= 0) return;
    ResetDepth(depth, w, h);
    view.Begin(dragX, w, h);
    cList<cVec3>& points = S().points;
    cList<float>& lights = S().lights;
    const cMat3& r = view.Rotation();
    for (int m = 0; m < model.meshes.count; ++m) {
        const cModelMesh& mesh = model.meshes[m];
        const int n = model.isStatic ? mesh.staticVertices.count : mesh.skinnedVertices.count;
        points.SetCount(n);
        lights.SetCount(n);
        // Each vertex is rotated, projected and lit once, and the triangles then look the results
        // up by index. The shared lists are resized for every mesh, so they hold only the current
        // one.
        for (int i = 0; i < n; ++i) {
            const cVec3& pos = model.isStatic ? mesh.staticVertices[i].position : mesh.skinnedVertices[i].position;
            const cVec3& nor = model.isStatic ? mesh.staticVertices[i].normal : mesh.skinnedVertices[i].normal;
            const PreviewPoint p = view.Project(pos * r);
            points[i] = cVec3(p.x, p.y, p.depth);
            lights[i] = std::fabs((nor * r).z);
        }
        const MaterialPreset& material = MeshMaterial(m);
        for (int t = 0; t + 2 < mesh.indices.count; t += 3) {
            const int a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
            if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;  // damaged index
            const PreviewPoint p[3] = {{points[a].x, points[a].y, points[a].z},
                                       {points[b].x, points[b].y, points[b].z},
                                       {points[c].x, points[c].y, points[c].z}};
            const float l[3] = {lights[a], lights[b], lights[c]};
            FillPolygon(bitmap, p, l, 3, material, depth.items);
        }
    }
}

// ---- Any extension list ----------------------------------------------------------------------------

AnyFileDialog::AnyFileDialog(bool open, const char* extensions, const char* folder)
    : FileDialog(GetMainWindow(), folder, open), models(true, folder), images(true, folder), texts(true, folder) {
    // The inner dialogs serve only as loaders and painters. They are created as open dialogs even
    // when this one saves, so the model list includes formats that can be read but not written.
    SetExtensions(extensions);
}
AnyFileDialog::~AnyFileDialog() { FreePreview(); }

// Always returns true, so a file that cannot be previewed can still be chosen. The first inner
// kind that lists the extension gets the file, and previewed is set only if it loads; otherwise
// DrawPreview shows the cross.
bool AnyFileDialog::LoadPreview(const char* path, cStr& info) {
    FreePreview();
    const cStr ext = cStr(path).GetExtension();
    for (FileDialog* kind : {static_cast<FileDialog*>(&models), static_cast<FileDialog*>(&images),
                             static_cast<FileDialog*>(&texts)})
        for (const cStr& e : kind->GetExtensions())
            if (ext.length && StrICmp(e.text, ext.text) == 0) {
                if (kind->LoadPreview(path, info)) previewed = kind;
                return true;  // a file that does not preview is still one to choose
            }
    // A file of no previewed kind shows the picture saved beside it under its
    // full name and ".jpg" (a scene's "a.qx.jpg").
    cStr picture(path);
    picture.Append(".jpg");
    if (win32::IsRegularFile(win32::DiskPath(picture.text).c_str()) && images.LoadPreview(picture.text, info))
        previewed = &images;
    return true;
}

// Compares the end of the name instead of its last extension, so a listed "qx.jpg" matches
// "a.qx.jpg". At least one character must precede the dot: ".qx.jpg" is 7 long, not more than 6 +
// 1, and is rejected.
bool AnyFileDialog::HasListedExtension(const cStr& path) const {
    const cStr name = path.GetFileName();
    for (const cStr& e : GetExtensions()) {
        if (!e.length || name.length <= e.length + 1) continue;
        const char* tail = name.text + name.length - e.length;
        if (tail[-1] == '.' && StrICmp(tail, e.text) == 0) return true;
    }
    return false;
}

// All three are freed, whichever was used, and the pointer is cleared so that DrawPreview cannot
// forward to an emptied preview.
void AnyFileDialog::FreePreview() {
    models.FreePreview();
    images.FreePreview();
    texts.FreePreview();
    previewed = nullptr;
}

void AnyFileDialog::DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) {
    if (previewed) previewed->DrawPreview(bitmap, dragX, dragY);
    else DrawNoPreviewCross(bitmap);
}

// Returns 1 with the path in out, 0 when the user cancels or the path does not fit, and -1 when
// the dialog could not be created. out and filterIndex are written only on 1.
int ShowFileChooser(bool open, const char* title, const char* extensions, const char* folder, const char* fileName,
                    int* filterIndex, char* out, int outSize) {
    AnyFileDialog dialog(open, extensions, folder);
    if (title && *title) dialog.SetTitle(title);
    if (!dialog.Show(fileName)) return win32::CommDlgExtendedError() == win32::CDERR_DIALOGFAILURE ? -1 : 0;
    const std::string path = win32::DiskPath(dialog.GetFilePath().text);
    // The terminator needs a place too, so a 260-byte buffer takes at most 259 characters.
    if (!out || outSize <= 0 || path.size() >= size_t(outSize)) return 0;
    std::memcpy(out, path.c_str(), path.size() + 1);
    if (filterIndex) *filterIndex = int(dialog.GetRecord().nFilterIndex);
    return 1;
}

// ---- The media kinds -------------------------------------------------------------------------------

bool ShowMediaFileDialog(int kind, bool open, const char* folder, const char* fileName, char* out, int outSize) {
    FileDialog* d = nullptr;
    switch (kind) {
    case 0: d = new BspFileDialog(open, folder); break;
    case 1: d = new CameraFileDialog(open, folder); break;
    case 2: d = new ModelFileDialog(open, folder); break;
    case 3: d = new AnimFileDialog(open, folder); break;
    case 4: d = new SoundFileDialog("Ogg Wav Mp3", folder); break;
    case 5: d = new ImageFileDialog(open, folder); break;
    case 6: d = new XmlFileDialog(open, folder); break;
    default: return false;
    }
    const bool chosen = d->Show(fileName);
    if (chosen && out && outSize > 0) {
        // Unlike ShowFileChooser, a path that is too long is cut to outSize - 1 characters and
        // terminated.
        const int n = std::min(d->GetFilePath().length, outSize - 1);
        std::memcpy(out, d->GetFilePath().text, size_t(n));
        out[n] = 0;
    }
    delete d;
    return chosen && out && outSize > 0;
}

}  // namespace comms::cWin32
