// Texture maps of the paint model: the composited surface of the current
// texture set as colour, specular, specular colour, emissive, emissive power
// and normal images, and one layer's colour, specularity or depth, either
// read from the render target's texel store or rasterised face by face in
// texture space through RastPN.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/services/edge_padding.h"
#include "comms/core/image.h"
#include "paint/strokes/packed_colour.h"
#include "paint/tools/progress_box.h"
#include "scene/mesh/layer_transfer.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/mesh/texture_raster.h"
#include "scene/model/geometry_passes.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/commands/commands.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"

namespace scene {

using comms::cVec3;

namespace {

constexpr uint32_t kColourEmpty = 0x80808080u;
constexpr uint32_t kNormalEmpty = 0x17171717u;

enum class MapKind { Colour, Specular, SpecularColour, Emissive, EmissivePower, Normal };

bool Restricted(const PaintScene& s, const FacePatch& f, bool restrict) {
    return !restrict || f.Material == s.ActiveMaterial || f.TextureSet == s.ActiveTextureSet;
}

MicroVertexGrid* CurrentGrid(const PaintScene& s) {
    return s.ActiveTextureSet >= 0 ? s.GetRenderTargetGrid(s.ActiveTextureSet) : nullptr;
}

// Texture-space positions of a face's texel centres with a one-texel
// margin: (W + 2) x (H + 2) pairs, entry (i + 1) + (j + 1)(W + 2) for
// point (i, j). Kept between faces and calls, grown when needed.
struct FaceLayout {
    std::vector<float> x, y;
    int W = 0, H = 0;
    float X(int i, int j) const { return x[size_t(i + 1) + size_t(j + 1) * size_t(W + 2)]; }
    float Y(int i, int j) const { return y[size_t(i + 1) + size_t(j + 1) * size_t(W + 2)]; }
};

// False when the face has no patch or fewer than minEntries loop entries.
bool LayOutFace(const PaintScene& s, int face, int minEntries, FaceLayout& out) {
    const FacePatch& f = s.Faces[face];
    if (!f.MicroVertices || f.Width <= 0 || f.Height <= 0) return false;
    int loop[5];
    int n = 0;
    UniHash<int, int>::Iterator it;
    s.FaceCorners.BeginKey(face, it);
    while (const int* c = s.FaceCorners.NextValue(it)) {
        if (n < 5) loop[n] = *c;
        ++n;
    }
    if (n < minEntries || n < 4) return false;
    if (n == 4) loop[3] = loop[0];  // a triangle: its first corner again
    // The maps follow the same coordinates as the images coming back
    // ("UV_SOURCE": the corners' second pair).
    float U[4], V[4];
    for (int k = 0; k < 4; ++k) {
        if (loop[k] < 0 || loop[k] >= s.Corners.NValues) return false;
        const FaceCorner& c = s.Corners[loop[k]];
        U[k] = UVSource ? c.SourceU : c.U;
        V[k] = UVSource ? c.SourceV : c.V;
    }
    const int W = f.Width, H = f.Height;
    out.W = W;
    out.H = H;
    const size_t need = size_t(W + 2) * size_t(H + 2);
    if (out.x.size() < need) {
        out.x.assign(need, 0.0f);
        out.y.assign(need, 0.0f);
    }
    const float tw = float(s.TextureWidth), th = float(s.TextureHeight);
    for (int j = -1; j <= H; ++j)
        for (int i = -1; i <= W; ++i) {
            const float a = (float(i) + 0.5f) / float(W), b = (float(j) + 0.5f) / float(H);
            const float u = QuadCornerBlend(U, a, b);
            const float v = QuadCornerBlend(V, a, b);
            const size_t at = size_t(i + 1) + size_t(j + 1) * size_t(W + 2);
            out.x[at] = tw * u;
            out.y[at] = th * v;
        }
    return true;
}

void SetGrey(float c[4], float grey, float alpha) { c[0] = c[1] = c[2] = grey, c[3] = alpha; }

// How a corner's normal is encoded: object space, or tangent space in the
// frame of the face being drawn (at the point's position in that face) or,
// with NormalMapFramesFromOwner, in the frame of the face owning the point.
struct NormalEncoding {
    bool tangentSpace = false;
    const FaceFrame* frame = nullptr;
    float x = 0, y = 0;  // the point's patch position in the face being drawn
};

// The rasterised tangent-space or object-space normal of a point as colour
// components.
void EncodeNormal(PaintScene& s, const PatchTexelRef& ref, const NormalEncoding& e, float c[4]) {
    cVec3 n = ref.Point->Normal;
    n.Normalize();
    float k[3] = {n.x, n.y, n.z};
    if (e.tangentSpace) {
        cVec3 T(1, 0, 0), N(0, 0, 1), B(0, 1, 0);
        if (NormalMapFramesFromOwner || !e.frame) {
            s.GetTexelFrame(ref, &T, &N, &B);
        } else {
            e.frame->Evaluate(e.x, e.y, &T, &N, &B);
            T.Normalize();
            B.Normalize();
        }
        N.Normalize();
        const float g = ui::opt::NMAP_EXPORT_TYPE == 0 ? -1.0f : 1.0f;
        k[0] = n.Dot(N);
        k[1] = g * n.Dot(B);
        k[2] = n.Dot(T);
    }
    for (int q = 0; q < 3; ++q) c[q] = 127.0f * k[q] + 128.0f;
}

MapKind KindOf(const RastPN& op) {
    if (op.NormalColorOut) return MapKind::Normal;
    if (op.SpecGreyOut) return MapKind::Specular;
    if (op.SpecColorOut) return MapKind::SpecularColour;
    if (op.EmissiveOut) return MapKind::Emissive;
    if (op.EmissivePowerOut) return MapKind::EmissivePower;
    return MapKind::Colour;
}

void CornerColour(PaintScene& s, const PatchTexelRef& ref, MapKind kind, const NormalEncoding& normals, float c[4]) {
    const PatchMicroVertex& p = *ref.Point;
    float a[4], b[4];
    paint::UnpackColor(p.Color, a);
    paint::UnpackColor(p.Color2, b);
    switch (kind) {
        case MapKind::Colour:
            c[0] = a[0], c[1] = a[1], c[2] = a[2], c[3] = std::clamp(p.Weight, 0.0f, 1.0f) * 255.0f;
            break;
        case MapKind::Specular: SetGrey(c, a[3], 255.0f); break;
        case MapKind::SpecularColour: c[0] = b[0], c[1] = b[1], c[2] = b[2], c[3] = a[3]; break;
        case MapKind::Emissive: c[0] = a[0], c[1] = a[1], c[2] = a[2], c[3] = b[3]; break;
        case MapKind::EmissivePower: SetGrey(c, b[3], 255.0f); break;
        case MapKind::Normal:
            EncodeNormal(s, ref, normals, c);
            c[3] = a[3];
            break;
    }
}

FaceLayout& MapLayout() {
    static FaceLayout layout;
    return layout;
}
FaceLayout& LayerLayout() {
    static FaceLayout layout;
    return layout;
}

bool RenderTargetValid(const PaintScene& s, const FacePatch& f) {
    return f.RenderTarget >= 0 && f.RenderTarget < s.RenderTargets.NValues;
}

// Targets whose patch points stand one per texel (a texel-occupancy map)
// are drawn point by point: only the corners of each triangle are written.
bool PointModeTarget(const PaintScene& s, const FacePatch& f) {
    return RenderTargetValid(s, f) && s.RenderTargets[f.RenderTarget] && s.RenderTargets[f.RenderTarget]->PtexOccupancy;
}

// Walks the cells (x0..W-1+x1, likewise in y) of a laid-out face, each
// cell's points resolved by resolve(column, row); draw(refs, layout
// positions, x, y) rasterises the cell whose first point is (x, y).
template <class Resolve, class Draw>
void WalkCells(const FaceLayout& l, int lastOffset, Resolve&& resolve, Draw&& draw) {
    for (int y = -1; y <= l.H - 1 + lastOffset; ++y)
        for (int x = -1; x <= l.W - 1 + lastOffset; ++x) {
            PatchTexelRef p[4] = {resolve(x, y), resolve(x + 1, y), resolve(x, y + 1), resolve(x + 1, y + 1)};
            const cVec3 g[4] = {cVec3(l.X(x, y), l.Y(x, y), 0), cVec3(l.X(x + 1, y), l.Y(x + 1, y), 0),
                                cVec3(l.X(x, y + 1), l.Y(x, y + 1), 0),
                                cVec3(l.X(x + 1, y + 1), l.Y(x + 1, y + 1), 0)};
            draw(p, g, x, y);
        }
}

// Triangles (P00, P10, P01) and (P01, P10, P11) of a cell; setCorner(k,
// point, cell corner) fills corner k of the raster operation.
template <class SetCorner>
void DrawCell(RastPN& op, const PatchTexelRef p[4], const cVec3 g[4], SetCorner&& setCorner) {
    static const int tris[2][3] = {{0, 1, 2}, {2, 1, 3}};
    for (const auto& t : tris) {
        for (int k = 0; k < 3; ++k) setCorner(k, p[t[k]], t[k]);
        op.RasterizeTriangle(g[t[0]], g[t[1]], g[t[2]]);
    }
}

bool SaveMap(comms::cImage& image, const char* path, bool threeBytes) {
    uint32_t* px = reinterpret_cast<uint32_t*>(image.data);
    const size_t n = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < n; ++i) paint::SwapPixelRedBlue(px[i]);
    if (threeBytes) image.ConvertTo(comms::cImage::Rgb8);
    if (!path || !*path) return false;
    return ui::SaveImageFile(image, path);
}

const OneLayerInfo* FindLayer(const PaintScene& s, int layerId) {
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->LayerID == layerId) return s.Layers[i];
    return nullptr;
}

