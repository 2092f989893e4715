#include "paint/tools/progress_box.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/localized_text.h"

namespace scene {

namespace {

// The box of a face's corner positions times the scene's scale.
comms::cBounds FaceBox(const PaintScene& s, int j) {
    comms::cBounds box(comms::cVec3(3.402823e38f, 3.402823e38f, 3.402823e38f),
                       comms::cVec3(-3.402823e38f, -3.402823e38f, -3.402823e38f));
    UniHash<int, int>::Iterator it;
    s.FaceCorners.BeginKey(j, it);
    while (const int* c = s.FaceCorners.NextValue(it)) {
        if (*c < 0 || *c >= s.Corners.NValues) continue;
        const int v = int(s.Corners[*c].VertexIndex);
        if (v >= s.Vertices.NValues) continue;
        const comms::cVec3 p = s.Vertices[v].Position * s.DisplayScale;
        box.min = comms::cVec3::Min(box.min, p);
        box.max = comms::cVec3::Max(box.max, p);
    }
    return box;
}

}  // namespace

// The model import and the reference load do not call this: nothing reads
// FaceBoxIndex, and the bakers, the only users of face boxes, queue the same
// boxes into their own index (FillFaceBoxes below), so the fill would only
// hold memory per face.
void PaintScene::FillFaceBoxIndex() {
    const char* caption = ui::GetLocalizedText("OCTREE_PROGRESS");
    const int F = Faces.NValues;
    const int step = F / 30 + 1;
    for (int j = 0; j < F; ++j) {
        if (!Faces[j].Visible) continue;
        FaceBoxIndex.AddBox(FaceBox(*this, j), j);
        if (j % step == 0) paint::ShowProgress(j, F, caption);
    }
}

void PaintScene::FillFaceBoxes(AuxMeshCache& index) const {
    const char* caption = ui::GetLocalizedText("OCTREE_PROGRESS");
    const int F = Faces.NValues;
    const int step = F / 30 + 1;
    for (int j = 0; j < F; ++j) {
        if (!Faces[j].Visible) continue;
        const comms::cBounds box = FaceBox(*this, j);
        index.AddBox(box.min, box.max, j);
        if (j % step == 0) paint::ShowProgress(j, F, caption);
    }
}

}  // namespace scene
