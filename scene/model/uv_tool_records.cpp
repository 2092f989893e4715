/*
 * Stores drawn strokes in a binary stream, reads them back, and measures positions along a stroke
 * by arc length. The set writes a tag and a count, then each stroke writes its own part; reading
 * follows the same order and checks a count against the bytes left before a list is sized by it.
 * The two arc length queries fit together: the parameter found for a nearest point can be passed
 * back to get that point. The smoothing choice is separate from the strokes: one shared object
 * whose index refers to a list of names filled on demand.
 */
#include "scene/model/uv_tool_records.h"

#include "ClassEngine/binstream.h"
#include "comms/core/log.h"

namespace scene {

namespace {

// The order of the names gives the stored index its meaning, from 0 to 3. They are added only
// while the list is empty, so repeated calls make no duplicates.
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
    // The product is taken in 64 bits, since a large count times the record size could overflow an
    // int and pass the test. A refused count stays in the output for the caller's log line.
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

// Points and knots go out as raw memory, so changing either struct changes the stored format. Two
// points and one knot take 24 + 48 + 4 + 28 = 104 bytes.
void OneDrawnStroke::Write(BinStream& stream) const {
    stream.WriteDWORD(Points.Count());
    stream.WriteDWORD(StartVertex);
    stream.WriteDWORD(EndVertex);
    for (bool flag : {Closed, Finished, Polyline}) stream.WriteDWORD(flag ? 1 : 0);
    if (Points.Count()) stream.Write(Points.Values, Points.Count() * int(sizeof(DrawnStrokePoint)));
    stream.WriteDWORD(Knots.Count());
    if (Knots.Count()) stream.Write(Knots.Values, Knots.Count() * int(sizeof(DrawnStrokeKnot)));
}

bool OneDrawnStroke::Read(BinStream& stream) {
    Points.Free();
    Knots.Free();
    int points = 0, knots = 0;
    // The point count comes before the five words of the stroke.
    if (!ReadCount(stream, 1, points) || stream.Size() - stream.ReadPos() < 20 ||
        int64_t(points) * int(sizeof(DrawnStrokePoint)) > int64_t(stream.Size() - stream.ReadPos() - 20)) {
        comms::LogMessage("OneDrawnStroke: refused a stroke of %d points\n", points);
        return false;
    }
    StartVertex = int(stream.ReadDWORD());
    EndVertex = int(stream.ReadDWORD());
    Closed = stream.ReadDWORD() != 0;
    Finished = stream.ReadDWORD() != 0;
    Polyline = stream.ReadDWORD() != 0;
    Points.AddCopies(DrawnStrokePoint{}, points);
    if (points) stream.Read(Points.Values, points * int(sizeof(DrawnStrokePoint)));
    if (!ReadCount(stream, int(sizeof(DrawnStrokeKnot)), knots)) {
        comms::LogMessage("OneDrawnStroke: refused a stroke of %d knots\n", knots);
        // Only the lists are emptied; the end vertices and the flags keep the values just read.
        Points.Free();
        return false;
    }
    Knots.AddCopies(DrawnStrokeKnot{}, knots);
    if (knots) stream.Read(Knots.Values, knots * int(sizeof(DrawnStrokeKnot)));
    return true;
}

DrawnStrokePoint OneDrawnStroke::PointAt(float t) const {
    const int n = Points.Count();
    if (n == 0) return DrawnStrokePoint{comms::cVec3(0, 0, 0), comms::cVec3(0, 0, 1)};
    if (t < 0) return Points[0];
    if (t >= 1) return Points[n - 1];
    float length = 0;
    for (int i = 1; i < n; ++i) length += (Points[i].Position - Points[i - 1].Position).Length();
    // x is the distance still to walk. With points at 0, 3 and 10 on a line, t = 0.5 gives x = 5;
    // the first segment leaves 2, and 2/7 of the second lands at 5.
    float x = t * length;
    for (int i = 1; i < n; ++i) {
        const float c = (Points[i].Position - Points[i - 1].Position).Length();
        if (x <= c) {
            // A segment of zero length is met only with x = 0: its start.
            const float s = c > 0 ? x / c : 0.0f;
            const DrawnStrokePoint& a = Points[i - 1];
            const DrawnStrokePoint& b = Points[i];
            return DrawnStrokePoint{a.Position * (1 - s) + b.Position * s, a.Direction * (1 - s) + b.Direction * s};
        }
        x -= c;
    }
    // Reached when rounding leaves x just past the last segment, or when the stroke has a single
    // point.
    return Points[n - 1];
}

float OneDrawnStroke::ParamOfNearest(const comms::cVec3& p) const {
    const int n = Points.Count();
    if (n == 0) return 0;
    float along = 0, best = 0, bestDistance = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) along += (Points[i].Position - Points[i - 1].Position).Length();
        const float d = (Points[i].Position - p).Length();
        // Distances are taken to the stored points, not to the segments between them. With points
        // at 0, 3 and 10, a p closest to the second gives 3/10 = 0.3.
        if (i == 0 || d < bestDistance) bestDistance = d, best = along;
    }
    return along > 0 ? best / along : 0.0f;
}

void DrawnStrokeSet::Write(BinStream& stream) const {
    stream.WriteDWORD(int(kTag));
    stream.WriteDWORD(StrokeList.Count());
    for (int i = 0; i < StrokeList.Count(); ++i) StrokeList[i]->Write(stream);
}

bool DrawnStrokeSet::Read(BinStream& stream) {
    if (stream.Size() - stream.ReadPos() < 4 || stream.ReadDWORD() != kTag) return false;
    int count = 0;
    // Every stroke takes at least 28 bytes.
    if (!ReadCount(stream, 28, count)) {
        comms::LogMessage("DrawnStrokeSet: refused a block of %d strokes\n", count);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        auto* stroke = new OneDrawnStroke();
        if (!stroke->Read(stream)) {
            // The stroke is not in the list yet, so it has to be freed here.
            delete stroke;
            return false;
        }
        stroke->SetParent(&StrokeList);
        StrokeList.Add(stroke);
    }
    return true;
}

}  // namespace scene
