/*
 * Draws small shaded pictures of model files and keeps lists of models with their preview
 * textures. AddItem looks for a picture on disk and otherwise calls RenderModelPreview, which
 * loads the mesh, has RenderModelPicture draw it, then shrinks, saves and reloads the result.
 * RenderModelPicture drives one MPRender whose fields OnPixel reads, so corners, colour and pass
 * flags must be set before each RasterizeTriangle call. With "_negative" objects the order of
 * passes matters: hollows, then the ground around them, then the ordinary objects.
 */
#include "paint/libraries/model_stamps.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/core/text_primitives.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "ui/options/texture_files.h"

QUIL_MEMBERS(paint::ModelItem)
QUIL_MEMBERS_END

namespace paint {

using comms::cVec3;

namespace {

constexpr int kRenderSide = 512;
constexpr const char* kBlackTexture = "Textures/black.dds";


// Each byte of the colour times scale / 256.
uint32_t ScaleColor(uint32_t c, int scale) {
    // The opacity byte shrinks too: 0xFFA6A89C at scale 200 becomes 0xC7818379. A scale above 256
    // could spill one byte into the next.
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) out |= ((((c >> k) & 0xFFu) * uint32_t(scale)) >> 8) << k;
    return out;
}

// Per byte a * b / 128, at most 255.
uint32_t ModulateColor2x(uint32_t a, uint32_t b) {
    // A byte of 128 leaves the other one unchanged and a larger one brightens it. 255 * 199 / 128
    // = 396 is cut to 255, so a grey times a tint of opacity 199 is opaque again.
    uint32_t out = 0;
    for (int k = 0; k < 32; k += 8) {
        const uint32_t v = (((a >> k) & 0xFFu) * ((b >> k) & 0xFFu)) >> 7;
        out |= std::min(v, 255u) << k;
    }
    return out;
}

// s must lie in 0..255, as Shade returns it, or it carries into the next byte. The opacity of 255
// keeps even black apart from the 0 of an empty pixel.
uint32_t GreyOf(int s) { return 0xFF000000u + uint32_t(s) * 0x10000u + uint32_t(s) * 0x100u + uint32_t(s); }

int Shade(float d) {
    const float v = d * 255.0f;
    // The negated test also turns NaN into 0 before the int conversion, which is undefined for it.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : int(v);
}

// The sign of twice the triangle's area on the picture; one seen edge-on has area 0 and is
// rejected.
bool FrontFacing2D(const cVec3& s0, const cVec3& s1, const cVec3& s2) {
    return (s1.x - s0.x) * (s2.y - s0.y) - (s1.y - s0.y) * (s2.x - s0.x) > 0;
}

// The corners of polygon record h (vertex indices); false when one lies
// outside the vertex list.
bool PolygonCorners(const comms::PolyMesh& mesh, int h, std::vector<cVec3>& out) {
    out.clear();
    // The header at h holds the corner count and the n entries after it the vertex indices. The
    // caller must have checked that they lie inside the stream.
    const int n = mesh.polygons[h].Count();
    for (int k = 0; k < n; ++k) {
        const int v = mesh.polygons[h + 1 + k].Position();
        if (v < 0 || v >= mesh.positions.count) return false;
        out.push_back(mesh.positions[v]);
    }
    return true;
}

}  // namespace

// --- the raster operation ---

cVec3 MPRender::Project(const cVec3& p) const {
    // d is the depth behind the nearest vertex and f the perspective shrink: 1 at d = 0, one half
    // at d = 3 * Size. At d = -3 * Size the division breaks down, which is what the depth limit in
    // drawFan guards against.
    const float d = AxisZ.Dot(p) - NearDepth;
    const float f = 3 * Size / (3 * Size + d);
    return cVec3(float(Width / 2) + float(Width) * (AxisX.Dot(p) - CentreX) * f / Size,
                 float(Height / 2) + float(Height) * (AxisY.Dot(p) - CentreY) * f / Size, d);
}

