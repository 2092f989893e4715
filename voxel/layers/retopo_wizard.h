#pragma once
// The guided automatic retopology: a model is imported and voxelised, the
// user marks dense areas on it, draws guide strokes with the retopology
// tool, and the quad retopology runs and may be merged into the paint
// model. Each step is a non-modal panel; the next step starts from the
// button callback of the one before, and any other button than the first
// ends the chain.

namespace voxel {

// What FinishAutoRetopology does with the result: -1 nothing, otherwise
// the choice handed to the merge into the paint model.
extern int AfterRetopologyChoice;
// Raised while the dense-area step switches the voxel tool's mode, so that
// the mode switch asks none of its questions.
extern bool RetopoWizardRunning;
// The area shapes' far plane switch (paint::EnableFarPlane, the pen's
// "DepthLimit" option) as it was before the wizard switched it off.
extern bool SavedPenDepthLimit;

// Voxel tool mode 53, "DepthLimit" saved and off, and the "MarkDenseAreas"
// panel with the dense-area record.
void MarkDenseAreasStep();
// Button 1: the retopology tool in mode 12 and the "DrawGuideStrokes"
// panel. Any button: "DepthLimit" back as it was.
void DrawGuideStrokesStep(int button);
// Button 1: the retopology runs, the retopology tool is activated, the
// result is merged by AfterRetopologyChoice, and a volume not in surface
// mode returns to mode 0.
void FinishAutoRetopology(int button);

// The scale that brings a mesh whose projected areas sum to E to
// intermediateKFaces thousand faces: sqrt(1000 k / E); 1 when E is not
// above 0.
float RetopoImportScale(float intermediateKFaces, float projectedAreaSum);

}  // namespace voxel
