/*
 * Turns a polygon model into a stamp: LoadModel centres and scales it, RunDialog lets the user
 * orient it, and SaveStamp writes its relief. The dialog's controls edit only the transform, size,
 * proportion and depth cut; the next paint renders afresh from them, and SaveStamp renders once
 * more at double size. Triangles go to RasterizeTriangle, and pixels come back through OnPixel
 * into the depth buffer, where the nearest surface wins. The dialog's outcome travels through a
 * file-level variable, so two dialogs cannot overlap.
 */
#include "paint/pens/obj2pen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "comms/core/geometry.h"
#include "comms/core/image.h"
#include "comms/core/input.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/libraries/material_clip.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/options/texture_files.h"
#include "ui/kit/widget_tree.h"

namespace paint {

namespace {

// The pen on which LoadModel last ran. The destructor clears it, so Current does not hand out a
// deleted object.
Obj2Pen* g_current = nullptr;
// 0 while the dialog waits, 1 accepted, 2 closed. It lives at file level because the modal loop
// polls a static function that has no object.
int g_result = 0;

constexpr int kKeyRightButton = comms::kKeyLeftButton + 1;
constexpr int kKeySpace = 50;

comms::cMat4 Rotation(const comms::cMat3& r) { return comms::cMat4::FromMat3(r, comms::cVec3::Zero); }

// The point is a row vector on the left, so the shift sits in m[12] to m[14]. The resulting w is
// dropped without a divide, which suits transforms made of rotation, scaling and shift.
comms::cVec3 Transformed(const comms::cMat4& m, const comms::cVec3& p) {
    const comms::cVec4 v = comms::cVec4(p.x, p.y, p.z, 1.0f) * m;
    return comms::cVec3(v.x, v.y, v.z);
}

bool Held(int key) { return comms::cInput::IsKeyDown(key) != 0; }

std::string Localized(const char* key) {
    const char* t = ui::GetLocalizedText(key);
    return t ? t : key;
}

}  // namespace

int Obj2Pen::PreviewWidth = 512;
int Obj2Pen::PreviewHeight = 512;

// A depth of -1e20 stands for no surface, so the first pixel at an ordinary depth replaces it.
Obj2Pen::Obj2Pen() : DepthBuffer(size_t(256) * 256, -1e20f) { ModelTransform.SetIdentity(); }

Obj2Pen::~Obj2Pen() {
    if (PreviewTexture != -1) comms::RenderSystem::DeleteTexture(PreviewTexture);
    delete Mesh;
    if (g_current == this) g_current = nullptr;
}

Obj2Pen* Obj2Pen::Current() { return g_current; }

// At equal depth the surface drawn first stays, and a NaN depth fails the comparison. The bounds
// test is needed because triangles reaching over the stamp's edge are rasterised too.
void Obj2Pen::DepthStampPixel(int x, int y, float z) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return;
    const size_t i = size_t(y) * size_t(Width) + size_t(x);
    if (i >= DepthBuffer.size() || !(z > DepthBuffer[i])) return;
    DepthBuffer[i] = z;
    if (i < PreviewPixels.size()) PreviewPixels[i] = ShadeColor;
}

bool Obj2Pen::LoadModel(const char* modelPath) {
    g_current = this;
    // The old mesh goes before the load, so after a failure Mesh is null and a render yields an
    // empty stamp.
    delete Mesh;
    Mesh = modelPath && *modelPath ? comms::cMeshIO::LoadMesh(modelPath) : nullptr;
    if (!Mesh) {
        comms::LogMessage("A pen cannot be made of %s: the model does not load\n", modelPath ? modelPath : "");
        return false;
    }
    Mesh->Triangulate();
    Mesh->ComputeNormals();
    // Centred on the vertex centroid, the farthest vertex at 1 / 1.2.
    comms::cList<comms::cVec3>& p = Mesh->positions;
    comms::cVec3 centroid(0, 0, 0);
    for (int i = 0; i < p.count; ++i) centroid += p[i];
    if (p.count) centroid = centroid / float(p.count);
    float longest = 0;
    for (int i = 0; i < p.count; ++i) {
        p[i] -= centroid;
        longest = std::max(longest, p[i].Length());
    }
    // With the farthest vertex 5 units from the centroid, ModelScale is 6 and that vertex lands at
    // 5 / 6, about 0.83, inside the view square at any rotation. A mesh without extent, or with an
    // infinite one, uses 1 as its length to keep the division below defined.
    ModelScale = 1.2f * (longest > 0 && std::isfinite(longest) ? longest : 1.0f);
    ModelTransform.SetIdentity();
    for (int k = 0; k < 3; ++k) ModelTransform.m[5 * k] /= ModelScale;
    SizeIndex = 1;
    Proportion = 0;
    DepthShift = 0;
    return true;
}

