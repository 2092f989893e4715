#pragma once
// CopyPaste: copies the painted surface under the pen into a square clip
// (colour with specular, opacity, depth) and pastes it elsewhere with the
// pen's falloff, optionally mirrored, once per symmetry combination. Ctrl+C
// and Ctrl+V work whichever tool is current. A copy also puts a preview of
// the clip on the system clipboard and, with Shift, makes a pen of it. Clips
// are kept as tool store files of kind "Clip".

#include <cstdint>
#include <vector>

#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"

namespace paint {

// One clip texel as it is stored.
struct ClipTexel {
    uint32_t Colour;  // bytes 0-2 colour, byte 3 specular
    float Opacity;    // 0..1
    float Depth;      // along the surface normal; model units in memory
};
static_assert(sizeof(ClipTexel) == 12);

constexpr uint32_t kClipTag = uint32_t('C') << 24 | uint32_t('L') << 16 | uint32_t('I') << 8 | 'P';
constexpr int kMaxClipSide = 512;

class CopyPaste : public BasicTool {
    QUIL_REFLECTED(CopyPaste)
public:
    CopyPaste();
    bool active = false;
    // N x N texels, row by row; empty while there is no clip.
    std::vector<ClipTexel> clip;
    // The pen radius (world units) at the last copy.
    float copyRadius = 0;

    // The clip side (512 from construction on), its depth range and channel
    // mode (0 depth, 1 colour, 3 specular), the Shift states at the last
    // copy and paste, and whether a paste had to rebuild the clip.
    static int ClipSide;
    static float ClipDepthRange;
    static int ClipMode;
    static bool CopyWithShift;
    static bool Mirror;
    static bool ClipDistorted;
    // The pen frame of the last copy (world pick point, cross axes, pen
    // axis, dab radius); a paste without a captured frame uses it.
    static comms::cVec3 FramePoint, FrameA1, FrameA2, FrameAxis;
    static float FrameRadius;

    float GetOrderKey() override { return 6.0f; }
    // Ctrl+C copies, Ctrl+V pastes.
    bool OnShortcutKey(int key) override;
    bool IsActive() override { return active; }
    void OnActivate() override { active = true; }
    void OnDeactivate() override { active = false; }
    void ProcessInput() override {}
    const char* GetHintKey() override { return "COPYPASTE_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "COPYPASTE_TOOL_WORK_HINT"; }
    const char* GetNameKey() override { return "COPYPASTE_TOOL"; }
    ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    int GetMenuCommandCount() override { return 4; }
    void RunMenuCommand(int i) override;
    const char* GetMenuCommandCaption(int i) override;
    const char* GetMenuCommandHint(int i) override;
    bool GetMenuCommandHotKey(int i, int* key, bool* shift, bool* ctrl, bool* alt) override;
    bool AllowsAreaStrokes() override { return false; }
    void GetStoreKind(_str* kind, _str* extension) override;
    // The "CLIP" file; nothing is written while there is no clip.
    void SaveStoreFile(const char* path) override;
    bool LoadStoreFile(const char* path) override { return LoadClip(path); }
    int GetStrokeFlags() override { return 0; }

    void StoreClip();
    void RestoreClip();

    // The copy under the pen; the old clip stays when nothing is captured.
    void CopyClip();
    // Renders the faces gathered under the pen into a clip; side is read and
    // doubled in place (128, 256 or 512). False, out untouched, when the pen
    // radius is not positive.
    bool CaptureClip(int& side, std::vector<ClipTexel>& out);
    // The rectangle tool must take the clipboard picture: it is current, or
    // the clipboard holds a picture of another size than the clip.
    bool ClipboardNeedsTransform();
    // Reads a "CLIP" file; the clip stays as it is when the file is refused.
    bool LoadClip(const char* path);
    // One paste at the pen's surface position.
    void PasteClip();
    // Projects the clip onto the gathered faces with the pen falloff; depth
    // is scaled by depthScale and left out unless the clip is new or the
    // frame was captured before.
    void ApplyClip(bool newClip, float depthScale);
};

// One point of a per-point paste: pen-local x, y (unit disc) and the target
// sample.
struct ClipPastePoint {
    float x = 0, y = 0;
    float* depth = nullptr;
    uint32_t* colour = nullptr;
    uint8_t* specular = nullptr;
};
// The per-point paste settings: the depth factor and the skip-depth flag.
extern float ClipPasteDepthFactor;
extern bool ClipPasteSkipDepth;
// The clip pasted at one point: 0 outside the pen disc, else 1.
float PasteClipAtPoint(ClipPastePoint& point);

// The clipboard's picture as 4 bytes a pixel (a new[] copy the caller frees)
// with its size, logged; null, sizes untouched, without a picture.
uint8_t* ReadClipboardPixels(int& width, int& height);
// Puts a 32-bit picture on the system clipboard.
bool SetClipboardImageRGBA(const uint8_t* pixels, int width, int height);
// The first "%szData%06d.mclp" name in folder that does not exist yet; empty
// (with a log line) when all 10,000 exist.
std::string NextClipPenFileName(const char* folder);

CopyPaste& GetCopyPaste();
void RegisterCopyPasteTool();

}  // namespace paint
