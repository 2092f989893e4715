#pragma once
// Records of the UV work around the paint model: the smoothing choice of the
// texture coordinate import and the strokes drawn in the UV tools.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"

class BinStream;

namespace scene {

// How imported texture coordinates are smoothed: "UvSmoothType", an index
// into "UV_SMOOTHING" (NO_UV_SMOOTHING, KEEP_UV_CLUSTERS_EDGES,
// FULL_UV_SMOOTHING, KEEP_UV_CORNERS).
class uv_smoothing : public BaseClass {
    QUIL_REFLECTED(uv_smoothing)
    int UvSmoothType = 0;

    // The choice; a value outside 0..3 counts as 0 (no smoothing).
    int Mode() const { return UvSmoothType >= 0 && UvSmoothType <= 3 ? UvSmoothType : 0; }
};

// The UV import's choice, kept until the program ends (made on first use
// with no smoothing).
uv_smoothing& UVImportSmoothing();

// One point of a drawn stroke and one further record of it, as the UV tools
// keep them.
struct DrawnStrokePoint {
    float Values[6];
};
static_assert(sizeof(DrawnStrokePoint) == 24);
struct DrawnStrokeRecord {
    int32_t Words[7];
};
static_assert(sizeof(DrawnStrokeRecord) == 28);

// A stroke drawn in the UV mapping tool.
class OneDrawnStroke : public BaseClass {
public:
    static constexpr const char* kClassName = "OneDrawnStroke";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new OneDrawnStroke(); }
    ClassRecord* GetClassRecord() override {
        static ClassRecord* record = ClassRegistry::GetOrCreateRecord(kClassName);
        return record;
    }

    int First = 0;
    int Second = 0;
    DynArray<DrawnStrokePoint> Points;
    DynArray<DrawnStrokeRecord> Records;
    uint8_t Spare;  // not set by the constructor
    bool Flags[4] = {false, false, false, false};

    // The stroke's part of the UV tool's "DRLN" chunk: the point count, the
    // two ints, the first three flags as ints, the points, the record count
    // and the records.
    void Write(BinStream& stream) const;
    // Reads what Write wrote. A negative count or one that does not fit in
    // the rest of the stream is refused with a log line (false); the lists
    // are then empty.
    bool Read(BinStream& stream);
};

}  // namespace scene
