#pragma once
// UV islands and their packing into an atlas. An island (OneCluster) is a set
// of UV triangles that move together; it rasterises itself at a scale into a
// small texel raster and turns the covered texels, grown by two, into cells.
// The packer (IslandPacker) places the cells of every island onto a grid
// without overlap, nearest the origin corner first, and searches the largest
// scale at which all islands fit. IslandSet is one packing job: it finds
// stacked duplicates, orders the islands from large to small and runs the
// search; the placed uv of every island vertex ends in packedX, packedY.

#include <cstdint>
#include <string>
#include <vector>

#include "comms/core/math.h"
#include "scene/file/uv_island_records.h"

namespace scene {
class PaintScene;
}

namespace retopo {

using IslandTriangle = scene::ClusterTriangle;

struct IslandVertex {
    int32_t callerWord = 0;
    int32_t uvVertex = -1;      // the caller's uv-vertex id
    int32_t sourceVertex = -1;  // the caller's vertex id
    int32_t callerId = -1;
    int32_t ownIndex = 0;       // position in its island (set by packing)
    int32_t matchIndex = -1;    // the equal vertex of the island this one duplicates
    int32_t islandIndex = -1;   // the island's position in its set (set by packing)
    comms::cVec3 position{0, 0, 0};
    comms::cVec3 normal{0, 0, 0};
    float u = 0, v = 0;               // the uv to pack
    float rasterX = 0, rasterY = 0;   // set by rasterisation
    float sourceU = 0, sourceV = 0;   // the uv before packing, carried along
    float packedX = 0, packedY = 0;   // the atlas position, set by placement
};

struct IslandCell {
    int32_t x = 0, y = 0;              // raster texel
    int32_t placedX = 0, placedY = 0;  // atlas cell (set by placement)
    comms::cVec3 position{0, 0, 0};
    comms::cVec3 normal{0, 0, 0};
    comms::cVec3 uv{0, 0, 0};
    int32_t colour = 0;
    int32_t spare[2] = {0, 0};
    bool edge = false;
};

// The owner mark: texels holding it may be written while onlyMarked is set.
// No island takes it as its own colour.
constexpr int32_t kIslandMarkColour = int32_t(0xFF0000FFu);
constexpr int32_t kIslandMarkSubstitute = int32_t(0xFF0045FEu);
// Widest and highest island raster in texels.
constexpr int kMaxIslandRaster = 1024;

class OneCluster : public scene::TextureRasterisator {
public:
    OneCluster();
    ~OneCluster() override;
    OneCluster(const OneCluster&) = delete;
    OneCluster& operator=(const OneCluster&) = delete;

    void AddVertex(const IslandVertex& vertex) { vertices.push_back(vertex); }
    void AddTriangle(const IslandTriangle& triangle) { triangles.push_back(triangle); }
    // Empties the cells and the five maps; no raster.
    void FreeMaps();
    // Makes the uv layout counter-clockwise: a negative total area swaps u
    // with v (and the source and packed pairs) on every vertex.
    void FixWinding();
    // Rasterises the triangles at (scaleX * sizeFactor.x * factorX) texels a
    // uv unit, with a margin of two texels left and top, three right and two
    // at the bottom; an island wider or higher than kMaxIslandRaster gets
    // rasterSize -1 on that axis and neither maps nor cells. Then BuildCells.
    void Rasterize(int scaleX, int scaleY, float factorX, float factorY);
    // Rasterize in three parts, so that the raster of many islands can run
    // side by side while the random draws stay in island order: the colour
    // (three draws), the raster and its cells (no draw), the shuffle.
    void DrawColour();
    void RasterizeCovered(int scaleX, int scaleY, float factorX, float factorY);
    void ShuffleCells();
    // The texels and cells of the island's colour take another.
    void Recolour(int32_t to);
    // The per-texel operation of the rasteriser.
    void PlotTexel(int x, int y, float depth);
    void OnPixel(int x, int y, float value) override { PlotTexel(x, y, value); }
    // Every texel within two of a covered one becomes a cell carrying the
    // covered texel's data (Rasterize then shuffles them).
    void BuildCells();
    // Weights (A, B, C) of point (px, py) in the triangle; false when the
    // triangle is degenerate (|det| < 1e-20).
    static bool Barycentric(comms::cVec3& out, double x0, double y0, double x1, double y1, double x2, double y2,
                            double px, double py);

