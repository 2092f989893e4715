// The "UVS0" chunk body: the texture coordinates of the imported mesh and the
// corner references into them, each array as a 32-bit count and its records.

#include "ClassEngine/binrecord.h"
#include "ClassEngine/binstream.h"
#include "comms/core/log.h"
#include "scene/model/paint_scene.h"

namespace scene {

static_assert(sizeof(comms::cVec2) == 8 && sizeof(SourceCornerRef) == 12);

void PaintScene::WriteSourceUVs(BinStream& stream) const {
    stream.WriteDWORD(SourceUVs.NValues);
    if (SourceUVs.NValues) stream.Write(SourceUVs.Values, SourceUVs.NValues * 8);
    stream.WriteDWORD(SourceCornerRefs.NValues);
    if (SourceCornerRefs.NValues) stream.Write(SourceCornerRefs.Values, SourceCornerRefs.NValues * 12);
}

bool PaintScene::ReadSourceUVs(BinStream& stream, int chunkBytes) {
    SourceUVs.Free();
    SourceCornerRefs.Free();
    int left = BinaryBytesLeft(&stream);
    if (chunkBytes >= 0 && chunkBytes < left) left = chunkBytes;
    // One count and its records; false when the count does not fit.
    auto readArray = [&](auto& array, int recordBytes, const char* what) {
        if (left < 4) return false;
        const int count = int(stream.ReadDWORD());
        left -= 4;
        if (count < 0 || count > left / recordBytes) {
            comms::LogMessage("UVS0: %d %s do not fit the chunk; source texture coordinates dropped\n", count, what);
            return false;
        }
        array.ReserveExact(count);
        if (count && stream.Read(array.Values, count * recordBytes) != count * recordBytes) return false;
        array.NValues = count;
        left -= count * recordBytes;
        return true;
    };
    if (readArray(SourceUVs, 8, "coordinates") && readArray(SourceCornerRefs, 12, "corner references")) return true;
    SourceUVs.Free();
    SourceCornerRefs.Free();
    return false;
}

}  // namespace scene