// Keeps the map-export switch of the frame readers on for one export.
struct ExportRunning {
    uint8_t kept = ui::MapExportRunning;
    ExportRunning() { ui::MapExportRunning = 1; }
    ~ExportRunning() { ui::MapExportRunning = kept; }
};

}  // namespace

void PaintScene::UpdateExportSize() {
    const int set = ActiveTextureSet;
    if (MicroVertexGrid* g = CurrentGrid(*this)) {
        TextureWidth = g->Width;
        TextureHeight = g->Height;
    } else if (set >= 0 && set < UVSets.NValues && UVSets[set]) {
        TextureWidth = UVSets[set]->TexSizeX;
        TextureHeight = UVSets[set]->TexSizeY;
    }
}

void PaintScene::RasterizeFaceMaps(int face, float* positions, float* normals, RastPN& op, bool tangentSpace) {
    if (face < 0 || face >= Faces.NValues) return;
    FacePatch& f = Faces[face];
    op.TrianglePriority = ClampPaintAmount(f.Value);
    if (!RenderTargetValid(*this, f)) return;
    op.PosOut = positions;
    op.NormalOut = normals;
    op.ValueOut = nullptr;
    op.TexWidth = TextureWidth;
    op.TexHeight = TextureHeight;
    op.pointMode = PointModeTarget(*this, f);
    FaceLayout& l = MapLayout();
    if (!LayOutFace(*this, face, 5, l)) return;
    const MapKind kind = KindOf(op);
    FaceFrame frame;
    NormalEncoding encoding;
    encoding.tangentSpace = tangentSpace;
    if (tangentSpace && kind == MapKind::Normal && !NormalMapFramesFromOwner && frame.Setup(*this, face))
        encoding.frame = &frame;
    const bool colours = op.ColorOut || op.NormalColorOut || op.SpecGreyOut || op.SpecColorOut || op.EmissiveOut ||
                         op.EmissivePowerOut;
    // A point beyond an open edge takes the first present of its substitutes.
    static const int substitutes[4][3] = {{1, 2, 3}, {0, 3, 2}, {3, 0, 1}, {2, 1, 0}};
    WalkCells(
        l, 0, [&](int c, int r) { return ResolvePatchTexel(face, c, r, nullptr, true); },
        [&](PatchTexelRef p[4], const cVec3 g[4], int x, int y) {
            PatchTexelRef q[4];
            bool any = false;
            for (int k = 0; k < 4; ++k) {
                q[k] = p[k];
                for (int m = 0; m < 3 && !q[k].Point; ++m) q[k] = p[substitutes[k][m]];
                any = any || q[k].Point;
            }
            if (!any) return;
            DrawCell(op, q, g, [&](int k, const PatchTexelRef& ref, int corner) {
                op.CornerPos[k] = ref.Point->Position;
                op.CornerNormal[k] = ref.Point->Normal;
                encoding.x = float(x + (corner & 1));
                encoding.y = float(y + (corner >> 1));
                if (colours) CornerColour(*this, ref, kind, encoding, op.CornerColor[k]);
            });
        });
}