    int32_t triangleTag = -1;
    comms::cVec3 cornerPositions[3];
    comms::cVec3 cornerRaster[3];
    comms::cVec3 cornerUV[3];
    float cornerRecords[3][5] = {};
    bool active = true;
    bool wanted = false;
    float rasterScale[2] = {0, 0};
    std::vector<IslandVertex> vertices;
    std::vector<IslandTriangle> triangles;
    OneCluster* duplicateOf = nullptr;
    float sizeFactor[2] = {1, 1};
    float minUV[2] = {0, 0};
    int32_t placement[6] = {0, 0, 1, 0, 0, 1};  // centre cell (x, y), orientation m0..m3
    std::vector<IslandCell> cells;
    int32_t centreCell[2] = {0, 0};
    comms::cVec3 faceNormal{0, 0, 0};
    comms::cVec3 cornerNormals[3];
    bool onlyMarked = false;
    std::vector<int32_t> ownerMap;
    std::vector<comms::cVec3> positionMap, normalMap, uvMap;
    std::vector<uint8_t> edgeMap;
    int32_t rasterMin[2] = {0, 0};
    int32_t rasterMax[2] = {0, 0};
    int32_t rasterSize[2] = {0, 0};
    int32_t colour = 0;
    // Rasterise only which texels are covered: the cells get no position,
    // normal or uv (a trial pack needs their places alone).
    bool coverageOnly = false;
};

// Orientation tables live with the start-up globals (uv_globals.h); the
// packer tries the four of kFourOrientations when PackOrientationCount is
// above 1, else only the identity.
extern int PackOrientationCount;   // 4 at start-up
extern float PackScalePrecision;   // 8 at start-up; 64 for a finer search
// The island's position in its list at which the last pack attempt ran out
// of room, or at which the scale search gave up; -1 when none.
extern int PackFailedIsland;
// While set no island is taken for a duplicate of another.
extern bool DuplicateSearchOff;

class IslandPacker {
public:
    std::vector<int32_t> occupancy;  // 0 free, else the colour of the cell there (-1 after the final pass)
    std::vector<int32_t> spareGridA, spareGridB;
    std::vector<OneCluster*> islandGrid;
    int32_t width = 0, height = 0;
    std::string caption, message, note;
    int32_t totalCells = 0;
    int32_t placedCells = 0;

    // Sizes and zeroes the four grids; false (grids freed) for a request of
    // 2^30 entries or more, or a negative size.
    bool Allocate(int width, int height);
    void Free();
    // Every cell lands inside the grid on a free cell.
    bool Fits(const OneCluster& island, int x, int y, const int m[4]) const;
    // Writes the island's cells into the grid with its centre cell at (x, y)
    // and sets its vertices' packed positions; false when a cell falls
    // outside.
    bool Place(OneCluster& island, int x, int y, int m0, int m1, int m2, int m3, const char* caption);
    // The free position nearest the origin (least x^2 + y^2) in the first
    // L-shaped shell that gives any fit; false when none does.
    bool PlaceIsland(OneCluster& island);
    // The placement with the lowest top edge, then the leftmost right edge,
    // over every free position: rows filled from the bottom edge.
    bool PlaceInRows(OneCluster& island);
    // 1 packed, 0 an island found no room (in rows, nor then by the shell
    // search), -1 an island too large or more cells than the grid holds;
    // scale becomes the fill ratio once computed.
    // Writes "clusters.log".
    int PackAtScale(std::vector<OneCluster*>& islands, float& scale);
    // The largest scale that packs. False when the search gave up (at most
    // kMaxScaleAttempts packs, for example with more islands than the grid
    // can hold); PackFailedIsland is then set and every vertex keeps the
    // packed position it had before.
    bool SearchScale(std::vector<OneCluster*>& islands);

