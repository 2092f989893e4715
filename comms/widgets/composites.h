#pragma once
// Composite widgets that arrange edit fields, sliders and a button in one
// row and bind them to one value: the vector edit, the edit-slider, the
// ranged slider and the file-name panel. A composite draws nothing and takes
// no input; its children are ordinary widgets whose parent link is the
// composite's own parent (so their reports, focus and activation go straight
// to that window), while the composite's child list holds them for layout,
// raising and deletion.

#include "comms/core/str.h"
#include "comms/widgets/controls.h"
#include "comms/widgets/edit.h"

namespace comms {

class cEditVec : public cWnd {
public:
    // `components` points at `dimension` consecutive 4-byte values.
    cEditVec(int dimension, cWnd* parent, int* components, const char* caption, bool visible, bool enabled);
    cEditVec(int dimension, cWnd* parent, float* components, const char* caption, bool visible, bool enabled);

    void OnRender() override { UpdateLayout(); }
    int GetKind() override { return EditVecKind(dimension); }
    cBounds2 GetControlRect() override { return bounds; }
    void UpdateLayout() override;
    void Measure() override;

    cEdit* Component(int k) const { return k >= 0 && k < children.count ? static_cast<cEdit*>(children[k]) : nullptr; }

    int dimension = 2;
    cBounds2 bounds = EmptyRect();

private:
    void Init(cWnd* parent, int dimension, bool visible, bool enabled);
};

class cEditSlider : public cWnd {
public:
    cEditSlider(cWnd* parent, float* value, float* min, float* max, const char* caption, bool visible, bool enabled);
    cEditSlider(cWnd* parent, int* value, int* min, int* max, const char* caption, bool visible, bool enabled);

    void OnRender() override { UpdateLayout(); }
    int GetKind() override { return kKindEditSlider; }
    cBounds2 GetControlRect() override { return bounds; }
    void UpdateLayout() override;
    void Measure() override;

    cEdit* edit = nullptr;
    cSlider* slider = nullptr;
    cBounds2 bounds = EmptyRect();
};

class cSliderRanged : public cWnd {
public:
    cSliderRanged(cWnd* parent, float* value, float* min, float* max, const char* caption, bool visible,
                  bool enabled);
    cSliderRanged(cWnd* parent, int* value, int* min, int* max, const char* caption, bool visible, bool enabled);

    void OnRender() override { UpdateLayout(); }
    int GetKind() override { return kKindSliderRanged; }
    cBounds2 GetControlRect() override { return bounds; }
    void UpdateLayout() override;
    void Measure() override;

    cEdit* valueEdit = nullptr;
    cEdit* minEdit = nullptr;
    cEdit* maxEdit = nullptr;
    cSlider* slider = nullptr;
    cBounds2 bounds = EmptyRect();

private:
    void Link();
};

// File types of the file-name panel's dialog.
enum FileType { kFileImage = 0, kFileModel, kFileAnim, kFileCamera, kFileBsp, kFileSound, kFileXml };

class cFilePn : public cWnd {
public:
    cFilePn(cWnd* parent, cStr* boundName, const char* caption, bool visible, bool enabled);

    void OnRender() override { UpdateLayout(); }
    int GetKind() override { return kKindFilePn; }
    // Only its button's press (code 0) is handled; other reports are ignored.
    void OnChildChanged(int childId, int change, const void* oldValue, const void* newValue) override;
    cBounds2 GetControlRect() override { return bounds; }
    void UpdateLayout() override;
    void Measure() override;

    // Runs the dialog of fileType; true when the name changed (and reported).
    bool Browse();

    cStr* boundName = nullptr;
    int fileType = kFileImage;
    cBounds2 bounds = EmptyRect();
    cEdit* edit = nullptr;
    cButton* button = nullptr;
};

}  // namespace comms
