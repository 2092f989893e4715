// Whole-volume copies (plain and mirrored), the raw voxel import and the
// shader variables dialog of a volume.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "paint/strokes/stroke_state.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/data/raw_voxels.h"
#include "voxel/render/shader_params.h"
#include "voxel/render/surface_frame.h"
#include "voxel/core/volume.h"
#include "comms/core/cio.h"

namespace voxel {
namespace {

using VolumeCopy = testing::VoxelScene;

// A cell sampling one field of the lattice point, with a one-triangle mesh.
VoxelCell* FilledCell(VolumeObject* v, int x, int y, int z) {
    // The samples are a plane in lattice coordinates, so neighbouring cells agree on the points
    // they share: sample i = 8 of cell x has the same value as sample i = 0 of cell x + 1. The
    // mirror test relies on this when a border point can be read from either cell.
    VoxelCell* c = v->GetCell(x, y, z, true);
    c->samples = v->AllocSampleBlock();
    // x runs fastest, then y, then z, so the last of the 729 samples has index 8 + 9 * (8 + 9 * 8)
    // = 728.
    for (int k = 0; k < 9; ++k)
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 9; ++i)
                c->samples[i + 9 * (j + 9 * k)] = uint16_t(300 + 7 * (8 * x + i) + 3 * (8 * y + j) + (8 * z + k));
    c->EnsureMesh();
    // The three corners, (1, 2, 3), (2, 2, 3) and (3, 2, 3), lie on one line. That is enough to
    // follow vertices and indices through a copy, but the triangle has no winding normal, so the
    // facing test builds its own.
    for (int i = 0; i < 3; ++i) c->mesh->vertices.Add(CellVertex{{float(i + 1), 2, 3}, {1, 0, 0}, kNoLatticeEdge, 0});
    for (uint16_t t : {0, 1, 2}) c->mesh->indices.Add(t);
    CellMeshLayer entry{};
    entry.Key = 5;
    c->mesh->layers.Add(entry);
    // One colour per vertex, told apart by the low byte: 0xF0, 0xF1, 0xF2. A layer whose colours
    // were reordered or cut short would show.
    for (int i = 0; i < 3; ++i) c->mesh->layers[0].Colors.Add(0xFF0000F0u + uint32_t(i));
    return c;
}

TEST_F(VolumeCopy, CopyTakesCellsMeshesAndTheVolumeState) {
    VolumeObject* a = NewVolume();
    VolumeObject* b = NewVolume();
    FilledCell(a, 2, -1, 0);
    a->vertexIdPool.lastIssued = 77;
    a->surfaceMode = 1;
    a->shaderParams.ShaderName.Set("Custom/Glass/mcubes");
    comms::cMat4 m;
    m.SetIdentity();
    m.At(3, 0) = 5;
    a->SetTransform(m);
    a->CopyInto(b, false);
    VoxelCell* c = b->FindCell(2, -1, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->samples, nullptr);
    // Index 728 is the upper corner of the cell, i = j = k = 8. For cell (2, -1, 0) that is
    // lattice point (24, 0, 8), hence 300 + 168 + 0 + 8 = 476. Testing the last sample shows the
    // copy reached the end of the block.
    EXPECT_EQ(c->samples[728], 300 + 7 * 24 + 3 * 0 + 8);
    ASSERT_NE(c->mesh, nullptr);
    EXPECT_EQ(c->mesh->indices[1], 1);
    ASSERT_EQ(c->mesh->layers.Count(), 1);
    EXPECT_EQ(c->mesh->layers[0].Colors[2], 0xFF0000F2u);
    EXPECT_EQ(b->vertexIdPool.lastIssued, 77);
    EXPECT_EQ(b->surfaceMode, 1);
    EXPECT_STREQ(b->shaderParams.ShaderName.c_str(), "Custom/Glass/mcubes");
    EXPECT_FLOAT_EQ(b->volumeToWorld.At(3, 0), 5);
}

// A copied cell comes with its mesh and colour layers: the copy marks it as
// an edited mesh, which the surface refresh keeps (bounds only) instead of
// polygonising it again, whether the source is in voxel or surface mode.
TEST_F(VolumeCopy, CopiedCellsKeepTheirCopiedMeshes) {
    // The symmetry flags are a global that CopyMirroredInto reads, so they outlive a test. They
    // are put back right after the copy, ahead of the ASSERT lines, because a failed ASSERT
    // returns at once and would leave the flag set for later tests.
    const int keep = paint::SymmetryFlags;
    for (int mirror : {0, 1})
        for (uint8_t surface : {uint8_t(0), uint8_t(1)}) {
            SCOPED_TRACE(::testing::Message() << "mirror " << mirror << " surface " << int(surface));
            VolumeObject* a = NewVolume();
            VolumeObject* b = NewVolume();
            FilledCell(a, 2, -1, 0);
            a->surfaceMode = surface;
            paint::SymmetryFlags = mirror;
            if (mirror)
                a->CopyMirroredInto(b, false);
            else
                a->CopyInto(b, false);
            paint::SymmetryFlags = keep;
            // Cell 2 covers lattice x from 16 to 24. Mirrored, that is -24 to -16, which is cell
            // -3 and not -2: a mirrored cell index is -1 - x.
            const uint32_t* kind = b->cellDirty.Get(KeyOf(mirror ? -3 : 2, -1, 0));
            ASSERT_NE(kind, nullptr);
            EXPECT_EQ(*kind, 2u);
        }
    // A voxel cell copied before it had a mesh is polygonised in the copy.
    VolumeObject* a = NewVolume();
    VolumeObject* b = NewVolume();
    // The cell keeps its samples and loses the mesh, so the copy has no mesh to protect and must
    // be marked with 1 instead of 2.
    FilledCell(a, 1, 1, 1)->FreeMesh();
    a->CopyInto(b, false);
    const uint32_t* kind = b->cellDirty.Get(KeyOf(1, 1, 1));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(*kind, 1u);
}

TEST_F(VolumeCopy, MirroredCopyReflectsThroughTheOrigin) {
    const int keep = paint::SymmetryFlags;
    VolumeObject* a = NewVolume();
    VolumeObject* b = NewVolume();
    FilledCell(a, 0, 0, 0);
    FilledCell(a, 1, 0, 0);
    // With no axis set the mirrored copy must do nothing, not fall back to a plain copy. This runs
    // first, while b is still empty, so that cell (-1, 0, 0) can't come from the x mirror below.
    paint::SymmetryFlags = 0;
    a->CopyMirroredInto(b, false);
    EXPECT_EQ(b->FindCell(-1, 0, 0), nullptr);  // no axis: nothing

    paint::SymmetryFlags = 1;  // mirror x
    a->CopyMirroredInto(b, false);
    paint::SymmetryFlags = keep;
    // Source cell 0 covers 0 to 8 and lands on -8 to 0, which is cell -1 as a whole. Lattice x = 0
    // is then held just as the upper border of cell -1, and no cell 0 may be made for it.
    EXPECT_EQ(b->FindCell(0, 0, 0), nullptr);
    VoxelCell* c0 = b->FindCell(-1, 0, 0);
    VoxelCell* c1 = b->FindCell(-2, 0, 0);
    ASSERT_NE(c0, nullptr);
    ASSERT_NE(c1, nullptr);
    // The sample of lattice x in whichever cell holds it (x on a cell's
    // lower face may stand only as the border copy of the cell below).
    auto at = [](VolumeObject* v, int x) {
        // Division rounded down, for negative x too: -3 gives -(10 / 8) = -1, -8 gives -(15 / 8) =
        // -1 and -11 gives -(18 / 8) = -2. A plain x / 8 would put -3 into cell 0.
        const int c = x >= 0 ? x / 8 : -((-x + 7) / 8);
        // Reads along the row y = 2, z = 1 of the cell. For x = -11 the cell is -2, which starts
        // at -16, so the index along x is 5.
        if (VoxelCell* cell = v->FindCell(c, 0, 0)) return cell->samples[(x - 8 * c) + 9 * (2 + 9 * 1)];
        // Holds just for x on a multiple of 8, where sample 8 of the cell below is the same
        // lattice point. In b this is the path for x = 0, since cell 0 is absent there.
        return v->FindCell(c - 1, 0, 0)->samples[8 + 9 * (2 + 9 * 1)];
    };
    // Lattice x = 0 stays at 0, x = 8 goes to -8, x = 11 to -11.
    for (int x : {0, 3, 8, 11}) EXPECT_EQ(at(b, -x), at(a, x)) << x;
    // Positions and normals flip on x; the second and third corners swap.
    EXPECT_FLOAT_EQ(c0->mesh->vertices[1].position[0], -2);
    // Vertex 1 was (2, 2, 3) and is now (-2, 2, 3): the position is negated as it stands, not
    // reckoned from the cell's corner, and the axes that aren't mirrored keep their values.
    EXPECT_FLOAT_EQ(c0->mesh->vertices[1].position[1], 2);
    EXPECT_FLOAT_EQ(c0->mesh->vertices[1].normal[0], -1);
    // The winding is turned in the index list, 0, 1, 2 to 0, 2, 1, while the vertices keep their
    // places. The colours are stored per vertex, so they must stay in their old order as well.
    EXPECT_EQ(c0->mesh->indices[1], 2);
    EXPECT_EQ(c0->mesh->indices[2], 1);
    EXPECT_EQ(c0->mesh->layers[0].Colors[0], 0xFF0000F0u);
}

// Every mirrored copy of a triangle faces where the mirror sends its face:
// the winding normal of the copy is the source's (1, 1, 1) with the signs of
// the mirrored axes flipped, whatever number of axes is mirrored.
TEST_F(VolumeCopy, MirroredCopyKeepsTrianglesFacingOutwards) {
    const int keep = paint::SymmetryFlags;
    struct Case {
        int flags;
        float nx, ny, nz;
    };
    // Bit 1 mirrors x, bit 2 y and bit 4 z. One or three mirrored axes reverse the winding, so two
    // corners must swap. Two axes amount to a half turn, and a swap there would turn the triangle
    // inside out. Cases 3, 5 and 6 catch a copy that swaps for any mirror at all.
    const Case cases[] = {{1, -1, 1, 1}, {2, 1, -1, 1}, {4, 1, 1, -1}, {3, -1, -1, 1},
                          {5, -1, 1, -1}, {6, 1, -1, -1}, {7, -1, -1, -1}};
    for (const Case& c : cases) {
        VolumeObject* a = NewVolume();
        VolumeObject* b = NewVolume();
        VoxelCell* cell = a->GetCell(0, 0, 0, true);
        cell->EnsureMesh();
        // With these corners the edges are (-1, 1, 0) and (-1, 0, 1), whose cross product is (1,
        // 1, 1). No component is zero, so a wrong sign on any axis shows.
        const float corners[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (const auto& p : corners)
            cell->mesh->vertices.Add(CellVertex{{p[0], p[1], p[2]}, {0.577f, 0.577f, 0.577f}, kNoLatticeEdge, 0});
        for (uint16_t t : {0, 1, 2}) cell->mesh->indices.Add(t);
        a->surfaceMode = 1;
        paint::SymmetryFlags = c.flags;
        a->CopyMirroredInto(b, false);
        paint::SymmetryFlags = keep;
        VoxelCell* m = b->FindCell(c.flags & 1 ? -1 : 0, c.flags & 2 ? -1 : 0, c.flags & 4 ? -1 : 0);
        ASSERT_TRUE(m && m->mesh && m->mesh->indices.Count() == 3) << c.flags;
        // Corners are fetched through the index list, since the winding lives there; reading
        // vertices 0, 1, 2 directly would miss the swap.
        const float* p0 = m->mesh->vertices[m->mesh->indices[0]].position;
        const float* p1 = m->mesh->vertices[m->mesh->indices[1]].position;
        const float* p2 = m->mesh->vertices[m->mesh->indices[2]].position;
        const float u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        // Cross product of the two edges, compared with the case. For an x mirror with swapped
        // corners the edges are (1, 0, 1) and (1, 1, 0), which give (-1, 1, 1). Without the swap
        // every sign would be the opposite.
        EXPECT_FLOAT_EQ(u[1] * v[2] - u[2] * v[1], c.nx) << c.flags;
        EXPECT_FLOAT_EQ(u[2] * v[0] - u[0] * v[2], c.ny) << c.flags;
        EXPECT_FLOAT_EQ(u[0] * v[1] - u[1] * v[0], c.nz) << c.flags;
    }
}

// Gives each test a temporary folder of its own and helpers that put raw voxel files into it. The
// folder is made after the scene is set up and removed before the scene is torn down.
class RawVoxels : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        folder = testing_support::MakeTempDir("quil_raw_");
    }
    void TearDown() override {
        testing_support::RemoveTree(folder);
        VoxelScene::TearDown();
    }
    std::string Put(const char* name, const std::string& bytes) {
        testing_support::PutFile(folder, name, bytes);
        return folder + "/" + name;
    }
    // A file of that many bytes, holes and all.
    std::string Sized(const char* name, long bytes) {
        const std::string path = folder + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        // Extends the empty file to the wanted length without writing any data, which is enough
        // where just the file size matters.
        EXPECT_EQ(ftruncate(fileno(f), bytes), 0);
        std::fclose(f);
        return path;
    }
    // Builds a file image with a 20-byte header of five 32-bit words, tag, three sizes and bits
    // per sample, followed by the n bytes of samples as they lie in memory.
    static std::string Tagged(uint32_t x, uint32_t y, uint32_t z, uint32_t bits, const void* samples, size_t n) {
        std::string s(20, '\0');
        const uint32_t head[5] = {MakeFourCC("RVOX"), x, y, z, bits};
        std::memcpy(s.data(), head, 20);
        s.append(static_cast<const char*>(samples), n);
        return s;
    }
    std::string folder;
};

