#pragma once
// The tools' side of the scene file: after its own chunks the scene writer
// asks every registered tool, in registry order, for its chunks; the reader
// hands each chunk whose tag it does not own to the tool that answers with
// that tag. A chunk is its tag (u32), its payload size (u32) and the payload.

#include <cstdint>
#include <vector>

class BinStream;

namespace scene {
class PaintScene;
}

namespace paint {

// Writes the chunks of every registered tool into `file`. While a tool's
// chunk operation runs, `scene` is the scene file's current scene.
void WriteToolChunks(BinStream& file, scene::PaintScene* scene);

// Offers a chunk to the registered tools; `file` is positioned at the payload
// of `size` bytes. True when a tool claimed it; the file is then positioned
// after the payload. False for a chunk no tool claims (the reader reports
// and skips it) and for a payload that runs past the end of the file.
bool ReadToolChunk(uint32_t tag, uint32_t size, BinStream& file, scene::PaintScene* scene);

// The tags of every chunk the registered tools write (none is 0).
std::vector<uint32_t> ToolChunkTags();

}  // namespace paint