void Obj2Pen::UpdateStampSize() {
    // Starting from the full side each time keeps repeated calls from shrinking the stamp further.
    // SizeIndex 2 with Proportion 3 gives a side of 512 and then 128 x 512.
    const int side = 128 << std::clamp(SizeIndex, 0, 2);
    Width = Height = side;
    switch (Proportion) {
        case 1: Width /= 2; break;
        case 2: Height /= 2; break;
        case 3: Width /= 4; break;
        case 4: Height /= 4; break;
        default: break;
    }
}

void Obj2Pen::RenderPreview() {
    const size_t n = size_t(std::max(Width, 0)) * size_t(std::max(Height, 0));
    DepthBuffer.assign(n, -1e20f);
    if (PreviewTexture != -1) {
        comms::RenderSystem::DeleteTexture(PreviewTexture);
        PreviewTexture = -1;
    }
    PreviewPixels.assign(n, kStampBackground);
    if (!n) return;

    // Both axes are scaled by the longer side, so a narrow stamp crops the view instead of
    // squeezing the model.
    const float half = float(std::max(Width, Height)) / 2;
    comms::cVec3 light(-1, -1, 0);
    light.Normalize();
    MaxZ = -1e20f;
    MinZ = 1e20f;
    std::vector<comms::cVec3> v;
    if (Mesh) {
        v.resize(size_t(Mesh->positions.count));
        for (size_t i = 0; i < v.size(); ++i) {
            v[i] = Transformed(ModelTransform, Mesh->positions[int(i)]);
            MaxZ = std::max(MaxZ, v[i].z);
            MinZ = std::min(MinZ, v[i].z);
        }
    }
    // The cut plane sweeps the model's depth range: at -1 it lies at the
    // nearest point (nothing kept), at 1 at the farthest (everything kept).
    DepthOffset = v.empty() ? 0.0f : ((MaxZ - MinZ) * (DepthShift + 1) / 2 - MaxZ) * half;
    // Half the visible extent in view units: 1 along the longer side, less along the shorter. For
    // 128 x 256, half is 128, ex 0.5 and ey 1, so the view's centre lands at pixel (64, 128).
    const float ex = float(Width) / half / 2, ey = float(Height) / half / 2;

    if (Mesh) {
        // The polygon stream: a header (count, material) then its corners.
        const comms::cList<comms::RawPolyRecord>& polys = Mesh->polygons;
        const int vertexCount = int(v.size());
        for (int at = 0; at < polys.count;) {
            const int count = polys[at].Count();
            // A count that is negative or runs past the end stops the walk, since the next header
            // could not be located.
            if (count < 0 || at + 1 + count > polys.count) break;
            if (count == 3) {
                comms::cVec3 c[3];
                bool ok = true;
                for (int k = 0; k < 3; ++k) {
                    const int i = polys[at + 1 + k].Position();
                    ok = ok && i >= 0 && i < vertexCount;
                    if (ok) c[k] = v[size_t(i)];
                }
                // A bad corner index or three corners beyond the same side of the view square drop
                // the triangle. One that merely straddles a side goes on, and DepthStampPixel
                // discards its outer pixels.
                const bool beside = !ok || (c[0].x < -1 && c[1].x < -1 && c[2].x < -1) ||
                                    (c[0].y < -1 && c[1].y < -1 && c[2].y < -1) ||
                                    (c[0].x > 1 && c[1].x > 1 && c[2].x > 1) ||
                                    (c[0].y > 1 && c[1].y > 1 && c[2].y > 1);
                if (!beside) {
                    // Row 0 is the top, hence the subtraction in y. Depth gets the pixel scale
                    // too, then the offset that puts the cut plane at 0. With z from -0.5 to 0.5,
                    // half 128 and DepthShift 0.5, DepthOffset is (0.75 - 0.5) * 128 = 32, so
                    // points with z above -0.25 are kept.
                    for (comms::cVec3& q : c) q = comms::cVec3((q.x + ex) * half, (ey - q.y) * half, q.z * half + DepthOffset);
                    comms::cVec3 normal = comms::cVec3::Cross(c[1] - c[0], c[2] - c[0]);
                    normal.Normalize();
                    // Maps the cosine from -1..1 to 1..255; a face looking straight along z has
                    // cosine 0 and gets 128. A NaN fails both comparisons below and becomes 0.
                    const float g = 127 * light.Dot(normal) + 128;
                    const uint32_t grey = g >= 255 ? 255u : (g > 0 ? uint32_t(g) : 0u);
                    ShadeColor = 0xFF000000u + grey * 0x010101u;
                    RasterizeTriangle(c[0], c[1], c[2]);
                }
            }
            at += 1 + count;
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (!(DepthBuffer[i] > 0)) PreviewPixels[i] = kStampCutAway;  // what the stamp leaves out

    // Without a renderer the texture stays -1, but the depth buffer is complete, which is all that
    // SaveStamp reads.
    if (comms::cRender::GetRenderer()) {
        comms::cImage image;
        ui::InitImageRGBA8(image, Width, Height);
        if (image.data) {
            std::memcpy(image.data, PreviewPixels.data(), n * 4);
            PreviewTexture = comms::RenderSystem::CreateTexture(image);
        }
    }
}

bool Obj2Pen::SaveStamp(const char* path) {
    if (!path || !*path) return false;
    // Recomputing the size first keeps the doubling from piling up over repeated saves. Width and
    // Height stay doubled on return until UpdateStampSize runs again.
    UpdateStampSize();
    const int w = Width, h = Height;
    Width *= 2;
    Height *= 2;
    RenderPreview();
    float m = 0;
    for (float& d : DepthBuffer) {
        // Empty and cut-away pixels become 0 before averaging; a single -1e20 would swamp its 2 x
        // 2 mean.
        if (!(d > 0)) d = 0;
        m = std::max(m, d);
    }
    // An empty stamp has no largest depth to divide by; with 1 it comes out as all zeros.
    if (m == 0) m = 1;
    // The mean softens the silhouette: two samples of depth 40 beside two empty ones give 20.
    auto depth = [&](int x, int y) {
        const size_t W = size_t(Width);
        const size_t a = size_t(2 * y) * W + size_t(2 * x);
        return (DepthBuffer[a] + DepthBuffer[a + 1] + DepthBuffer[a + W] + DepthBuffer[a + W + 1]) / 4;
    };
    auto byte = [](float x) { return x >= 255 ? 255u : (x > 0 ? uint32_t(x) : 0u); };
    std::string upper = path;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // Row 0 of the stamp is the bottom of the view, as in every clip and
    // picture the program keeps.
    if (upper.find(".MCLP") != std::string::npos) {
        MaterialClip clip;
        if (!clip.CreateFull(w, h)) return false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float d = depth(x, y);
                ClipTexel& t = clip.Texels[size_t(h - 1 - y) * size_t(w) + size_t(x)];
                // Opacity rises four times as fast as height and is full from a quarter of the
                // greatest depth: with m = 100, a depth of 10 gives 102 and 25 gives 255. Only the
                // rim stays translucent.
                t.Color = byte(d * 255 * 4 / m) << 24 | 0xFFFFFFu;
                t.Height = d / m;
                t.Specular = 1.0f;
                t.EraseMask = 0;
            }
        return clip.Save(path);
    }
    comms::cImage image;
    ui::InitImageRGBA8(image, w, h);
    if (!image.data) return false;
    uint32_t* px = reinterpret_cast<uint32_t*>(image.data);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(h - 1 - y) * size_t(w) + size_t(x)] = 0xFF000000u + byte(depth(x, y) * 255 / m) * 0x010101u;
    return ui::SaveImageFile(image, path);
}

