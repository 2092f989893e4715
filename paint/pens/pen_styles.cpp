/*
 * Keeps the pen's lists of materials and masks, switches the current entry of each and publishes
 * it to the paint operations. The two folder classes fill the lists from files, and an entry holds
 * just names and a preview until it becomes current. SetCurrentMaterial and SelectMask release the
 * old entry, activate the new one and end with SyncPenPictures, which copies plain picture
 * pointers into PenMaterial and PenMask. Those pointers are borrowed, so they are good only until
 * the pictures are deleted. A distortion grid has one owner at a time: it moves from the record to
 * a picture on activation and back on release.
 */
#include "paint/pens/pen_styles.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ClassEngine/xmlnode.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "paint/pens/material_overlay.h"
#include "paint/pens/paint_receiver.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/texel_paint.h"
#include "paint/tools/tool_registry.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "ui/file_commands/command_files.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/texture_files.h"
#include "ui/commands/uv_set_choice.h"

namespace paint {

// The materials live as long as the process: the list that owns them is never
// torn down at exit, where the library panels and the current pen may still
// hold them.
DynArray<OnePenStyle*>& MaterialList = *new DynArray<OnePenStyle*>;
int CurrentPenStyleIndex = 0;
// Borrowed from MaterialList and changed together with the index above; it is null only while no
// style has been made current.
OnePenStyle* CurrentPenStyle = nullptr;
DynArray<MaskItem*> MaskList;
int CurrentMaskIndex = 0;
MaskItem* CurrentMask = nullptr;

namespace {

constexpr int kColour = 1;

// Deletes the picture along with any grid it still holds, then clears the caller's pointer. A
// caller that wants to keep the grid must detach it first, as ReleasePictures does.
void DeletePicture(PatternImage*& picture) {
    if (!picture) return;
    delete picture->Distortion;
    picture->Distortion = nullptr;
    delete picture;
    picture = nullptr;
}

// A picture object can exist although its file gave no pixels, so callers test this rather than
// the pointer alone.
bool HasPixels(const PatternImage* p) { return p && p->Pixels && p->Width > 0 && p->Height > 0; }

// The index order here must match the overload below and ColorAdjustments, or values would change
// places on each release and activation.
void CopyAdjustments(const float from[6], PatternImage& to) {
    to.HueShift = from[0];
    to.Saturation = from[1];
    to.Value = from[2];
    to.Brightness = from[3];
    to.Contrast = from[4];
    to.Gamma = from[5];
}

void CopyAdjustments(const PatternImage& from, float to[6]) {
    to[0] = from.HueShift;
    to[1] = from.Saturation;
    to[2] = from.Value;
    to[3] = from.Brightness;
    to[4] = from.Contrast;
    to[5] = from.Gamma;
}

// Ends paint work still pending on a receiver. Release calls it first, while the pictures still
// exist.
void FinishReceiver(PaintAcceptor2D& receiver) {
    if (receiver.Modified) receiver.Finish();
}

}  // namespace

// --- materials ---

OnePenStyle::OnePenStyle() = default;

// The loop frees a grid held by a picture and the last line frees a parked one. They are never the
// same object, because each handover clears the pointer it came from.
OnePenStyle::~OnePenStyle() {
    for (PatternImage*& p : Pictures) DeletePicture(p);
    delete Distortion;
}

void OnePenStyle::ReadXml(const XmlNode& node) {
    ui::PatternSlot slots[4];
    ui::ReadPatternSlots(slots, node);
    for (int i = 0; i < 4; ++i) {
        ChannelFiles[i].Set(slots[i].texture.c_str());
        // A slot can only switch a channel on. A new style starts as 1, 1, 0, 1, so a disabled
        // slot 0 still leaves 1 there, and only channel 2 really depends on the file.
        if (slots[i].enabled) PictureInUse[i] = 1;
    }
}

// Stores file names and switches only; the colour adjustments and the grid are not written.
void OnePenStyle::WriteXml(XmlNode& node) const {
    ui::PatternSlot slots[4];
    for (int i = 0; i < 4; ++i) {
        slots[i].texture = ChannelFiles[i].c_str();
        slots[i].enabled = PictureInUse[i] != 0;
    }
    ui::WritePatternSlots(slots, node);
}

void OnePenStyle::Activate() {
    comms::LogMessage("OnePenStyle::Activate()");
    // Depth, colour and specular are switched on whatever the XML said; opacity keeps its switch.
    // SetCurrentMaterial has to undo this for entry 0.
    PictureInUse[0] = PictureInUse[1] = PictureInUse[3] = 1;
    for (int c = 0; c < 4; ++c) {
        // Pictures already loaded are kept, so a repeated call fills only the gaps.
        if (Pictures[c] || !ChannelFiles[c].c_str()[0]) continue;
        PatternImage* p = new PatternImage;
        Pictures[c] = p;
        p->LoadFromFile(ChannelFiles[c].c_str(), false);
        // Each picture loaded here overwrites the tile size, so the highest channel wins: a 512
        // wide depth picture followed by a 256 wide specular one leaves 256.
        if (HasPixels(p)) {
            MaterialPattern.TileWidth = float(p->Width);
            MaterialPattern.TileHeight = float(p->Height);
        }
        // The saved adjustments must be in the picture before the correction below runs on it.
        if (c == kColour) CopyAdjustments(ColorAdjustments, *p);
        // Marks the picture as having no texture yet; the last loop loads one only on this value.
        p->Texture = -1;
        comms::LogMessage("OnePenStyle::Activate() - stage 1");
        if (HasPixels(p)) {
            if (Distortion)
                Distortion->ApplyTo(*p);
            else
                p->ApplyColorCorrection(p->Pixels, true);
        }
        comms::LogMessage("OnePenStyle::Activate() - stage 2");
    }
    comms::LogMessage("OnePenStyle::Activate() - stage 3");
    // Runs after the loading loop because the grid has to stay in the record while it is applied
    // to every new picture. If colour has no pixels, depth gets the texture and the grid, then
    // specular; if none has, the grid stays parked.
    for (int c : {1, 0, 3}) {
        PatternImage* p = Pictures[c];
        if (!HasPixels(p)) continue;
        if (p->Texture == -1) p->Texture = ui::LoadTextureFile(p->c_str(), false, false);
        if (Distortion && !p->Distortion) {
            p->Distortion = Distortion;
            Distortion = nullptr;
        }
        break;
    }
    comms::LogMessage("OnePenStyle::Activate() - done");
}

void OnePenStyle::ReleasePictures() {
    // Must come before the pictures go. This happens for any style released, not just the current
    // one.
    FinishReceiver(GetMtlPainter());
    ActivePaintReceiver = nullptr;
    for (int c = 0; c < 4; ++c) {
        PatternImage*& p = Pictures[c];
        if (!p) continue;
        // The picture's grid replaces a parked one, and is detached so that DeletePicture below
        // does not free it.
        if (p->Distortion) {
            delete Distortion;
            Distortion = p->Distortion;
            p->Distortion = nullptr;
        }
        // Saves the live values before the picture that carries them is deleted.
        if (c == kColour) CopyAdjustments(*p, ColorAdjustments);
        DeletePicture(p);
    }
}

void OnePenStyle::SetChannelFile(int channel, const char* file) {
    if (channel < 0 || channel > 3) return;
    DeletePicture(Pictures[channel]);
    ChannelFiles[channel].Set(file);
    Pictures[channel] = new PatternImage;
    Pictures[channel]->LoadFromFile(file ? file : "", false);
}

void OnePenStyle::SelectChannelPicture(int channel) {
    if (channel < 0 || channel > 3) return;
    static char folder[ui::kFolderBufferSize] = "UserData\\";
    ui::ExpandUserDataPath(folder);
    ui::GetRememberedFolder(ui::kMaterialPictureFolderKey, folder);
    ui::OpenFileDialog dialog;
    SetTextureFileFilter(dialog);
    dialog.SetDefaultExtension("png");
    // A cancelled dialog or an empty name leaves the channel and the remembered folder as they
    // were.
    if (ui::RunFileDialog(dialog, folder, false) && dialog.GetFileName() && *dialog.GetFileName()) {
        ui::SetRememberedFolder(ui::kMaterialPictureFolderKey, folder);
        const std::string chosen = dialog.GetFileName();
        DeletePicture(Pictures[channel]);
        ChannelFiles[channel].Set(chosen.c_str());
        Pictures[channel] = new PatternImage;
        comms::LogMessage("Select texture, load texture: %d", channel);
        Pictures[channel]->LoadFromFile(chosen.c_str(), false);
        comms::LogMessage("Select texture, load texture done.");
    }
    ui::SaveMaterialFolder();
}

// --- masks ---

MaskItem::~MaskItem() {
    DeletePicture(Picture);
    delete ParkedDistortion;
}

// If the file gives no pixels, Picture still stays set, so the load is not tried again until
// Release, and the grid remains parked.
void MaskItem::Activate() {
    if (Picture) return;
    Picture = new PatternImage;
    Picture->LoadFromFile(FileName.c_str(), false);
    if (!HasPixels(Picture)) return;
    Picture->Texture = ui::LoadTextureFile(Picture->c_str(), false, false);
    MaskPattern.TileWidth = float(Picture->Width);
    MaskPattern.TileHeight = float(Picture->Height);
    if (ParkedDistortion) {
        Picture->Distortion = ParkedDistortion;
        ParkedDistortion = nullptr;
        Picture->Distortion->ApplyTo(*Picture);
    }
}

void MaskItem::Release() {
    FinishReceiver(GetMaskPainter());
    if (!Picture) return;
    // The grid goes back to the record first, since DeletePicture would free it with the picture.
    if (Picture->Distortion) {
        delete ParkedDistortion;
        ParkedDistortion = Picture->Distortion;
        Picture->Distortion = nullptr;
    }
    DeletePicture(Picture);
}

// --- the two libraries ---

MtlsFolder::~MtlsFolder() = default;
const char* MtlsFolder::GetBasePath() { return "patterns\\"; }
const char* MtlsFolder::GetExtension(int i) { return i == 0 ? "xml" : nullptr; }

// Empties the list and rebuilds entry 0 as a style with every switch off, which becomes current.
// It must run before files are added, because AddItem does not create that entry.
void MtlsFolder::ClearItems() {
    for (OnePenStyle* s : MaterialList) {
        if (!s) continue;
        s->ReleasePictures();
        delete s;
    }
    MaterialList.Free();
    auto* none = new OnePenStyle;
    for (uint8_t& u : none->PictureInUse) u = 0;
    MaterialList.Add(none);
    CurrentPenStyleIndex = 0;
    CurrentPenStyle = none;
    SyncPenPictures();
}

void MtlsFolder::AddItem(const char* file) {
    XmlNode node;
    if (!node.Load(file)) return;
    auto* style = new OnePenStyle;
    style->ReadXml(node);
    style->FileName.Set(file);
    RefreshPenStylePreview(*style);
    // No preview means that no colour, depth or specular file could be shown, so the material is
    // left out of the list.
    if (style->PreviewTexture == -1) {
        delete style;
        return;
    }
    MaterialList.Add(style);
}

const char* MtlsFolder::GetItemFile(int i) {
    if (i < 0 || i >= MaterialList.Count() || !MaterialList[i]) return nullptr;
    return MaterialList[i]->FileName.c_str();
}

// Removes the record only and touches no file, unlike the mask version.
void MtlsFolder::DeleteItem(int i) {
    if (i < 0 || i >= MaterialList.Count()) return;
    OnePenStyle* gone = MaterialList[i];
    if (gone) {
        gone->ReleasePictures();
        delete gone;
    }
    MaterialList.RemoveRange(i, 1);
    // With entry 5 current, deleting entry 3 moves the index to 4, while deleting entry 5 falls
    // back to entry 0 and activates it.
    if (i == CurrentPenStyleIndex || CurrentPenStyle == gone) {
        CurrentPenStyleIndex = 0;
        CurrentPenStyle = MaterialList.Count() > 0 ? MaterialList[0] : nullptr;
        if (CurrentPenStyle) CurrentPenStyle->Activate();
    } else if (i < CurrentPenStyleIndex) {
        // The index follows its style.
        --CurrentPenStyleIndex;
    }
    SyncPenPictures();
}

int MtlsFolder::ItemCount() { return MaterialList.Count(); }

MsFolder::~MsFolder() = default;
const char* MsFolder::GetBasePath() { return "textures\\masks\\"; }

const char* MsFolder::GetExtension(int i) {
    static const char* const kExtensions[] = {"tga", "bmp", "jpg", "png"};
    return i >= 0 && i < 4 ? kExtensions[i] : nullptr;
}

const char* MsFolder::GetSidecarExtension(int i) { return GetExtension(i); }

// All masks are released and the current pointer is cleared before the first one is deleted, so
// CurrentMask never points at a freed item. Entry 0 is then put back as null.
void MsFolder::ClearItems() {
    for (MaskItem* m : MaskList)
        if (m) m->Release();
    CurrentMaskIndex = 0;
    CurrentMask = nullptr;
    for (MaskItem* m : MaskList) delete m;
    MaskList.Free();
    MaskList.Add(nullptr);
    SyncPenPictures();
}

void MsFolder::AddItem(const char* file) {
    // Stored previews may lie beside the masks with an accepted extension and would otherwise be
    // listed as masks themselves.
    if (!file || std::strstr(file, "_preview.tga") || std::strstr(file, "_prv.tga")) return;
    if (MaskList.Count() == 0) MaskList.Add(nullptr);
    auto* mask = new MaskItem;
    mask->FileName.Set(file);
    // Unlike a material, a mask is listed even when its preview is -1.
    mask->PreviewTexture = LoadItemPreview(file, 1);
    MaskList.Add(mask);
}

const char* MsFolder::GetItemFile(int i) {
    if (i < 0 || i >= MaskList.Count() || !MaskList[i]) return nullptr;
    return MaskList[i]->FileName.c_str();
}

// Deletes the mask's files from disk, both the preview and the picture. The null entry 0 cannot be
// deleted.
void MsFolder::DeleteItem(int i) {
    if (i < 0 || i >= MaskList.Count()) return;
    MaskItem* gone = MaskList[i];
    if (!gone) return;
    gone->Release();
    const std::string preview = ui::GetTextureName(gone->PreviewTexture);
    if (!preview.empty()) comms::cIO::RemoveFile(preview.c_str());
    comms::cIO::RemoveFile(gone->FileName.c_str());
    delete gone;
    MaskList.RemoveRange(i, 1);
    if (i == CurrentMaskIndex) {
        CurrentMaskIndex = 0;
        CurrentMask = nullptr;
    } else if (i < CurrentMaskIndex) {
        --CurrentMaskIndex;
    }
    SyncPenPictures();
}

int MsFolder::ItemCount() { return MaskList.Count(); }

// Built on first call, so it does not depend on the initialization order of other globals.
MtlsFolder& MaterialsLibrary() {
    static MtlsFolder library;
    return library;
}

MsFolder& MasksLibrary() {
    static MsFolder library;
    return library;
}

// Has to run after the current entry or its pictures change, since the pen would otherwise keep
// pointers to deleted pictures. With no current style, all four channels are cleared.
void SyncPenPictures() {
    PenMaterial.StyleIndex = CurrentPenStyle ? CurrentPenStyleIndex : 0;
    for (int c = 0; c < 4; ++c) {
        PenMaterial.InUse[c] = CurrentPenStyle && CurrentPenStyle->PictureInUse[c] != 0;
        PenMaterial.Pictures[c] = CurrentPenStyle ? CurrentPenStyle->Pictures[c] : nullptr;
        // The grey that means no depth: the picture's zero level.
        PenMaterial.Reference[c] = PenMaterial.Pictures[c] ? PenMaterial.Pictures[c]->LowLevel[1] : 0.0f;
    }
    // A mask whose file gave no pixels counts as no mask.
    PenMask.Picture = CurrentMask && HasPixels(CurrentMask->Picture) ? CurrentMask->Picture : nullptr;
    PenMask.Reference = PenMask.Picture ? PenMask.Picture->LowLevel[1] : 0.0f;
}

// --- the services the interface and the frame step call ---

bool HasCurrentMaterialOrMask() { return CurrentPenStyleIndex != 0 || CurrentMaskIndex != 0; }

// Shifted by one so that 0 can mean no material: folder 0 is reported as 1.
int MaterialLibraryFolder() { return CurrentPenStyleIndex != 0 ? MaterialsLibrary().CurrentFolder + 1 : 0; }

bool DrawAdjustPreview() { return DrawPenStyleOnModel(); }

const char* CurrentMaterialFolder() { return MaterialsLibrary().CurrentFolderPath(); }

int MaterialCount() { return MaterialList.Count(); }

bool SaveMaterialXml(int index, const char* path) {
    if (index < 0 || index >= MaterialList.Count() || !MaterialList[index] || !path) return false;
    XmlNode node;
    node.SetTag("OnePenStyle");
    MaterialList[index]->WriteXml(node);
    return node.SaveFile(path);
}

// A temporary style serves as the parser. The paths are left untouched when the file does not
// load; otherwise all four are written, even if the result is false because every one is empty.
bool MaterialTexturePaths(const char* file, std::string paths[4]) {
    XmlNode node;
    if (!file || !node.Load(file)) return false;
    OnePenStyle style;
    style.ReadXml(node);
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        paths[i] = style.ChannelFiles[i].c_str();
        any = any || !paths[i].empty();
    }
    return any;
}

