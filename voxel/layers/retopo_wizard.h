#pragma once
// The guided automatic retopology: a model is imported and voxelised, the
// user marks dense areas on it, draws guide strokes with the retopology
// tool, and the quad retopology runs and may be merged into the paint
// model. Each step is a non-modal panel; the next step starts from the
// button callback of the one before, and any other button than the first
// ends the chain.

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

// What FinishAutoRetopology does with the result: -1 nothing, otherwise
// the choice handed to the merge into the paint model.
extern int AfterRetopologyChoice;
// Raised while the dense-area step switches the voxel tool's mode, so that
// the mode switch asks none of its questions.
extern bool RetopoWizardRunning;
// The area shapes' far plane switch (paint::EnableFarPlane, the pen's
// "DepthLimit" option) as it was before the wizard switched it off.
extern bool SavedPenDepthLimit;

// The automatic retopology by clusters: the "QuadranParams" dialog; on OK
// the volume (when given) is made current, quadrangulated, the retopology
// tool activated and, with a branch and a kind other than -1, the result
// merged into the paint model. False when the dialog was cancelled.
bool RunClusterQuadrangulation(VolumeObject* volume, VoxTreeBranch* mergeBranch, int kind);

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