TEST_F(RawVoxels, HeadersAndGuessedLayouts) {
    // A slice is taken as 256 x 256, so one 8-bit slice is 65536 bytes. 16 MiB makes 256 such
    // units, or 128 slices of 16 bits; 257 units can't be paired and stay 8-bit. One byte beyond
    // three units fits no whole slice, so nothing is guessed.
    struct Case {
        long bytes;
        bool guessed;
        int bits, slices;
    } cases[] = {
        {16L << 20, true, 1, 128},  // 256 units of 64 KiB: 16-bit slices
        {16842752L, true, 0, 257},  // 257 units: 8-bit slices
        {65536L * 3 + 1, false, 9, 9},
    };
    for (const Case& c : cases) {
        const std::string path = Sized("guess.raw", c.bytes);
        // 9 is a marker: an output that still reads 9 afterwards was not written.
        int header = 9, bits = 9, x = 9, y = 9, z = 9;
        // False means that no header was found, even when a layout was guessed from the size. A
        // caller has to look at the outputs to tell a guess from a failure, and the header size
        // stays as the caller set it.
        EXPECT_FALSE(ReadRawVoxelHeader(path.c_str(), header, bits, x, y, z));
        EXPECT_EQ(bits, c.bits) << c.bytes;
        EXPECT_EQ(z, c.slices) << c.bytes;
        EXPECT_EQ(x, c.guessed ? 256 : 9);
        EXPECT_EQ(header, 9);
    }
    const uint16_t samples[8] = {};
    const std::string tagged = Put("t.rawvox", Tagged(2, 2, 2, 16, samples, sizeof samples));
    int header = 0, bits = 0, x = 0, y = 0, z = 0;
    EXPECT_TRUE(ReadRawVoxelHeader(tagged.c_str(), header, bits, x, y, z));
    EXPECT_EQ(header, 20);
    // A header yields the width in bits, here 16, whereas a guess yields an index, 0 for 8-bit and
    // 1 for 16-bit. ImportVoxParams takes the index, so a width from a header must go through
    // RawBitsIndex first.
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(x * y * z, 8);
    EXPECT_FALSE(ReadRawVoxelHeader((folder + "/none").c_str(), header, bits, x, y, z));
}

