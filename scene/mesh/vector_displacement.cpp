// The vector displacement map of the paint layers over the reference surface.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/services/edge_padding.h"
#include "comms/core/dialogs.h"
#include "comms/io/sample_image.h"
#include "io/exchange/export_state.h"
#include "paint/layers/layers.h"
#include "paint/tools/progress_box.h"
#include "scene/mesh/displacement_maps.h"
#include "scene/mesh/texture_raster.h"
#include "scene/model/geometry_passes.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"

namespace scene {

using comms::cVec3;

namespace {

// Marks texels that no face has written; it is compared exactly, before any encoding.
constexpr float kNoData = FLT_MAX;

// Collects four corner indices of a face. A list of five or more entries gives its first four;
// with exactly four, the last is replaced by the first, so a, b, c, x becomes a, b, c, a, a quad
// with one collapsed side. The range check lets callers index Corners directly.
bool LoopOfFour(const PaintScene& s, int face, int e[4]) {
    int n = 0;
    UniHash<int, int>::Iterator it;
    s.FaceCorners.BeginKey(face, it);
    while (const int* c = s.FaceCorners.NextValue(it)) {
        if (n < 4) e[n] = *c;
        ++n;
    }
    if (n < 4) return false;
    if (n == 4) e[3] = e[0];
    for (int k = 0; k < 4; ++k)
        if (e[k] < 0 || e[k] >= s.Corners.NValues) return false;
    return true;
}

// The unsigned comparison rejects any index outside the table. The zero vector returned then makes
// the determinant in DualizeCornerFrames zero, so that corner keeps its frame.
cVec3 NormalOf(const PaintScene& s, const FaceCorner& c) {
    return c.NormalIndex < uint32_t(s.Normals.NValues) ? s.Normals[int(c.NormalIndex)] : cVec3(0, 0, 0);
}

// Draws the face as two triangles in texel coordinates that share the diagonal between entries 1
// and 3. The frame slots must be filled in the same order as the points passed to
// RasterizeTriangle, or the frames would be interpolated from the wrong corners.
void RasterizeFace(PaintScene& s, int f, RastPN2& op) {
    FacePatch& face = s.Faces[f];
    op.ValueOut = nullptr;
    op.PosOut = op.NormalOut = nullptr;
    op.TrianglePriority = ClampPaintAmount(face.Value);
    op.TexWidth = s.TextureWidth;
    op.TexHeight = s.TextureHeight;
    op.pointMode = face.RenderTarget >= 0 && face.RenderTarget < s.RenderTargets.NValues &&
                   s.RenderTargets[face.RenderTarget] && s.RenderTargets[face.RenderTarget]->PtexOccupancy;
    if (!face.MicroVertices || face.Width <= 0 || face.Height <= 0) return;
    int e[4];
    if (!LoopOfFour(s, f, e)) return;
    // Entries 0, 1, 2, 3 sit at face parameters (0, 0), (1, 0), (1, 1), (0, 1).
    auto at = [&](int k) {
        const FaceCorner& c = s.Corners[e[k]];
        return cVec3(c.U * float(s.TextureWidth), c.V * float(s.TextureHeight), 0);
    };
    auto setSlot = [&](int slot, int k) {
        const FaceCorner& c = s.Corners[e[k]];
        op.CornerTangent[slot] = c.Tangent;
        op.CornerFrameNormal[slot] = NormalOf(s, c);
        op.CornerBitangent[slot] = c.Bitangent;
    };
    op.FaceIndex = f;
    setSlot(0, 0), setSlot(1, 1), setSlot(2, 3);
    op.FlipParams = false;
    op.RasterizeTriangle(at(0), at(1), at(3));
    // The second half starts at the opposite corner (1, 1), so its weights run backwards: b1, b2
    // stand for face parameters 1 - b1, 1 - b2. FlipParams marks this half.
    setSlot(0, 2), setSlot(1, 3), setSlot(2, 1);
    op.FlipParams = true;
    op.RasterizeTriangle(at(2), at(3), at(1));
}

// L is the length of the longest vector and must be above zero. With L = 2 a component of 2
// becomes 0.5 in the normalised zero-based form and 0.75 in the default one, whose values stay
// within 0.25..0.75. The other two forms do not scale.
float Encode(int encoding, float v, float L) {
    switch (encoding) {
        case kZeroBased: return v;
        case kZeroBasedNormalised: return v / (2.0f * L);
        case kZeroBasedAbsolute: return v + 0.5f;
        default: return v / (4.0f * L) + 0.5f;
    }
}

// The pattern is a NaN and compares unequal even to itself, so the bits are compared. Other NaNs
// do not match.
bool IsEmpty(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b == 0xFFFFFFFFu;
}

}  // namespace

// Replaces tangent and bitangent by their duals, so that a dot product with them gives the
// coordinate along the original axis even when the axes are skewed or not of unit length. With t =
// (2,0,0), b = (0,1,0), n = (0,0,1) the determinant is 2 and the new tangent is (0.5,0,0). The
// normal is left as it is.
void DualizeCornerFrames(PaintScene& s) {
    for (FaceCorner& c : s.Corners) {
        const cVec3 t = c.Tangent, b = c.Bitangent, n = NormalOf(s, c);
        // Rows t, b, n; the inverse transpose's rows are the cross products
        // of the other two rows over the determinant.
        const float det = t.Dot(cVec3::Cross(b, n));
        // Skips flat frames, and NaN determinants too, since the test is negated.
        if (!(std::fabs(det) > 1e-14f)) continue;
        c.Tangent = cVec3::Cross(b, n) * (1.0f / det);
        c.Bitangent = cVec3::Cross(n, t) * (1.0f / det);
    }
}

// Rebuilds the scene from vertices moved onto the reference surface, then puts the old positions
// back. Layer 0's Displacement values serve here as positions, not as offsets: their average
// around a corner becomes the vertex position for the duration of the rebuild.
void RebuildReferenceFrames(PaintScene& s) {
    const int nv = s.Vertices.NValues;
    std::vector<cVec3> kept(static_cast<size_t>(nv));
    std::vector<uint8_t> visited(size_t(nv), 0);
    for (int v = 0; v < nv; ++v) kept[size_t(v)] = s.Vertices[v].Position;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        const FacePatch& face = s.Faces[f];
        int e[4];
        if (!face.MicroVertices || face.Width <= 0 || face.Height <= 0 || !LoopOfFour(s, f, e)) continue;
        const int W = face.Width, H = face.Height;
        // Columns and rows of the four micro-vertices around each corner, one step inside and one
        // outside the face. For W = 8, corner 1 reads columns 7 and 8; ResolvePatchTexel turns the
        // outside ones into a face and texel.
        const int xs[4][2] = {{-1, 0}, {W - 1, W}, {W - 1, W}, {-1, 0}};
        const int ys[4][2] = {{-1, 0}, {-1, 0}, {H - 1, H}, {H - 1, H}};
        for (int k = 0; k < 4; ++k) {
            const uint32_t vi = s.Corners[e[k]].VertexIndex;
            // The first face to reach a vertex settles it, so faces sharing the vertex do not move
            // it again.
            if (vi >= uint32_t(nv) || visited[vi]) continue;
            visited[vi] = 1;
            cVec3 sum(0, 0, 0);
            int found = 0;
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    const PatchTexelRef r = s.ResolvePatchTexel(f, xs[k][a], ys[k][b], nullptr, true);
                    if (!r.Point || r.Face < 0 || r.Width != s.Faces[r.Face].Width) continue;
                    FaceLayerBlock* block = s.Faces[r.Face].FindLayerBlock(0);
                    if (!block || !block->Data) continue;
                    sum += block->Data[r.Row * r.Width + r.Column].Displacement;
                    ++found;
                }
            // With no layer 0 data around it the vertex keeps its own position.
            if (found == 0) continue;
            s.Vertices[int(vi)].Position = sum * (1.0f / float(found));
            s.Vertices[int(vi)].Weight = 1.0f;
        }
    }
    s.RebuildFromFaceMap(s.FaceCorners, false);
    // Must follow the rebuild, which has to see the moved vertices.
    for (int v = 0; v < nv; ++v) s.Vertices[v].Position = kept[size_t(v)];
}

