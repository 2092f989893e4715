/*
 * Checks how an undo step, made of a pen state, a layer list and per-face snapshots, is written to
 * a byte stream and read back. The fixture gives the scene two faces and fills the global stroke
 * state; Step turns an item into bytes, and ReadStep turns bytes, whole or cut short, into a
 * second item. Tests hold the bytes against offsets worked out by hand, then compare what was read
 * with what was written. Stroke state and undo flags outlive a test, so TearDown resets them.
 * Snapshot buffers are raw memory, which the tests release through FreeAll. The last test covers
 * the scene's source coordinate chunk in the same way.
 */
#include "scene/model/backup_item.h"

#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"

namespace scene {
namespace {

using comms::cVec3;

// Byte i is seed + 7 * i modulo 256, so seed 1 gives 1, 8, 15. As 7 is odd, no value repeats
// within 256 bytes, and a buffer read back at a small wrong offset does not compare equal.
void* Filled(size_t bytes, uint8_t seed) {
    auto* p = static_cast<uint8_t*>(::operator new(bytes));
    for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t(seed + i * 7);
    return p;
}

// Copies instead of casting the pointer, because words in a step need not be aligned: the text
// before them can have any length.
uint32_t WordAt(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Two faces with patches of 2 x 2 and 3 x 1 micro-vertices, a layer list
// text, and a pen state whose every value is distinct.
class BackupItemTest : public ::testing::Test {
protected:
    PaintScene s;

    void SetUp() override {
        // The size only selects the patch shape: 4 stands for 2 x 2 and 3 for 3 x 1. Different
        // micro-vertex counts make the two faces' buffers differ in length, so a mix-up of faces
        // shifts the bytes that follow.
        for (int size : {4, 3}) {
            FacePatch p;
            p.Width = int16_t(size == 4 ? 2 : 3);
            p.Height = int16_t(size == 4 ? 2 : 1);
            s.Faces.Add(p);
        }
        s.CurrentLayerId = 5;
        s.LayerListXml.Set("5\n<Layers/>");
        SetPen();
    }
    // Static and free of fixture state, so a test can call it again after it has reset or restored
    // the pen. Each copy array has its own hundred or ten, and the index is added to it:
    // CopyRef[2].x is 302.
    static void SetPen() {
        paint::ResetStrokeState();
        paint::StrokeState& pen = paint::Stroke;
        pen.Radius = 1.5f;
        pen.PrevRadius = 2.5f;
        pen.CurPoint = cVec3(1, 2, 3);
        pen.PrevPoint = cVec3(4, 5, 6);
        pen.RefPoint = cVec3(7, 8, 9);
        pen.Centre = cVec3(10, 11, 12);
        pen.PenNormal = cVec3(0, 0, 1);
        pen.StripOffset = 0.25f;
        pen.PrevStripOffset = 0.75f;
        for (int i = 0; i < 8; ++i) {
            const float f = float(i);
            pen.CopyCur[i] = cVec3(100 + f, 0, 0);
            pen.CopyPrev[i] = cVec3(200 + f, 0, 0);
            pen.CopyRef[i] = cVec3(300 + f, 0, 0);
            pen.CopyCentre[i] = cVec3(400 + f, 0, 0);
            pen.CopyNormal[i] = cVec3(500 + f, 0, 0);
            pen.CopyStripOffset[i] = 10 + f;
            pen.CopyPrevStripOffset[i] = 20 + f;
        }
    }
    void TearDown() override {
        paint::ResetStrokeState();
        // PenStateOrderWithAndWithoutReplay ends with undoing at 1; left set, it would change the
        // pen values that later tests write.
        UndoStore().undoing = UndoStore().redoing = 0;
    }

    // Face 0 with its layer texels only; face 1 with all three buffers,
    // already written, its spare byte set.
    void AddSnapshots(OneBackupItem& item) {
        FaceLayerSnapshot a;
        a.face = 0;
        a.layerId = 5;
        // Buffer sizes are micro-vertices times bytes per element: 24 for layer texels, 12 for
        // scratch and base normals, 4 for coverage. Face 0 has 4 micro-vertices, so its texels
        // take 96 bytes.
        a.layerTexels = Filled(4 * 24, 1);
        a.scratch = Filled(4 * 12, 2);  // never stored
        a.cornerPositions[3][2] = 1.25f;
        FaceLayerSnapshot b;
        b.face = 1;
        b.layerId = 2;
        b.layerTexels = Filled(3 * 24, 3);
        b.coverage = Filled(3 * 4, 4);
        b.baseNormals = Filled(3 * 12, 5);
        b.cornerNormals[0][1] = -1.0f;
        b.written = 1;
        b.spare = 7;
        item.Snapshots.Add(a);
        item.Snapshots.Add(b);
    }
    // Written and read items have separate buffers, so a test that fills both calls this for both.
    static void FreeAll(OneBackupItem& item) {
        for (FaceLayerSnapshot& e : item.Snapshots) e.FreeBuffers();
    }
    // The step as the undo store keeps it: a flag word, then the body.
    std::vector<uint8_t> Step(const OneBackupItem& item, uint32_t flag = 1) {
        // Write produces the body alone, while Read takes the flag word too and keeps it in Flag;
        // the flag therefore has to be put in front here.
        MemoryBinStream m;
        m.WriteDWORD(int(flag));
        item.Write(m);
        return std::vector<uint8_t>(m.Data(), m.Data() + m.Size());
    }
    // Feeds only the first length bytes to Read, which lets a test cut a step anywhere.
    void ReadStep(OneBackupItem& item, const std::vector<uint8_t>& bytes, size_t length) {
        MemoryBinStream m;
        if (length) m.Write(bytes.data(), int(length));
        m.SetReadPos(0);
        // Must be set before Read: a step stores no buffer sizes, only face numbers, and the sizes
        // follow from the patches of the scene's faces.
        item.Scene = &s;
        item.Read(m);
    }
};

TEST_F(BackupItemTest, ImageIsTheStoredLayoutNotTheRecord) {
    EXPECT_EQ(sizeof(FaceLayerSnapshot), 144u);  // four pointers on x86-64
    FaceLayerSnapshot full;
    // The address is never followed, since only the image is written here and no buffer contents.
    full.layerTexels = full.scratch = full.baseNormals = full.coverage = reinterpret_cast<void*>(0x100000000ull);
    full.layerId = -3;
    full.cornerPositions[0][0] = 2.0f;
    full.cornerNormals[3][2] = -0.5f;
    full.face = 77;
    full.written = 1;
    full.spare = 0xA5;
    // Values that must not reach the image: the two bytes after the spare one are expected as zero
    // below.
    full.reserved[0] = full.reserved[1] = 0xEE;
    MemoryBinStream m;
    WriteSnapshotImage(m, full, SnapshotBuffers{true, true, true});
    ASSERT_EQ(m.Size(), kSnapshotImageBytes);
    const uint8_t* p = m.Data();
    // Presence words, not addresses (this one's low 32 bits are all zero).
    EXPECT_EQ(WordAt(p + 0), 1u);
    EXPECT_EQ(WordAt(p + 4), 0u);  // the work area is never stored
    EXPECT_EQ(WordAt(p + 8), 1u);
    EXPECT_EQ(WordAt(p + 12), 1u);
    EXPECT_EQ(int32_t(WordAt(p + 16)), -3);
    EXPECT_EQ(std::bit_cast<float>(WordAt(p + 20)), 2.0f);
    // The positions start at 20 and take 4 corners * 3 floats * 4 bytes = 48, so the normals start
    // at 68. Element [3][2] is float 3 * 3 + 2 = 11, at byte 44 of them, and the face number
    // follows at 68 + 48 = 116.
    EXPECT_EQ(std::bit_cast<float>(WordAt(p + 68 + 44)), -0.5f);
    EXPECT_EQ(WordAt(p + 116), 77u);
    EXPECT_EQ(p[120], 1);
    EXPECT_EQ(p[121], 0xA5);
    EXPECT_EQ(p[122], 0);
    EXPECT_EQ(p[123], 0);

    FaceLayerSnapshot back;
    back.scratch = &back;  // any leftover is cleared
    SnapshotBuffers follow;
    m.SetReadPos(0);
    ASSERT_TRUE(ReadSnapshotImage(m, back, follow));
    // The image tells only which buffers come after it. The pointers stay null until the caller
    // has read those buffers.
    EXPECT_TRUE(follow.layerTexels && follow.coverage && follow.baseNormals);
    EXPECT_EQ(back.layerTexels, nullptr);
    EXPECT_EQ(back.scratch, nullptr);
    EXPECT_EQ(back.spare, 0xA5);
    EXPECT_EQ(back.face, 77);
    EXPECT_EQ(back.cornerNormals[3][2], -0.5f);
    EXPECT_FALSE(ReadSnapshotImage(m, back, follow));  // nothing left
}

TEST_F(BackupItemTest, EmptyItemWritesThePenStateLayerAndAZeroCount) {
    OneBackupItem item;
    item.Scene = &s;
    s.LayerListXml.Set("");
    const std::vector<uint8_t> step = Step(item);
    // Flag word, pen state, layer id, text length, the text's single zero byte, and the snapshot
    // count.
    ASSERT_EQ(step.size(), size_t(4 + kBackupPenStateBytes + 4 + 4 + 1 + 4));
    const uint8_t* tail = step.data() + 4 + kBackupPenStateBytes;
    EXPECT_EQ(WordAt(tail), 5u);      // current layer
    EXPECT_EQ(WordAt(tail + 4), 1u);  // empty text: n = 1 and its zero
    EXPECT_EQ(tail[8], 0);
    EXPECT_EQ(WordAt(tail + 9), 0u);  // k

    OneBackupItem back;
    ReadStep(back, step, step.size());
    EXPECT_EQ(back.Snapshots.Count(), 0);
    EXPECT_EQ(back.Flag, 1);
}

TEST_F(BackupItemTest, PenStateOrderWithAndWithoutReplay) {
    for (bool replay : {false, true}) {
        // The flag stays set over both the writing and the reading of the step. With it the radius
        // is 2.5, the previous one; without it 1.5, the current one. The second and third points
        // shift in the same way.
        UndoStore().undoing = replay ? 1 : 0;
        OneBackupItem item;
        item.Scene = &s;
        OneBackupItem back;
        // The flag word is 0 here, but it takes four bytes whatever its value, so the length of a
        // step with flag 1 fits as well.
        ReadStep(back, Step(item, 0), Step(item).size());
        const paint::StrokeState& pen = paint::Stroke;
        EXPECT_EQ(back.Flag, 0);
        EXPECT_EQ(back.Radius, replay ? pen.PrevRadius : pen.Radius);
        EXPECT_EQ(back.V1[0], pen.CurPoint.x);
        EXPECT_EQ(back.V2[0], replay ? pen.PrevPoint.x : pen.CurPoint.x);
        EXPECT_EQ(back.V3[0], replay ? pen.RefPoint.x : pen.PrevPoint.x);
        EXPECT_EQ(back.V4[0], pen.Centre.x);
        EXPECT_EQ(back.V5[2], pen.PenNormal.z);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(back.M1[i][0], pen.CopyCur[i].x);
            EXPECT_EQ(back.M2[i][0], replay ? pen.CopyPrev[i].x : pen.CopyCur[i].x);
            EXPECT_EQ(back.M3[i][0], replay ? pen.CopyRef[i].x : pen.CopyPrev[i].x);
            EXPECT_EQ(back.M4[i][0], pen.CopyCentre[i].x);
            EXPECT_EQ(back.M5[i][0], pen.CopyNormal[i].x);
            // The second pen word's copies arrive in the first's.
            EXPECT_EQ(std::bit_cast<float>(back.N1[i]), pen.CopyStripOffset[i]);
        }
        EXPECT_EQ(std::bit_cast<float>(back.I1), pen.StripOffset);

        // Restoring: the strip offset of then becomes the previous one, and
        // the previous radius the restored one.
        const cVec3 cur = pen.CurPoint;
        // pen refers to the global state that the reset below clears, so the expected values have
        // to be copied out before it.
        const float strip = pen.StripOffset, radius = back.Radius;
        paint::ResetStrokeState();
        back.RestorePenState();
        EXPECT_EQ(paint::Stroke.CurPoint, cur);
        EXPECT_EQ(paint::Stroke.PrevStripOffset, strip);
        // CopyStripOffset[3] was 10 + 3 = 13, and it comes back as the previous offset of that
        // copy.
        EXPECT_EQ(paint::Stroke.CopyPrevStripOffset[3], 13.0f);
        EXPECT_EQ(paint::Stroke.Radius, radius);
        EXPECT_EQ(paint::Stroke.PrevRadius, radius);
        EXPECT_EQ(paint::Stroke.CopyNormal[2].x, 502.0f);
        // The reset and the partial restore have left other values in the pen; the next round
        // needs the full set again.
        SetPen();
    }
}

TEST_F(BackupItemTest, SnapshotsRoundTripByteForByte) {
    OneBackupItem item;
    item.Scene = &s;
    AddSnapshots(item);
    const std::vector<uint8_t> step = Step(item);
    const size_t textBytes = std::strlen("5\n<Layers/>") + 1;
    // The 8 is the layer id and the text length, the 4 after the text is the snapshot count. The
    // text is 11 characters and a zero, and the buffers add 96 + 72 + 12 + 36 = 216 bytes.
    const size_t expected = 4 + kBackupPenStateBytes + 8 + textBytes + 4 + 2 * kSnapshotImageBytes + 4 * 24 +
                            3 * 24 + 3 * 4 + 3 * 12;
    ASSERT_EQ(step.size(), expected);
    // The first image announces its texels alone, and they follow it.
    const uint8_t* first = step.data() + 4 + kBackupPenStateBytes + 8 + textBytes + 4;
    EXPECT_EQ(WordAt(first), 1u);
    EXPECT_EQ(WordAt(first + 8), 0u);
    EXPECT_EQ(WordAt(first + 12), 0u);
    EXPECT_EQ(std::memcmp(first + kSnapshotImageBytes, item.Snapshots[0].layerTexels, 96), 0);

    OneBackupItem back;
    ReadStep(back, step, step.size());
    ASSERT_EQ(back.Snapshots.Count(), 2);
    const FaceLayerSnapshot& a = back.Snapshots[0];
    const FaceLayerSnapshot& b = back.Snapshots[1];
    EXPECT_EQ(std::memcmp(a.layerTexels, item.Snapshots[0].layerTexels, 96), 0);
    EXPECT_EQ(a.coverage, nullptr);
    EXPECT_EQ(a.baseNormals, nullptr);
    EXPECT_EQ(a.scratch, nullptr);
    EXPECT_EQ(a.cornerPositions[3][2], 1.25f);
    EXPECT_EQ(std::memcmp(b.layerTexels, item.Snapshots[1].layerTexels, 72), 0);
    EXPECT_EQ(std::memcmp(b.coverage, item.Snapshots[1].coverage, 12), 0);
    EXPECT_EQ(std::memcmp(b.baseNormals, item.Snapshots[1].baseNormals, 36), 0);
    EXPECT_EQ(b.written, 1);
    EXPECT_EQ(b.spare, 7);
    EXPECT_EQ(b.layerId, 2);
    // Written again it gives the same bytes.
    EXPECT_EQ(Step(back), step);
    FreeAll(item);
    FreeAll(back);
}

TEST_F(BackupItemTest, ATruncatedStepKeepsTheSnapshotsReadWhole) {
    OneBackupItem item;
    item.Scene = &s;
    AddSnapshots(item);
    const std::vector<uint8_t> step = Step(item);
    // What is taken off is the second snapshot: its image and 72 + 12 + 36 = 120 bytes of buffers.
    // From this length on the first snapshot is complete, and the loop stops one byte before the
    // second one is.
    const size_t endOfFirst = step.size() - (kSnapshotImageBytes + 3 * 24 + 3 * 4 + 3 * 12);
    for (size_t length = 0; length < step.size(); ++length) {
        OneBackupItem back;
        ReadStep(back, step, length);
        ASSERT_EQ(back.Snapshots.Count(), length >= endOfFirst ? 1 : 0) << length;
        FreeAll(back);
    }
    FreeAll(item);
}

TEST_F(BackupItemTest, HostileCountsAndFacesEndTheRead) {
    OneBackupItem item;
    item.Scene = &s;
    AddSnapshots(item);
    const std::vector<uint8_t> good = Step(item);
    const size_t textAt = 4 + kBackupPenStateBytes + 4;
    const size_t textBytes = std::strlen("5\n<Layers/>") + 1;
    const size_t countAt = textAt + 4 + textBytes;
    // Skips the count word, the first image and its 96 bytes of texels, then goes 116 bytes into
    // the second image, to its face number.
    const size_t secondFaceAt = countAt + 4 + kSnapshotImageBytes + 96 + 116;
    auto patched = [&](size_t at, uint32_t word) {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + at, &word, 4);
        return bad;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Snapshots read whole before the bad value stay in the item. The scene has faces 0 and 1,
        // so a second face of 2 is the first number out of range. An inflated count still yields
        // the two that are there.
        int snapshots;
    } cases[] = {
        {"text longer than the step", patched(textAt, 0xFFFFFFF0u), 0},
        {"more snapshots than bytes", patched(countAt, 0x10000000u), 2},
        {"second face out of range", patched(secondFaceAt, 2), 1},
        {"second face negative", patched(secondFaceAt, 0xFFFFFFFFu), 1},
    };
    for (Case& c : cases) {
        OneBackupItem back;
        ReadStep(back, c.bytes, c.bytes.size());
        EXPECT_EQ(back.Snapshots.Count(), c.snapshots) << c.name;
        FreeAll(back);
    }
    // A text without its zero is not restored, and the read goes on.
    std::vector<uint8_t> open = good;
    // Overwrites the text's final zero but leaves its length as it was, so the reader still finds
    // the snapshot count in the right place.
    open[textAt + 4 + textBytes - 1] = 'x';
    OneBackupItem back;
    ReadStep(back, open, open.size());
    EXPECT_EQ(back.Snapshots.Count(), 2);
    FreeAll(back);
    FreeAll(item);
}

TEST_F(BackupItemTest, DroppingUnwrittenSnapshotsKeepsTheOthersInOrder) {
    OneBackupItem item;
    for (int i = 0; i < 4; ++i) {
        FaceLayerSnapshot e;
        e.face = i;
        e.written = uint8_t(i % 2 == 0 ? 1 : 0);
        e.layerTexels = Filled(8, 0);
        e.coverage = Filled(4, 0);
        // Gives one of the dropped snapshots, face 3, a third buffer, so dropping has to release
        // base normals as well as texels and coverage.
        e.baseNormals = i == 3 ? Filled(4, 0) : nullptr;
        item.Snapshots.Add(e);
    }
    item.DropUnwrittenSnapshots();  // the sanitizer build sees the others freed
    ASSERT_EQ(item.Snapshots.Count(), 2);
    EXPECT_EQ(item.Snapshots[0].face, 0);
    EXPECT_EQ(item.Snapshots[1].face, 2);
    FreeAll(item);
}

TEST_F(BackupItemTest, SourceUvChunk) {
    MemoryBinStream empty;
    s.WriteSourceUVs(empty);
    // Two counts of zero and nothing else.
    ASSERT_EQ(empty.Size(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(empty.Data()[i], 0);

    s.SourceUVs.Add(comms::cVec2(0.25f, 0.5f));
    s.SourceUVs.Add(comms::cVec2(1, 2));
    s.SourceCornerRefs.Add(SourceCornerRef{{1, 2, 3}});
    MemoryBinStream m;
    s.WriteSourceUVs(m);
    // A count, two coordinates of 8 bytes, a second count at byte 20, and one reference of three
    // 4-byte indices: 36 bytes.
    ASSERT_EQ(m.Size(), 4 + 16 + 4 + 12);
    PaintScene t;
    t.SourceUVs.Add(comms::cVec2(9, 9));  // reading empties first
    m.SetReadPos(0);
    ASSERT_TRUE(t.ReadSourceUVs(m));
    ASSERT_EQ(t.SourceUVs.Count(), 2);
    EXPECT_EQ(t.SourceUVs[1].y, 2.0f);
    ASSERT_EQ(t.SourceCornerRefs.Count(), 1);
    EXPECT_EQ(t.SourceCornerRefs[0].Index[2], 3);

    // Counts that are negative or larger than the chunk leave both empty.
    struct Case {
        const char* name;
        size_t at;
        uint32_t count;
        int chunkBytes;
    } cases[] = {
        {"negative coordinates", 0, 0xFFFFFFFFu, -1},
        {"coordinates past the end", 0, 3, -1},
        {"references past the end", 20, 2, -1},
        {"references past the chunk", 20, 1, 35},
        {"huge count", 0, 0x7FFFFFFFu, -1},
    };
    // With 3 coordinates, 24 of the 32 bytes left are taken, and the word at 28, the index 2, is
    // read as the reference count; two references need 24 bytes where 4 remain. A count of
    // 0x7FFFFFFF times 8 would wrap to -8 in 32 bits. The case with 35 changes no byte: the chunk
    // is merely one byte longer than the size passed.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(m.Data(), m.Data() + m.Size());
        std::memcpy(bytes.data() + c.at, &c.count, 4);
        MemoryBinStream bad;
        bad.Write(bytes.data(), int(bytes.size()));
        bad.SetReadPos(0);
        EXPECT_FALSE(t.ReadSourceUVs(bad, c.chunkBytes)) << c.name;
        // Also covers failures in the second list, where the coordinates have already been read
        // and must be dropped again.
        EXPECT_EQ(t.SourceUVs.Count(), 0) << c.name;
        EXPECT_EQ(t.SourceCornerRefs.Count(), 0) << c.name;
    }
}

}  // namespace
}  // namespace scene
