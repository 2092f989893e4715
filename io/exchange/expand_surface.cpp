#include "io/exchange/expand_surface.h"

#include <cmath>
#include <vector>

#include "comms/render/batches.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/seamless_edges.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/kit/localized_text.h"

namespace io {

ExpandParameters ExpandParams;
ExpandRegion FillRegion;

void ExpandRegion::Clear() {
    Patch.Free();
    Texels.Free();
    TouchedFaces.Reset();
    LayerDataFaces.Reset();
}

float FillColorWeight(const float reference[4], uint32_t colour, float freeze, float tolerance, bool ignoreFreeze,
                      bool fillWithFreeze) {
    float c[4];
    paint::UnpackColor(colour, c);
    float d2 = 0;
    for (int i = 0; i < 4; ++i) d2 += (c[i] - reference[i]) * (c[i] - reference[i]);
    const float d = std::sqrt(d2);
    const float w = ignoreFreeze ? 1.0f : (fillWithFreeze ? 0.9f : 0.7f) - freeze;
    if (!(d < tolerance) || !(w > 0)) return 0.0f;
    const float v = 4 * w * (1 - d / tolerance);
    return v < 1 ? v : 1.0f;
}

float ExpandSurface::PointWeight(const scene::PatchMicroVertex&, const scene::PatchMicroVertex& candidate) {
    const ExpandParameters& p = ExpandParams;
    return FillColorWeight(p.Reference, candidate.Color, candidate.Freeze, p.Tolerance, p.IgnoreFreeze,
                           p.FillWithFreeze);
}

float ExpandSurface::TexelWeight(const scene::GridTexel&, const scene::GridTexel& candidate) {
    const ExpandParameters& p = ExpandParams;
    return FillColorWeight(p.Reference, candidate.Colour, float(candidate.Freeze) / 65535.0f, p.Tolerance,
                           p.IgnoreFreeze, p.FillWithFreeze);
}

namespace {

// A patch point is marked while an expansion runs by adding 4 to its freeze:
// marked points read above 1 (freeze is -1 for excluded points, else 0..1).
constexpr float kMark = 4.0f;

struct FrontEntry {
    int32_t Face;
    int16_t X, Y;
};

int FaceNeighbour(const scene::FacePatch& f, int k) {
    switch (k) {
    case 0: return f.NeighbourLeft;
    case 1: return f.NeighbourRight;
    case 2: return f.NeighbourBelow;
    default: return f.NeighbourAbove;
    }
}

bool ValidFace(const scene::PaintScene& s, int f) { return f >= 0 && f < s.Faces.NValues; }

// The seed face's UV island: faces reached across edges without a texture
// seam (in fill mode 9 only faces of the seed's group).
BitArray SeedIsland(scene::PaintScene& s, int seed, bool grouped, int group) {
    BitArray island;
    island.Set(seed, true);
    std::vector<int> wave{seed}, next;
    while (!wave.empty()) {
        next.clear();
        for (const int f : wave)
            for (int k = 0; k < 4; ++k) {
                const int n = FaceNeighbour(s.Faces[f], k);
                if (!ValidFace(s, n) || island.Test(n)) continue;
                if (grouped && s.MapFaceIndex(n) != group) continue;
                if (!paint::FacesShareSeamlessEdge(s, f, n)) continue;
                island.Set(n, true);
                next.push_back(n);
            }
        wave.swap(next);
    }
    return island;
}

void UnmarkPatchRegion(scene::PaintScene& s) {
    for (const PatchRegionEntry& e : FillRegion.Patch) {
        const scene::PatchTexelRef r = s.ResolvePatchTexel(e.Face, e.X, e.Y);
        if (r.Point && r.Point->Freeze > 2.0f) r.Point->Freeze -= kMark;
    }
}

}  // namespace

bool ExpandSurface::ExpandOverPatches(scene::PaintScene& s, int face, int x, int y) {
    if (!ValidFace(s, face) || !s.Faces[face].Paintable || !s.Faces[face].Visible) return false;
    const bool grouped = paint::StrokeMode == 9;
    const int group = grouped ? s.MapFaceIndex(face) : -1;
    const bool islandOnly = s.IslandFill != 0;
    const BitArray island = islandOnly ? SeedIsland(s, face, grouped, group) : BitArray();
    ExpandRegion& region = FillRegion;
    region.Clear();
    const scene::PatchTexelRef seedRef = s.ResolvePatchTexelClamped(face, x, y);
    if (!seedRef.Point) return false;
    region.Patch.Add({int32_t(seedRef.Face), int16_t(seedRef.Column), int16_t(seedRef.Row), 1.0f});
    seedRef.Point->Freeze += kMark;
    const scene::PatchMicroVertex seed = *seedRef.Point;
    paint::UnpackColor(seed.Color, ExpandParams.Reference);

    DynArray<FrontEntry> front, next;
    front.Add({int32_t(seedRef.Face), int16_t(seedRef.Column), int16_t(seedRef.Row)});
    int count = 1;
    bool asked = false;
    static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    while (front.Count() > 0 && count < kMaxFillPoints) {
        next.NValues = 0;
        for (const FrontEntry& e : front) {
            for (const auto& step : kSteps) {
                const scene::PatchTexelRef r = s.ResolvePatchTexelClamped(e.Face, e.X + step[0], e.Y + step[1]);
                if (!r.Point || !ValidFace(s, r.Face)) continue;
                const scene::FacePatch& f = s.Faces[r.Face];
                if (grouped && s.MapFaceIndex(r.Face) != group) continue;
                if (!f.Visible || !f.Paintable) continue;
                if (islandOnly && !island.Test(r.Face)) continue;
                if (r.Point->Freeze > 1.0f) continue;
                const float w = PointWeight(seed, *r.Point);
                region.TouchedFaces.Set(r.Face, true);
                region.LayerDataFaces.Set(r.Face, true);
                if (!(w > 0.01f)) continue;
                next.Add({int32_t(r.Face), int16_t(r.Column), int16_t(r.Row)});
                r.Point->Freeze += kMark;
                region.Patch.Add({int32_t(r.Face), int16_t(r.Column), int16_t(r.Row), w});
                ++count;
            }
        }
        if (count > kLongFillQuestion && !asked) {
            asked = true;
            const int answer = comms::ShowMessageBox(ui::GetLocalizedText("QUEST_LONG_FILL"),
                                                     ui::GetLocalizedText("FILL_WARNING"), 0x04 | 0x20);
            if (answer != 6) {
                UnmarkPatchRegion(s);
                region.Clear();
                return false;
            }
        }
        DynArray<FrontEntry> t = static_cast<DynArray<FrontEntry>&&>(front);
        front = static_cast<DynArray<FrontEntry>&&>(next);
        next = static_cast<DynArray<FrontEntry>&&>(t);
    }
    UnmarkPatchRegion(s);
    // Layer data: the touched faces' neighbours and theirs.
    const int faces = s.Faces.NValues;
    for (int f = 0; f < faces; ++f) {
        if (!region.TouchedFaces.Test(f)) continue;
        for (int k = 0; k < 4; ++k) {
            const int n = FaceNeighbour(s.Faces[f], k);
            if (!ValidFace(s, n)) continue;
            region.LayerDataFaces.Set(n, true);
            for (int j = 0; j < 4; ++j) {
                const int m = FaceNeighbour(s.Faces[n], j);
                if (ValidFace(s, m)) region.LayerDataFaces.Set(m, true);
            }
        }
    }
    return true;
}

bool ExpandSurface::ExpandOverTexels(scene::PaintScene& s, int face, int x, int y) {
    if (!ValidFace(s, face) || !s.Faces[face].Paintable || !s.Faces[face].Visible) return false;
    const int target = s.Faces[face].RenderTarget;
    scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(target);
    if (!grid || grid->Width <= 0 || grid->Height <= 0) return false;
    const int W = grid->Width, H = grid->Height;
    const bool islandOnly = s.IslandFill != 0;
    if (x < 0 || y < 0 || x >= W || y >= H) return false;
    scene::TileCursor cursor(s.CurrentLayerId);
    if (!grid->GetTile(cursor, x, y, true, true, false)) return false;
    scene::GridTexel* seedTexel = &cursor.Texel();
    constexpr uint32_t kVisited = 0x80000000u;
    if (seedTexel->Kind() != scene::kTexelCovered || (seedTexel->State & kVisited)) return false;

    const int tilesX = (W + 15) / 16, tilesY = (H + 15) / 16;
    std::vector<uint8_t> tileSeen(size_t(tilesX) * size_t(tilesY), 0);
    // The tiles looked up once each (the store keeps them in a hash).
    std::vector<scene::MicroVertexTile*> tileOf(size_t(tilesX) * size_t(tilesY), nullptr);
    std::vector<uint8_t> tileKnown(tileOf.size(), 0);
    const auto texelAt = [&](int tx, int ty) -> scene::GridTexel* {
        const size_t k = size_t(ty >> 4) * size_t(tilesX) + size_t(tx >> 4);
        if (!tileKnown[k]) {
            tileKnown[k] = 1;
            tileOf[k] = grid->TileAt(tx >> 4, ty >> 4);
        }
        scene::MicroVertexTile* tile = tileOf[k];
        return tile ? &tile->Texels[(ty & 15) * 16 + (tx & 15)] : nullptr;
    };
    std::vector<int> tiles;
    const auto remember = [&](int tx, int ty) {
        const size_t k = size_t(ty) * size_t(tilesX) + size_t(tx);
        if (!tileSeen[k]) {
            tileSeen[k] = 1;
            tiles.push_back(int(k));
        }
    };
    seedTexel->State |= kVisited;
    remember(x >> 4, y >> 4);
    const scene::GridTexel seed = *seedTexel;
    paint::UnpackColor(seed.Colour, ExpandParams.Reference);

    struct Coord {
        int X, Y;
    };
    std::vector<Coord> front{{x, y}}, next;
    static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    size_t count = 1;
    while (!front.empty() && count < size_t(kMaxFillPoints)) {
        next.clear();
        for (const Coord& c : front) {
            for (const auto& step : kSteps) {
                int nx = c.X + step[0], ny = c.Y + step[1];
                if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                scene::GridTexel* t = texelAt(nx, ny);
                if (!t || (t->State & kVisited)) continue;
                // On the island only the faces' own texels are followed.
                if (islandOnly && t->Kind() != scene::kTexelCovered) continue;
                if (t->Kind() == scene::kTexelMargin) {
                    t->State |= kVisited;
                    remember(nx >> 4, ny >> 4);
                    nx = scene::StateSourceX(t->State);
                    ny = scene::StateSourceY(t->State);
                    if (nx >= W || ny >= H) continue;
                    t = texelAt(nx, ny);
                    if (!t || (t->State & kVisited)) continue;
                }
                if (!(TexelWeight(seed, *t) > 0.01f)) continue;
                t->State |= kVisited;
                remember(nx >> 4, ny >> 4);
                next.push_back({nx, ny});
                ++count;
            }
        }
        front.swap(next);
    }

    // Hand the marked texels back to the face points they serve, face by
    // face outwards from the seed face.
    ExpandRegion& region = FillRegion;
    BitArray seen;
    std::vector<int> faces{face}, nextFaces;
    seen.Set(face, true);
    while (!faces.empty()) {
        nextFaces.clear();
        for (const int f : faces) {
            scene::FacePatch& p = s.Faces[f];
            if (p.RenderTarget != target || !p.TexelList) continue;
            bool received = false;
            const scene::FaceTexel* list = p.TexelList->Texels();
            for (int i = 0; i < p.TexelList->Count; ++i) {
                if (list[i].X < 0 || list[i].Y < 0 || list[i].X >= W || list[i].Y >= H) continue;
                scene::GridTexel* t = texelAt(list[i].X, list[i].Y);
                if (!t || !(t->State & kVisited) || t->Kind() == scene::kTexelMargin) continue;
                t->State &= ~kVisited;
                region.Texels.Add({int32_t(f), int32_t(i), TexelWeight(seed, *t)});
                received = true;
            }
            if (!received) continue;
            for (int k = 0; k < 4; ++k) {
                const int n = FaceNeighbour(p, k);
                if (ValidFace(s, n) && !seen.Test(n)) {
                    seen.Set(n, true);
                    nextFaces.push_back(n);
                }
            }
        }
        faces.swap(nextFaces);
    }
    for (const int k : tiles)
        if (scene::MicroVertexTile* tile = tileKnown[size_t(k)] ? tileOf[size_t(k)] : grid->TileAt(k % tilesX, k / tilesX))
            for (scene::GridTexel& t : tile->Texels) t.State &= ~kVisited;
    return region.Texels.Count() > 0;
}

}  // namespace io