// Rasterises the vectors into three float planes, encodes and pads them, writes the image and
// returns the coefficient that scales normalised samples back. When there is no texture size or no
// memory it returns the coefficient for L = 1 and writes nothing.
float ExportVectorDisplacementMap(PaintScene& s, const char* path, int layerIndex, int spaceType, int encoding) {
    s.UpdateExportSize();
    const float unit = s.DisplayScale > 0.0f && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1.0f;
    const int w = s.TextureWidth, h = s.TextureHeight;
    if (w <= 0 || h <= 0) return unit * 2.0f;
    const size_t n = size_t(w) * size_t(h);
    std::vector<float> X, Y, Z;
    try {
        X.assign(n, kNoData), Y.assign(n, kNoData), Z.assign(n, kNoData);
    } catch (const std::bad_alloc&) {
        if (!QuietExport) comms::ShowMessage(ui::GetLocalizedText("LAYERDISP_SAVING"), ui::GetLocalizedText("EXP_ERROR"));
        return unit * 2.0f;
    }
    RastPN2 op(s);
    op.SpaceKind = spaceType;
    // At most one rasterising pass runs. For -1 it is the pass at layer 1, if that exists; another
    // index must name a visible layer from 1 up. If none matches, the planes stay empty and an
    // image without data is still written.
    const int limit = layerIndex == -1 ? std::min(2, s.Layers.NValues) : s.Layers.NValues;
    RebuildReferenceFrames(s);
    // Comes after the rebuild and before the faces are drawn, because RasterizeFace copies the
    // corner tangents into the operation.
    DualizeCornerFrames(s);
    const int total = std::max(1, (s.Layers.NValues - 1) * s.Faces.NValues);
    for (int j = 1; j < limit; ++j) {
        if (layerIndex != -1 && !(j == layerIndex && s.Layers[j] && s.Layers[j]->Visible)) continue;
        op.NormalXOut = X.data(), op.NormalYOut = Y.data(), op.NormalZOut = Z.data();
        int count = 0;
        for (int f = 0; f < s.Faces.NValues; ++f) {
            if (s.Faces[f].TextureSet != s.ActiveTextureSet) continue;
            if (count % 4096 == 2046) paint::ShowProgressText("SAVDISP_PROGRESS", count + 1, total);
            RasterizeFace(s, f, op);
            ++count;
        }
        break;
    }
    float L2 = 0.0f;
    for (size_t i = 0; i < n; ++i)
        if (X[i] != kNoData && std::isfinite(X[i] + Y[i] + Z[i]))
            L2 = std::max(L2, X[i] * X[i] + Y[i] * Y[i] + Z[i] * Z[i]);
    // An empty or all-zero map gets 1, which keeps the divisions in Encode defined.
    const float L = L2 > 0.0f ? std::sqrt(L2) : 1.0f;
    float allOnes;
    const uint32_t ones = 0xFFFFFFFFu;
    std::memcpy(&allOnes, &ones, 4);
    for (size_t i = 0; i < n; ++i) {
        if (X[i] == kNoData || !std::isfinite(X[i] + Y[i] + Z[i])) {
            // Texels the padding does not fill still carry this pattern when the image is written,
            // where IsEmpty finds them.
            X[i] = Y[i] = Z[i] = allOnes;
            continue;
        }
        X[i] = Encode(encoding, X[i], L), Y[i] = Encode(encoding, Y[i], L), Z[i] = Encode(encoding, Z[i], L);
    }
    const int pitch = w * int(sizeof(float));
    // One border-fill answer serves the three planes.
    app::FillTextureEdgesFloat(X.data(), w, h, pitch, 50);
    // The first plane ran with the caller's flag; it is raised for the other two and then put
    // back, so an export of several items goes on with its own state.
    const bool later = io::ExportLaterItemFlag;
    io::ExportLaterItemFlag = true;
    app::FillTextureEdgesFloat(Y.data(), w, h, pitch, 50);
    app::FillTextureEdgesFloat(Z.data(), w, h, pitch, 50);
    io::ExportLaterItemFlag = later;

    const int bits = DisplacementBitsForName(path);
    // Only float files keep the empty pattern; integer and picture files get 0.
    const std::string upper = [&] {
        // Takes the text from the last dot and raises it to upper case, so ".png" and ".PNG" are
        // treated alike.
        std::string e = path && std::strrchr(path, '.') ? std::strrchr(path, '.') : "";
        for (char& c : e) c = char(std::toupper(static_cast<unsigned char>(c)));
        return e;
    }();
    const bool floatFile = bits == 32 && upper != ".BMP" && upper != ".PNG" && upper != ".JPG" && upper != ".TGA";
    comms::SampleImage image;
    if (image.Create(w, h, 3, bits)) {
        const float* planes[3] = {X.data(), Y.data(), Z.data()};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    float v = planes[c][size_t(x) + size_t(y) * size_t(w)];
                    if (IsEmpty(v) || !std::isfinite(v)) {
                        if (!floatFile) v = 0.0f;
                    } else if (bits == 16) {
                        // Zero-based values below 0 are cut to 0 in a 16-bit file, and values
                        // above 1 to 1.
                        v = std::clamp(v, 0.0f, 1.0f);
                    }
                    // Rows are written bottom up: with h = 4, grid row 0 goes to image row 3. The
                    // import samples at 1 - v to match.
                    image.SetSample(x, h - 1 - y, v, c);
                }
        if (path && *path) image.Save(path);
    } else if (!QuietExport) {
        comms::ShowMessage(ui::GetLocalizedText("LAYERDISP_SAVING"), ui::GetLocalizedText("EXP_ERROR"));
    }
    // In scene units times 2L: a unit of 0.5 and L = 3 give 3, and the import divides by the same
    // unit to get back 6 = 2L.
    const float coefficient = unit * 2.0f * L;
    // The two unscaled encodings do not divide by L, so their files need no coefficient and none
    // is shown.
    if (encoding != kZeroBased && encoding != kZeroBasedAbsolute && !QuietExport) {
        char text[256];
        std::snprintf(text, sizeof text, ui::GetLocalizedText("EXP_COEF"), double(coefficient));
        comms::ShowMessage(ui::GetLocalizedText("LAYERDISP_SAVING"), text);
    }
    return coefficient;
}