namespace {

// The layer's record of every point of a cell (null where the point's face
// has no block of the layer); false when a point is missing, or, with
// requireBlocks, a record.
bool CellLayerRecords(PaintScene& s, const PatchTexelRef p[4], int layerId, bool requireBlocks,
                      const LayerMicroVertex* rec[4]) {
    for (int k = 0; k < 4; ++k) {
        rec[k] = nullptr;
        if (!p[k].Point || p[k].Face < 0) return false;
        FaceLayerBlock* b = s.Faces[p[k].Face].FindLayerBlock(layerId);
        if (b && b->Data && p[k].Width == s.Faces[p[k].Face].Width)
            rec[k] = b->Data + p[k].Row * p[k].Width + p[k].Column;
        else if (requireBlocks)
            return false;
    }
    return true;
}

// One face's cells of one layer through op; setCorner(corner, record or
// null, point) fills the corner attributes. With clamped, points beyond an
// open edge are the edge's own; without, a cell reaching past an open edge
// is not drawn (its margin would wrap round onto the far side of the
// texture).
template <class SetCorner>
void RasterizeLayerCells(PaintScene& s, int face, RastPN& op, int layerId, int lastOffset, bool requireBlocks,
                         bool clamped, SetCorner&& setCorner) {
    if (face < 0 || face >= s.Faces.NValues) return;
    op.TrianglePriority = ClampPaintAmount(s.Faces[face].Value);
    op.TexWidth = s.TextureWidth;
    op.TexHeight = s.TextureHeight;
    op.pointMode = PointModeTarget(s, s.Faces[face]);
    FaceLayout& l = LayerLayout();
    if (!LayOutFace(s, face, 4, l)) return;
    WalkCells(
        l, lastOffset,
        [&](int c, int r) {
            return clamped ? s.ResolvePatchTexelClamped(face, c, r) : s.ResolvePatchTexel(face, c, r, nullptr, true);
        },
        [&](PatchTexelRef p[4], const cVec3 g[4], int, int) {
            const LayerMicroVertex* rec[4];
            if (!CellLayerRecords(s, p, layerId, requireBlocks, rec)) return;
            static const int tris[2][3] = {{0, 1, 2}, {2, 1, 3}};
            for (const auto& t : tris) {
                for (int k = 0; k < 3; ++k) setCorner(k, rec[t[k]], p[t[k]]);
                op.RasterizeTriangle(g[t[0]], g[t[1]], g[t[2]]);
            }
        });
}

}  // namespace

