// The current layer mirrored across the face pairing: texels through the
// pairs' corner correspondence, micro-vertex records through the grid
// reflection of each pair (directly where the grids match, resampled where
// they do not), displacements carried through the target face's frames.

#include <cmath>
#include <vector>

#include "paint/layers/layers.h"
#include "retopo/tool/topo_symm_math.h"
#include "retopo/tool/topo_symm_tool.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"

namespace retopo {

using comms::cVec3;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::PaintScene;

// Turns the four corner frames into coefficients of a bilinear patch for InterpolateCornerFrame.
// On false the patch is left unwritten, so callers must not use it.
bool GatherCornerFrames(PaintScene& s, CornerFramePatch& patch, int face) {
    BuildSymmVertexFrames(s);
    DynArray<int> ring;
    FaceRing(s, face, ring);
    if (ring.NValues < 4) return false;
    const SymmState& st = Symm();
    // The ring goes round the face, while the patch wants its corners by row: (0,0), (1,0), (0,1),
    // (1,1). Ring entry 3 therefore comes before entry 2.
    static const int kEntry[4] = {0, 1, 3, 2};
    const float* F[4];
    for (int k = 0; k < 4; ++k) {
        const int v = ring[kEntry[k]];
        // A vertex owns 9 consecutive floats, so vertex 2 needs at least 27 values in the array.
        if (v < 0 || (v + 1) * 9 > st.VertexFrames.NValues) return false;
        F[k] = &st.VertexFrames[v * 9];
    }
    for (int e = 0; e < 9; ++e) {
        patch.S[0][e] = F[0][e];
        patch.S[1][e] = F[1][e] - F[0][e];
        patch.S[2][e] = F[2][e] - F[0][e];
        // With this term the sum at u = v = 1 reduces to F[3]; at the other three corners the
        // product u * v is zero and it drops out.
        patch.S[3][e] = F[3][e] - F[1][e] - F[2][e] + F[0][e];
    }
    return true;
}

bool GridsMatch(const FacePatch& a, const FacePatch& b, int offset) {
    // An odd offset turns the faces a quarter against each other, so width meets height: 4 x 8
    // matches 8 x 4 there, and not 4 x 8.
    if (offset & 1) return a.Width == b.Height && a.Height == b.Width;
    return a.Width == b.Width && a.Height == b.Height;
}

void InterpolateCornerFrame(const CornerFramePatch& p, float u, float v, float out[9]) {
    for (int e = 0; e < 9; ++e) out[e] = p.S[0][e] + u * p.S[1][e] + v * p.S[2][e] + u * v * p.S[3][e];
}

namespace {

// Where source position (x, y) lands on a target grid of w x h.
void Reflect(const SymmFlags& f, int x, int y, int w, int h, int& ox, int& oy) {
    // The swap comes before the flips, which use the target's size. With all three flags and an 8
    // x 4 target, (1, 2) becomes (2, 1) and then (5, 2).
    if (f.Z) std::swap(x, y);
    if (f.X) x = w - 1 - x;
    if (f.Y) y = h - 1 - y;
    ox = x, oy = y;
}

// The same reflection in unit coordinates, in the same order. Cell centres stay on cell centres: 1
// - (x + 0.5) / w equals (w - 1 - x + 0.5) / w.
void ReflectUV(const SymmFlags& f, float& u, float& v) {
    if (f.Z) std::swap(u, v);
    if (f.X) u = 1.0f - u;
    if (f.Y) v = 1.0f - v;
}

bool Visible(const FacePatch& f) { return f.Visible != 0; }

// With create false this only looks, and gives null for a face that has no records in the current
// layer.
LayerMicroVertex* LayerData(PaintScene& s, int face, bool create) {
    scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, face, create);
    return b ? b->Data : nullptr;
}

void MapDisplacement(LayerMicroVertex& r, const CornerFramePatch& frames, float u, float v) {
    float f[9];
    // The frame is blended at the record's place on the face that receives it, so u and v must be
    // the target's coordinates, not the source's.
    InterpolateCornerFrame(frames, u, v, f);
    r.Displacement = symm_math::TimesFrame(r.Displacement, f);
}

// The texel writes of one copy, gathered before any is made.
struct TexelWrite {
    scene::MicroVertexGrid* grid;
    int x, y;
    scene::TileLayerTexel value;
    float weight;  // 1 without the pen
};

// The source texture point of each texel of face b, and its sample of a.
void GatherFaceTexels(PaintScene& s, int a, int b, bool penWeight, int offset, std::vector<TexelWrite>& out) {
    DynArray<int> ra, rb, ca, cb;
    FaceRing(s, a, ra, &ca);
    FaceRing(s, b, rb, &cb);
    const int m = ca.NValues;
    // The corner lists are closed, so 4 entries mean a triangle. Faces with differing numbers of
    // corners have no corner correspondence and are passed over.
    if (m <= 3 || cb.NValues != m) return;
    const int n = m - 1;
    const FacePatch& fb = s.Faces[b];
    if (!fb.TexelList) return;
    scene::MicroVertexGrid* ga = s.GetRenderTargetGrid(s.Faces[a].RenderTarget);
    scene::MicroVertexGrid* gb = s.GetRenderTargetGrid(fb.RenderTarget);
    if (!ga || !gb || gb->Width <= 0 || gb->Height <= 0) return;
    std::vector<comms::cVec2> sa(static_cast<size_t>(n)), sb(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        // Corners pair in opposite directions, since a mirrored face winds the other way. For n =
        // 4 and offset 1, corners 0, 1, 2, 3 of a meet 0, 3, 2, 1 of b. The second modulus keeps
        // the index from going negative.
        const int c = ca[k], d = cb[((offset + n - 1 - k) % n + n) % n];
        if (c < 0 || d < 0) return;
        sa[size_t(k)] = comms::cVec2(s.Corners[c].U, s.Corners[c].V);
        sb[size_t(k)] = comms::cVec2(s.Corners[d].U, s.Corners[d].V);
    }
    const int layerId = s.CurrentLayerId;
    const scene::FaceTexel* texels = fb.TexelList->Texels();
    for (int t = 0; t < fb.TexelList->Count; ++t) {
        const scene::FaceTexel& tx = texels[t];
        const float u = (float(tx.X) + 0.5f) / float(gb->Width), v = (float(tx.Y) + 0.5f) / float(gb->Height);
        float bestError = 3.4e38f, w1 = 0, w2 = 0;
        int best = -1;
        // Splits the target face into a fan around corner 0, giving a quad the triangles (0, 1, 2)
        // and (0, 2, 3), and solves for the texel's weights in each.
        for (int k = 2; k < n; ++k) {
            const comms::cVec2 t0 = sb[0], e1 = sb[size_t(k - 1)] - t0, e2 = sb[size_t(k)] - t0;
            const float det = e1.x * e2.y - e1.y * e2.x;
            // A triangle without area in the texture has no weights to solve for and would divide
            // by zero.
            if (det == 0) continue;
            const float px = u - t0.x, py = v - t0.y;
            const float a1 = (px * e2.y - py * e2.x) / det, a2 = (e1.x * py - e1.y * px) / det;
            const float low = std::min(std::min(a1, a2), 1.0f - a1 - a2);
            // Zero inside a triangle, otherwise how far the lowest weight falls below zero:
            // weights 0.7 and 0.4 leave -0.1 for the third, an error of 0.1. Texels just outside
            // the outline thus take the nearest triangle instead of being lost.
            const float error = low >= 0 ? 0.0f : -low;
            if (error < bestError) bestError = error, best = k, w1 = a1, w2 = a2;
        }
        if (best < 0) continue;
        const comms::cVec2 s0 = sa[0], s1 = sa[size_t(best - 1)], s2 = sa[size_t(best)];
        // The same weights applied to the matching source triangle give the source point; for a
        // texel outside the outline this extrapolates past the edge.
        const float su = s0.x + w1 * (s1.x - s0.x) + w2 * (s2.x - s0.x);
        const float sv = s0.y + w1 * (s1.y - s0.y) + w2 * (s2.y - s0.y);
        float weight = 1.0f;
        if (penWeight) {
            const scene::GridTexel* g = gb->TexelAt(tx.X, tx.Y);
            const float mask = g ? float(g->Freeze) / 65535.0f : 0.0f;
            weight = PenCopyWeight(cVec3(tx.Position[0], tx.Position[1], tx.Position[2]),
                                   cVec3(tx.Normal[0], tx.Normal[1], tx.Normal[2]), mask);
            // Written as a negated comparison so that a weight that is not a number is dropped
            // too.
            if (!(weight > 0)) continue;
        }
        TexelWrite w{gb, tx.X, tx.Y, {}, weight};
        // Only samples the source; the target is not changed until ApplyTexels runs over the
        // gathered list.
        ga->SampleUV(su, sv, layerId, &w.value, false);
        out.push_back(w);
    }
}

void ApplyTexels(PaintScene& s, const std::vector<TexelWrite>& writes) {
    scene::OneLayerInfo* layer = s.GetLayerById(s.CurrentLayerId);
    const bool* ch = ui::opt::EnableChannels;
    for (const TexelWrite& w : writes) {
        scene::TileCursor cursor(s.CurrentLayerId);
        if (!w.grid->GetTile(cursor, w.x, w.y, false, true, false)) continue;
        // The tile's layer as it was, for the undo step.
        cursor.Tile->BackupLayer(s.CurrentLayerId, true);
        w.grid->SnapshotTaken = true;
        cursor.Tile->MarkChanged();
        scene::TileLayerEntry* entry = cursor.Tile->FindLayer(s, layer, true);
        if (!entry) continue;
        scene::TileLayerTexel& t = entry->Texels[cursor.Index];
        // A full weight replaces the texel as a whole. A smaller one mixes the enabled channels:
        // at 0.25 a depth of 2 and a source depth of 6 give 0.75 * 2 + 0.25 * 6 = 3.
        if (w.weight >= 1.0f) {
            t = w.value;
            continue;
        }
        const float k = w.weight;
        if (ch[0]) t.Depth = (1 - k) * t.Depth + k * w.value.Depth;
        if (ch[1]) t.Colour = symm_math::BlendPacked(t.Colour, w.value.Colour, k);
        if (ch[3]) t.Specular = uint8_t(float(t.Specular) * (1 - k) + float(w.value.Specular) * k);
    }
}

}  // namespace