TEST_F(RawVoxels, ImportMergesByMaximumAndScales) {
    VolumeObject* v = NewVolume();
    // 4 x 2 x 2 samples of 32-bit floats; values past 1 saturate.
    const float values[16] = {0, 0.25f, 0.5f, 3.0f, 1, 1, 1, 1, 0, 0, 0, 0, -2, 0.5f, 0.5f, 0.5f};
    const std::string path = Put("f.rawvox", Tagged(4, 2, 2, 32, values, sizeof values));
    ImportVoxParams p;
    // Bits index 2 selects 32-bit floats, and HeaderSize makes the import skip the 20 bytes of the
    // tag block.
    p.Bits = 2, p.SizeX = 4, p.SizeY = 2, p.SizeZ = 2, p.HeaderSize = 20;
    ASSERT_TRUE(ImportRawVoxelFile(*v, path.c_str(), p));
    SampleCache cache;
    // Centred: file (i, j, k) at lattice (i - 2, j - 1, k - 1).
    EXPECT_EQ(v->GetLatticeSample(1, -1, -1, cache, false), 65535);
    // File sample (2, 0, 0) is 0.5, and 0.5 * 65535 = 32767.5 is cut down to 32767, not rounded
    // up.
    EXPECT_EQ(v->GetLatticeSample(0, -1, -1, cache, false), 32767);
    EXPECT_EQ(v->GetLatticeSample(-2, -1, 0, cache, false), 0);
    // Snapshot of the whole 4 x 2 x 2 block. Since samples merge by maximum, importing the same
    // data again has to leave each of the 16 values as it was; adding would not.
    std::vector<uint16_t> before;
    for (int k = -1; k <= 0; ++k)
        for (int j = -1; j <= 0; ++j)
            for (int i = -2; i <= 1; ++i) before.push_back(v->GetLatticeSample(i, j, k, cache, false));
    // A second import changes nothing; a lower slice position raises values.
    ASSERT_TRUE(ImportRawVoxelFile(*v, path.c_str(), p));
    std::vector<uint16_t> again;
    for (int k = -1; k <= 0; ++k)
        for (int j = -1; j <= 0; ++j)
            for (int i = -2; i <= 1; ++i) again.push_back(v->GetLatticeSample(i, j, k, cache, false));
    EXPECT_EQ(again, before);
    p.SlicePosition = 25;  // factor 2
    ASSERT_TRUE(ImportRawVoxelFile(*v, path.c_str(), p));
    // File sample (1, 0, 0) is 0.25. Doubled it becomes 0.5, so the stored value rises to 32767,
    // and the merge keeps it because it is the larger one.
    EXPECT_EQ(v->GetLatticeSample(-1, -1, -1, cache, false), 32767);
}