void Obj2Pen::OnViewButton(int code) {
    using comms::cMat3;
    using comms::cMat4;
    if (code >= 0 && code <= 5) {
        static const cMat3 views[6] = {cMat3::RotationY(90),  cMat3::RotationY(-90), cMat3::RotationX(90),
                                       cMat3::RotationX(-90), cMat3::Identity,       cMat3::RotationY(180)};
        // An axis view replaces the transform, dropping earlier shifts, zooms and turns. The other
        // buttons multiply on the right, so they act about the view's centre and carry a shifted
        // model along.
        ModelTransform = Rotation(views[code]);
        for (float& e : ModelTransform.m) e /= ModelScale;
        // The loop above divided this element as well.
        ModelTransform.m[15] = 1;
    } else if (code == 6 || code == 7) {
        ModelTransform *= cMat4::UniformScaling(code == 6 ? 1.1f : 1 / 1.1f);
    } else if (code == 8 || code == 9) {
        ModelTransform *= cMat4::RotationZ(code == 8 ? 45.0f : -45.0f);
    }
}

bool Obj2Pen::OnPreviewPaint() {
    if (preview_) {
        const int a = std::min(Width, PreviewHeight), c = std::min(Height, PreviewHeight);
        preview_->X = float((PreviewWidth - a) / 2 + 4);
        preview_->Y = float((PreviewHeight - c) / 2 + 4);
        preview_->Width = float(a);
        preview_->Height = float(c);
    }
    UpdateStampSize();
    RenderPreview();
    if (preview_) {
        // Assigned only after RenderPreview, which deletes the previous texture and makes a new
        // one.
        preview_->Textures[0] = PreviewTexture;
        preview_->Uv[0] = 0.5f / float(Width);
        preview_->Uv[1] = 0.5f / float(Height);
        preview_->Uv[2] = preview_->Uv[3] = 1;
    }
    return false;
}

