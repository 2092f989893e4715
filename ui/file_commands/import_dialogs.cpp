// The micro-vertex and Ptex import questions as the model import asks them.
#include "ui/file_commands/import_dialogs.h"

#include "io/exchange/import_questions.h"
#include "scene/model/paint_scene.h"

namespace ui {

int AskMicroVertexImport(bool ptex, MicroVertexImportValues& v) {
    scene::PaintScene& scene = v.scene ? *v.scene : scene::AppScene;
    auto* ask = ptex ? &io::AskPtexImportOptions : &io::AskMicroVertexImportOptions;
    return ask(&v.mappingOrBudget, &v.autoSmooth, &v.smoothAngle, &v.preservePositions, &v.targetFaces,
               &v.uvSmoothing, scene);
}

}  // namespace ui