TEST_F(RawVoxels, ParametersThatDoNotFitTheFileAreRefused) {
    VolumeObject* v = NewVolume();
    // Exactly 4 x 4 x 4 bytes, so the first case uses the file up to its last byte and one byte
    // more of anything is too much.
    const std::string path = Put("b.raw", std::string(64, '\x80'));
    // The sizes are chosen to fool a check on the product alone: -4 * -4 * 4 is 64 again, and 2^20
    // cubed is 2^60, which wraps to 0 in 32 bits and would seem to fit. So the sign is tested per
    // axis and the total is worked out in 64 bits.
    struct Case {
        const char* what;
        int bits, x, y, z, header;
        float slice;
        bool ok;
    } cases[] = {
        {"fits", 0, 4, 4, 4, 0, 50, true},
        {"16-bit needs twice the bytes", 1, 4, 4, 4, 0, 50, false},
        {"header pushes past the end", 0, 4, 4, 4, 1, 50, false},
        {"zero size", 0, 0, 4, 4, 0, 50, false},
        {"negative size", 0, -4, -4, 4, 0, 50, false},
        {"bits outside the list", 3, 4, 4, 4, 0, 50, false},
        {"slice position 0", 0, 4, 4, 4, 0, 0, false},
        {"64-bit size check", 0, 1 << 20, 1 << 20, 1 << 20, 0, 50, false},
    };
    for (const Case& c : cases) {
        ImportVoxParams p;
        p.Bits = c.bits, p.SizeX = c.x, p.SizeY = c.y, p.SizeZ = c.z, p.HeaderSize = c.header;
        p.SlicePosition = c.slice;
        // CheckRawVoxelParams returns a message, empty when the parameters fit. The import has to
        // come to the same verdict on its own, as it can be called without the check.
        EXPECT_EQ(CheckRawVoxelParams(path.c_str(), p).empty(), c.ok) << c.what;
        EXPECT_EQ(ImportRawVoxelFile(*v, path.c_str(), p), c.ok) << c.what;
    }
    SampleCache cache;
    // An 8-bit sample is widened over the full range: 128 * 65535 / 255 = 32896, or 0x8080. A
    // shift by eight bits would give 0x8000.
    EXPECT_EQ(v->GetLatticeSample(0, 0, 0, cache, false), uint16_t(0x80 * 65535 / 255));
}

