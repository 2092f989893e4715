#pragma once
// Pens made from models: a polygon model dropped into the pens, strips or
// masks library is oriented in a modal dialog over a preview, then
// rasterised orthographically into a depth buffer (larger = nearer) and
// written as a white material clip (".mclp") or a grey picture (".tga").
//
// The view square is -1..1 in x and y; ModelTransform takes model points to
// it as row vectors (v' = v x M). Main thread only; one dialog at a time.

#include <cstdint>
#include <vector>

#include "comms/core/math.h"
#include "scene/mesh/raster_op.h"

namespace comms {
class PolyMesh;
}

namespace ui {
class BaseWidget;
class DrawTexRect;
}  // namespace ui

namespace paint {

// Colours of the preview: the background and what the depth cut removes.
constexpr uint32_t kStampBackground = 0xFF8080FFu;
constexpr uint32_t kStampCutAway = 0xFFFF6060u;

class Obj2Pen : public scene::RasterOp {
public:
    Obj2Pen();
    ~Obj2Pen();
    Obj2Pen(const Obj2Pen&) = delete;
    Obj2Pen& operator=(const Obj2Pen&) = delete;

    comms::cMat4 ModelTransform;
    comms::PolyMesh* Mesh = nullptr;  // owned
    int Width = 256, Height = 256;
    int PreviewTexture = -1;
    // The preview picture of the last render (0xAARRGGBB, row 0 at the top).
    std::vector<uint32_t> PreviewPixels;
    std::vector<float> DepthBuffer;
    uint32_t ShadeColor = 0;
    float ModelScale = 1.2f;
    int SizeIndex = 1;   // "128", "256", "512"
    int Proportion = 0;  // "1:1", "1:2", "2:1", "1:4", "4:1"
    float DepthShift = 0;
    float DepthOffset = 0;
    float MaxZ = 0, MinZ = 0;

    // Keeps the nearest depth and writes ShadeColor with it.
    void DepthStampPixel(int x, int y, float z);
    void OnPixel(int x, int y, float z, float, float) override { DepthStampPixel(x, y, z); }

    // Loads, triangulates and centres the model and resets the choices;
    // false when the model does not load.
    bool LoadModel(const char* modelPath);
    // LoadModel, then the dialog; true when the user accepted.
    bool RunDialog(const char* modelPath);
    // Width and Height from SizeIndex and Proportion.
    void UpdateStampSize();
    // Draws the model into DepthBuffer and PreviewPixels at Width x Height and
    // makes PreviewTexture of it (when a renderer exists).
    void RenderPreview();
    // Renders at twice the chosen size and writes the 2 x 2 means: a clip
    // for a ".mclp" path, else a grey picture. False when nothing was written.
    bool SaveStamp(const char* path);

    // Dialog callbacks.
    void OnViewButton(int code);  // 0..5 X, -X, Y, -Y, Z, -Z; 6, 7 + -; 8, 9 CW, CCW
    bool OnPreviewPaint();
    bool OnMouseMove();
    void Finish(int result);  // 1 accepted, 2 closed
    static bool IsDialogDone();
    // The object whose dialog is open (or was opened last); null when none.
    static Obj2Pen* Current();

    // The preview area of the dialog (shared by every dialog).
    static int PreviewWidth, PreviewHeight;

private:
    ui::DrawTexRect* preview_ = nullptr;
    int lastX_ = 0, lastY_ = 0;
    bool leftDragging_ = false, rightDragging_ = false;
};

}  // namespace paint