int CurrentMaterialIndex() { return CurrentPenStyle ? CurrentPenStyleIndex : -1; }

int MaterialPreview(int index) {
    return index >= 0 && index < MaterialList.Count() && MaterialList[index] ? MaterialList[index]->PreviewTexture
                                                                                : -1;
}

void SetCurrentMaterial(int index) {
    if (index < 0 || index >= MaterialList.Count()) return;
    // Release comes before the switch, so choosing the current index again drops its pictures and
    // loads them anew, with grid and adjustments kept in the record.
    if (CurrentPenStyle) CurrentPenStyle->ReleasePictures();
    CurrentPenStyleIndex = index;
    CurrentPenStyle = MaterialList[index];
    if (CurrentPenStyle) {
        CurrentPenStyle->Activate();
        // Activate has just switched these three channels on, but entry 0 must paint with none.
        if (index == 0) CurrentPenStyle->PictureInUse[0] = CurrentPenStyle->PictureInUse[1] =
            CurrentPenStyle->PictureInUse[3] = 0;
    }
    SyncPenPictures();
}

// Entry 0 is protected here, as DeleteItem itself would accept it.
void RemoveMaterial(int index) {
    if (index < 1) return;
    MaterialsLibrary().DeleteItem(index);
}

int MaskCount() { return MaskList.Count(); }