// A cell of the volume filled by value(lattice x, y, z), its flags from its samples.
template <class F>
void FillCell(VolumeObject* v, int x, int y, int z, F value) {
    // Works on a new cell as well as an existing one. The ninth sample on each axis is filled too,
    // from the lattice position it shares with the next cell, so cells filled by the same function
    // match at their borders.
    VoxelCell* c = v->GetCell(x, y, z, true);
    if (!c->samples) c->samples = v->AllocSampleBlock();
    for (int k = 0; k < 9; ++k)
        for (int j = 0; j < 9; ++j)
            for (int i = 0; i < 9; ++i) c->samples[i + 9 * (j + 9 * k)] = value(8 * x + i, 8 * y + j, 8 * z + k);
    c->CompactIfUniform(false, false);
}

// A file that can't be opened comes back as an empty string, so the size checks of the callers
// fail instead of the read.
std::string ReadAll(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

TEST_F(RawVoxels, ExportWritesTheBoxOfTheFilledCellsInEachEncoding) {
    VolumeObject* v = NewVolume();
    // One cell holding 0x8000 at its first point and 0x4000 elsewhere.
    FillCell(v, 1, 0, -1, [](int x, int y, int z) { return uint16_t(x == 8 && y == 0 && z == -8 ? 0x8000 : 0x4000); });
    // An all-outside cell counts for no box.
    FillCell(v, 5, 5, 5, [](int, int, int) { return uint16_t(0x100); });
    // The first sample is 0x8000 in each encoding: one byte 0x80, two bytes with the low one
    // first, or the float 32768 / 65535. The explicit string lengths matter, since the 16-bit
    // bytes start with a zero that would otherwise end the string.
    struct Case {
        int bits;
        size_t sampleBytes;
        std::string first;
    } cases[] = {
        {8, 1, std::string("\x80", 1)},
        {16, 2, std::string("\x00\x80", 2)},
        {32, 4, [] {
             const float f = 32768.0f / 65535.0f;
             return std::string(reinterpret_cast<const char*>(&f), 4);
         }()},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/one.rawvox";
        ASSERT_TRUE(WriteRawVoxels(*v, path.c_str(), c.bits, true)) << c.bits;
        const std::string bytes = ReadAll(path);
        // 512 is 8 x 8 x 8: the ninth border layer is not exported. Had cell (5, 5, 5) counted,
        // the box would span 5 x 6 x 7 cells.
        ASSERT_EQ(bytes.size(), 20 + 512 * c.sampleBytes) << c.bits;
        // The letters of the RVOX tag appear reversed because the tag is stored as one 32-bit
        // word, low byte first.
        EXPECT_EQ(bytes.substr(0, 4), "XOVR");
        uint32_t head[5];
        std::memcpy(head, bytes.data(), 20);
        EXPECT_EQ(head[1], 8u);
        EXPECT_EQ(head[2], 8u);
        EXPECT_EQ(head[3], 8u);
        EXPECT_EQ(head[4], uint32_t(c.bits));
        EXPECT_EQ(bytes.substr(20, c.sampleBytes), c.first) << c.bits;
    }
    // Without the header only the samples; an empty volume writes nothing.
    const std::string bare = folder + "/bare.raw";
    ASSERT_TRUE(WriteRawVoxels(*v, bare.c_str(), 8, false));
    EXPECT_EQ(ReadAll(bare).size(), 512u);
    const std::string none = folder + "/none.rawvox";
    // Nothing to export counts as failure and must not leave an empty file behind.
    EXPECT_FALSE(WriteRawVoxels(*NewVolume(), none.c_str(), 16, true));
    EXPECT_EQ(access(none.c_str(), F_OK), -1);
    EXPECT_FALSE(WriteRawVoxels(*v, none.c_str(), 12, true));
}

TEST_F(RawVoxels, ExportedFileReadsBackAsTheSameLattice) {
    VolumeObject* a = NewVolume();
    // Each axis has its own weight, so swapped axes or a shift by one point change the values. The
    // largest value compared, at (15, 15, 7), is 43700, well within 16 bits.
    auto field = [](int x, int y, int z) { return uint16_t(25000 + 900 * x + 300 * y + 100 * z); };
    // Three cells in an L shape. The box is 2 x 2 x 1 cells, 16 x 16 x 8 points, so the corner
    // cell (1, 1, 0) that was not filled is exported and compared as well.
    FillCell(a, 0, 0, 0, field);
    FillCell(a, 1, 0, 0, field);
    FillCell(a, 0, 1, 0, field);
    const std::string path = folder + "/back.rawvox";
    ASSERT_TRUE(WriteRawVoxels(*a, path.c_str(), 16, true));
    int header = 0, bits = 0, x = 0, y = 0, z = 0;
    ASSERT_TRUE(ReadRawVoxelHeader(path.c_str(), header, bits, x, y, z));
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 16);
    EXPECT_EQ(z, 8);
    ImportVoxParams p;
    p.HeaderSize = header, p.Bits = RawBitsIndex(bits), p.SizeX = x, p.SizeY = y, p.SizeZ = z;
    VolumeObject* b = NewVolume();
    ASSERT_TRUE(ImportRawVoxelFile(*b, path.c_str(), p));
    // The import centres the block: file (i, j, k) lands at (i - 8, j - 8, k - 4).
    SampleCache ca, cb;
    // Counts mismatches over all 2048 points, so a failure reports one number instead of a line
    // for each point.
    int differ = 0;
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i)
                differ += a->GetLatticeSample(i, j, k, ca, false) != b->GetLatticeSample(i - 8, j - 8, k - 4, cb, false);
    EXPECT_EQ(differ, 0);
}

