// Placing the texel rectangles of Ptex faces into Ptex planes: the shelf
// packing of a whole face list onto fresh planes, and the search for room
// for one more rectangle in the planes there are.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comms/core/log.h"
#include "scene/model/paint_scene.h"
#include "scene/model/scene_utilities.h"
#include "ui/options/option_values.h"

namespace scene {

// Finds places for Ptex texel rectangles in two ways: a whole list is packed in rows onto planes
// made for it, or a single rectangle is searched for in the existing render targets. Both routes
// add a one-texel border on each side, mark the bordered rectangle in the plane's occupancy cells
// and return UVs of the inner part. The cells are the state they share, so a later single search
// goes around what the list packing took. The normal plane side comes from the option clamped to
// 0..5, which gives 256 to 8192 texels.
int PtexPlaneSize() {
    const int index = std::clamp(ui::opt::PtexTextureSize, 0, 5);
    return 256 << index;
}

namespace {

std::string Numbered(const char* base, int n) { return std::string(base) + std::to_string(n); }

// Sets the cells of the rectangle that lie on the plane (a rectangle that
// crosses the plane's edge must not reach into other rows) and lowers the
// free count by the cells that were free.
void TakeCells(MRenderTarget& target, int x, int y, int w, int h) {
    PtexPlaneOccupancy& occupancy = *target.PtexOccupancy;
    const int x0 = std::max(x, 0), x1 = std::min(x + w, target.rtSizeX);
    const int y0 = std::max(y, 0), y1 = std::min(y + h, target.rtSizeY);
    for (int cy = y0; cy < y1; ++cy)
        for (int cx = x0; cx < x1; ++cx) {
            const int bit = cx + cy * target.rtSizeX;
            // A cell already taken is skipped, so overlapping rectangles do not lower the free
            // count twice.
            if (occupancy.Cells.Test(bit)) continue;
            occupancy.Cells.Set(bit, true);
            --occupancy.FreeCount;
        }
}

// Nothing is clipped here, unlike in TakeCells: the rectangle must lie inside the plane, or the
// row arithmetic would test cells of the next row.
bool CellsFree(const MRenderTarget& target, int x, int y, int w, int h) {
    const BitArray& cells = target.PtexOccupancy->Cells;
    for (int cy = y; cy < y + h; ++cy) {
        const int row = cy * target.rtSizeX;
        for (int cx = x; cx < x + w; ++cx)
            if (cells.Test(row + cx)) return false;
    }
    return true;
}

// The side that starts at base and doubles until it holds need.
int GrownSide(int base, int need) {
    // The bound of 1 << 30 keeps the doubling from overflowing int. With base 2048 and need 3002
    // the result is 4096.
    int side = base;
    while (side < need && side < (1 << 30)) side *= 2;
    return side;
}

// The target is not in the scene yet; the caller adds it to RenderTargets, which gives it its
// index.
MRenderTarget* NewPlaneTarget(const std::string& name, int sizeX, int sizeY) {
    auto* target = new MRenderTarget;
    target->Name.Set(name.c_str());
    target->rtSizeX = sizeX;
    target->rtSizeY = sizeY;
    target->PtexOccupancy = new PtexPlaneOccupancy(sizeX, sizeY);
    return target;
}

// -1 stands for not made yet; PackPtexTiles tests renderTarget for it before its first shared
// plane.
struct PlaneIndices {
    int renderTarget = -1, material = -1, uvSet = -1;
};

// A plane with its texture set and material under the first free number n
// of "PtexMtl%d".
PlaneIndices MakePlane(PaintScene& scene, int sizeX, int sizeY) {
    // Only material names are compared; the number found then names the UV set and the render
    // target as well.
    int n = 0;
    for (;; ++n) {
        const std::string name = Numbered("PtexMtl", n);
        bool taken = false;
        for (int i = 0; i < scene.Materials.Count() && !taken; ++i)
            taken = scene.Materials[i] && std::strcmp(scene.Materials[i]->Name.c_str(), name.c_str()) == 0;
        if (!taken) break;
    }
    PlaneIndices out;
    auto* material = new OneMaterial;
    material->Name.Set(Numbered("PtexMtl", n).c_str());
    out.material = scene.Materials.Add(material);

    auto* uvSet = new RTUVSet;
    uvSet->Name.Set(Numbered("PtexPlane", n).c_str());
    uvSet->TexSizeX = sizeX;
    uvSet->TexSizeY = sizeY;
    auto* entry = new OneMtlInUVSet;
    // The UV set refers to the material by index, so the material has to be added before it.
    entry->MtlIndex = out.material;
    uvSet->MtlsList.Add(entry);
    out.uvSet = scene.UVSets.Add(uvSet);

    out.renderTarget = scene.RenderTargets.Add(NewPlaneTarget(Numbered("PtexPlane", n), sizeX, sizeY));
    return out;
}

// w and h include the border, so the UVs are pulled in by one texel on each side. With x = 0 and w
// = 66 on a 256 plane, U runs from 1/256 to 65/256, which is 64 texels.
PtexTilePlacement Place(const MRenderTarget& target, int x, int y, int w, int h) {
    PtexTilePlacement p{};
    p.UMin = float(x + 1) / float(target.rtSizeX);
    p.VMin = float(y + 1) / float(target.rtSizeY);
    p.UMax = float(x + w - 1) / float(target.rtSizeX);
    p.VMax = float(y + h - 1) / float(target.rtSizeY);
    return p;
}

}  // namespace

// Placements come back in the order of sizes, whatever order the rectangles are packed in. The
// entries of sizes are changed too: each is two texels wider and higher on return.
void PaintScene::PackPtexTiles(DynArray<PtexTileSize>& sizes, DynArray<PtexTilePlacement>& placements) {
    const int count = sizes.Count();
    placements.NValues = 0;
    placements.ReserveExact(count);
    placements.AddCopies(PtexTilePlacement{}, count);
    struct Pending {
        int index, height;
    };
    DynArray<Pending> order;
    order.ReserveExact(count);
    for (int i = 0; i < count; ++i) {
        // The height is noted before the border is added; the border is the same for all, so it
        // does not affect the sorting.
        order.Add(Pending{i, sizes[i].Height});
        sizes[i].Width += 2;
        sizes[i].Height += 2;
    }
    if (count > 1) std::qsort(order.Values, size_t(count), sizeof(Pending), CompareSecondInt);

    const int side = PtexPlaneSize();
    PlaneIndices current;
    int x = 0, y = 0, t = 0;
    for (const Pending& p : order) {
        const int w = sizes[p.index].Width, h = sizes[p.index].Height;
        PtexTilePlacement& out = placements[p.index];
        if (w > side || h > side) {
            // Larger than a plane: a plane of its own, grown to hold it.
            comms::LogMessage("PackPtexTiles: a %d x %d texel rectangle gets a plane of its own\n", w - 2, h - 2);
            const PlaneIndices own = MakePlane(*this, GrownSide(side, w), GrownSide(side, h));
            MRenderTarget& target = *RenderTargets[own.renderTarget];
            out = Place(target, 0, 0, w, h);
            out.RenderTarget = own.renderTarget, out.Material = own.material, out.UVSet = own.uvSet;
            out.Width = w - 2, out.Height = h - 2;
            TakeCells(target, 0, 0, w, h);
            // The shared plane and its row position stay as they were, so the next rectangle that
            // fits carries on there.
            continue;
        }
        // A full row is closed and the next starts below its tallest rectangle, whose height is t.
        // On a 256 plane, bordered 102 x 52 rectangles go to x = 0 and 102; the third would end at
        // 306, so it goes to x = 0, y = 52.
        if (current.renderTarget >= 0 && x + w > side) {
            y += t;
            x = 0;
            t = 0;
        }
        t = std::max(t, h);
        // This test comes after the row change, because only then is y the row the rectangle would
        // really use.
        if (current.renderTarget < 0 || y + h > side) {
            current = MakePlane(*this, side, side);
            x = 0, y = 0, t = h;
        }
        MRenderTarget& target = *RenderTargets[current.renderTarget];
        out = Place(target, x, y, w, h);
        out.RenderTarget = current.renderTarget, out.Material = current.material, out.UVSet = current.uvSet;
        out.Width = w - 2, out.Height = h - 2;
        TakeCells(target, x, y, w, h);
        x += w;
    }
}

PtexTilePlacement PaintScene::AllocatePtexTile(int width, int height) {
    const int a = width + 2, b = height + 2;
    const int64_t need = int64_t(a) * int64_t(b);
    const int side = PtexPlaneSize();
    // Adds a render target alone, without the material and UV set that MakePlane creates. Its
    // sides are grown to hold this rectangle, so the search ends at the latest on this target.
    auto appendTarget = [&] {
        const int index = RenderTargets.Count();
        RenderTargets.Add(NewPlaneTarget(Numbered("PtexPlane", index), GrownSide(side, a), GrownSide(side, b)));
    };
    if (RenderTargets.Count() == 0) appendTarget();
    for (int i = 0; i < RenderTargets.Count(); ++i) {
        MRenderTarget* target = RenderTargets[i];
        PtexPlaneOccupancy* occupancy = target ? target->PtexOccupancy : nullptr;
        // A cheap rejection before the cell search; enough free cells do not yet mean that they
        // form a free rectangle.
        if (occupancy && occupancy->FreeCount >= need) {
            // The search begins three rows above the last placement instead of at the top, which
            // saves time but passes over gaps further up.
            for (int y = std::max(0, occupancy->StartRowHint - 3); y + b <= target->rtSizeY; ++y)
                for (int x = 0; x + a <= target->rtSizeX; ++x) {
                    if (!CellsFree(*target, x, y, a, b)) continue;
                    TakeCells(*target, x, y, a, b);
                    occupancy->StartRowHint = y;
                    PtexTilePlacement p = Place(*target, x, y, a, b);
                    p.RenderTarget = i;
                    return p;
                }
        }
        // The loop reads the count again on each turn, so a target appended here is searched next.
        if (i == RenderTargets.Count() - 1) appendTarget();
    }
    return PtexTilePlacement{};  // not reached: the last target appended has room
}

}  // namespace scene