bool Obj2Pen::OnMouseMove() {
    if (!preview_) return false;
    const ui::WidgetRect r = preview_->GetRect();
    const int x = ui::Input().MouseX, y = ui::Input().MouseY;
    if (x < r.x || y < r.y || x > r.x + r.width || y > r.y + r.height - 20) return false;
    const float dx = float(x - lastX_), dy = float(y - lastY_);
    const bool left = Held(comms::kKeyLeftButton), right = Held(kKeyRightButton);
    // The first move with the button down only records the position; dragging starts with the
    // second, so a stale last position causes no jump.
    if (left && leftDragging_) {
        if (Held(kKeySpace)) {
            // The view is 2 units across: on a square stamp 256 wide, 64 pixels of mouse travel
            // shift the model by 0.5, again 64 pixels. Screen y grows downwards and view y
            // upwards, hence the minus below.
            ModelTransform.m[12] += 2 * dx / float(Width);
            ModelTransform.m[13] -= 2 * dy / float(Height);
        } else if (Held(comms::kKeyAlt)) {
            ModelTransform *= comms::cMat4::RotationZ(dx / 3);
        } else {
            ModelTransform *= Rotation(comms::cMat3::RotationY(dx / 3)) * comms::cMat4::RotationX(-dy / 3);
        }
    }
    leftDragging_ = left;
    // Multiplying on the left scales the model about its own centre and leaves its shift alone.
    // The exponential makes a drag and its reverse cancel: 10 pixels left enlarge by about 1.105,
    // 10 right undo it.
    if (right && rightDragging_) ModelTransform = comms::cMat4::UniformScaling(std::exp(-dx / 100)) * ModelTransform;
    rightDragging_ = right;
    lastX_ = x;
    lastY_ = y;
    return false;
}

void Obj2Pen::Finish(int result) { g_result = result; }

bool Obj2Pen::IsDialogDone() { return g_result != 0; }

