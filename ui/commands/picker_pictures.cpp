// The pictures of the colour picker's picture shape: a history of picture
// files kept in the options ("ImgPath", newest first), filled through the
// file dialog or from the clipboard; its first entry is the picker's picture.
#include <cstdio>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/core/services.h"
#include "comms/render/batches.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/color_picker.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"
#include "ui/options/user_folders.h"

namespace ui {

namespace {

// Keeps the picture paths in opt::ImgPath with the newest first and loads the picker's picture
// into ColorPickerState twice, as a texture to show and as pixels to read. A picked file or an
// older entry moves to the front, and LoadFirstPickerPicture then loads it from there. A pasted
// picture is saved as a PNG under the user data folder and entered by name, while its pixels come
// straight from memory. Changes to the list set rebuildRequest in the state.
void InsertFront(const std::string& path) {
    ClonesArray<_str>& list = opt::ImgPath();
    auto* entry = new _str(path.c_str());
    // Adding first makes room for the shift: [A, B] becomes [A, B, N], then [A, A, B], and writing
    // slot 0 gives [N, A, B].
    list.Add(entry);
    for (int k = list.Count() - 1; k > 0; --k) list.Values[k] = list.Values[k - 1];
    list.Values[0] = entry;
}

// A name under the user data folder or beside the program that already
// holds a file.
bool NameTaken(const std::string& name) {
    if (FILE* f = OpenFile(name.c_str(), "rb")) {
        CloseFile(f);
        return true;
    }
    if (FILE* f = std::fopen(MakeUserDataPath(name.c_str()).c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

}  // namespace

void LoadFirstPickerPicture(ColorPickerState* s) {
    if (!s) return;
    ClonesArray<_str>& list = opt::ImgPath();
    if (list.Count() == 0 || !list[0]) return;
    const char* path = list[0]->c_str();
    // The old texture goes before its handle is overwritten, since nothing else here could delete
    // it later; a negative handle means none.
    if (s->pictureTexture >= 0) comms::RenderSystem::DeleteTexture(s->pictureTexture);
    s->pictureTexture = LoadTextureFile(path, true, false);
    // When the file cannot be read the pixels are freed, so that colours are not picked from the
    // previous picture.
    if (!LoadImageRGBA(s->picture, path)) s->picture.Free();
}

bool PickPictureCommand(ColorPickerState* s, int item) {
    if (!s) return true;
    ClonesArray<_str>& list = opt::ImgPath();
    // Item -1 opens the file dialog, an index inside the list chooses that entry, and any other
    // value asks to clear the list.
    if (item == -1) {
        static char folder[kFolderBufferSize] = "";
        OpenFileDialog dialog;
        paint::SetTextureFileFilter(dialog);
        dialog.SetDefaultExtension("png");
        GetRememberedFolder(kPickImageFolderKey, folder);
        if (!RunFileDialog(dialog, folder, true)) return true;
        SetRememberedFolder(kPickImageFolderKey, folder);
        InsertFront(dialog.GetFileName());
        s->rebuildRequest = true;
    } else {
        // The clear item stands one past the list.
        const int index = item;
        if (index >= 0 && index < list.Count()) {
            // The pointer is held back because the shift overwrites its slot: choosing index 2 of
            // [A, B, C] gives [C, A, B].
            _str* entry = list.Values[index];
            for (int k = index; k > 0; --k) list.Values[k] = list.Values[k - 1];
            list.Values[0] = entry;
        } else if (ShowModalDialog("AreYouSureYClearImages", " ", DialogButtonsYesNo, 0) == 1) {
            list.ResetMembers(&list);
        }
        s->rebuildRequest = true;
    }
    LoadFirstPickerPicture(s);
    return true;
}

bool PasteClipboardPicture(ColorPickerState* s) {
    if (!s) return true;
    comms::cImage image;
    if (!comms::PasteImageFromClipboard(image) || image.width <= 0 || image.height <= 0) {
        comms::LogMessage("Paste: the clipboard holds no picture\n");
        return true;
    }
    if (!image.ConvertTo(comms::cImage::Rgba8)) return true;
    char name[96] = "";
    for (int i = 0; i < 10000; ++i) {
        // Size and counter make up the name, so the first 800 by 600 picture is
        // "ClipImg800x600_000.png".
        std::snprintf(name, sizeof name, "PickData\\ClipImg%dx%d_%03d.png", image.width, image.height, i);
        if (!NameTaken(name)) break;
    }
    const std::string full = MakeUserDataPath(name);
    // The folder must exist before the picture can be saved into it.
    comms::cIO::CreateFolders(full.c_str());
    comms::cIO::SaveImage(full.c_str(), image);
    s->picture = image;
    // Swapped only after the save and only in the state's copy, so the file keeps the image's own
    // channel order.
    comms::SwapRedBlue(s->picture);
    InsertFront(name);
    s->rebuildRequest = true;
    if (s->pictureTexture >= 0) comms::RenderSystem::DeleteTexture(s->pictureTexture);
    s->pictureTexture = LoadTextureFile(full.c_str(), true, false);
    return true;
}

bool PickerRemoveImage(int index, ColorPickerState* s) {
    ClonesArray<_str>& list = opt::ImgPath();
    // The state is not needed to remove an entry, so a null one only skips the rebuild request.
    if (list.Count() == 0 || index < 0 || index >= list.Count()) return true;
    list.DeleteAt(index);
    if (s) s->rebuildRequest = true;
    ClearViewPress();
    return true;
}

}  // namespace ui
