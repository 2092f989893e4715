#pragma once
// PickTool picks colour, depth and layer values from the painted surface;
// PlaneTool flattens, cuts or moves the surface to a plane. Their settings
// are program-wide values (the pick tool's are the application options of
// the same names). A box record from bounds sits beside them.

#include <cstdint>

#include "ClassEngine/members.h"
#include "ClassEngine/unihash.h"
#include "comms/core/geometry.h"
#include "paint/tools/basic_tool.h"

namespace paint {

class PickTool : public BasicTool {
    QUIL_REFLECTED(PickTool)
public:
    PickTool() { RegisterMembers(); }
    float GetOrderKey() override { return 12.0f; }
    const char* GetNameKey() override { return "PICK_TOOL"; }
    const char* GetHintKey() override { return "PICK_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "PICK_TOOL_WORK_HINT"; }
    ToolIcon GetIcon() override;
    // Every channel row but depth (row 0).
    bool UsesPenChannel(int row) override { return row != 0; }
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
};

// "NORM_SOURCE": 0 "START_POS", 1 "CURR_POS".
extern int PlaneNormalSource;
// "PLANE_MODE": 0 "MAKE_PLANAR", 1 "CUT_OFF", 2 "MOVE_TO".
extern int PlaneMode;
// "PlaneExtrusion", 0 .. 20.
extern float PlaneExtrusion;
// The strength of the plane operation, 0 .. 1 (1 at start), on the pen
// panel.
extern float PlaneDegree;

class PlaneTool : public BasicTool {
    QUIL_REFLECTED(PlaneTool)
public:
    PlaneTool() { RegisterMembers(); }
    float GetOrderKey() override { return 13.0f; }
    const char* GetNameKey() override { return "PLANE_TOOL"; }
    const char* GetHintKey() override { return "PLANE_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "PLANE_TOOL_WORK_HINT"; }
    ToolIcon GetIcon() override;
    // Depth (row 0) only.
    bool UsesPenChannel(int row) override { return row == 0; }
    // Fills the two value lists once, then shows the settings.
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    // The stroke options and the plane degree slider.
    void BuildPenPanel() override;
    // Segments stay straight.
    bool ToolAllowsCurves() override { return false; }
};

// Fills the plane tool's value lists when they have no entries.
void FillPlaneToolLists();

PickTool& GetPickTool();
PlaneTool& GetPlaneTool();
// Enter the tools into the registry as "PickTool" and "PlaneTool".
void RegisterPickTool();
void RegisterPlaneTool();

// A box as its centre and half size.
struct CentredBox {
    comms::cVec3 centre;
    comms::cVec3 halfSize;
};
// The bounds' centre, and their size times scale / 2.
CentredBox BoxFromBounds(const comms::cBounds& bounds, float scale);

// The two-key hash tables of the stroke engine's pixel storage, the
// automatic retopology and the retopology mesh, by the bucket counts they
// start with.
struct PixelRecord48 {
    uint8_t bytes[48];
};
struct StrokeRecord32 {
    uint8_t bytes[32];
};
using PixelIntTable = UniHash<UniKey2, int32_t>;
using PixelRecordTable = UniHash<UniKey2, PixelRecord48>;
using StrokeRecordTable = UniHash<UniKey2, StrokeRecord32>;
constexpr int kPixelTableBuckets = 32773;
constexpr int kPixelTableBucketsLarge = 33791;
constexpr int kPixelRecordTableBuckets = 3517;

}  // namespace paint