int MaskTexture(int index) {
    return index >= 0 && index < MaskList.Count() && MaskList[index] ? MaskList[index]->PreviewTexture : -1;
}

// Index 0 selects the null entry, which leaves no mask.
void SelectMask(int index) {
    if (index < 0 || index >= MaskList.Count()) return;
    if (CurrentMask) CurrentMask->Release();
    CurrentMaskIndex = index;
    CurrentMask = MaskList[index];
    if (CurrentMask) CurrentMask->Activate();
    SyncPenPictures();
}

// Does nothing on an empty list, where index 0 fails the range check.
void ClearCurrentMask() { SelectMask(0); }

bool MaterialPictures(int index, bool present[3]) {
    if (index < 0 || index >= MaterialList.Count() || !MaterialList[index]) return false;
    // Colour, depth, specular.
    const int channels[3] = {1, 0, 3};
    // Judged by file names, so a released material answers too. A material with just a depth file
    // gives false, true, false.
    for (int k = 0; k < 3; ++k) present[k] = MaterialList[index]->ChannelFiles[channels[k]].c_str()[0] != 0;
    return true;
}

// Matches by address, so only styles with loaded pictures can be found. The slots are borrowed
// from the style and stay unchanged when the result is false.
bool MaterialSlotsOfPicture(const PatternImage& picture, PatternImage* slots[4]) {
    for (OnePenStyle* s : MaterialList) {
        if (!s) continue;
        for (PatternImage* p : s->Pictures)
            if (p == &picture) {
                for (int c = 0; c < 4; ++c) slots[c] = s->Pictures[c];
                return true;
            }
    }
    return false;
}

