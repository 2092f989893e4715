/*
 * Moves the tools' own data in and out of the scene file as tagged chunks. Writing and reading
 * walk the registry the same way: SetChunkIndex tells a tool which of its chunks is meant, and
 * only then is it asked for the tag or handed a stream. Tools that write directly work on the file
 * itself, the others on a memory buffer. While a tool reads or writes, the scene is reachable
 * through scene::SceneFileScene, which is null again afterwards.
 */
#include "paint/tools/tool_chunks.h"

#include <algorithm>
#include <vector>

#include "ClassEngine/binstream.h"
#include "comms/core/log.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/scene_files.h"

namespace paint {

namespace {

// Publishes the scene for the duration of one chunk operation.
class ChunkScene {
public:
    explicit ChunkScene(scene::PaintScene* scene) { scene::SceneFileScene = scene; }
    // Puts back null and not the earlier value, so two of these must not be nested: the inner one
    // would leave the outer without a scene.
    ~ChunkScene() { scene::SceneFileScene = nullptr; }
    ChunkScene(const ChunkScene&) = delete;
    ChunkScene& operator=(const ChunkScene&) = delete;
};

void WriteChunk(BasicTool* tool, uint32_t tag, BinStream& file, scene::PaintScene* scene) {
    if (tool->WritesChunkDirectly()) {
        // The size stands before the payload, so the tool runs twice, first into a counter. Both
        // runs must produce the same number of bytes.
        BinStreamCounter counter;
        {
            ChunkScene publish(scene);
            tool->WriteSceneChunk(&counter);
        }
        file.WriteDWORD(static_cast<int>(tag));
        file.WriteDWORD(counter.Size());
        ChunkScene publish(scene);
        tool->WriteSceneChunk(&file);
        return;
    }
    MemoryBinStream payload;
    {
        ChunkScene publish(scene);
        tool->WriteSceneChunk(&payload);
    }
    // An empty payload leaves nothing in the file, not even its tag.
    if (payload.Size() <= 0) return;
    file.WriteDWORD(static_cast<int>(tag));
    file.WriteDWORD(payload.Size());
    file.Write(payload.Data(), payload.Size());
}

}  // namespace

void WriteToolChunks(BinStream& file, scene::PaintScene* scene) {
    for (int t = 0; t < ToolCount(); ++t) {
        BasicTool* tool = ToolAt(t);
        const int count = tool->GetSceneChunkCount();
        for (int i = 0; i < count; ++i) {
            tool->SetChunkIndex(i);
            const uint32_t tag = tool->GetSceneChunkTag();
            if (tag != 0) WriteChunk(tool, tag, file, scene);
        }
    }
}

std::vector<uint32_t> ToolChunkTags() {
    std::vector<uint32_t> tags;
    for (int t = 0; t < ToolCount(); ++t) {
        BasicTool* tool = ToolAt(t);
        const int count = tool->GetSceneChunkCount();
        for (int i = 0; i < count; ++i) {
            tool->SetChunkIndex(i);
            if (const uint32_t tag = tool->GetSceneChunkTag()) tags.push_back(tag);
        }
    }
    return tags;
}

bool ReadToolChunk(uint32_t tag, uint32_t size, BinStream& file, scene::PaintScene* scene) {
    if (tag == 0) return false;
    const int start = file.ReadPos();
    // Held in 64 bits so that a size above the int range compares correctly below and is refused
    // before it is cast to int.
    const int64_t left = static_cast<int64_t>(file.Size()) - start;
    for (int t = 0; t < ToolCount(); ++t) {
        BasicTool* tool = ToolAt(t);
        const int count = tool->GetSceneChunkCount();
        for (int i = 0; i < count; ++i) {
            tool->SetChunkIndex(i);
            if (tool->GetSceneChunkTag() != tag) continue;
            if (static_cast<int64_t>(size) > left) {
                comms::LogMessage("Scene chunk %08X of %u bytes runs past the end of the file; skipped.", tag, size);
                return false;
            }
            if (tool->WritesChunkDirectly()) {
                ChunkScene publish(scene);
                // A position in the stream the tool reads: a payload of 200 bytes at 1000 gives
                // 1200 here, but 200 for the buffered copy below.
                tool->chunkEnd = start + static_cast<int>(size);
                tool->ReadSceneChunk(&file);
            } else {
                MemoryBinStream payload;
                payload.Reserve(static_cast<int>(size));
                // At most 65536 bytes at a time: 150000 bytes take reads of 65536, 65536 and
                // 18928.
                std::vector<uint8_t> block(std::min<uint32_t>(size, 65536));
                int got = 0;
                while (got < static_cast<int>(size)) {
                    const int want = std::min<int>(static_cast<int>(block.size()), static_cast<int>(size) - got);
                    const int n = file.Read(block.data(), want);
                    // A short read ends the copy; chunkEnd then follows the bytes that arrived,
                    // not the announced size.
                    if (n <= 0) break;
                    payload.Write(block.data(), n);
                    got += n;
                }
                payload.SetReadPos(0);
                ChunkScene publish(scene);
                tool->chunkEnd = payload.Size();
                tool->ReadSceneChunk(&payload);
            }
            tool->chunkEnd = -1;
            // Go on at the chunk's end, whatever the tool read (the file
            // readers move forward only).
            const int end = start + static_cast<int>(size);
            if (auto* reader = dynamic_cast<FileReaderStream*>(&file)) {
                if (file.ReadPos() < end) reader->Skip(end - file.ReadPos());
            } else {
                file.SetReadPos(end);
            }
            return true;
        }
    }
    return false;
}

}  // namespace paint