void MPRender::OnPixel(int x, int y, float z, float b1, float b2) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return;
    const size_t at = size_t(y) * size_t(Width) + size_t(x);
    const float b0 = 1 - b1 - b2;
    const cVec3 P(Corner0.x * b0 + Corner1.x * b1 + Corner2.x * b2, Corner0.y * b0 + Corner1.y * b1 + Corner2.y * b2,
                  Corner0.z * b0 + Corner1.z * b1 + Corner2.z * b2);
    // Height of the ground below the model point P, a dome that falls away from the y axis; flat
    // at 0 when Curvature is 0.
    const float h = -Curvature * (P.x * P.x + P.z * P.z);
    if (GroundPass) {
        // The ground fills empty pixels and those marked by the near sides of hollows, without a
        // depth test. Hollow walls already coloured stay, and so show as holes in the ground.
        if (Pixels[at] != 0 && Pixels[at] != kNegativeMarker) return;
        cVec3 N(Curvature * P.x, 1, Curvature * P.z);
        N.Normalize();
        const int s = Shade(std::fabs(N.Dot(ViewDir)));
        Pixels[at] = ModulateColor2x(GreyOf(s), FaceColor);
        Depth[at] = z;
        return;
    }
    if (!(Depth[at] > z)) return;
    // Parts of a negative object above the ground are dropped, since they cut nothing out of it.
    if (NegativePass && P.y > h) return;
    uint32_t colour = FaceColor;
    // Fades what lies below the ground: at a depth of DarkenScale the factor is exp(-1), about
    // 0.37, so a byte of 200 becomes 73. Opacity is kept.
    if (DarkenScale > 0 && !KeepBright && h > P.y) {
        const float t = std::min((h - P.y) / DarkenScale, 10.0f);
        const float k = std::exp(-t);
        uint32_t out = colour & 0xFF000000u;
        for (int b = 0; b < 24; b += 8) out |= uint32_t(float((colour >> b) & 0xFFu) * k) << b;
        colour = out;
    }
    Pixels[at] = colour;
    Depth[at] = z;
}

