/*
 * Checks how the private data of tools goes into a scene file and comes back, as chunks made of a
 * four-byte tag, a four-byte size and the payload. A fake tool in the registry supplies the chunks
 * by index when WriteToolChunks runs, and ReadToolChunk hands a chunk back to it by tag. Both the
 * buffered and the direct path run on memory streams. The fake reports through g_publishedDuring
 * whether the scene pointer was set at the time of each read or write call.
 */
#include "paint/tools/tool_chunks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "tests/paint/fake_tool.h"

namespace {

using paint_testing::FakeTool;
using paint_testing::ToolTest;

// The first character lands in the top byte, so a little-endian write puts it last: Tag("CHK0")
// stands in the file as '0', 'K', 'H', 'C'.
constexpr uint32_t Tag(const char* t) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

// Whether the scene file's scene was published during each chunk call.
std::vector<bool> g_publishedDuring;

// A tool with three chunks; index 1 is never written. Chunk i holds i + 1
// bytes of value 'a' + i, unless the payload is emptied.
class ChunkTool : public FakeTool {
public:
    bool direct = false;
    bool emptyPayload = false;
    std::vector<std::string> read;
    int GetSceneChunkCount() override { return 3; }
    uint32_t GetSceneChunkTag() override {
        static const uint32_t tags[3] = {Tag("CHK0"), 0, Tag("CHK2")};
        return tags[chunkIndex];
    }
    bool WritesChunkDirectly() override { return direct; }
    void WriteSceneChunk(BinStream* stream) override {
        g_publishedDuring.push_back(scene::SceneFileScene == &scene::AppScene);
        if (emptyPayload) return;
        // With chunkIndex 2 this writes three bytes of 'c'. ReadSceneChunk asks for the same
        // number, so a wrong index or a lost byte shows in the text.
        for (int i = 0; i <= chunkIndex; ++i) stream->WriteBYTE('a' + chunkIndex);
    }
    void ReadSceneChunk(BinStream* stream) override {
        g_publishedDuring.push_back(scene::SceneFileScene == &scene::AppScene);
        std::string s;
        for (int i = 0; i <= chunkIndex; ++i) s += char(stream->ReadBYTE());
        read.push_back(s);
    }
};

class ToolChunks : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        g_publishedDuring.clear();
    }
    static std::vector<uint8_t> Bytes(MemoryBinStream& s) { return {s.Data(), s.Data() + s.Size()}; }
    // The member shares its name with the namespace. Lookup before :: skips variables, so
    // scene::SceneFileScene still means the namespace while &scene means this member.
    scene::PaintScene& scene = scene::AppScene;
};

TEST_F(ToolChunks, WritesEveryTaggedChunkThroughAMemoryStream) {
    ChunkTool tool;
    paint::RegisterTool(&tool, "Chunky");
    MemoryBinStream file;
    paint::WriteToolChunks(file, &scene);
    const std::vector<uint8_t> expected = {'0', 'K', 'H', 'C', 1, 0, 0, 0, 'a',
                                           '2', 'K', 'H', 'C', 3, 0, 0, 0, 'c', 'c', 'c'};
    EXPECT_EQ(Bytes(file), expected);
    EXPECT_EQ(g_publishedDuring, (std::vector<bool>{true, true}));
    EXPECT_EQ(scene::SceneFileScene, nullptr);  // cleared afterwards
}

TEST_F(ToolChunks, AnEmptyPayloadWritesNoChunk) {
    ChunkTool tool;
    tool.emptyPayload = true;
    paint::RegisterTool(&tool, "Chunky");
    MemoryBinStream file;
    paint::WriteToolChunks(file, &scene);
    EXPECT_EQ(file.Size(), 0);
}

TEST_F(ToolChunks, DirectChunksAreCountedFirstThenWrittenIntoTheFile) {
    ChunkTool tool;
    tool.direct = true;
    paint::RegisterTool(&tool, "Chunky");
    MemoryBinStream file;
    paint::WriteToolChunks(file, &scene);
    ASSERT_EQ(file.Size(), 20);
    EXPECT_EQ(file.Data()[4], 1);
    // The first chunk takes 4 + 4 + 1 = 9 bytes, so the size field of the second begins at 9 + 4 =
    // 13.
    EXPECT_EQ(file.Data()[13], 3);
    EXPECT_EQ(g_publishedDuring.size(), 4u);  // counting and writing pass of each chunk
}

TEST_F(ToolChunks, ReadingHandsEachChunkToTheToolWithItsTag) {
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "memory");
        ChunkTool writer, reader;
        writer.direct = reader.direct = direct;
        paint::RegisterTool(&writer, "Chunky");
        MemoryBinStream file;
        paint::WriteToolChunks(file, &scene);
        // Writer and reader claim the same tags, so the writer has to leave the registry before
        // the reader can get the chunks.
        paint::ResetToolRegistryForTests();
        paint::RegisterTool(&reader, "Chunky");

        file.SetReadPos(0);
        while (file.ReadPos() + 8 <= file.Size()) {
            // The two declarators are evaluated from left to right, so the tag is read before the
            // size, as they lie in the file.
            const uint32_t tag = file.ReadDWORD(), size = file.ReadDWORD();
            ASSERT_TRUE(paint::ReadToolChunk(tag, size, file, &scene));
        }
        EXPECT_EQ(reader.read, (std::vector<std::string>{"a", "ccc"}));
        EXPECT_EQ(file.ReadPos(), file.Size());
        // Both tools are locals of this loop pass, so the registry must not keep their pointers
        // beyond it.
        paint::ResetToolRegistryForTests();
    }
}

TEST_F(ToolChunks, UnclaimedAndTruncatedChunksAreRefused) {
    ChunkTool tool;
    paint::RegisterTool(&tool, "Chunky");
    MemoryBinStream file;
    file.WriteBYTE('x');
    file.SetReadPos(0);
    EXPECT_FALSE(paint::ReadToolChunk(Tag("NONE"), 1, file, &scene));
    EXPECT_FALSE(paint::ReadToolChunk(0, 1, file, &scene));  // index 1's tag 0 is no chunk
    EXPECT_FALSE(paint::ReadToolChunk(Tag("CHK2"), 0x7FFFFFF0u, file, &scene));
    // Read as a signed number this size is -1, which a signed comparison with the one byte left
    // would let through.
    EXPECT_FALSE(paint::ReadToolChunk(Tag("CHK2"), 0xFFFFFFFFu, file, &scene));
    EXPECT_TRUE(tool.read.empty());
    // A refused chunk consumes nothing, so the caller still stands at the start of the payload.
    EXPECT_EQ(file.ReadPos(), 0);
}

TEST_F(ToolChunks, AShortPayloadReadsAsZerosAndKeepsTheFileInStep) {
    ChunkTool tool;  // chunk 2 wants three bytes; the chunk holds one
    paint::RegisterTool(&tool, "Chunky");
    MemoryBinStream file;
    file.WriteBYTE('c');
    file.WriteBYTE('z');
    file.SetReadPos(0);
    ASSERT_TRUE(paint::ReadToolChunk(Tag("CHK2"), 1, file, &scene));
    ASSERT_EQ(tool.read.size(), 1u);
    // The length is given because a plain C string would end at the first zero.
    EXPECT_EQ(tool.read[0], std::string("c\0\0", 3));
    EXPECT_EQ(file.ReadPos(), 1);
}

}  // namespace
