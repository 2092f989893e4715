#pragma once
// The file kinds of the engine's file dialog: each sets its title and
// extensions and loads, frees and draws its preview. Models and BSP levels
// are shaded 3D pictures turned by dragging horizontally, cameras animated
// paths, animations an animated skeleton, images a fitted thumbnail, texts
// their lines (scrolled by dragging); sounds are played when selected.

#include "comms/core/bsp.h"
#include "comms/core/camera.h"
#include "comms/core/model.h"
#include "comms/theme/file_dialog.h"
#include "comms/theme/preview_draw.h"

namespace comms::cWin32 {

// The view of the 3D panes: the content normalised into the unit sphere,
// turned about the vertical by the horizontal drag (a pixel a degree), 2.4
// units in front of a 50-degree perspective camera.
class PreviewView {
public:
    // Normalisation of a box: centre to the origin, radius (centre to the
    // maximum corner) to 1; a radius of 0.001 or less counts as `minRadius`.
    static cMat4 Normalisation(const cBounds& box, float minRadius);
    // Last drag angle 0, the starting orientation.
    void Reset();
    // Turns by the drag since the last draw and sets up the mapping for a
    // pane of that size.
    void Begin(int dragX, int width, int height);
    const cMat3& Rotation() const { return rotation; }
    const cQuat& Orientation() const { return orientation; }
    // A normalised point (already rotated) to pane x, y and depth.
    PreviewPoint Project(const cVec3& rotated) const;
    PreviewPoint Map(const cVec3& point) const { return Project(point * rotation); }

private:
    float lastDragAngle = 0;
    cQuat orientation{0, 0, 0, 1};
    cMat3 rotation = cMat3::Identity;
    cMat4 projection = cMat4::Identity;
    float scale = 1, halfWidth = 0, halfHeight = 0;
};

// The clock of the animated panes in milliseconds (the engine's clock).
uint32_t PreviewTickCount();

class BspFileDialog : public FileDialog {
public:
    BspFileDialog(bool isOpen, const char* initialFolder);
    ~BspFileDialog() override;
    bool LoadPreview(const char* path, cStr& info) override;
    void FreePreview() override;
    void DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) override;
    const PreviewView& View() const { return view; }

private:
    cList<cVec3> corners;  // three a triangle, normalised
    cList<cVec3> normals;  // one a triangle
    cList<float> depth;
    PreviewView view;
};

class CameraFileDialog : public FileDialog {
public:
    CameraFileDialog(bool isOpen, const char* initialFolder);
    ~CameraFileDialog() override;
    bool LoadPreview(const char* path, cStr& info) override;
    void FreePreview() override;
    void DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) override;

private:
    cCamera camera;
    cCameraState player;
    cMat4 normalisation = cMat4::Identity;
    PreviewView view;
    uint32_t lastFrameTime = 0;
};

class AnimFileDialog : public FileDialog {
public:
    AnimFileDialog(bool isOpen, const char* initialFolder);
    ~AnimFileDialog() override;
    bool LoadPreview(const char* path, cStr& info) override;
    void FreePreview() override;
    void DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) override;
    // The frame the pane shows at a time after loading (-1 without frames).
    int FrameAt(uint32_t ticks) const;

private:
    cAnimData anim;
    cMat4 normalisation = cMat4::Identity;
    PreviewView view;
    uint32_t loadTime = 0;
};

class XmlFileDialog : public FileDialog {
public:
    XmlFileDialog(bool isOpen, const char* initialFolder);
    ~XmlFileDialog() override;
    bool LoadPreview(const char* path, cStr& info) override;
    void FreePreview() override;
    void DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) override;
    const cList<cStr>& Lines() const { return lines; }

private:
    cList<cStr> lines;
};
// Larger texts are not previewed.
constexpr int kMaxPreviewTextBytes = 8 << 20;

class SoundFileDialog : public FileDialog {
public:
    SoundFileDialog(const char* extensions, const char* initialFolder);
    ~SoundFileDialog() override;
    bool LoadPreview(const char* path, cStr& info) override;
    void FreePreview() override;
    void DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) override;

private:
    int sound = -1;
};

class ImageFileDialog : public FileDialog {
public:
    ImageFileDialog(bool isOpen, const char* initialFolder);
    ~ImageFileDialog() override;
    bool LoadPreview(const char* path, cStr& info) override;
    void FreePreview() override;
    void DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) override;

private:
    PreviewBitmap image;
};

class ModelFileDialog : public FileDialog {
public:
    ModelFileDialog(bool isOpen, const char* initialFolder);
    ~ModelFileDialog() override;
    bool LoadPreview(const char* path, cStr& info) override;
    void FreePreview() override;
    void DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) override;
    const PreviewView& View() const { return view; }
    const cModel& Model() const { return model; }
    // The preset mesh m is shaded with.
    static const MaterialPreset& MeshMaterial(int mesh);

private:
    cModel model;
    cList<float> depth;
    PreviewView view;
};

// A dialog of any extension list (the program's own open and save dialog
// where no dialog program can be asked): a model, an image or an XML text of
// the kinds above is previewed as that kind's dialog shows it; any other
// listed file is taken by its name (the pane shows the cross).
class AnyFileDialog : public FileDialog {
public:
    AnyFileDialog(bool isOpen, const char* extensions, const char* initialFolder);
    ~AnyFileDialog() override;
    bool LoadPreview(const char* path, cStr& info) override;
    void FreePreview() override;
    void DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) override;

protected:
    // A listed extension may have parts of its own ("qx.jpg"): the name
    // ends in "." and one of the extensions.
    bool HasListedExtension(const cStr& path) const override;

private:
    ModelFileDialog models;
    ImageFileDialog images;
    XmlFileDialog texts;
    FileDialog* previewed = nullptr;  // the kind that loaded the file, if any
};

// The file chooser of the engine's hook table over AnyFileDialog: 1 with the
// chosen full path (disk form) in out and the selected filter, 0 when
// cancelled (or when the path does not fit in out), -1 when the dialog could
// be shown to nobody. An empty title keeps the standard one.
int ShowFileChooser(bool open, const char* title, const char* extensions, const char* folder, const char* fileName,
                    int* filterIndex, char* out, int outSize);

// The extension lists of the codec registry, joined by blanks in
// registration order; with onlyEncoders, only codecs that can write.
cStr ModelExtensions(bool onlyEncoders);
cStr AnimExtensions(bool onlyEncoders);
cStr CameraExtensions(bool onlyEncoders);
cStr ImageExtensions();

// The dialog of a media kind (0 BSP, 1 camera, 2 model, 3 animation, 4 sound,
// 5 image, 6 XML), shown with the proposed name; true with the chosen full
// path in out (cut to outSize - 1 characters). The sound dialog accepts
// "Ogg Wav Mp3" and only opens.
bool ShowMediaFileDialog(int kind, bool open, const char* folder, const char* fileName, char* out, int outSize);

}  // namespace comms::cWin32