bool RenderModelPicture(const comms::PolyMesh& mesh, std::vector<uint32_t>& pixels) {
    MPRender r;
    r.Width = r.Height = kRenderSide;
    r.AxisZ = cVec3(-2, -2, 2.5f);
    r.AxisZ.Normalize();
    r.AxisX = cVec3::Cross(cVec3(0, 1, 0), r.AxisZ);
    r.AxisX.Normalize();
    r.AxisY = cVec3::Cross(r.AxisZ, r.AxisX);
    cVec3 light(-6, -4, 3);
    light.Normalize();

    std::vector<uint8_t> negative(size_t(std::max(mesh.objects.count, 0)), 0);
    bool anyNegative = false;
    for (int i = 0; i < mesh.objects.count; ++i)
        if (std::strstr(mesh.objects[i].Name.text ? mesh.objects[i].Name.text : "", "_negative")) {
            negative[size_t(i)] = 1;
            anyNegative = true;
        }

    if (mesh.positions.count == 0) return false;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const cVec3& p : mesh.positions) {
        const float v[3] = {r.AxisX.Dot(p), r.AxisY.Dot(p), r.AxisZ.Dot(p)};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
    }
    // Refuses a model with no width on the picture, and NaN bounds. Past this point Size is above
    // zero, which Project and the Curvature below need as a divisor.
    if (!(hi[0] > lo[0])) return false;
    r.CentreX = (lo[0] + hi[0]) / 2;
    r.CentreY = (lo[1] + hi[1]) / 2;
    // The margin of 1.1 lets the larger extent fill at most about 91 percent of the side, some 465
    // of 512 pixels.
    r.Size = 1.1f * std::max(hi[0] - lo[0], hi[1] - lo[1]);
    r.NearDepth = lo[2];

    pixels.assign(size_t(kRenderSide) * kRenderSide, 0u);
    std::vector<float> depth(pixels.size(), FLT_MAX);
    r.Pixels = pixels.data();
    r.Depth = depth.data();
    r.DarkenScale = anyNegative ? r.Size / 10 : 0;
    r.Curvature = anyNegative ? 0.4f / r.Size : 0;

    const auto isNegative = [&](int h) {
        const int object = mesh.polygons[h].c;
        return object >= 0 && object < int(negative.size()) && negative[size_t(object)] != 0;
    };
    std::vector<cVec3> corners;
    // Shades the polygon at header h: its grey and whether it was flipped.
    const auto shade = [&](int& grey, bool& flipped) {
        cVec3 c(0, 0, 0);
        for (const cVec3& p : corners) c = c + p;
        c = c * (1.0f / float(corners.size()));
        cVec3 n(0, 0, 0);
        // Summing the cross products around the centre gives a usable mean normal for bent
        // polygons too. Taken as next corner times current one, it points into a solid wound
        // counterclockwise from outside, so an unflipped polygon faces the viewer.
        for (size_t i = 0; i < corners.size(); ++i)
            n = n + cVec3::Cross(corners[(i + 1) % corners.size()] - c, corners[i] - c);
        n.Normalize();
        flipped = r.AxisZ.Dot(n) < 0;
        if (flipped) n = n * -1.0f;
        grey = Shade(light.Dot(n));
    };
    const auto drawFan = [&](bool depthLimit) {
        for (size_t i = 1; i + 1 < corners.size(); ++i) {
            const cVec3 s0 = r.Project(corners[0]), s1 = r.Project(corners[i]), s2 = r.Project(corners[i + 1]);
            if (depthLimit) {
                const float limit = -2.99f * r.Size;
                if (!(s0.z > limit && s1.z > limit && s2.z > limit)) continue;
            }
            r.Corner0 = corners[0];
            r.Corner1 = corners[i];
            r.Corner2 = corners[i + 1];
            r.RasterizeTriangle(s0, s1, s2);
        }
    };
    // Walks the polygon stream; a header whose corners run past it ends it.
    const auto forPolygons = [&](auto visit) {
        for (int h = 0; h < mesh.polygons.count;) {
            const int n = mesh.polygons[h].Count();
            if (n < 0 || h + 1 + n > mesh.polygons.count) break;
            // Polygons with under three corners or a bad vertex index are skipped, but the walk
            // still steps over their entries to reach the next header.
            if (n > 2 && PolygonCorners(mesh, h, corners)) visit(h);
            h += n + 1;
        }
    };

    if (anyNegative) {
        const uint32_t tint = ScaleColor(0xFFA6A89Cu, 200);
        r.NegativePass = 1;
        forPolygons([&](int h) {
            if (!isNegative(h)) return;
            int grey = 0;
            bool flipped = false;
            shade(grey, flipped);
            // Near sides of a hollow write the marker, far sides their shaded colour. KeepBright
            // must be set with the marker, or the darkening in OnPixel would alter it and the
            // ground pass would no longer recognise it.
            r.KeepBright = flipped ? 0 : 1;
            r.FaceColor = flipped ? ModulateColor2x(GreyOf(grey), tint) : kNegativeMarker;
            drawFan(false);
        });
        r.NegativePass = 0;
        r.GroundPass = 1;
        r.ViewDir = r.AxisZ;
        r.FaceColor = tint;
        r.LightDir = light;
        const float cell = 2 * r.Size / 30;
        // 60 x 60 cells reach from -2 * Size to 2 * Size around the origin, with corners lifted
        // onto the same dome that OnPixel computes.
        for (int i = -30; i < 30; ++i)
            for (int j = -30; j < 30; ++j) {
                cVec3 q[4];
                const int di[4] = {0, 1, 0, 1}, dj[4] = {0, 0, 1, 1};
                for (int k = 0; k < 4; ++k) {
                    const float x = float(i + di[k]) * cell, z = float(j + dj[k]) * cell;
                    q[k] = cVec3(x, -r.Curvature * (x * x + z * z), z);
                }
                cVec3 s[4];
                for (int k = 0; k < 4; ++k) s[k] = r.Project(q[k]);
                // The ground keeps the first triangle drawn at a pixel, not the nearest, so cells
                // seen from below have to be left out here. Both triangles of a cell share the
                // edge q[1] to q[2] and wind the same way.
                if (FrontFacing2D(s[0], s[1], s[2])) {
                    r.Corner0 = q[0], r.Corner1 = q[1], r.Corner2 = q[2];
                    r.RasterizeTriangle(s[0], s[1], s[2]);
                }
                if (FrontFacing2D(s[2], s[1], s[3])) {
                    r.Corner0 = q[2], r.Corner1 = q[1], r.Corner2 = q[3];
                    r.RasterizeTriangle(s[2], s[1], s[3]);
                }
            }
        r.GroundPass = 0;
    }
    forPolygons([&](int h) {
        if (isNegative(h)) return;
        int grey = 0;
        bool flipped = false;
        shade(grey, flipped);
        r.FaceColor = GreyOf(grey);
        r.KeepBright = flipped ? 1 : 0;
        drawFan(true);
    });
    return true;
}

