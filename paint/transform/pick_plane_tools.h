#pragma once
// PickTool picks colour, depth and layer values from the painted surface;
// PlaneTool flattens, cuts or moves the surface to a plane. Their settings
// are program-wide values (the pick tool's are the application options of
// the same names). A box record from bounds sits beside them.

#include <cstdint>

#include "ClassEngine/members.h"
#include "ClassEngine/unihash.h"
#include "comms/core/geometry.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/basic_tool.h"

namespace paint {

class PickTool : public BasicTool {
    QUIL_REFLECTED(PickTool)
public:
    PickTool() { RegisterMembers(); }
    float GetOrderKey() override { return 12.0f; }
    // Current while chosen from the tool column, like every listed tool.
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
    const char* GetNameKey() override { return "PICK_TOOL"; }
    const char* GetHintKey() override { return "PICK_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "PICK_TOOL_WORK_HINT"; }
    ToolIcon GetIcon() override;
    // Every channel row but depth (row 0).
    bool UsesPenChannel(int row) override { return row != 0; }
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    // The pick while a stroke is drawn, and over a finished area.
    void ProcessInput() override;
    void DoDab(float x, float y, float width, float height) override;

private:
    bool active = false;
};

// What the picks gather, reset before each pick. Sums of values 0..255
// times the weight, the weight sum (1 after a central-point pick, the
// largest value in the depth pick), the relief sum, the nearest brush
// distance of a central-point pick and the layer pick's best layer.
struct PickSums {
    float colour[4] = {0, 0, 0, 0};
    float weight = 0;
    float depth = 0;
    float nearest = 3.4e38f;
    float bestLayerWeight = 0;
    int pickedLayer = -1;
};
PickSums& PickAccumulators();
void ResetPickSums();

// The per-sample picks (micro-vertex form, texel form).
float PickColorSample(float scale, void* target, float radius, float weightedRadius);
float PickColorTexel(float scale, void* target, float radius, float weightedRadius);
float PickDepthSample(float scale, void* target, float radius, float weightedRadius);
float PickDepthTexel(float scale, void* target, float radius, float weightedRadius);
float PickLayerSample(float scale, void* target, float radius, float weightedRadius);
float PickLayerTexel(float scale, void* target, float radius, float weightedRadius);

// The pen depth that a relief of one model unit gives: relief x depth scale
// / unit is the pen depth in units of the pen radius.
float PenDepthUnit();

// The three pick commands, for any active tool.
void PickColorCommand();
// The pen depth picked under the brush; false on the base layer or where
// nothing stands out.
bool PickDepthCommand(float* depth);
void PickLayerCommand();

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
    // Current while chosen from the tool column, like every listed tool.
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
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
    // The plane pull while a stroke is drawn, and over a finished area.
    void ProcessInput() override;
    void DoDab(float x, float y, float width, float height) override;

private:
    bool active = false;
};

// The fitted plane n . p = d (n zero: not fitted), the weight sum of the
// last offset fit, the one-sided switch and the planes of the mirrored
// passes 1..7.
struct PlaneFit {
    comms::cVec3 normal{0, 0, 0};
    float offset = 0;
    float weight = 0;
    bool oneSided = false;
    comms::cVec3 mirrorNormal[8];
    float mirrorWeight[8] = {};
    float depthTransparency = 1;
};
PlaneFit& CurrentPlane();

// The per-sample plane operations (micro-vertex form, texel form).
float PlaneFitNormal(float scale, void* target, float radius, float weightedRadius);
float PlaneFitNormalTexel(float scale, void* target, float radius, float weightedRadius);
float PlaneFitOffset(float scale, void* target, float radius, float weightedRadius);
float PlaneFitOffsetTexel(float scale, void* target, float radius, float weightedRadius);
float PlaneMoveSample(float scale, void* target, float radius, float weightedRadius);
float PlaneMoveTexel(float scale, void* target, float radius, float weightedRadius);
// Fits the plane with run(op) over the samples: the normal, then the offset
// from startOffset (the weighted mean plus the extrusion, or in area mode the
// highest point); false when no normal came out.
bool FitPlane(void (*run)(PointOperation op), float startOffset, bool addExtrusion);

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