void PaintScene::RasterizeFaceLayerColor(int face, uint32_t* buffer, int layerId, RastPN& op) {
    op.ColorOut = buffer;
    op.PosOut = op.NormalOut = op.ValueOut = nullptr;
    if (face < 0 || face >= Faces.NValues || !RenderTargetValid(*this, Faces[face])) return;
    RasterizeLayerCells(*this, face, op, layerId, 0, true, true,
                        [&](int k, const LayerMicroVertex* r, const PatchTexelRef&) {
                            paint::UnpackColor(r->Color, op.CornerColor[k]);
                            op.CornerColor[k][3] = std::clamp(r->Opacity, 0.0f, 1.0f) * 255.0f;
                        });
}

void PaintScene::RasterizeFaceLayerSpecular(int face, uint32_t* buffer, int layerId, RastPN& op) {
    op.ColorOut = buffer;
    RasterizeLayerCells(*this, face, op, layerId, -1, true, false, [&](int k, const LayerMicroVertex* r, const PatchTexelRef&) {
        SetGrey(op.CornerColor[k], float(r->Color >> 24), 255.0f);
    });
}

void PaintScene::RasterizeFaceLayerDepth(int face, float* buffer, int layerId, RastPN& op) {
    op.ValueOut = buffer;
    const OneLayerInfo* layer = layerId != 0 ? FindLayer(*this, layerId) : nullptr;
    const float transparency = layer ? layer->DepthTransparency : 1.0f;
    RasterizeLayerCells(*this, face, op, layerId, -1, false, false,
                        [&](int k, const LayerMicroVertex* r, const PatchTexelRef& p) {
                            float d = 0.0f;
                            if (r) {
                                const cVec3& n = p.Point->BaseNormal;
                                d = layerId != 0 ? n.Dot(r->Displacement) * transparency
                                                 : n.Dot(p.Point->Position - r->Displacement);
                            }
                            op.CornerValue[k] = std::isfinite(d) ? d : 0.0f;
                        });
}

