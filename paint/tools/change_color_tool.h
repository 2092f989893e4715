#pragma once
// ChangeColorTool: a pen that changes the colour already painted on the
// current layer with one of ten colour operations (desaturate, colorize,
// darken, lighten, sharpen, smooth, hue up and down, substitute hue, and hue
// with saturation). Within one stroke a point never moves away from the
// operation's target: each dab blends from the stroke-start colour and keeps
// the current colour when that is nearer.

#include <cstdint>

#include "paint/tools/std_pen_tool.h"

namespace paint {

class ChangeColorTool : public StdPenTool {
    QUIL_REFLECTED(ChangeColorTool)
public:
    ChangeColorTool() = default;
    bool colorActive = false;
    // 0..9: "COLOROP_DESATURATE" .. "COLOROP_SUBST_HUESAT".
    int operation = 0;

    float GetOrderKey() override { return 2.0f; }
    bool IsActive() override { return colorActive; }
    void OnActivate() override { colorActive = true; }
    void OnDeactivate() override { colorActive = false; }
    const char* GetHintKey() override { return "PENOP_CHANGECOLOR"; }
    const char* GetNameKey() override { return "PENOP_CHANGECOLOR"; }
    const char* GetWorkHintKey() override { return "CHANGECOLOR_WORKHINT"; }
    ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    void BuildPenPanel() override;
    bool UsesPenChannel(int row) override { return row == 1; }
    void ProcessInput() override;
    void DoDab(float x, float y, float width, float height) override;
    // The camera shortcuts belong to the standard pen alone.
    void ResetState() override {}
    uint32_t GetSceneChunkTag() override { return 0; }
    void WriteSceneChunk(BinStream*) override {}
    void ReadSceneChunk(BinStream*) override {}

    // Marks the button of the current operation pressed (the options panel's
    // paint callback).
    bool MarkOperationButtons(ui::BaseWidget* panel);

    template <int N>
    void Select() {
        operation = N;
    }

private:
    int shownOperation_ = -1;
};

// The ten operation keys in member order.
extern const char* const kColorOperationKeys[10];

// The blend of one sample: from the stroke-start colour a towards the
// shaded target s with weight w over the current colour b of coverage
// `coverage` (colours four floats 0..255, the fourth taken from a). The
// current colour is kept when it is nearer the target than the blend.
void BlendTowardTarget(const float a[4], const float b[4], const float s[4], float w, float coverage,
                       float out[4]);

// Marks the n-th shown text widget whose name holds the fragment pressed
// when n equals the choice, and every other such widget not pressed.
void MarkChoiceButtons(ui::BaseWidget* panel, const char* fragment, int choice);

// The current material's share of a colour operation at a point: its colour
// picture scales the target's colour by the picture's green / 256 and the
// weight by its alpha / 256 (without a picture, the tile mask while the
// colour slot is on); its specular picture scales the weight by green / 256.
void ApplyMaterialToColourOperation(const comms::cVec3& world, const comms::cVec3& normal, float target[4],
                                    float& weight);

float ChangeColorVertexOp(float scale, void* sample, float b, float c);
float ChangeColorMicroVertexOp(float scale, void* sample, float b, float c);

ChangeColorTool& GetChangeColorTool();
void RegisterChangeColorTool();

}  // namespace paint