void CopyFaceTexels(PaintScene& s, int a, int b, bool penWeight, int offset) {
    std::vector<TexelWrite> writes;
    GatherFaceTexels(s, a, b, penWeight, offset, writes);
    ApplyTexels(s, writes);
}

// Fills buffer with src's layer as its partner should receive it. W and H must be the partner's
// grid size, since they also index the partner's own micro-vertices. Without a pair or those
// micro-vertices the buffer is left as it came.
void ResampleFacePatch(PaintScene& s, LayerMicroVertex* buffer, int W, int H, int src, const SymmFlags& flags) {
    const SymmPair* pair = Symm().PairTable.Get(src);
    if (!pair) return;
    const int p = pair->Partner;
    FacePatch& fp = s.Faces[p];
    if (!fp.MicroVertices) return;
    CornerFramePatch frames;
    const bool framed = GatherCornerFrames(s, frames, p);
    const bool freeze = Symm().CopyFreeze;
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            // The loop runs over target cells and reflects each centre back to the source, so
            // every target cell gets a value whatever the two resolutions are.
            const float tu = (float(j) + 0.5f) / float(W), tv = (float(i) + 0.5f) / float(H);
            float u = tu, v = tv;
            ReflectUV(flags, u, v);
            // The source's current layer at (u, v), read across its edges
            // into the neighbouring faces, with the patch's freeze there.
            LayerMicroVertex& r = buffer[i * W + j];
            float sampledFreeze = 0.0f;
            s.SampleCurrentLayerPoint(src, u, v, r, true, true, true, &sampledFreeze);
            if (freeze) fp.MicroVertices[i * W + j].Freeze = sampledFreeze;
            // tu and tv are the unreflected coordinates, as the frames belong to the target face.
            // Without frames the displacement stays as sampled.
            if (framed) MapDisplacement(r, frames, tu, tv);
        }
}