namespace {

// A zeroed word image of the texture size with every face's layer data
// drawn by draw; null when it cannot be had, the zero image without the layer.
template <class Draw>
uint32_t* LayerWordImage(PaintScene& s, int layerId, bool restrict, Draw&& draw) {
    const int w = s.TextureWidth, h = s.TextureHeight;
    if (w <= 0 || h <= 0) return nullptr;
    uint32_t* image = new (std::nothrow) uint32_t[size_t(w) * size_t(h)]();
    if (!image || !FindLayer(s, layerId)) return image;
    RastPN op;
    for (int f = 0; f < s.Faces.NValues; ++f)
        if (Restricted(s, s.Faces[f], restrict)) draw(f, image, op);
    return image;
}

}  // namespace

// The progress caption of a layer's colour picture: "<layer> : <text>".
std::string LayerColorProgressCaption(const char* layerName) {
    const char* text = ui::GetLocalizedText("SAVCOLOR_PROGRESS");
    return std::string(layerName ? layerName : "") + " : " + (text ? text : "");
}

uint32_t* PaintScene::RasterLayerColorImage(int layerId, bool restrict) {
    const OneLayerInfo* layer = FindLayer(*this, layerId);
    const std::string caption = LayerColorProgressCaption(layer ? layer->Name.c_str() : "");
    return LayerWordImage(*this, layerId, restrict, [&](int f, uint32_t* image, RastPN& op) {
        RasterizeFaceLayerColor(f, image, layerId, op);
        if ((f & 0xFFF) == 0x7FF) paint::ShowProgress(f, Faces.NValues, caption.c_str());
    });
}

uint32_t* PaintScene::RasterLayerSpecularImage(int layerId, bool restrict) {
    return LayerWordImage(*this, layerId, restrict,
                          [&](int f, uint32_t* image, RastPN& op) { RasterizeFaceLayerSpecular(f, image, layerId, op); });
}

float* PaintScene::RasterLayerDepthImage(int layerId, bool restrict) {
    const int w = TextureWidth, h = TextureHeight;
    if (w <= 0 || h <= 0 || (layerId != 0 && !FindLayer(*this, layerId))) return nullptr;
    const size_t n = size_t(w) * size_t(h);
    float* image = new (std::nothrow) float[n];
    if (!image) return nullptr;
    std::memset(image, 0xFF, n * sizeof(float));
    RastPN op;
    for (int f = 0; f < Faces.NValues; ++f)
        if (Restricted(*this, Faces[f], restrict)) RasterizeFaceLayerDepth(f, image, layerId, op);
    app::FillTextureEdgesFloat(image, w, h, w * int(sizeof(float)), 10);
    return image;
}

