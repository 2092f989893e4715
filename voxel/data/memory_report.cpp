// The voxel tool's diagnostics of a volume: the memory report in the log
// (Ctrl+M) and the horizontal slice pictures of its field (Ctrl+Shift+F7).
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "comms/core/image.h"
#include "comms/core/log.h"
#include "ui/options/texture_files.h"
#include "voxel/core/volume.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/tool_keys.h"

namespace voxel {

namespace {

// These byte figures are written by hand and not taken with sizeof, so a change to the cell,
// vertex or mesh types does not reach the estimates until they are changed too.
constexpr int64_t kAllocHeader = 16;
constexpr int64_t kCellHeader = 28;
constexpr int64_t kSampleBlock = 1458;
constexpr int64_t kMeshRecord = 100;
constexpr int64_t kVertex = 28;
constexpr int64_t kIndex = 2;
constexpr int64_t kBlockEntry = 60;
constexpr int64_t kRenderMesh = 164;

// Megabytes are decimal: 1458000 bytes print as 1.46.
double Mb(int64_t bytes) { return double(bytes) / 1000000.0; }

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A single piece is cut at 511 characters, so long texts have to be appended in several calls.
void Append(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

}  // namespace

VolumeMemoryFigures MeasureVolumeMemory(VolumeObject& v) {
    VolumeMemoryFigures f;
    // Each cell falls into just one class, and the mesh is asked first: a cell with both a mesh
    // and samples counts as a surface cell, and a filled cell is one with samples but no mesh.
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        ++f.cells;
        if (const CellMesh* m = cell->mesh) {
            ++f.surfaceCells;
            const int vertices = m->vertices.Count(), indices = m->indices.Count();
            // An array without storage costs nothing, not even the allocation header.
            if (m->vertices.Data()) f.vertexBytes += vertices * kVertex + kAllocHeader;
            if (m->indices.Data()) f.indexBytes += indices * kIndex + kAllocHeader;
            // The histogram has one slot for each size from 0 to 255; a mesh with 256 or more
            // vertices goes to the count above it.
            if (vertices < 256) ++f.vertexHistogram[vertices];
            else ++f.aboveVertices;
            const int triangles = indices / 3;
            if (triangles < 256) ++f.triangleHistogram[triangles];
            else ++f.aboveTriangles;
        } else if (cell->samples) {
            ++f.filledCells;
        } else {
            ++f.emptyCells;
        }
    });
    for (int i = 0; i < v.octree.levels.Count(); ++i)
        if (const ABOcTreeLevel* level = v.octree.levels[i])
            f.octreeBytes += int64_t(level->nodes.MemoryBytes()) + int64_t(level->parentMarks.MemoryBytes());
    f.extraBytes = int64_t(v.coarseDirty.MemoryBytes()) + int64_t(v.cellDirty.MemoryBytes()) +
                   int64_t(v.redrawGrid.MemoryBytes()) + int64_t(v.blockMeshes.MemoryBytes()) +
                   int64_t(v.cells.MemoryBytes());
    // Each block entry costs 60 bytes and 164 more when it holds a mesh: ten entries, four of them
    // with meshes, add 1256 bytes.
    UniHash<UniKey3, BlockMeshEntry>::Iterator it;
    v.blockMeshes.Begin(it);
    while (auto* node = v.blockMeshes.NextNode(it)) f.extraBytes += kBlockEntry + (node->value.mesh ? kRenderMesh : 0);
    // The class totals are counts times fixed costs: 44 bytes for an empty cell, 1574 for a
    // surface cell and 1502 for a filled one. The pool figures below come from the pools
    // themselves.
    f.emptyBytes = f.emptyCells * (kAllocHeader + kCellHeader);
    f.surfaceBytes = f.surfaceCells * (kAllocHeader + kSampleBlock + kMeshRecord);
    f.filledBytes = f.filledCells * (kAllocHeader + kSampleBlock + kCellHeader);
    f.vpoolBytes = v.samplePool.MemoryUsed();
    f.cpoolBytes = v.cellPool.MemoryUsed();
    f.apoolBytes = v.meshPool.MemoryUsed();
    return f;
}

