#include "retopo/mesh/undo_groups.h"

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "scene/file/undo_store.h"

namespace retopo {

namespace {

constexpr uint32_t kChunkTag = MakeFourCC("CHNK");

class ChunkDrop final : public scene::BasicUndoMaker {
public:
    uint32_t GetTag() override { return kChunkTag; }
    void Apply(BinStream& in) override {
        const int count = int(in.ReadDWORD() & 0xFFFF);
        // The step file may be written over by the grouped steps' records.
        in.Close();
        scene::UndoStoreState& s = scene::UndoStore();
        // The grouped steps not yet applied stay on disk meanwhile.
        scene::BeginStepGroup();
        if (s.undoing) {
            // The reverse records of the grouped steps go one number higher,
            // leaving the marker's place for the redo.
            s.groupOffset = 1;
            for (int i = 0; i < count; ++i) scene::UndoStep();
            s.undoing = 1;
            --s.cursor;
            PushUndoMarker(count);
            ++s.cursor;
        } else if (s.redoing) {
            // The grouped steps' undo records go back one number lower, to
            // the places they had before the undo, and the marker after them,
            // so that the steps above the group keep their places too.
            s.groupOffset = -1;
            for (int i = 0; i < count; ++i) scene::RedoStep();
            s.groupOffset = 0;
            s.redoing = 1;
            PushUndoMarker(count);
        }
        s.groupOffset = 0;
        scene::EndStepGroup();
    }
};

}  // namespace

void PushUndoMarker(int count) {
    MemoryBinStream marker;
    marker.WriteDWORD(int(kChunkTag));
    marker.WriteDWORD(count);
    scene::PushUndoChunk(marker);
}

scene::BasicUndoMaker* NewChunkDrop() { return new ChunkDrop(); }

}  // namespace retopo
