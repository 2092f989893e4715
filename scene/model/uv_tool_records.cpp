#include "scene/model/uv_tool_records.h"

#include "ClassEngine/binstream.h"
#include "comms/core/log.h"

namespace scene {

namespace {

Enumerator* SmoothingKinds() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("UV_SMOOTHING");
    if (e->OwnCount() == 0) {
        e->AddName("NO_UV_SMOOTHING");
        e->AddName("KEEP_UV_CLUSTERS_EDGES");
        e->AddName("FULL_UV_SMOOTHING");
        e->AddName("KEEP_UV_CORNERS");
    }
    return e;
}

// Reads a count of records of the given size that must fit in what the
// stream has left.
bool ReadCount(BinStream& stream, int recordBytes, int& count) {
    const int left = stream.Size() - stream.ReadPos();
    if (left < 4) return false;
    count = int(stream.ReadDWORD());
    return count >= 0 && int64_t(count) * recordBytes <= int64_t(stream.Size() - stream.ReadPos());
}

}  // namespace

QUIL_MEMBERS(uv_smoothing)
SmoothingKinds();
QUIL_INDEX_MEMBER(UvSmoothType, "UV_SMOOTHING");
QUIL_MEMBERS_END

uv_smoothing& UVImportSmoothing() {
    static uv_smoothing* choice = new uv_smoothing();
    return *choice;
}

void OneDrawnStroke::Write(BinStream& stream) const {
    stream.WriteDWORD(Points.Count());
    stream.WriteDWORD(First);
    stream.WriteDWORD(Second);
    for (int i = 0; i < 3; ++i) stream.WriteDWORD(Flags[i] ? 1 : 0);
    if (Points.Count()) stream.Write(Points.Values, Points.Count() * int(sizeof(DrawnStrokePoint)));
    stream.WriteDWORD(Records.Count());
    if (Records.Count()) stream.Write(Records.Values, Records.Count() * int(sizeof(DrawnStrokeRecord)));
}

bool OneDrawnStroke::Read(BinStream& stream) {
    Points.Free();
    Records.Free();
    int points = 0, records = 0;
    // The point count comes before the five words of the stroke.
    if (!ReadCount(stream, 1, points) || stream.Size() - stream.ReadPos() < 20 ||
        int64_t(points) * int(sizeof(DrawnStrokePoint)) > int64_t(stream.Size() - stream.ReadPos() - 20)) {
        comms::LogMessage("OneDrawnStroke: refused a stroke of %d points\n", points);
        return false;
    }
    First = int(stream.ReadDWORD());
    Second = int(stream.ReadDWORD());
    for (int i = 0; i < 3; ++i) Flags[i] = stream.ReadDWORD() != 0;
    Points.AddCopies(DrawnStrokePoint{}, points);
    if (points) stream.Read(Points.Values, points * int(sizeof(DrawnStrokePoint)));
    if (!ReadCount(stream, int(sizeof(DrawnStrokeRecord)), records)) {
        comms::LogMessage("OneDrawnStroke: refused a stroke of %d records\n", records);
        Points.Free();
        return false;
    }
    Records.AddCopies(DrawnStrokeRecord{}, records);
    if (records) stream.Read(Records.Values, records * int(sizeof(DrawnStrokeRecord)));
    return true;
}

}  // namespace scene