// Samples the image at each micro-vertex of the four-sided faces and replaces the current layer's
// displacement with the decoded vectors. Returns false only when the image cannot be used; faces
// that are skipped do not change the result.
bool ImportVectorDisplacementMap(PaintScene& s, const char* path, float coefficient, bool restrict, int spaceType,
                                 int encoding) {
    comms::SampleImage image;
    if (!path || !image.Load(path) || image.GetChannelCount() < 3 || image.GetWidth() <= 0) {
        if (ui::DialogButtonsOk.empty()) ui::InitDialogButtonSets();
        ui::ShowModalDialog("3CNL_REQ", "", ui::DialogButtonsOk, 0);
        return false;
    }
    const float unit = s.DisplayScale > 0.0f && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1.0f;
    // A coefficient that is not finite becomes 0 instead of spreading into every sample.
    const float p = std::isfinite(coefficient) ? coefficient / unit : 0.0f;
    const int layerId = s.CurrentLayerId;
    RebuildReferenceFrames(s);
    std::vector<cVec3> values;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        FacePatch& face = s.Faces[f];
        // A face is left out only if both its material and its texture set differ from the active
        // ones; matching either is enough.
        if (restrict && face.Material != s.ActiveMaterial && face.TextureSet != s.ActiveTextureSet) continue;
        if (f % 1024 == 511) paint::ShowProgressText("LOADDISP_PROGRESS", f, s.Faces.NValues);
        int e[4];
        int entries = 0;
        {
            UniHash<int, int>::Iterator it;
            s.FaceCorners.BeginKey(f, it);
            while (s.FaceCorners.NextValue(it)) ++entries;
        }
        // LoopOfFour also accepts four entries, so the count is tested separately to admit only
        // lists of five.
        if (entries != 5 || !face.MicroVertices || face.Width <= 0 || face.Height <= 0 || !LoopOfFour(s, f, e))
            continue;
        const int W = face.Width, H = face.Height;
        float U[4], V[4];
        for (int k = 0; k < 4; ++k) U[k] = s.Corners[e[k]].U, V[k] = s.Corners[e[k]].V;
        FaceFrame frame;
        frame.Setup(s, f);
        values.assign(size_t(W) * size_t(H), cVec3(0, 0, 0));
        bool any = false;
        for (int j = 0; j < H; ++j)
            for (int k = 0; k < W; ++k) {
                // Samples at cell centres: with W = 4 the columns read 0.125, 0.375, 0.625 and
                // 0.875.
                const float a = (float(k) + 0.5f) / float(W), b = (float(j) + 0.5f) / float(H);
                const float u = QuadCornerBlend(U, a, b);
                const float v = QuadCornerBlend(V, a, b);
                float E = DecodeDisplacementSample(encoding, image.SampleBilinear(u, 1.0f - v, 0), p);
                float F = DecodeDisplacementSample(encoding, image.SampleBilinear(u, 1.0f - v, 1), p);
                float G = DecodeDisplacementSample(encoding, image.SampleBilinear(u, 1.0f - v, 2), p);
                // One bad channel clears the whole vector, so no partial direction is stored.
                if (!std::isfinite(E + F + G)) E = F = G = 0.0f;
                const size_t i = size_t(j) * size_t(W) + size_t(k);
                if (spaceType == RastPN2::WorldSpace) {
                    values[i] = cVec3(E, F, G);
                } else if (spaceType == RastPN2::AbsolutePosition) {
                    // The file holds positions here, so the micro-vertex's own position is taken
                    // off to leave an offset.
                    values[i] = cVec3(E, F, G) - face.MicroVertices[i].Position;
                } else {
                    cVec3 t, n, bt;
                    frame.Evaluate(float(k), float(j), &t, &n, &bt);
                    // The channels are lengths along tangent, bitangent and normal in that order,
                    // summed into one vector.
                    values[i] = t.Normalized() * E + bt.Normalized() * F + n.Normalized() * G;
                }
                // A face gets its block where the decoded vector is not
                // zero: tested on the samples before the coefficient, a map
                // of small samples under a large coefficient would be lost.
                any = any || E * E + F * F + G * G > 1e-8f;
            }
        FaceLayerBlock* block = face.FindLayerBlock(layerId);
        // A new block is made only for a face with a vector longer than 1e-4. An existing block is
        // overwritten even by zeros, so old displacement does not survive the import.
        if (!block && any) block = paint::GetFaceLayerData(s, f, layerId, true);
        if (!block || !block->Data) continue;
        for (int i = 0; i < W * H; ++i) block->Data[i].Displacement = values[size_t(i)];
        s.SetFaceDirty(f);
    }
    // Runs once after all faces, when every block holds its new values.
    paint::RecompositeLayer(s, layerId);
    return true;
}

}  // namespace scene
