// The two pseudo-tools that carry state through the scene file: the voxel
// tool's curves ("VCUR") and the pen's spline stroke ("SELP").
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/xmlnode.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/tool/room_services.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

constexpr uint32_t kCurvesTag = MakeFourCC("VCUR");
constexpr uint32_t kSplineTag = MakeFourCC("SELP");

}  // namespace

uint32_t CurvesSaver::GetSceneChunkTag() { return kCurvesTag; }
void CurvesSaver::WriteSceneChunk(BinStream* s) {
    if (s) GetVoxelTool().Curves.Write(*s);
}
void CurvesSaver::ReadSceneChunk(BinStream* s) {
    if (s) GetVoxelTool().Curves.Read(*s, true);
}

uint32_t SelpSaver::GetSceneChunkTag() { return kSplineTag; }

void SelpSaver::WriteSceneChunk(BinStream* s) {
    if (!s) return;
    const int form = paint::StrokeMode == paint::kStrokeModeSplineEx ? 1 : paint::ShapeMode == paint::kShapeSpline ? 2 : 0;
    s->WriteBYTE(form);
    paint::WriteSplineText(*s);
    paint::PressureFlowGraph().WriteXmlToStream(s);
}

void SelpSaver::ReadSceneChunk(BinStream* s) {
    if (!s) return;
    const int form = s->ReadBYTE();
    const int left = s->Size() - s->ReadPos();
    std::vector<char> text(size_t(left > 0 ? left : 0) + 1, 0);
    if (left > 0) s->Read(text.data(), left);
    // The points are the first XML element; the curve's record (u32 length,
    // then its text) takes the rest: the first place after the points' root
    // where a length fits the bytes that remain.
    int from = 0;
    XmlNode first;
    if (left > 0 && first.Parse(text.data()) > 0) {
        const std::string close = std::string("</") + first.GetTag() + ">";
        const std::string_view all(text.data(), size_t(left));
        if (const size_t at = all.find(close); at != std::string_view::npos) from = int(at + close.size());
    }
    int pointsEnd = left;
    for (int p = from; p + 4 <= left; ++p) {
        uint32_t n;
        std::memcpy(&n, text.data() + p, 4);
        if (int64_t(n) == int64_t(left) - p - 4) {
            pointsEnd = p;
            break;
        }
    }
    MemoryBinStream points;
    if (pointsEnd > 0) points.Write(text.data(), pointsEnd);
    points.SetReadPos(0);
    paint::ReadSplineText(points);
    if (left - pointsEnd >= 4) {
        MemoryBinStream curve;
        curve.Write(text.data() + pointsEnd, left - pointsEnd);
        curve.SetReadPos(0);
        ui::One2DCurve& c = paint::PressureFlowGraph();
        c.ResetMembers(&c);
        c.ReadXmlFromStream(&curve);
        c.Rebuild();
    }
    if (form == 1) {
        paint::ShapeMode = 0;
        paint::StrokeMode = paint::kStrokeModeSplineEx;
    } else if (form == 2) {
        paint::ShapeMode = paint::kShapeSpline;
        paint::StrokeMode = 0;
    }
}

}  // namespace voxel
