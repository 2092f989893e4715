// The pen context menu and the pen picture exchange.
#include "ui/commands/pen_menu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "paint/libraries/item_folders.h"
#include "paint/pens/pattern_pens.h"
#include "paint/pens/pen_shape.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/preset_commands.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/kit/menus.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/menu_bar.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/user_folders.h"
#include "platform/win32/diskfile.h"

namespace ui {

// Moves pen pictures between a pen's clip and PSD or TIFF files, and fills the menu that starts
// those moves. The dialog commands go through WritePenPicture and ReadPenPicture, while
// ConnectPenToEditor writes an exchange file and hands it to the external editor together with a
// PenConnector. The connector remembers the clip's file name rather than the pen, so a later
// change of the file is matched to the loaded pens by that name. Both ways of reading pass through
// ReadIntoClip, which picks the format.
QUIL_MEMBERS_DERIVED(PenConnector, io::BaseConnector)
QUIL_MEMBERS_END

namespace {

// Finds ".tif" at any place in the path and in lower case only, so "pen.tiff" counts as TIFF too.
// A null path gives false.
bool IsTiffName(const char* path) { return path && std::string(path).find(".tif") != std::string::npos; }

// The save and the read dialog both get their extensions here, in the same order, so they have the
// same FileDialogKey and with it one remembered folder.
void PreparePictureDialog(BasicFileDialog& dialog) {
    dialog.SetFilter("psd - files", "*.psd");
    dialog.SetFilter("tif - files", "*.tif");
    dialog.SetDefaultExtension("psd");
}

// Both handles end at -1, the value for no texture, so a second call deletes nothing.
void DropPreviews(paint::PatternPen& pen) {
    for (int32_t* handle : {&pen.DepthPreviewTexture, &pen.ColorPreviewTexture}) {
        if (*handle != -1) comms::RenderSystem::DeleteTexture(*handle);
        *handle = -1;
    }
}

// True when the file begins with the PSD signature.
bool IsPsdFile(const char* path) {
    char head[4] = {};
    FILE* f = std::fopen(win32::DiskPath(path).c_str(), "rb");
    if (!f) return false;
    // A file shorter than four bytes gives a smaller count and is refused before the bytes are
    // compared.
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return got == sizeof head && std::memcmp(head, "8BPS", 4) == 0;
}

// Reads a picture file into a clip; false, the clip as it was, when the file
// holds no picture of its kind.
bool ReadIntoClip(paint::MaterialClip& clip, const char* path) {
    if (IsTiffName(path)) return clip.ImportFile(path, true);
    // The signature is tested before the import, so a file of another kind never touches the clip.
    if (!IsPsdFile(path)) {
        comms::LogMessage("Not a PSD file: %s", path);
        return false;
    }
    clip.ImportPsd(path);
    return clip.HasTexels();
}

}  // namespace

void PenConnector::OnFileChanged() {
    // Without both names there is nothing to read or to write back.
    if (!*clipFile.c_str() || !*fileName.c_str()) {
        comms::LogMessage("The pen exchange has no clip or no exchange file; nothing was read");
        return;
    }
    // The picture goes through a clip of its own, so the clip file is updated even when no loaded
    // pen uses it any more.
    paint::MaterialClip clip;
    clip.Load(clipFile.c_str());
    if (!ReadIntoClip(clip, fileName.c_str())) {
        comms::LogMessage("The pen picture \"%s\" could not be read", fileName.c_str());
        return;
    }
    // Saved before the pens let their data go, so that whatever loads the clip file afterwards
    // finds the new picture.
    clip.Save(clipFile.c_str());
    // Every loaded pen and strip made from this clip file, and no other.
    auto refresh = [&](paint::BasicPenShape* shape) {
        // Null entries and shapes that are not pattern pens come out of the cast as null and are
        // skipped.
        auto* pen = dynamic_cast<paint::PatternPen*>(shape);
        if (!pen || std::strcmp(pen->Clip.FileName.c_str(), clipFile.c_str()) != 0) return;
        pen->FreeItemData();
        DropPreviews(*pen);
    };
    for (int i = 0; i < paint::PenShapeCount(); ++i) refresh(paint::PenShapeAt(i));
    for (int i = 0; i < paint::StripCount(); ++i) refresh(paint::StripAt(i));
    if (paint::CurrentPen) {
        paint::DeactivatePenShape(paint::CurrentPen);
        paint::ActivatePenShape(paint::CurrentPen);
    }
}

bool WritePenPicture(paint::PatternPen& pen, const char* path) {
    if (!path || !*path) return false;
    // The pen's data may have been freed, as OnFileChanged does, so it is loaded before the clip
    // is exported.
    pen.LoadItemData();
    return IsTiffName(path) ? pen.Clip.ExportTiff(path) : pen.Clip.ExportPsd(path);
}

bool ReadPenPicture(paint::PatternPen& pen, const char* path) {
    if (!path || !*path) return false;
    pen.LoadItemData();
    if (!ReadIntoClip(pen.Clip, path)) return false;
    // A clip without a file name keeps the new picture in memory only.
    if (pen.Clip.FileName.c_str()[0]) pen.Clip.Save(pen.Clip.FileName.c_str());
    DropPreviews(pen);
    return true;
}

bool ConnectPenToEditor(paint::PatternPen& pen, bool tiff) {
    auto* connector = new PenConnector;
    pen.LoadItemData();
    connector->clipFile.Set(pen.Clip.FileName);
    const std::string file = MakeUserDataPath(tiff ? "Temp/pen.tif" : "Temp/pen.psd");
    // Until the exchange starts the connector is owned here, so a failed write has to delete it.
    if (file.empty() || !WritePenPicture(pen, file.c_str())) {
        delete connector;
        return false;
    }
    // The connector is handed over and not deleted here, because its OnFileChanged has to run on
    // later saves.
    io::EditInExternalEditor(tiff ? kPenTifExchangeId : kPenPsdExchangeId, connector, file.c_str());
    return true;
}

bool SavePenToFile(paint::PatternPen* pen) {
    if (!pen) return false;
    static char folder[kFolderBufferSize] = "UserData\\";
    ExpandUserDataPath(folder);
    GetRememberedFolder(kPenPictureSaveFolderKey, folder);
    SaveFileDialog dialog;
    PreparePictureDialog(dialog);
    if (!RunFileDialog(dialog, folder, true)) return false;
    SetRememberedFolder(kPenPictureSaveFolderKey, folder);
    return WritePenPicture(*pen, dialog.GetFileName());
}

bool ReadPenFromFile(paint::PatternPen* pen) {
    if (!pen) return false;
    static char folder[kFolderBufferSize] = "UserData\\";
    ExpandUserDataPath(folder);
    GetRememberedFolder(kPenPictureReadFolderKey, folder);
    OpenFileDialog dialog;
    PreparePictureDialog(dialog);
    if (!RunFileDialog(dialog, folder, true)) return false;
    SetRememberedFolder(kPenPictureReadFolderKey, folder);
    return ReadPenPicture(*pen, dialog.GetFileName());
}

bool ConnectPenToEditorPsd(paint::PatternPen* pen) { return pen && ConnectPenToEditor(*pen, false); }
bool ConnectPenToEditorTif(paint::PatternPen* pen) { return pen && ConnectPenToEditor(*pen, true); }

void BuildPenContextMenu(BaseWidget* menu, int penIndex, paint::PatternPen* pen, BaseWidget* penWidget) {
    if (!menu) return;
    // The rows of the last opening are dropped first, so that repeated openings do not add up.
    menu->MarkChildrenDead();
    menu->Height = 0;
    PenInterface* commands = GetPenInterface();
    auto item = [menu](const char* key, const char* hint, WBaseCallback* command) {
        // The row takes the command as its callback; when no row was made, nobody else holds the
        // command and it is deleted.
        if (BaseWidget* row = menu->AddCaption(key, hint, true)) row->SetCallback(kEventLeftDown, command);
        else delete command;
    };
    // An index of 0 or more makes DeletePen ask before it deletes.
    item("DELETE_PEN", "DELETE_PEN_HINT", NewCallback(commands, &DeletePen, penIndex));
    if (pen) {
        item("SAVE_TO_PSDTIF", "SAVE_TO_PSD_HINT", NewCallback(commands, &SavePenToFile, pen));
        item("READ_FROM_PSDTIF", "READ_FROM_PSDTIF_HINT", NewCallback(commands, &ReadPenFromFile, pen));
        item("CONNECT_TO_PS", "CONNECT_TO_PS_HINT", NewCallback(commands, &ConnectPenToEditorPsd, pen));
        item("CONNECT_TO_PSTIF", "CONNECT_TO_PS_HINT", NewCallback(commands, &ConnectPenToEditorTif, pen));
    }
    paint::ItemsFolder& pens = paint::LibraryOfKind(0);
    for (int folder = 0; folder < pens.FolderList.Count(); ++folder) {
        // The command gets the folder's own index, so the skipped folder shifts nothing: with
        // folder 1 of three current, the rows carry 0 and 2.
        if (folder == pens.CurrentFolder) continue;
        char text[600];
        std::snprintf(text, sizeof text, "#--> %s", pens.GetFolderName(folder));
        item(text, "COPY_PEN", NewCallback(commands, &MoveLibraryItem, 0, penWidget, folder));
    }
}

}  // namespace ui