namespace {

// The export size from the current texture set and a picture of it with
// every texel the empty marker; null when it cannot be had.
uint32_t* NewMapImage(PaintScene& s, comms::cImage& image, uint32_t marker) {
    s.UpdateExportSize();
    const int w = s.TextureWidth, h = s.TextureHeight;
    if (w <= 0 || h <= 0) return nullptr;
    ui::InitImageRGBA8(image, w, h);
    if (!image.data) return nullptr;
    uint32_t* px = reinterpret_cast<uint32_t*>(image.data);
    std::fill(px, px + size_t(w) * size_t(h), marker);
    return px;
}

// One colour map of the composited surface into px (TextureWidth x
// TextureHeight, every texel the empty marker), its edges filled as a file
// gets them (withFile) or by one texel.
void FillMap(PaintScene& s, uint32_t* px, bool restrict, MapKind kind, bool withFile) {
    const int w = s.TextureWidth, h = s.TextureHeight;
    ExportRunning running;
    if (MicroVertexGrid* g = CurrentGrid(s)) {
        g->CompositeChangedTiles();  // paint of this frame not composited yet
        switch (kind) {
            case MapKind::Colour: g->ExportColour(px, w, h); break;
            case MapKind::Specular: g->ExportSpecular(px, w, h); break;
            case MapKind::SpecularColour: g->ExportSpecularColour(px, w, h); break;
            case MapKind::Emissive: g->ExportColourWithEmissiveAlpha(px, w, h); break;
            case MapKind::EmissivePower: g->ExportEmissive(px, w, h); break;
            case MapKind::Normal: break;
        }
    } else {
        RastPN op;
        switch (kind) {
            case MapKind::Colour: op.ColorOut = px; break;
            case MapKind::Specular: op.SpecGreyOut = px; break;
            case MapKind::SpecularColour: op.SpecColorOut = px; break;
            case MapKind::Emissive: op.EmissiveOut = px; break;
            case MapKind::EmissivePower: op.EmissivePowerOut = px; break;
            case MapKind::Normal: break;
        }
        for (int f = 0; f < s.Faces.NValues; ++f) {
            if (!Restricted(s, s.Faces[f], restrict)) continue;
            s.RasterizeFaceMaps(f, nullptr, nullptr, op, false);
            if ((f & 0x7FF) == 0x7FF) paint::ShowProgressText("SAVING_DIFFUSE_TEXTURE", f, s.Faces.NValues);
        }
    }
    app::FillTextureEdges32(px, w, h, w * 4, kColourEmpty, withFile ? 64 : 1, 0);
}

bool ExportMap(PaintScene& s, const char* path, bool restrict, MapKind kind) {
    comms::cImage image;
    uint32_t* px = NewMapImage(s, image, kColourEmpty);
    if (!px) return false;
    FillMap(s, px, restrict, kind, path && *path);
    const bool alphaKept = kind == MapKind::Emissive || kind == MapKind::EmissivePower ||
                           !ui::opt::PenInterface.DontUseAnphaAtAll;
    return SaveMap(image, path, !alphaKept);
}

}  // namespace

uint32_t* PaintScene::RenderColorMapImage(bool restrict) {
    const int w = TextureWidth, h = TextureHeight;
    if (w <= 0 || h <= 0) return nullptr;
    const size_t n = size_t(w) * size_t(h);
    auto* px = new (std::nothrow) uint32_t[n];
    if (!px) return nullptr;
    std::fill(px, px + n, kColourEmpty);
    FillMap(*this, px, restrict, MapKind::Colour, false);
    // Up to 64 texels outwards as a file gets them, in steps of at most 10
    // passes, which never ask the user.
    for (int left = 63; left > 0; left -= 10)
        app::FillTextureEdges32(px, w, h, w * 4, kColourEmpty, std::min(left, 10), 0);
    return px;
}

bool PaintScene::ExportColorMap(const char* path, bool restrict) {
    return ExportMap(*this, path, restrict, MapKind::Colour);
}
bool PaintScene::ExportSpecularMap(const char* path, bool restrict) {
    return ExportMap(*this, path, restrict, MapKind::Specular);
}
bool PaintScene::ExportSpecularColorMap(const char* path, bool restrict) {
    return ExportMap(*this, path, restrict, MapKind::SpecularColour);
}
bool PaintScene::ExportEmissiveMap(const char* path, bool restrict) {
    return ExportMap(*this, path, restrict, MapKind::Emissive);
}
bool PaintScene::ExportEmissivePowerMap(const char* path, bool restrict) {
    return ExportMap(*this, path, restrict, MapKind::EmissivePower);
}

