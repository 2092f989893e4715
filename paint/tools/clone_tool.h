#pragma once
// CloneTool: paints the surface with what the view shows at another window
// position: translated, mirrored across a line, inverted through a point,
// rotated by a sector angle, or copied through the model's symmetry. A
// Ctrl-click picks the source; the first stroke fixes it.

#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"

namespace paint {

class CloneTool : public BasicTool {
    QUIL_REFLECTED(CloneTool)
public:
    CloneTool() = default;
    bool active = false;

    // The settings ("CLONE_TYPE" 0 translate, 1 mirror, 2 invert, 3 sector,
    // 4 symmetry copy, 5 pen copy).
    static int CloneType;
    static float Dx, Dy, SymmCx, SymmCy;
    static int NumSectors;
    static bool CCW;
    static float DepthOpacity, ColorOpacity;
    static bool ThroughAllLayers;
    // The mirror line's normal, the translation reference point, picking.
    static comms::cVec2 MirrorNormal;
    static comms::cVec2 Reference;
    static bool Picking;
    // The press of the Ctrl-click that started picking is still held (its
    // release frame included): it neither ends picking nor paints.
    static bool PickPress;
    // The member mask the options panel was built for (-1: none yet).
    static int ShownMask;

    float GetOrderKey() override { return 5.0f; }
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
    const char* GetHintKey() override { return "CLONE_TOOL_HINT"; }
    const char* GetNameKey() override { return "CLONE_TOOL"; }
    const char* GetWorkHintKey() override;
    ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    void BuildPenPanel() override;
    bool OnKeyDown(int) override { return false; }
    void ResetState() override;
    bool ShowsPenPreview() override { return true; }
    bool ShowsMaskOpacityInCursor() override { return true; }
    bool UsesStripsRow() override { return false; }
    bool UsesMaterialsRow() override { return false; }
    float GetDabSpacing() override { return 8.0f; }
    int GetStrokeFlags() override { return 2; }
    // Which members the class panel lists.
    int GetMemberMask() override;
    // The frame step: capture, picking, the stroke, then the overlay.
    void ProcessInput() override;
    // Symmetry copies without a mirror switch on the X mirror (and say so);
    // the options panel follows the member mask; the target, centre and
    // mirror line are marked on the view.
    void DrawOverlay() override;
    void DoDab(float x, float y, float width, float height) override;
};

// The "CLONE_TYPE" entry names in value order.
extern const char* const kCloneTypeKeys[6];
// The source position of window point p for the current settings.
comms::cVec2 CloneTransform(const comms::cVec2& p);
// A Ctrl-click at (x, y): the translation reference, or the centre of the
// mirror, inversion and sectors.
void SetCloneSource(float x, float y);
// The pointer while picking: the translation, or the mirror line through the
// centre perpendicular to the direction to (x, y) (a zero normal at the
// centre itself).
void SetCloneReference(float x, float y);
// One frame of picking with Ctrl held or not, the pen down or not and the
// pointer in view pixels: a Ctrl-press sets the source and starts picking;
// while picking the reference follows the pointer, and the first press after
// the Ctrl-click's own ends picking, its offset frozen. True when the frame
// may paint (no pick press held).
bool ClonePickFrame(bool ctrl, bool down, const comms::cVec2& pointer);
bool GetMirrorNormal(comms::cVec2& out);
bool GetCloneCentre(comms::cVec2& out);

float CloneVertexOp(float scale, void* sample, float b, float c);
float CloneMicroVertexOp(float scale, void* sample, float b, float c);

CloneTool& GetCloneTool();
void RegisterCloneTool();

}  // namespace paint