namespace {

// Finished records waiting for their face, held back so that later sampling still reads the face's
// old layer.
struct QueuedBuffer {
    int face;
    std::vector<LayerMicroVertex> records;
};

// The per-face callbacks take nothing but an index, so they reach the scene through
// CurrentPaintScene. RefreshAfterSymmetricCopy points it at its own scene for the two passes and
// then restores it.
void CompositeFace(int f) { paint::CompositeFaceLayers(*scene::CurrentPaintScene, f); }
void RebuildFace(int f) { scene::CurrentPaintScene->BuildFacePatch(f, false); }

}  // namespace

void RefreshAfterSymmetricCopy(PaintScene& s, int kind) {
    PaintScene* saved = scene::CurrentPaintScene;
    scene::CurrentPaintScene = &s;
    s.ForEachFaceParallel(kind, CompositeFace, 0, 0);
    s.ForEachFaceParallel(kind, RebuildFace, 0, 0);
    scene::CurrentPaintScene = saved;
    // The patch rebuild leaves every vertex at its finished position with
    // weight 1, so no vertex waits for a division by its weight here.
    for (cVec3& n : s.Normals) {
        const float l = n.Length();
        // A zero normal stays zero, as dividing by its length would fill it with invalid numbers.
        if (l > 0) n = n / l;
    }
}

