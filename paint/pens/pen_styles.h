#pragma once
// The pen's materials and masks. A material (OnePenStyle) is up to four
// channel pictures (0 depth, 1 colour, 2 opacity, 3 specular) named by a
// small XML file of the materials library; a mask (MaskItem) is one grey
// picture of the masks library. A style or mask is released (no pictures,
// its distortion grid parked in the record) or active (pictures loaded,
// the grid held by one picture). Entry 0 of each list means "none".
//
// Main thread only.

#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"
#include "paint/libraries/item_folders.h"

class XmlNode;

namespace paint {

class PatternImage;
class DistortionGrid;

class OnePenStyle {
public:
    OnePenStyle();
    ~OnePenStyle();
    OnePenStyle(const OnePenStyle&) = delete;
    OnePenStyle& operator=(const OnePenStyle&) = delete;

    PatternImage* Pictures[4] = {nullptr, nullptr, nullptr, nullptr};  // owned
    uint8_t PictureInUse[4] = {1, 1, 0, 1};
    DistortionGrid* Distortion = nullptr;  // owned while no picture holds it
    // Hue shift, saturation, value, brightness, contrast, gamma of the
    // colour picture.
    float ColorAdjustments[6] = {0, 1, 1, 0, 0, 1};
    _str FileName;
    _str ChannelFiles[4];
    int PreviewTexture = -1;

    // "Pattern%d" children with "Texture" and "Enabled"; other switches keep
    // the values of a new style.
    void ReadXml(const XmlNode& node);
    void WriteXml(XmlNode& node) const;
    // Loads the missing pictures, applies the colour adjustments or the
    // distortion grid and gives the first loaded picture of colour, depth,
    // specular its texture and the grid.
    void Activate();
    // Gives the pictures back; the grid and the colour adjustments stay in
    // the record for the next activation.
    void ReleasePictures();
    // Replaces a channel's picture by the picture of a file, loaded at once.
    void SetChannelFile(int channel, const char* file);
    // Lets the user choose a channel's picture file ("MTLDIR"); the library
    // files are rewritten in every case.
    void SelectChannelPicture(int channel);
};

class MaskItem {
public:
    MaskItem() = default;
    ~MaskItem();
    MaskItem(const MaskItem&) = delete;
    MaskItem& operator=(const MaskItem&) = delete;

    int PreviewTexture = -1;
    int PictureTexture = -1;
    _str FileName;
    DistortionGrid* ParkedDistortion = nullptr;  // owned while no picture holds it
    PatternImage* Picture = nullptr;             // owned

    void Activate();
    void Release();
};

extern DynArray<OnePenStyle*>& MaterialList;
extern int CurrentPenStyleIndex;
extern OnePenStyle* CurrentPenStyle;
extern DynArray<MaskItem*> MaskList;  // entry 0 is null
extern int CurrentMaskIndex;
extern MaskItem* CurrentMask;

class MtlsFolder : public ItemsFolder {
public:
    ~MtlsFolder() override;
    const char* GetBasePath() override;
    const char* GetExtension(int i) override;
    void ClearItems() override;
    void AddItem(const char* file) override;
    const char* GetItemFile(int i) override;
    void DeleteItem(int i) override;
    int ItemCount() override;
};

class MsFolder : public ItemsFolder {
public:
    ~MsFolder() override;
    const char* GetBasePath() override;
    const char* GetExtension(int i) override;
    const char* GetSidecarExtension(int i) override;
    void ClearItems() override;
    void AddItem(const char* file) override;
    const char* GetItemFile(int i) override;
    void DeleteItem(int i) override;
    int ItemCount() override;
};

MtlsFolder& MaterialsLibrary();
MsFolder& MasksLibrary();

// Copies the current style and mask into what the paint operations read
// (PenMaterial, PenMask).
void SyncPenPictures();

// --- previews ---

// The preview texture of a picture item: the stored F0 + "_prv.tga" when
// current, else the cache "Temp/" + name + checksum + ".tga" when current,
// else a 64 x 64 picture made from the file and written to the cache; -1
// when the file is no picture.
int LoadItemPreview(const char* file, int flag = 1);
// The checksum of a path that names its preview cache file.
int32_t ItemPreviewChecksum(const char* path);
// "Temp/" + name + checksum + ".tga".
std::string ItemPreviewCachePath(const char* file);
// The style's preview from its first colour, depth or specular file.
void RefreshPenStylePreview(OnePenStyle& style);
// True while the material or mask pattern is being dragged.
bool IsPatternBeingAdjusted();
// The live preview of the current material or mask on the model (during an
// adjustment and 1500 ms after it); true when it drew.
bool DrawPenStyleOnModel();
// The time of the last adjustment change (ms tick); set by the adjustment
// panel.
extern int64_t LastAdjustmentTime;
// Builds the preview meshes when there are none; their count.
int BuildPreviewMeshes();
void DropPreviewMeshes();
int PreviewMeshCount();
// The vertex count of preview mesh i.
int PreviewMeshVertexCount(int i);
// The position of vertex v of preview mesh i; false when there is none.
bool PreviewMeshVertexPosition(int i, int v, float out[3]);

}  // namespace paint
