// Models laid out over several UV tiles: every face moved back into the
// unit square, a UV set spanning several tiles split into one set (and
// material) per tile.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ClassEngine/unihash.h"
#include "io/exchange/model_import.h"
#include "scene/model/elements.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace scene {

namespace {

using Tile = std::pair<int, int>;

// The tile of a mean coordinate: the floor, except that an exact odd
// integer gives one less (1.0 lies in tile 0).
int TileOf(float mean) {
    const float shifted = float(double(mean) - 0.49999999999);
    // Rounding goes to the nearest integer with ties to even in the default mode, and that decides
    // exact integers. A mean of 1.0 becomes 0.5 as a float and rounds to 0, while 2.0 becomes 1.5
    // and rounds to 2.
    const float r = std::nearbyint(shifted);
    // Written as a negated range test so that NaN also ends up in tile 0; the bounds keep the cast
    // to int defined.
    if (!(r >= -1.0e9f && r <= 1.0e9f)) return 0;
    return int(r);
}

}  // namespace


// Works in three passes: find each face's tile from its mean coordinate, give faces outside tile
// (0, 0) a new set where their set spans several tiles, then shift the corners. Shifting comes
// last because the tiles are measured on the unshifted coordinates.
void PaintScene::SplitUVTiles() {
    const int faceCount = Faces.NValues;
    std::vector<Tile> tiles(static_cast<size_t>(faceCount), Tile{0, 0});
    std::map<int, std::set<Tile>> setTiles, materialTiles;
    for (int f = 0; f < faceCount; ++f) {
        double su = 0, sv = 0;
        int n = 0;
        bool first = true;
        ForEachLoopEntry(*this, f, [&](int c) {
            if (first) {
                first = false;
                return;
            }
            if (c < 0 || c >= Corners.NValues) return;
            su += Corners[c].U, sv += Corners[c].V, ++n;
        });
        // A face without a usable corner keeps tile (0, 0) and is not entered in the tables, so it
        // is neither reassigned nor moved.
        if (n == 0) continue;
        tiles[size_t(f)] = Tile{TileOf(float(su / n)), TileOf(float(sv / n))};
        setTiles[Faces[f].TextureSet].insert(tiles[size_t(f)]);
        materialTiles[Faces[f].Material].insert(tiles[size_t(f)]);
    }
    auto singleTile = [](std::map<int, std::set<Tile>>& table, int key) { return table[key].size() == 1; };

    std::map<Tile, std::pair<int, int>> made;  // tile -> {UV set, material}
    std::vector<bool> shifted(static_cast<size_t>(faceCount), false);
    for (int f = 0; f < faceCount; ++f) {
        const Tile t = tiles[size_t(f)];
        if (t == Tile{0, 0}) continue;
        // Marked before the test below, so a set lying wholly in one outer tile keeps its index
        // but is still moved into the unit square.
        shifted[size_t(f)] = true;
        FacePatch& face = Faces[f];
        if (singleTile(setTiles, face.TextureSet)) continue;
        // The key is the tile alone: the first face to need a tile picks the source set and
        // material, and later faces there share the result.
        auto it = made.find(t);
        if (it == made.end()) {
            int material = face.Material;
            OneMaterial* source = material < Materials.Count() ? Materials[material] : nullptr;
            if (!singleTile(materialTiles, face.Material)) {
                auto* m = new OneMaterial();
                m->Name.Set(("Tile_" + std::to_string(t.first) + "_" + std::to_string(t.second)).c_str());
                if (source) {
                    m->TexName = source->TexName;
                    m->TexName2 = source->TexName2;
                    m->TexName3 = source->TexName3;
                    m->ExtraText = source->ExtraText;
                }
                material = Materials.Add(m);
                source = m;
            }
            auto* set = new RTUVSet();
            const RTUVSet* from = face.TextureSet >= 0 && face.TextureSet < UVSets.Count() ? UVSets[face.TextureSet] : nullptr;
            if (from) {
                set->SecondName = from->SecondName;
                set->TexSizeX = from->TexSizeX;
                set->TexSizeY = from->TexSizeY;
            }
            set->Name.Set(source ? source->Name.c_str() : "");
            auto* entry = new OneMtlInUVSet();
            entry->MtlIndex = material;
            set->MtlsList.Add(entry);
            const int k = UVSets.Add(set);
            it = made.emplace(t, std::make_pair(k, material)).first;
            // Needs the face's former set index, so it must run before TextureSet is overwritten
            // below.
            io::AppendImportUVSetRecord(set->Name.c_str(), face.TextureSet);
        }
        face.TextureSet = int16_t(it->second.first);
        face.RenderTarget = int16_t(it->second.first);
        face.Material = uint16_t(it->second.second);
    }
    std::vector<bool> moved(static_cast<size_t>(Corners.NValues), false);
    for (int f = 0; f < faceCount; ++f) {
        if (!shifted[size_t(f)]) continue;
        const Tile t = tiles[size_t(f)];
        ForEachLoopEntry(*this, f, [&](int c) {
            // Faces may share a corner, and it must be shifted once only: U = 1.25 in tile 1
            // becomes 0.25, but a second shift would give -0.75.
            if (c < 0 || c >= Corners.NValues || moved[size_t(c)]) return;
            moved[size_t(c)] = true;
            Corners[c].U -= float(t.first);
            Corners[c].V -= float(t.second);
        });
    }
}

}  // namespace scene