int RenderModelPreview(const char* modelFile, const char* previewPath) {
    std::unique_ptr<comms::PolyMesh> mesh(modelFile && *modelFile ? comms::cMeshIO::LoadMesh(modelFile) : nullptr);
    std::vector<uint32_t> pixels;
    if (!mesh || !RenderModelPicture(*mesh, pixels)) {
        comms::LogMessage("RenderModelPreview : no preview of %s", modelFile ? modelFile : "");
        return ui::LoadTextureFile(kBlackTexture, false, false);
    }
    mesh.reset();
    comms::cImage full;
    full.CreateFromData(pixels.data(), comms::cImage::Rgba8, kRenderSide, kRenderSide, 1, 1);
    pixels.clear();
    // Mip level 2 is a quarter of the side, 128 x 128, so each saved pixel stands for a 4 x 4
    // block of the drawing and its edges come out smoothed.
    full.GenerateMips(3);
    comms::cImage small;
    small.CreateFromData(full.GetMipData(2), comms::cImage::Rgba8, kRenderSide / 4, kRenderSide / 4, 1, 1);
    // SaveImageFile writes the rows in file order.
    ui::SaveImageFile(small, previewPath);
    return ui::LoadTextureFile(previewPath, false, false);
}

// --- the libraries ---

ModelsFolder::ModelsFolder() { Items.SetParent(nullptr); }
ModelsFolder::~ModelsFolder() = default;

const char* ModelsFolder::GetBasePath() { return BasePath.c_str(); }

const char* ModelsFolder::GetExtension(int i) {
    static const char* const kExtensions[] = {"obj", "lwo", "stl", "fbx", "ply"};
    return i >= 0 && i < 5 ? kExtensions[i] : nullptr;
}

void ModelsFolder::ClearItems() { Items.ResetMembers(&Items); }

void ModelsFolder::AddItem(const char* file) {
    if (!file || !*file) return;
    const std::string stem = PathWithoutExtension(file);
    // Paths are compared without extension or case, so chair.obj and Chair.fbx count as one item
    // and the first stays. Preview names are built from the same stem, so two such items would
    // also share their pictures.
    for (int i = 0; i < Items.Count(); ++i)
        if (Items[i] && comms::StrICmp(PathWithoutExtension(Items[i]->FileName.c_str()).c_str(), stem.c_str()) == 0) return;
    auto* item = new ModelItem;
    item->PreviewTexture = -1;
    const std::string stored = stem + "_mp.png", rendered = stem + "_preview.png";
    // A "_mp.png" picture wins over a "_preview.png" one. Rendering is the slow last resort, and
    // it writes the "_preview.png" that the next call finds.
    if (FileExistsAndReadable(stored.c_str()))
        item->PreviewTexture = ui::LoadTextureFile(stored.c_str(), false, false);
    else if (FileExistsAndReadable(rendered.c_str()))
        item->PreviewTexture = ui::LoadTextureFile(rendered.c_str(), false, false);
    else
        item->PreviewTexture = RenderModelPreview(file, rendered.c_str());
    item->FileName.Set(file);
    Items.Add(item);
}

const char* ModelsFolder::GetItemFile(int i) {
    if (i < 0 || i >= Items.Count() || !Items[i]) return nullptr;
    return Items[i]->FileName.c_str();
}

void ModelsFolder::DeleteItem(int i) {
    if (i < 0 || i >= Items.Count()) return;
    // The model file itself is deleted from disk, not just its entry; the preview pictures beside
    // it are not touched.
    if (Items[i]) comms::cIO::RemoveFile(Items[i]->FileName.c_str());
    Items.DeleteAt(i);
}

int ModelsFolder::ItemCount() { return Items.Count(); }

// Built at the first call and shared by later ones. Each of the three library functions has its
// own static, so the lists stay separate.
ModelsFolder& ObjectStampLibrary() {
    static ModelsFolder library;
    return library;
}

ModelsFolder& SplineStampLibrary() {
    static ModelsFolder library;
    return library;
}

ModelsFolder& RetopoStampLibrary() {
    static ModelsFolder library;
    return library;
}

}  // namespace paint