// Copies one half onto the other when oneWay is set, with fromBlue choosing the source; otherwise
// the halves swap. Everything that samples across faces is gathered before the layer it reads is
// written.
void CopyAcross(PaintScene& s, bool fromBlue, bool oneWay) {
    SymmState& st = Symm();
    if (st.RedFaces.NValues == 0) return;
    const int layerId = s.CurrentLayerId;
    for (int i = 0; i < s.RenderTargets.Count(); ++i)
        if (scene::MicroVertexGrid* g = s.GetRenderTargetGrid(i)) g->SetCurrentLayer(layerId);
    if (s.LayerListXml.c_str()[0] == '\0') paint::SaveLayerListXml(s, s.LayerListXml);

    // The pairs to copy, each once: source s, target p.
    struct Pair {
        int src, dst, offset;
    };
    std::vector<Pair> pairs;
    const DynArray<int>& sources = fromBlue ? st.BlueFaces : st.RedFaces;
    const int faceCount = s.Faces.NValues;
    for (int src : sources) {
        const SymmPair* pr = st.PairTable.Get(src);
        if (!pr || src < 0 || src >= faceCount || pr->Partner < 0 || pr->Partner >= faceCount) continue;
        const int dst = pr->Partner;
        if (!Visible(s.Faces[src]) || !Visible(s.Faces[dst])) continue;
        // When one side has records the other gets a block as well, because the record steps below
        // skip a pair unless both sides have one. Pairs with none on either side still have their
        // texels copied.
        if (LayerData(s, src, false) || LayerData(s, dst, false)) {
            LayerData(s, src, true);
            LayerData(s, dst, true);
        }
        pairs.push_back({src, dst, pr->Offset});
    }

    // Texels: every side read before any is written, so a flip swaps.
    std::vector<TexelWrite> writes;
    for (const Pair& p : pairs) {
        if (!s.Faces[p.src].TexelList || !s.Faces[p.dst].TexelList) continue;
        GatherFaceTexels(s, p.src, p.dst, false, p.offset, writes);
        // The same offset serves the way back: the paired corner indices add up to offset + n - 1
        // modulo n, which does not change when the faces trade places.
        if (!oneWay) GatherFaceTexels(s, p.dst, p.src, false, p.offset, writes);
    }
    ApplyTexels(s, writes);

    // Resampled records for the pairs whose grids do not match.
    std::vector<QueuedBuffer> queued;
    // This runs before the direct copies because the sampling reads across edges into neighbouring
    // faces, which those copies may already have changed.
    for (const Pair& p : pairs) {
        const FacePatch& a = s.Faces[p.src];
        const FacePatch& b = s.Faces[p.dst];
        if (!LayerData(s, p.src, false) || !LayerData(s, p.dst, false) || GridsMatch(a, b, p.offset)) continue;
        const SymmFlags flags = FlagsForOffset(p.offset);
        queued.push_back({p.dst, std::vector<LayerMicroVertex>(size_t(b.Width) * size_t(b.Height))});
        ResampleFacePatch(s, queued.back().records.data(), b.Width, b.Height, p.src, flags);
        if (!oneWay) {
            queued.push_back({p.src, std::vector<LayerMicroVertex>(size_t(a.Width) * size_t(a.Height))});
            // The sizes are now those of the pair's source, which is the target here.
            // ResampleFacePatch looks the partner up itself, so the pair table must hold the pair
            // from both sides.
            ResampleFacePatch(s, queued.back().records.data(), a.Width, a.Height, p.dst, flags);
        }
    }

    // Direct copies where the grids match.
    for (const Pair& p : pairs) {
        if (!LayerData(s, p.src, false) || !LayerData(s, p.dst, false)) continue;
        s.EnsureFaceLayerData(p.dst);
        if (!oneWay) s.EnsureFaceLayerData(p.src);
        // Both faces are marked ahead of the grid test, so pairs whose records wait in the queue
        // are marked as well.
        s.SetFaceDirty(p.src);
        s.SetFaceDirty(p.dst);
        const FacePatch& a = s.Faces[p.src];
        const FacePatch& b = s.Faces[p.dst];
        if (!GridsMatch(a, b, p.offset) || !a.MicroVertices || !b.MicroVertices) continue;
        // A face whose frames cannot be gathered is left out of the record
        // copy; its texels were copied above.
        CornerFramePatch fd, fs;
        if (!GatherCornerFrames(s, fd, p.dst)) continue;
        // A swap writes both faces and needs the frames of both; a one-way copy writes only the
        // target.
        if (!oneWay && !GatherCornerFrames(s, fs, p.src)) continue;
        LayerMicroVertex* ds = LayerData(s, p.src, false);
        LayerMicroVertex* dd = LayerData(s, p.dst, false);
        const SymmFlags flags = FlagsForOffset(p.offset);
        const int W = a.Width, H = a.Height, TW = b.Width, TH = b.Height;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                int tx, ty;
                Reflect(flags, x, y, TW, TH, tx, ty);
                if (tx < 0 || ty < 0 || tx >= TW || ty >= TH) continue;
                LayerMicroVertex& from = ds[y * W + x];
                LayerMicroVertex& to = dd[ty * TW + tx];
                const float tu = (float(tx) + 0.5f) / float(TW), tv = (float(ty) + 0.5f) / float(TH);
                if (oneWay) {
                    to = from;
                    MapDisplacement(to, fd, tu, tv);
                } else {
                    std::swap(from, to);
                    // After the swap each record lies on its new face, so each displacement goes
                    // through the frames of the face it landed on, at its own cell centre there.
                    MapDisplacement(to, fd, tu, tv);
                    MapDisplacement(from, fs, (float(x) + 0.5f) / float(W), (float(y) + 0.5f) / float(H));
                }
            }
    }

    // Nothing samples the layer any more, so the queued records can go in. Each buffer was sized
    // by its face's grid and fills the block from the start.
    for (QueuedBuffer& q : queued) {
        s.EnsureFaceLayerData(q.face);
        LayerMicroVertex* d = LayerData(s, q.face, true);
        if (!d) continue;
        std::copy(q.records.begin(), q.records.end(), d);
    }
    RefreshAfterSymmetricCopy(s, 1);
}

}  // namespace retopo