// Runs each test with a fresh temporary folder as both the working directory and the program's
// folder, so relative shader paths end up in there. Both are process-wide and are put back in
// TearDown before the folder is removed.
class ShaderVariables : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        folder = testing_support::MakeTempDir("quil_shadervars_");
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        // Relative names lie in the program's folder: the shader folders too.
        savedProgram = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(folder.c_str()).text);
    }
    void TearDown() override {
        comms::cIO::DefaultSource()->SetFolder(savedProgram.c_str());
        ASSERT_EQ(chdir(saved), 0);
        testing_support::RemoveTree(folder);
        VoxelScene::TearDown();
    }
    // ExParams holds pointers, so two parameter sets could end up sharing one variable; the copy
    // test checks that they don't.
    static void AddVariable(VoxShaderParams& p, const char* id) {
        auto* e = new ExShaderParam();
        e->ID.Set(id);
        p.ExParams.Add(e);
    }
    std::string folder, savedProgram;
    char saved[4096] = {0};
};

TEST_F(ShaderVariables, CopyLeavesExactlyTheSourceVariables) {
    VoxShaderParams a, b;
    a.ShaderName.Set("Custom/A/mcubes");
    a.Textures[3] = 12;
    AddVariable(a, "Gloss");
    // The target starts with more variables than the source. A copy that appended would leave
    // four, and one that overwrote in place would leave three.
    for (const char* id : {"X", "Y", "Z"}) AddVariable(b, id);
    a.CopyTo(b);
    EXPECT_STREQ(b.ShaderName.c_str(), "Custom/A/mcubes");
    EXPECT_EQ(b.Textures[3], 12);
    ASSERT_EQ(b.ExParams.Count(), 1);
    EXPECT_STREQ(b.ExParams[0]->ID.c_str(), "Gloss");
    // The copy must have a variable object of its own, or editing one set would change the other.
    EXPECT_NE(b.ExParams[0], a.ExParams[0]);
}