// --- items made by the overlay painters ---

bool AddMaskItem(PatternImage* picture) {
    // On false the caller still owns the picture; on true it has been deleted.
    if (!picture || !picture->c_str()[0]) return false;
    auto* mask = new MaskItem;
    mask->FileName.Set(picture->c_str());
    mask->PreviewTexture = LoadItemPreview(mask->FileName.c_str(), 1);
    // The picture is on disk under its own name: the item stays released and
    // loads it when it becomes current.
    delete picture;
    if (MaskList.Count() == 0) MaskList.Add(nullptr);
    MaskList.Add(mask);
    return true;
}

bool AddMaterialItem(PatternImage* const pictures[4]) {
    // One named picture is enough. With none, the function returns before deleting anything and
    // the caller keeps them all.
    bool named = false;
    for (int c = 0; c < 4; ++c) named = named || (pictures[c] && pictures[c]->c_str()[0]);
    if (!named) return false;
    auto* style = new OnePenStyle;
    // The colour adjustments live in the colour picture while the material
    // is active.
    if (CurrentPenStyle) {
        const PatternImage* colour = CurrentPenStyle->Pictures[1];
        const float* a = CurrentPenStyle->ColorAdjustments;
        // Takes the six values from the loaded colour picture, or from the record when that
        // picture is absent.
        const float live[6] = {colour ? colour->HueShift : a[0], colour ? colour->Saturation : a[1],
                               colour ? colour->Value : a[2], colour ? colour->Brightness : a[3],
                               colour ? colour->Contrast : a[4], colour ? colour->Gamma : a[5]};
        for (int k = 0; k < 6; ++k) style->ColorAdjustments[k] = live[k];
    }
    for (int c = 0; c < 4; ++c)
        if (pictures[c]) style->ChannelFiles[c].Set(pictures[c]->c_str());
    // Every picture is on disk under its own name; one picture may fill two
    // slots and is deleted once.
    for (int c = 0; c < 4; ++c) {
        // For pictures A, B, A, null the third slot is recognised as a repeat of the first and
        // skipped; deleting null does nothing.
        bool seen = false;
        for (int d = 0; d < c; ++d) seen = seen || pictures[d] == pictures[c];
        if (!seen) delete pictures[c];
    }
    RefreshPenStylePreview(*style);
    // Reserves index 0 for "none", so the new material never lands there.
    if (MaterialList.Count() == 0) MaterialList.Add(new OnePenStyle);
    MaterialList.Add(style);
    ui::SaveMaterialFolder();
    return true;
}

void RefreshCurrentMaskPreview() {
    if (!CurrentMask) return;
    // The old texture goes first, because the next line overwrites its only handle in this record.
    if (CurrentMask->PreviewTexture != -1) comms::RenderSystem::DeleteTexture(CurrentMask->PreviewTexture);
    CurrentMask->PreviewTexture = LoadItemPreview(CurrentMask->FileName.c_str(), 1);
}

void RefreshCurrentMaterialPreview() {
    if (CurrentPenStyle) RefreshPenStylePreview(*CurrentPenStyle);
}

}  // namespace paint