std::string VolumeMemoryReportText(const VolumeMemoryFigures& f) {
    std::string out;
    Append(out, "\nMemory usage report:\nCells: %d\nEmpty cells: %d (%.02f mb)\nSurfaceCells: %d (%.02f mb)\nFilled cells: %d (%.02f mb)\n",
           f.cells, f.emptyCells, Mb(f.emptyBytes), f.surfaceCells, Mb(f.surfaceBytes), f.filledCells,
           Mb(f.filledBytes));
    // Both totals share this part. The first adds the per-class estimates to it, the second, in
    // brackets, the memory the pools report, so the two can differ.
    const int64_t known = f.octreeBytes + f.indexBytes + f.vertexBytes + f.extraBytes;
    Append(out, "Vertex cash: %.02f mb\nIndex cash: %.02f mb\nOcTree: %.02f\nExtra data: %.02f mb\n\nTotal: %.02f mb (%.02f mb)\n",
           Mb(f.vertexBytes), Mb(f.indexBytes), Mb(f.octreeBytes), Mb(f.extraBytes),
           Mb(known + f.emptyBytes + f.surfaceBytes + f.filledBytes),
           Mb(known + f.vpoolBytes + f.cpoolBytes + f.apoolBytes));
    Append(out, "vpool: %.02f mb\ncpool: %.02f mb\napool: %.02f\n", Mb(f.vpoolBytes), Mb(f.cpoolBytes),
           Mb(f.apoolBytes));
    return out;
}

std::string VolumeMemoryHistogramText(const char* title, const int (&counts)[256], int above) {
    std::string out = title;
    out += '\n';
    // Zero-sized meshes are counted but not listed.
    for (int i = 1; i < 256; ++i) Append(out, "%03d : %d\n", i, counts[i]);
    Append(out, "Above: %d\n", above);
    return out;
}

void WriteVolumeMemoryReport(VolumeObject& volume) {
    const VolumeMemoryFigures f = MeasureVolumeMemory(volume);
    comms::LogMessage("%s", VolumeMemoryReportText(f).c_str());
    comms::LogMessage("%s", VolumeMemoryHistogramText("Vertices usage stats:", f.vertexHistogram, f.aboveVertices).c_str());
    comms::LogMessage("%s",
                      VolumeMemoryHistogramText("Triangles usage stats:", f.triangleHistogram, f.aboveTriangles).c_str());
}

// One pixel is one lattice step. Column 512 is x = 0 and row 512 is z = 0, so the picture spans
// -512 to 511 on both axes at the given height y. Returns false for an empty path, for an image
// without memory or when saving fails.
bool SaveVolumeSlice(VolumeObject& volume, int y, const char* path) {
    if (!path || !*path) return false;
    constexpr int kSize = 1024;
    comms::cImage image;
    ui::InitImageRGBA8(image, kSize, kSize);
    if (!image.data) return false;
    SampleCache cache;
    for (int i = 0; i < kSize; ++i) {
        uint8_t* row = image.data + size_t(i) * kSize * 4;
        for (int j = 0; j < kSize; ++j) {
            float s = volume.SampleTrilinearCached(float(j - kSize / 2), float(y), float(i - kSize / 2), false, cache) /
                      65535.0f;
            s = std::clamp(s, 0.0f, 1.0f);
            // The fraction is cut off, not rounded: a sample of 32768 gives the grey 127.
            const uint8_t g = uint8_t(s * 255.0f);
            row[4 * j] = row[4 * j + 1] = row[4 * j + 2] = g;
            row[4 * j + 3] = 255;
        }
    }
    return ui::SaveImageFile(image, path);
}

}  // namespace voxel