    static constexpr int kMaxScaleAttempts = 300;

private:
    struct Footprint {
        int orientations;
        const int (*table)[4];
        int reach[4][4];  // per orientation: least and greatest x, then y, of the cells about the centre cell
        int square;       // radius of the square about the centre cell wholly among the cells
        int half[2];      // half sides in x and y of a rectangle about the centre cell among the cells, holding the square
    };
    Footprint FootprintOf(const OneCluster& island) const;
    bool PlaceIsland(OneCluster& island, const Footprint& f);
    bool PlaceInRows(OneCluster& island, const Footprint& f);
    // The cells of word w on a line (a row with rows, else a column) about
    // which the footprint's rectangle lies on free cells, unturned and
    // turned a quarter (an orientation that swaps x and y).
    struct Candidates {
        uint64_t straight = 0, turned = 0;
    };
    Candidates FreeCandidates(const Footprint& f, bool rows, int line, int w) const;
    // Every active island in list order on an empty grid, in rows; when one
    // finds no room, all again by the shell search. With a replay, each
    // island first goes straight to its recorded placement.
    bool PlaceAll(std::vector<OneCluster*>& islands);
    // What the packs of a scale search gave. The walk and the halving come
    // back to scales they have tried, and neighbouring scales often give
    // the same cells: placement depends on the cells alone, so cells packed
    // before are placed where they went (or fail) without a second search.
    struct Outcome {
        float scale = 0;
        uint64_t cells = 0;  // fingerprint of every active island's cells
        int result = 0;
        int failedIsland = -1;            // PackFailedIsland after a result of -1
        std::vector<int32_t> placements;  // 6 per active island after a result of 1
    };
    bool searching = false;
    // While set the packs of the search rasterise coverage only.
    bool trialRasters = false;
    float lastAsked = 0;  // the scale the last pack was asked for
    std::vector<Outcome> outcomes;
    const std::vector<int32_t>* replay = nullptr;
    bool bitsOnly = false;  // Place writes the bits but not the four grids
    // One bit per grid cell, set where occupancy is not 0: the searches read
    // this compact copy.
    std::vector<uint64_t> usedBits;
    std::vector<uint64_t> usedColumns;  // the same, column by column
    int32_t wordsPerRow = 0, wordsPerColumn = 0;
    // Bits of the cells of row y (or column x with columns) in word w
    // about which the rectangle reaching `along` (at most 63) cells either
    // way along the line and `across` lines either side lies wholly on free
    // grid cells.
    uint64_t FreeRects(const std::vector<uint64_t>& bits, int words, int lines, int line, int w, int along, int across) const;
    // One bit per word of usedBits (usedColumns) that holds a free cell, 64
    // words to an entry, openPerRow (openPerColumn) entries a line: the
    // searches skip words that are full on some line of the rectangle.
    std::vector<uint64_t> openRowWords, openColumnWords;
    int32_t openPerRow = 0, openPerColumn = 0;
    // Bits of the words in entry e of line `line` that hold a free cell on
    // every line from line - r to line + r.
    uint64_t OpenWords(const std::vector<uint64_t>& open, int per, int lines, int line, int e, int r) const;
    bool Used(int x, int y) const { return (usedBits[size_t(y) * size_t(wordsPerRow) + size_t(x >> 6)] >> (x & 63)) & 1u; }
};

// The packer every packing job shares (main thread only).
IslandPacker& GlobalIslandPacker();

class IslandSet {
public:
    IslandSet() = default;
    ~IslandSet() { Clear(); }
    IslandSet(const IslandSet&) = delete;
    IslandSet& operator=(const IslandSet&) = delete;

    int32_t width = 0, height = 0;     // atlas size in cells
    std::vector<OneCluster*> islands;  // owned
    std::string resultText, spareText, noteText, captionText;

    // Deletes every island; size 0.
    void Clear();
    // Packs the islands (four orientations with allowRotation). Islands
    // without triangles are deleted and leave the list; the rest are sorted
    // large to small. A duplicate of an earlier island (every uv within
    // 1e-8 squared of one vertex of that island) is not packed on its own:
    // when wanted it takes its twin's placed positions exactly. False when
    // the scale search gave up (PackFailedIsland set, packed positions as
    // they were).
    bool Pack(bool allowRotation);
};

// Re-lays the UV islands of every texture set of the scene that has UV
// problems (a uv outside the unit square, or overlapping triangles) without
// overlap into the unit square. A set whose islands have no uv area, or that
// cannot be packed, stays as it was.
void RepackPaintUVSets(IslandSet& set, scene::PaintScene& scene);

}  // namespace retopo