TEST_F(ShaderVariables, OnlyOkWritesAndOnlyInsideTheShaderFolder) {
    const bool incremental = IncrementalRender;
    VoxShaderParams p;
    AddVariable(p, "Gloss");
    // The file name is the shader name with its last part replaced by Variables.xml. The third
    // path is the one a shader called notashader would itself occupy. Each case probes all three,
    // so a file in the wrong place is noticed too.
    const char* const files[] = {"Shaders/Custom/A/Variables.xml", "Shaders/Variables.xml", "Shaders/Custom/A/notashader"};
    struct Case {
        const char* name;
        int button;
        bool save;
        const char* written;  // null: no file
    } cases[] = {
        {"Custom/A/mcubes", 2, true, nullptr},                   // "Cancel"
        {"Custom/A/mcubes", 1, false, nullptr},                  // not asked to save
        {"Custom/A/mcubes", 1, true, "Shaders/Custom/A/Variables.xml"},
        {"mcubes", 1, true, "Shaders/Variables.xml"},            // the base shader
        {"../../escape/mcubes", 1, true, nullptr},               // leaves "Shaders/"
        {"/abs/mcubes", 1, true, nullptr},
        {"Custom/A/notashader", 1, true, nullptr},               // would overwrite that file
    };
    for (const Case& c : cases) {
        // Every case starts from an empty tree with the shader folder in place. No file can be
        // left from an earlier case, and a refused name can't pass merely because the folder was
        // missing.
        testing_support::RemoveTree(folder + "/Shaders");
        testing_support::RemoveTree(folder + "/escape");
        std::system(("mkdir -p " + folder + "/Shaders/Custom/A").c_str());
        p.ShaderName.Set(c.name);
        // The answer has to be set up before EditVariables opens its dialog. Button 1 is OK, 2 is
        // Cancel.
        testing_support::ModalAnswers answers({c.button});
        p.EditVariables(c.save);
        // Exactly one dialog, also for names that are refused: the refusal raises no further
        // question.
        ASSERT_EQ(answers.asked.size(), 1u) << c.name;
        // The null test comes first because a std::string must not be built from a null pointer;
        // for such cases none of the paths may exist.
        for (const char* f : files)
            EXPECT_EQ(testing_support::PathExists(folder + "/" + f), c.written && std::string(c.written) == f)
                << c.name << " " << c.button << " " << f;
        if (c.written) {
            // The variable's ID stands in the written text.
            const std::string text = testing_support::ReadFile(folder + "/" + c.written);
            EXPECT_NE(text.find("Gloss"), std::string::npos) << c.name;
        }
        // From Shaders/, the name with two steps up leads out of the temporary folder to a sibling
        // of it, which the list of paths above doesn't cover.
        EXPECT_FALSE(testing_support::PathExists(folder + "/../escape/Variables.xml"));
        // The global render flag must have its earlier value again however the dialog ended.
        EXPECT_EQ(IncrementalRender, incremental);
    }
    // No variables: the "NoParamsToEdit" dialog.
    VoxShaderParams none;
    testing_support::ModalAnswers answers({2});
    none.EditVariables(false);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_NE(answers.asked[0].find("NoParamsToEdit"), std::string::npos);
}

}  // namespace
}  // namespace voxel