void PaintScene::ExportColorAndSpecular(const char* colourPath, const char* specularPath, bool restrict) {
    UpdateExportSize();
    paint::ShowProgressText("SAVING_TEXTURES_PROGRESS", 0, 4);
    if (colourPath) ExportColorMap(colourPath, restrict);
    if (specularPath) ExportSpecularMap(specularPath, restrict);
    paint::ShowProgressText("SAVING_TEXTURES_PROGRESS", 4, 4);
}

bool PaintScene::ExportNormalMap(const char* path, bool tangentSpace, bool restrict) {
    if (tangentSpace) RebuildFromFaceMap(FaceCorners, false);
    comms::cImage image;
    uint32_t* px = NewMapImage(*this, image, kNormalEmpty);
    if (!px) return false;
    const int w = TextureWidth, h = TextureHeight;
    const size_t n = size_t(w) * size_t(h);
    const bool withSpecular = ui::opt::PenInterface.SaveSpecInNM, withDepth = ui::opt::PenInterface.SaveDispInNM;
    std::vector<uint32_t> specular;
    std::vector<float> depth;
    ExportRunning running;
    MicroVertexGrid* g = CurrentGrid(*this);
    try {
        if (withSpecular && g) specular.assign(n, 0u);
        if (withDepth) depth.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (g) {
        if (tangentSpace) g->ExportTangentNormals(px, w, h, ui::opt::NMAP_EXPORT_TYPE != 0);
        else g->ExportObjectNormals(px, w, h);
        if (!specular.empty()) g->ExportSpecular(specular.data(), w, h);
        if (!depth.empty()) g->ExportDepth(depth.data(), w, h);
    } else {
        RastPN op;
        for (int f = 0; f < Faces.NValues; ++f) {
            if (!Restricted(*this, Faces[f], restrict)) continue;
            op.NormalColorOut = px;
            RasterizeFaceMaps(f, nullptr, nullptr, op, tangentSpace);
            if (!depth.empty()) {
                op.NormalColorOut = nullptr;
                RasterizeFaceLayerDepth(f, depth.data(), 0, op);
                op.ValueOut = nullptr;
            }
            if ((f & 0x7FF) == 0x7FF) paint::ShowProgressText("SAVING_DIFFUSE_TEXTURE", f, Faces.NValues);
        }
    }
    if (!specular.empty())
        for (size_t i = 0; i < n; ++i)
            if (px[i] != kNormalEmpty) px[i] = (px[i] & 0x00FFFFFFu) | (((specular[i] >> 8) & 0xFFu) << 24);
    if (!depth.empty()) {
        // The depth buffer holds texture rows (bottom first), the image top first.
        auto depthAt = [&](size_t i) { return depth[i % size_t(w) + (size_t(h) - 1 - i / size_t(w)) * size_t(w)]; };
        float m = 0.0f;
        for (size_t i = 0; i < n; ++i)
            if (px[i] != kNormalEmpty && std::isfinite(depthAt(i))) m = std::max(m, std::fabs(depthAt(i)));
        if (m == 0.0f) m = 1.0f;
        for (size_t i = 0; i < n; ++i) {
            if (px[i] == kNormalEmpty) continue;
            const float d = std::isfinite(depthAt(i)) ? depthAt(i) : 0.0f;
            const int a = std::clamp(int(d * 127.0f / m + 128.0f), 0, 255);
            px[i] = (px[i] & 0x00FFFFFFu) | (uint32_t(a) << 24);
        }
    }
    app::FillTextureEdges32(px, w, h, w * 4, kNormalEmpty, path && *path ? 64 : 1, 0);
    const bool noAlpha = ui::opt::PenInterface.DontUseAnphaInNM || ui::opt::PenInterface.DontUseAnphaAtAll;
    return SaveMap(image, path, noAlpha);
}

}  // namespace scene
