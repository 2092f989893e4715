#pragma once
// The questions of the micro-vertex and Ptex model imports, over the
// records of io/exchange/import_questions.h.

namespace scene {
class PaintScene;
}

namespace ui {

// What the micro-vertex question is given and answers.
struct MicroVertexImportValues {
    float mappingOrBudget = 0;   // in: proposed UV mapping 0..2; out: budget in millions
    bool autoSmooth = false;     // out: "AUTO_SMOOTH_GROUPS"
    float smoothAngle = 30.0f;   // in/out: the limit angle in degrees
    bool preservePositions = false;
    int targetFaces = 0;         // in: the face count (x 4 with non-quads); out: x 4 per level
    int uvSmoothing = 0;         // out: a "UV_SMOOTHING" value
    scene::PaintScene* scene = nullptr;
};

// Runs the micro-vertex (ptex false) or Ptex question: the mode word (bits
// 0-2 the UV mapping + 1, 8 smooth subdivision, 32 adaptive), or -1 when
// cancelled.
int AskMicroVertexImport(bool ptex, MicroVertexImportValues& values);

}  // namespace ui