bool Obj2Pen::RunDialog(const char* modelPath) {
    if (!LoadModel(modelPath)) return false;
    const comms::cBounds2 view = comms::widget_hooks::GetViewportRect();
    const float vw = view.Width(), vh = view.y1 - view.y0;
    const int top = int(ui::TopBarHeight());
    // A preview that does not fit shrinks (and stays so), never below 64.
    if (vh < float(PreviewWidth + top + 100)) PreviewHeight = std::max(64, int(vh) - top - 100);

    constexpr float t = 4, r = 18;
    auto* frame = new ui::FrameWidget;
    frame->Name = "CREATE_PEN_FROM_OBJ";
    frame->X = std::floor(vw / 2 - float(PreviewWidth) / 2 - t);
    frame->Y = std::floor(vh / 2 - float(PreviewHeight) / 2 - t);
    frame->Width = float(PreviewWidth) + 2 * t;
    frame->Height = float(PreviewHeight) + 2 * t + r;
    frame->FrameTexture = -11;
    frame->SetHint("MODEL_TRANSFORM_HINT");
    frame->Flags |= ui::kFlagModal;
    frame->SetCallback(ui::kEventMouseMove, ui::NewCallback(this, &Obj2Pen::OnMouseMove));

    preview_ = new ui::DrawTexRect;
    frame->AddChild(preview_);
    preview_->X = t;
    preview_->Y = t;
    preview_->Width = float(PreviewWidth);
    preview_->Height = float(PreviewHeight);
    preview_->SetCallback(ui::kEventPaint, ui::NewCallback(this, &Obj2Pen::OnPreviewPaint));

    auto* header = new ui::FrameWidget;
    frame->AddChild(header);
    header->Text = Localized("CREATE_PEN_FROM_OBJ");
    header->FrameTexture = -17;
    header->FontSize = 12;
    header->Align = 1;
    header->X = 0;
    header->Y = -15;
    header->Width = frame->Width;
    header->Height = 15;
    auto* close = new ui::DrawTexRect("textures\\smallwhiteicons.dds", 0, 4, 1);
    header->AddChild(close);
    close->X = frame->Width - 16;
    close->Y = 0;
    close->Width = close->Height = 16;
    close->SetCallback(ui::kEventLeftDown, ui::NewCallback(this, &Obj2Pen::Finish, 2));

    float x = t;
    const float y = t + float(PreviewHeight);
    // Each control advances x, so the order of the calls is the layout. From x = 4, the accept
    // button ends at 69, the view buttons at 285 and the two combos at 405.
    auto button = [&](const std::string& text, float width, void (Obj2Pen::*f)(int), int value) {
        auto* b = new ui::FrameWidget;
        frame->AddChild(b);
        b->Name = "$" + text;
        b->Text = text;
        b->FrameTexture = -10;
        b->FontSize = 12;
        b->TextColour = 0xFFDDDDDDu;
        b->Align = 1;
        b->X = x;
        b->Y = y;
        b->Width = width;
        b->Height = r;
        b->SetHoverColours(0xFF909090u, 0xFFDDDDDDu);
        b->SetCallback(ui::kEventLeftDown, ui::NewCallback(this, f, value));
        x += width;
    };
    button(Localized("ACCEPT"), 65, &Obj2Pen::Finish, 1);
    // The position in this list is the code OnViewButton receives, so both must keep the same
    // order.
    static const char* const views[10] = {"X", "-X", "Y", "-Y", "Z", "-Z", "+", "-", "CW", "CCW"};
    for (int i = 0; i < 10; ++i) button(views[i], i < 8 ? r : 2 * r, &Obj2Pen::OnViewButton, i);

    auto combo = [&](const char* hint, std::initializer_list<const char*> items, int* bound) {
        auto* c = new ui::ComboBox;
        frame->AddChild(c);
        c->X = x;
        c->Y = y;
        c->Width = 60;
        c->Height = r;
        c->SetHint(hint);
        c->Bound = bound;
        for (const char* item : items) c->AddListItem(item, "");
        c->Selected = *bound;
        x += 60;
    };
    // The selected position is written as a number into the bound member, so the items must follow
    // the cases of UpdateStampSize.
    combo("PEN_TEX_SIZE_HINT", {"128", "256", "512"}, &SizeIndex);
    combo("TEX_PROP_HINT", {"1:1", "1:2", "2:1", "1:4", "4:1"}, &Proportion);

    auto* slider = new ui::SimpleSlider(0xFF606060u, &DepthShift, -1, 1);
    frame->AddChild(slider);
    slider->Label = Localized("Depth");
    slider->X = x;
    slider->Y = y - 3;
    slider->Width = std::max(20.0f, float(PreviewWidth) - x + 8);
    slider->Height = r + 7;

    ui::AddTopLevelWidget(frame);
    // A result left from before would end the modal loop at once.
    g_result = 0;
    ui::GetDialogPlatform().runModalLoop(&Obj2Pen::IsDialogDone);
    // Cleared so that a late paint or mouse callback finds null rather than a widget about to go
    // away.
    preview_ = nullptr;
    frame->MarkDead();
    const bool accepted = g_result == 1;
    g_result = 0;
    return accepted;
}

}  // namespace paint
